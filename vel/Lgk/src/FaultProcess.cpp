#include "Lgk/FaultProcess.h"

#include <algorithm>
#include <cstdio>

#include "HemPlaces/HemPlaces.h"
#include "Lgk/FaultFile.h"
#include "Lgk/FaultLanguage.h"
#include "Lgk/FaultManager.h"
#include "Lgk/FaultModelServices.h"
#include "Lgk/MessageTemplates.h"
#include "Lgk/FaultRecords.h"
#include "Lgk/Heaven.h"
#include "Lgk/RepairProcess.h"
#include "Net/ClientMessages.h"
#include "Net/FaultEventNotice.h"
#include "Net/TeamFeature.h"
#include "qzlib/trace.h"
#include "wl/msgbox.h"
#include "wl/window.h"
#include "Se/Boards.h"
#include "Se/ElementEvents.h"
#include "Se/ModelMemory.h"
#include "Se/Repair.h"
#include "Se/SeGlobal.h"
#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "Simulate/SimulationClock.h"
#include "qzlib/DbSlots.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "recstore/engine.h"
#include "recstore/schema.h"

using namespace faultfile;

namespace {

// The recovery train's group name (unit kind 8); announcing itself with
// "+" it joins the fault.
constexpr const char* kRecoveryTrainGroup = "НВП";

int32_t MemoryIndexOf(int32_t object) {
  if (object == 0) return -1;
  const o_base element(static_cast<recstore::DbAddr>(object));
  return element.Address() == 0 ? -1 : static_cast<int32_t>(qz::Value(element.HARD_POS));
}

// The units standing on an object that arming asks about.
constexpr size_t kUnitsAskedAtArming = 6;

uint8_t LiveStateAt(int32_t index) {
  ModelMemory& memory = ModelMemory::Instance();
  return index >= 1 && memory.Contains(index) ? memory.Live()[static_cast<size_t>(index)] : 0;
}

// The record type at an address, 0 for none. Addresses come from saved
// games and peers too: one that is no record is an answer here, not the
// record store's fatal stop.
int RecordTypeAt(int32_t address) {
  int type = 0;
  if (address == 0 || !recstore::IsOpen()) return 0;
  DbSlotHold tolerate(recstore::kBadAddress);
  if (recstore::SetCurrentRecord(static_cast<recstore::DbAddr>(address)) != recstore::kOk) return 0;
  if (recstore::CurrentRecordType(&type) != recstore::kOk) return 0;
  return type;
}

// Whether a saved address is none or a record of the type. Without an open
// record store no address names a record yet, and none is looked up before
// one is open: the address is taken as it stands.
bool IsNoneOr(int32_t address, int type) {
  return address == 0 || !recstore::IsOpen() || RecordTypeAt(address) == type;
}

// Where the unit criteria of an object are kept: units stand on sections,
// so an element that is part of another (OBJ_NATURE 2 or 4, a switch) has
// them under its owner; any other object under itself.
int32_t UnitCriteriaObject(int32_t object) {
  if (object == 0) return 0;
  const o_base element(static_cast<recstore::DbAddr>(object));
  if (element.Address() == 0 || (element.OBJ_NATURE & 6) == 0) return object;
  const recstore::DbAddr owner = element.MasterAddress();
  return owner != 0 ? static_cast<int32_t>(owner) : object;
}

uint32_t FirstUnitOn(int32_t object) {
  if (object == 0 || !ElementEventsInstalled()) return 0;
  return TheElementEvents().FirstUnitOnSection(static_cast<uint32_t>(object));
}

// Drives a station object to a state by its nature: a track section is
// occupied (odd) or freed (even) by the route logic's own reaction, so that
// routes over it and its signals follow; anything else takes the low byte,
// asked of the faults like every change.
void DriveObject(int32_t object, int32_t index, int32_t target) {
  const o_base element(static_cast<recstore::DbAddr>(object));
  if ((element.OBJ_NATURE & 1) != 0) {
    if ((target & 1) != 0) TheElementEvents().SectionOccupied(static_cast<uint32_t>(object));
    else TheElementEvents().SectionFreed(static_cast<uint32_t>(object));
    return;
  }
  ModelMemory& memory = ModelMemory::Instance();
  if (index < 1 || !memory.Contains(index)) return;
  const uint8_t value = static_cast<uint8_t>(target & 0xFF);
  uint8_t& live = memory.Live()[static_cast<size_t>(index)];
  // A switch driven out of control keeps the position it had in bits 2
  // and 3, as a refused throw does: the repair gives it back from there.
  uint8_t kept = 0;
  if ((element.OBJ_NATURE & 4) != 0 && (value & 0x0F) == 0)
    kept = static_cast<uint8_t>(((live & 3) != 0 ? live & 3 : (live >> 2) & 3) << 2);
  if (!FaultStateChanged(index, live, value)) return;
  live = static_cast<uint8_t>(value | kept);
  // Written past the interlocking's setters: the routes over the element
  // judge their signals again (a switch driven out of control closes them).
  TheElementEvents().ElementStateForced(static_cast<uint32_t>(object));
}

}  // namespace

// ---- Criteria ----

uint8_t ObjectLiveState(int32_t object) { return LiveStateAt(MemoryIndexOf(object)); }

bool IsObjectCriterionTest(int32_t type) { return type == 1 || type == 2 || type == 8 || type == 9; }

bool CriterionNode::Evaluate(uint8_t n, uint8_t p) {
  if (!IsObjectCriterionTest(test)) return false;
  previous = current;
  const uint8_t v = static_cast<uint8_t>(value);
  bool r = false;
  switch (test) {
    case 1: r = n == v; break;
    case 2: r = n != v; break;
    case 8: r = n != p && p == v; break;
    case 9: r = n != p && n == v; break;
    default: break;
  }
  if (negate != 0) r = !r;
  current = r ? 1 : 0;
  return current != previous;
}

void CriteriaIndex::Register(CriterionNode* node, int32_t objectKey) {
  const int32_t index = MemoryIndexOf(objectKey);
  if (index < 1 || !ModelMemory::Instance().Contains(index)) return;
  auto& lists = node->unit ? unitLists_ : lists_;
  if (lists.size() <= static_cast<size_t>(index)) lists.resize(static_cast<size_t>(index) + 1);
  lists[static_cast<size_t>(index)].push_back(node);
  node->index = index;
}

void CriteriaIndex::Unregister(CriterionNode* node) {
  auto& lists = node->unit ? unitLists_ : lists_;
  if (node->index < 0 || static_cast<size_t>(node->index) >= lists.size()) return;
  lists[static_cast<size_t>(node->index)].remove(node);
  node->index = -1;
}

bool CriteriaIndex::UnitEvent(int32_t object, const recstore::PeRec& unit, int32_t unitAddress) {
  const int32_t index = MemoryIndexOf(object);
  if (index < 1 || static_cast<size_t>(index) >= unitLists_.size()) return false;
  std::list<CriterionNode*>& list = unitLists_[static_cast<size_t>(index)];
  for (auto it = list.begin(); it != list.end(); ++it) {
    CriterionNode* node = *it;
    if (!node->EvaluateUnit(unit)) continue;
    node->picker->SetUnitKey(unitAddress);
    // A picker that fires destroys its fault's nodes, this list's among them.
    if (node->picker->Signal(node->current != 0)) return true;
  }
  return false;
}

bool IsUnitCriterionTest(int32_t type) { return type >= 11 && type <= 20 && type != 14; }

bool CriterionNode::EvaluateUnit(const recstore::PeRec& pe) {
  if (!IsUnitCriterionTest(test)) return false;
  previous = current;
  bool r = false;
  const int32_t number = qz::Value(pe.NOMER_PE);
  const int32_t length = qz::Value(pe.LEN_PE);
  const int32_t weight = qz::Value(pe.MASSA_PE);
  int32_t speed = 0;
  FaultModelServices* movement = TheFaultModelServices();
  if ((test == 19 || test == 20) && movement != nullptr) speed = movement->UnitSpeedNow(pe);
  switch (test) {
    case 11: r = movement != nullptr && movement->UnitOfCategory(pe, value); break;
    case 12: r = number == value; break;
    case 13: r = number > value; break;
    case 15: r = length <= value; break;
    case 16: r = length > value; break;
    case 17: r = weight <= value; break;
    case 18: r = weight > value; break;
    case 19: r = speed < value; break;
    case 20: r = speed >= value; break;
    default: break;
  }
  if (negate != 0) r = !r;
  current = r ? 1 : 0;
  return current != previous;
}

void CriteriaIndex::ObjectChanged(uint8_t newState, uint8_t oldState, int32_t index) {
  if (index < 1 || static_cast<size_t>(index) >= lists_.size()) return;
  std::list<CriterionNode*>& list = lists_[static_cast<size_t>(index)];
  for (auto it = list.begin(); it != list.end(); ++it) {
    CriterionNode* node = *it;
    if (!node->Evaluate(newState, oldState)) continue;
    // A picker that fires destroys its fault's nodes, this list's among
    // them: nothing of the list is touched after it.
    if (node->picker->Signal(node->current != 0)) return;
  }
}

CPicker::CPicker(FaultProcess* process, int32_t objectKey) : process_(process), objectKey_(objectKey) {
  if (const BodyFault* f = process->Facade().Manager().FindByKey(process->Key())) behaviourKind_ = f->behaviourKind;
}

CPicker::~CPicker() {
  CriteriaIndex& index = process_->Criteria();
  for (auto& n : objectNodes_) index.Unregister(n.get());
  for (auto& n : unitNodes_) index.Unregister(n.get());
}

int CPicker::AddCriterion(const FaultCriterion& c) {
  const int32_t type = qz::Value(c.type);
  const bool object = type >= 1 && type <= 9;
  if (!object && !(type >= 10 && type <= 21)) return -2;
  auto node = std::make_unique<CriterionNode>();
  node->picker = this;
  node->negate = qz::Value(c.negate);
  node->value = qz::Value(c.value);
  node->test = type;
  node->unit = !object;
  process_->Criteria().Register(node.get(), object ? objectKey_ : UnitCriteriaObject(objectKey_));
  if (object) objectNodes_.push_back(std::move(node));
  else unitNodes_.push_back(std::move(node));
  ++criteria_;
  ++unmet_;
  return unmet_;
}

bool CPicker::Signal(bool result) {
  unmet_ += result ? -1 : 1;
  if (unmet_ < 0 || unmet_ > criteria_)
    LogError("некорректная работа CPicker: невыполненных критериев %d из %d", static_cast<int>(unmet_),
             static_cast<int>(criteria_));
  if (unmet_ != 0) return false;
  std::string text = "По критериям";
  const o_base object(static_cast<recstore::DbAddr>(objectKey_));
  if (objectKey_ != 0 && object.Address() != 0) {
    const std::string name = object.BaseName();
    text += " объект " + name;
    const std::string station = StationDisplayName(StationCode(object.StationNumber()));
    if (!station.empty()) text += " ст. " + station;
    text += " ";
  }
  if (unitKey_ == 0) unitKey_ = static_cast<int32_t>(FirstUnitOn(objectKey_));
  if (unitKey_ != 0) {
    recstore::PeRec unit{};
    if (recstore::SetCurrentRecord(static_cast<recstore::DbAddr>(unitKey_)) == recstore::kOk &&
        recstore::ReadRecord(&unit, sizeof unit, recstore::PE_REC) == recstore::kOk) {
      char number[32];
      std::snprintf(number, sizeof number, " ПЕ №%d", static_cast<int>(qz::Value(unit.NOMER_PE)));
      text += number;
    }
  }
  FaultProcess* process = process_;
  const int32_t object_ = objectKey_, unit = unitKey_;
  process->Facade().Manager().AddEventText(process->Key(), text);
  process->Attach(object_, unit);  // destroys this picker
  return true;
}

void CPicker::RegisterAll() {
  for (auto& n : objectNodes_) {
    n->picker = this;
    process_->Criteria().Register(n.get(), objectKey_);
  }
  const int32_t unitObject = UnitCriteriaObject(objectKey_);
  for (auto& n : unitNodes_) {
    n->picker = this;
    process_->Criteria().Register(n.get(), unitObject);
  }
}

void CPicker::Rebind(FaultProcess* process) {
  process_ = process;
  RegisterAll();
}

void CPicker::Save(qz::ByteWriter& w) const {
  w.I32(criteria_);
  w.I32(unmet_);
  w.I32(behaviourKind_);
  w.I32(objectKey_);
  w.I32(unitKey_);
  for (const auto* nodes : {&objectNodes_, &unitNodes_}) {
    write_count(w, nodes->size());
    for (const auto& n : *nodes) {
      w.U8(n->current);
      w.I32(n->value);
      w.U8(n->previous);
      w.I8(n->negate);
      w.I32(n->test);
    }
  }
}

// A saved picker's object is none or an object record, its unit none or a
// unit record.
void CPicker::CheckSavedAddresses() const {
  if (!IsNoneOr(objectKey_, recstore::OBJ_REC) || !IsNoneOr(unitKey_, recstore::PE_REC)) throw ParseErrorText(103, true);
}

void CPicker::Load(qz::ByteReader& r) {
  criteria_ = read_i32(r);
  unmet_ = read_i32(r);
  behaviourKind_ = read_i32(r);
  objectKey_ = read_i32(r);
  unitKey_ = read_i32(r);
  for (int side = 0; side < 2; ++side) {
    const int32_t count = read_count(r);
    if (!r.HasElements(static_cast<uint64_t>(count), 11)) Damaged();
    auto& nodes = side == 0 ? objectNodes_ : unitNodes_;
    for (int32_t i = 0; i < count; ++i) {
      auto n = std::make_unique<CriterionNode>();
      n->picker = this;
      n->unit = side == 1;
      n->current = static_cast<uint8_t>(read_i8(r));
      n->value = read_i32(r);
      n->previous = static_cast<uint8_t>(read_i8(r));
      n->negate = read_i8(r);
      n->test = read_i32(r);
      const bool known = side == 0 ? (n->test >= 1 && n->test <= 9) : (n->test >= 10 && n->test <= 21);
      if (!known) n->test = 0;
      nodes.push_back(std::move(n));
    }
  }
}

// ---- Mediators and behaviour models ----

AMediator::AMediator(const BlankCommonAct& step, BehaviorModel* m)
    : BlankCommonAct(step), model(m), target(step.targetState), length(step.duration), stateList(step.states) {}

void AMediator::Schedule() {
  // A document step leaves the wake time: the model is due again at once.
  const int32_t wake = Kind() == kStepOpenDocument ? model->WakeTime() : static_cast<int32_t>(SimSecond()) + length;
  model->Applied(this, wake);
}

void AMediatorObj::Apply() {
  FaultProcess& owner = model->Owner();
  if (Kind() == kStepOpenDocument) {
    owner.Facade().OpenStepDocument(*this);
  } else if (const int32_t object = owner.Object(); object != 0) {
    const int32_t index = MemoryIndexOf(object);
    FaultStateRegistry& registry = owner.Facade().Registry();
    if (index >= 1 && index <= 0xFFFF && model->Actions() != nullptr) {
      registry.PutObject(static_cast<uint16_t>(index), *model->Actions());
      if (target == -1) {
        registry.ReleaseObject(static_cast<uint16_t>(index), 1);
        RepairObject(index);
      } else if (!stateList.empty()) {
        model->Actions()->Assign(stateList);
        if (target != kLeaveState) DriveObject(object, index, target);
      }
    }
  }
  Schedule();
}

void AMediatorPe::Apply() {
  FaultProcess& owner = model->Owner();
  if (Kind() == kStepOpenDocument) {
    owner.Facade().OpenStepDocument(*this);
  } else if (const int32_t unit = owner.Unit(); unit != 0) {
    FaultModelServices* movement = TheFaultModelServices();
    if (speed != kNoSpeed) {
      owner.speedLimit = speed;
      if (movement != nullptr) movement->LimitUnitSpeed(unit, speed);
    } else if (model->Actions() != nullptr) {
      FaultStateRegistry& registry = owner.Facade().Registry();
      registry.PutUnit(static_cast<uint32_t>(unit), model->Actions());
      if (target == -1) {
        // Let go: the unit is taken up again, its fault limit gone.
        registry.ReleaseUnit(static_cast<uint32_t>(unit), 1);
        owner.speedLimit = kNoSpeed;
        if (movement != nullptr) movement->ReevaluateUnit(unit);
      } else if (!stateList.empty()) {
        model->Actions()->Assign(stateList);
        // 0 stops a moving unit, 1 starts a standing one; the movement
        // asks the registry, which now permits what the step drives to.
        if (movement != nullptr && target == 0) movement->StopUnit(unit);
        if (movement != nullptr && target == 1) movement->StartUnit(unit);
      }
    }
    if (movement == nullptr) LogError("Неисправность %d: единица %d без модели движения", static_cast<int>(owner.Key()), static_cast<int>(unit));
  }
  Schedule();
}

BehaviorModel::BehaviorModel(const BlankFault_t& blank, int32_t kind, FaultProcess* owner, ActionSet* actions)
    : owner_(owner), actions_(actions), kind_(kind) {
  const std::vector<BlankCommonAct>* steps =
      kind == kObjectBehaviour ? &blank.objectBehaviour : kind == kUnitBehaviour ? &blank.unitBehaviour : nullptr;
  if (steps != nullptr)
    for (const BlankCommonAct& s : *steps)
      if (auto m = MakeMediator(s)) mediators_.push_back(std::move(m));
  for (size_t i = 0; i + 1 < mediators_.size(); ++i) mediators_[i]->next = mediators_[i + 1].get();
  if (!mediators_.empty() && mediators_.back()->Kind() == kStepPause) mediators_.back()->next = mediators_.front().get();
  current_ = mediators_.empty() ? nullptr : mediators_.front().get();
}

std::unique_ptr<AMediator> BehaviorModel::MakeMediator(const BlankCommonAct& step) {
  const int32_t k = step.Kind();
  if (k == kStepControl || k == kStepPause || k == kStepOpenDocument) {
    if (step.unitFlag == 0) return std::make_unique<AMediatorObj>(step, this);
    return std::make_unique<AMediatorPe>(step, this);
  }
  if (k == kStepSpeedLimit && step.unitFlag == 1) return std::make_unique<AMediatorPe>(step, this);
  return nullptr;
}

void BehaviorModel::RunCurrent() {
  if (current_ != nullptr) current_->Apply();
}

bool BehaviorModel::Wake(int32_t now) {
  if (now < wakeTime_) return false;
  if (current_ != nullptr) {
    current_ = current_->next;
    if (current_ != nullptr) current_->Apply();
  }
  return true;
}

void BehaviorModel::Applied(AMediator* m, int32_t wakeTime) {
  wakeTime_ = wakeTime;
  current_ = m;
  owner_->Facade().WakeQueue().Insert(wakeTime, this);
}

void BehaviorModel::Reapply() {
  if (mediators_.empty()) return;
  AMediator* before = mediators_.front().get();
  for (size_t i = 1; i < mediators_.size(); ++i)
    if (mediators_[i].get() == current_) before = mediators_[i - 1].get();
  before->target = kLeaveState;
  before->Apply();
}

void BehaviorModel::Save(qz::ByteWriter& w) const {
  w.I32(wakeTime_);
  w.I32(kind_);
  write_count(w, mediators_.size());
  int32_t currentIndex = -1;
  for (size_t i = 0; i < mediators_.size(); ++i) {
    const AMediator& m = *mediators_[i];
    m.BlankCommonAct::Save(w);
    w.I32(m.target);
    w.I32(m.length);
    write_vector(w, m.stateList);
    if (&m == current_) currentIndex = static_cast<int32_t>(i);
  }
  w.I32(currentIndex);
  write_marker(w, "m_Behavior", actions_ != nullptr);
  if (actions_ != nullptr) actions_->Save(w);
}

BehaviorModel::BehaviorModel(FaultProcess* owner, qz::ByteReader& r) : owner_(owner), actions_(nullptr) {
  wakeTime_ = read_i32(r);
  kind_ = read_i32(r);
  const int32_t count = read_count(r);
  for (int32_t i = 0; i < count; ++i) {
    BlankCommonAct step;
    step.Load(r);
    std::unique_ptr<AMediator> m;
    if (kind_ == kObjectBehaviour) m = std::make_unique<AMediatorObj>(step, this);
    else m = std::make_unique<AMediatorPe>(step, this);
    m->target = read_i32(r);
    m->length = read_i32(r);
    read_vector(r, m->stateList);
    mediators_.push_back(std::move(m));
  }
  // No pause loop after a restore: the chain runs to its end once.
  for (size_t i = 0; i + 1 < mediators_.size(); ++i) mediators_[i]->next = mediators_[i + 1].get();
  const int32_t currentIndex = read_i32(r);
  if (currentIndex >= count || currentIndex < -1) Damaged();
  current_ = currentIndex < 0 ? nullptr : mediators_[static_cast<size_t>(currentIndex)].get();
  if (read_marker(r)) {
    auto set = std::make_unique<ActionSet>();
    set->Load(r);
    ownActions_ = std::move(set);
    actions_ = ownActions_.get();
  }
}

void BehaviorWakeQueue::Insert(int32_t time, BehaviorModel* model) {
  std::lock_guard guard(lock_);
  entries_.emplace(time, model);
}

void BehaviorWakeQueue::Walk(int32_t now) {
  std::lock_guard guard(lock_);
  for (auto it = entries_.begin(); it != entries_.end() && it->first <= now;) {
    if (it->second->Wake(now)) {
      // Applying may have inserted; the walk starts again from the front.
      entries_.erase(it);
      it = entries_.begin();
    } else {
      ++it;
    }
  }
}

bool BehaviorWakeQueue::Remove(const BehaviorModel* model) {
  std::lock_guard guard(lock_);
  bool found = false;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second == model) {
      it = entries_.erase(it);
      found = true;
    } else {
      ++it;
    }
  }
  return found;
}

// ---- The fault process ----

FaultProcess::FaultProcess(const BlankFault_t& blank, FaultManagerFacade* facade)
    : key_(blank.key),
      objActions_(std::make_unique<ActionSet>()),
      peActions_(std::make_unique<ActionSet>()),
      facade_(facade) {
  objModel_ = std::make_unique<BehaviorModel>(blank, kObjectBehaviour, this, objActions_.get());
  peModel_ = std::make_unique<BehaviorModel>(blank, kUnitBehaviour, this, peActions_.get());
}

CriteriaIndex& FaultProcess::Criteria() const { return facade_->Criteria(); }

void FaultProcess::Arm(const BlankFault_t& blank) {
  const BodyFault* body = facade_->Manager().FindByKey(key_);
  const int32_t named = body ? body->objectAddress : 0;
  const int32_t namedUnit = body ? body->unitAddress : 0;
  if (!blank.criteria.empty()) {
    for (int32_t object : blank.objects) {
      auto picker = std::make_unique<CPicker>(this, object);
      for (const FaultCriterion& c : blank.criteria) picker->AddCriterion(c);
      pickers_.push_back(std::move(picker));
    }
    // The objects' present states count as their first change: a fault
    // whose conditions already hold attaches now.
    for (int32_t object : blank.objects) {
      if (pickers_.empty()) break;  // attached
      const int32_t index = MemoryIndexOf(object);
      if (index < 1) continue;
      const uint8_t state = LiveStateAt(index);
      Criteria().ObjectChanged(state, state, index);
      // And the units standing on it, as by their events of kind 7, until
      // one meets the criteria.
      for (const recstore::DbAddr unit : UnitsOnSection(static_cast<recstore::DbAddr>(UnitCriteriaObject(object)),
                                                        kUnitsAskedAtArming)) {
        if (pickers_.empty()) break;
        recstore::PeRec rec{};
        if (RecordTypeAt(static_cast<int32_t>(unit)) != recstore::PE_REC ||
            recstore::ReadRecord(&rec, sizeof rec, recstore::PE_REC) != recstore::kOk)
          continue;
        if (facade_->FaultRuleMatchObject(rec, static_cast<int32_t>(unit), 7)) break;
      }
    }
    return;
  }
  if (blank.objects.empty() && named == 0) return;
  const int32_t first = blank.objects.empty() ? 0 : blank.objects.front();
  if (named != 0) Attach(named, namedUnit);
  else if (namedUnit != 0) Attach(first, namedUnit);
  else if (blank.kind == kFaultOfObject || blank.kind == 0) Attach(first, 0);
  else Attach(first, static_cast<int32_t>(FirstUnitOn(first)));
}

void FaultProcess::Attach(int32_t object, int32_t unit) {
  pickers_.clear();
  object_ = object;
  unit_ = unit;
  BodyFault* fault = facade_->Manager().FindByKey(key_);
  if (fault == nullptr) return;
  fault->objectAddress = object;
  fault->unitAddress = unit;
  attached_ = true;
  facade_->Manager().SetFaultStatus(key_, kStatusFired);
  objModel_->RunCurrent();
  peModel_->RunCurrent();
  repair_ = std::make_unique<BPicker>(fault->repairs, this);
  repair_->Start();
  // The unit's record written back, so that the movement takes its new
  // restrictions into account.
  if (unit != 0 && RecordTypeAt(unit) == recstore::PE_REC) {
    recstore::PeRec rec{};
    if (recstore::ReadRecord(&rec, sizeof rec, recstore::PE_REC) == recstore::kOk)
      recstore::WriteRecord(&rec, sizeof rec, recstore::PE_REC);
  }
}

void FaultProcess::StreamSend(const std::string& text, int32_t unit) {
  if (unit != 0 && text == std::string(kRecoveryTrainGroup) + "+" &&
      std::find(units_.begin(), units_.end(), unit) == units_.end())
    units_.push_back(unit);
  if (repair_) repair_->TextArrived(text);
}

void FaultProcess::GiveObjectBack() {
  if (attached_) ReleaseToModel();
}

void FaultProcess::ReleaseToModel() {
  FaultStateRegistry& registry = facade_->Registry();
  if (unit_ != 0) {
    registry.RemoveUnit(static_cast<uint32_t>(unit_));
  } else if (object_ != 0) {
    const int32_t index = MemoryIndexOf(object_);
    if (index >= 1 && index <= 0xFFFF) {
      registry.ClearObject(static_cast<uint16_t>(index));
      RepairObject(index);
    }
  }
}

void FaultProcess::CompleteRepair() {
  ReleaseToModel();
  facade_->Manager().SetFaultStatus(key_, kStatusRepaired);
  if (repair_) {
    const int32_t seconds = repair_->ElapsedRealSeconds();
    char took[64];
    std::snprintf(took, sizeof took, "%d час. %02d мин. %02d сек.", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    FaultEvent e;
    e.message = std::string("Исправление неисправности заняло ") + took + " реального времени.";
    e.head.kind = 1;
    e.head.journal = kJournalScreen;
    e.head.state = 0;
    e.head.gameTime = static_cast<int32_t>(SimSecond());
    facade_->Manager().AddEvent(key_, std::move(e));
  }
  facade_->QueueFaultRelease(key_);
}

std::unique_ptr<AMediator> FaultProcess::MakeRepairMediator(const BlankCommonAct& step) {
  BehaviorModel* model = step.unitFlag == 1 ? peModel_.get() : objModel_.get();
  return model != nullptr ? model->MakeMediator(step) : nullptr;
}

void FaultProcess::WakeTimers() {
  if (repair_) repair_->WakeTimers();
}

namespace {

// The fields of a crew's text that name the fault's place and unit: the
// object, its station (or the haul's two), the track of a haul section or
// of a station, the kilometre posts of a block section of a span, its
// length, the unit and its speed, and the game time (with an offset when
// one follows the mark). A field this system has no value for becomes
// empty, so no mark reaches the pupils.
std::string FillTemplateFields(std::string text, int32_t object, int32_t unit) {
  TemplateFields::FromFaultMessage(object, unit).Substitute(text);
  return text;
}

// A text to the operators of a station: on the server to the pupils who
// control it (`notice` the crew's report that goes as message 'e', else a
// text block); on a stand-alone workstation, or a server where no pupil
// controls the station, shown (in an unattended run written to the trace);
// on a pupil's workstation nowhere.
void TellStation(const std::string& text, const std::string& caption, int32_t station,
                 const FaultEventNotice* notice = nullptr) {
  const Exchange mode = ExchangeMode();
  if (mode == Exchange::Pupil) return;
  if (mode == Exchange::Server) {
    bool taken = false;
    if (station > 0 && notice != nullptr) {
      const std::vector<uint8_t> block = PackFaultEventNotice(*notice);
      taken = SendToClientsWithRights(block.data(), block.size(), 'e', StationCode(station), 6);
    } else if (station > 0) {
      taken = SendTextBlockToClientsWithRights(text, caption, StationCode(station), 6);
    }
    if (taken) return;
    // No pupil controls the station: the teacher reads it, as it would
    // without pupils.
  }
  if (IsUnattendedRun()) {
    DebugTrace().PrintFmt("%s: %s", caption.c_str(), text.c_str());
    DebugTrace().Flush();
    return;
  }
  // A crew's report opens its message dialog on the GUI thread, as it does
  // on a pupil's workstation; a program without the dialog (a test of this
  // layer) shows the box.
  if (notice != nullptr && FaultNoticeViewerInstalled()) {
    wl::PostCall([report = *notice] { ShowFaultEventNotice(report); });
    return;
  }
  ShowFaultBox(text, caption, wl::MB_TOPMOST | wl::MB_ICONEXCLAMATION);
}

}  // namespace

void FaultProcess::ReceiveEvent(FaultEvent e) {
  Heaven& heaven = facade_->Manager();
  DutyRecord sender{};
  const bool known = DutyByCode(e.head.authorPost, sender) && sender.code != 0;
  if (e.head.state == 2 && known) {
    FaultEvent begins;
    begins.message = std::string(sender.shortName) + " начинает работу";
    begins.head.kind = 1;
    begins.head.journal = kJournalRequest;
    begins.head.state = 3;
    begins.head.gameTime = static_cast<int32_t>(SimSecond());
    heaven.AddEvent(key_, std::move(begins));
  }
  if (e.head.journal == kJournalRequest) {
    heaven.AddEvent(key_, std::move(e));
    return;
  }
  e.message = FillTemplateFields(std::move(e.message), object_, unit_);
  if (e.head.state != 2 && e.head.signerPost == 0) {
    // A crew's message to the pupils, not a protocol entry.
    if (!repair_) return;
    const RepairCrew* crew = repair_->CrewOf(sender.shortName);
    FaultEventNotice notice;
    notice.fault = key_;
    notice.kind = static_cast<int32_t>(e.head.journal);
    notice.duty = sender.shortName;
    if (crew != nullptr) notice.crew = crew->name;
    notice.text = e.message;
    std::string from = sender.shortName;
    if (!notice.crew.empty()) from += " " + notice.crew;
    TellStation(e.message, "Сообщение: " + from, StationOfObject(), &notice);
    return;
  }
  heaven.AddEvent(key_, std::move(e));
}

void FaultProcess::SwitchCommand(int32_t kind) {
  if (object_ == 0 || !IsSwitchObject(object_)) return;
  const int32_t value = kind == kStepSetLock || kind == kStepRemoveLock ? 1 : 2;
  const int32_t mode = kind == kStepSetLock || kind == kStepSetClamp ? 0 : 1;
  FaultModelServices* services = TheFaultModelServices();
  if (services == nullptr) {
    LogError("Неисправность %d: команда стрелке без модели", static_cast<int>(key_));
    return;
  }
  services->SetObjectFlags(o_base(static_cast<recstore::DbAddr>(object_)).BaseName(), value, mode);
}

void FaultProcess::WarnFromCrew(const std::string& sender, const std::string& text) {
  TellStation("Предупреждение от " + sender + ".\n" + text, "Предупреждение", StationOfObject());
}

void FaultProcess::ReleaseUnits() {
  for (int32_t unit : units_) {
    recstore::PeRec rec{};
    if (RecordTypeAt(unit) != recstore::PE_REC ||
        recstore::ReadRecord(&rec, sizeof rec, recstore::PE_REC) != recstore::kOk)
      continue;
    const int32_t link = static_cast<int32_t>(qz::Value(rec.PO_PE));
    if (link != 0 && (link == object_ || link == unit_)) rec.PO_PE = 0;
    rec.FPO_PE = static_cast<char>(rec.FPO_PE | 0x04);
    recstore::WriteRecord(&rec, sizeof rec, recstore::PE_REC);
  }
  units_.clear();
}

FaultProcess::~FaultProcess() {
  // A process read from a block that was not taken never ran: it leaves the
  // units and the registry as they are.
  if (live_) ReleaseUnits();
  std::vector<const ActionSet*> sets = {objActions_.get(), peActions_.get()};
  for (auto* model : {&peModel_, &objModel_}) {
    if (!*model) continue;
    sets.push_back((*model)->Actions());
    facade_->WakeQueue().Remove(model->get());
  }
  if (live_) {
    // No registry entry outlives the set it refers to.
    FaultStateRegistry& registry = facade_->Registry();
    const int32_t index = MemoryIndexOf(object_);
    for (const ActionSet* set : sets) {
      if (set == nullptr) continue;
      if (index >= 1 && index <= 0xFFFF && registry.ObjectHeldBy(static_cast<uint16_t>(index), set))
        registry.ClearObject(static_cast<uint16_t>(index));
      if (unit_ != 0 && registry.UnitHeldBy(static_cast<uint32_t>(unit_), set))
        registry.PutUnit(static_cast<uint32_t>(unit_), nullptr);
    }
  }
  peModel_.reset();
  objModel_.reset();
  repair_.reset();
  pickers_.clear();
}

int32_t FaultProcess::StationOfObject() const {
  if (object_ == 0) return 0;
  const o_base element(static_cast<recstore::DbAddr>(object_));
  return element.Address() == 0 ? 0 : element.StationNumber();
}

void FaultProcess::Reapply() {
  live_ = true;
  for (auto& p : pickers_) p->Rebind(this);
  if (objModel_) objModel_->Reapply();
  if (peModel_) peModel_->Reapply();
  if (repair_) repair_->Reinstall();
}

void FaultProcess::Save(qz::ByteWriter& w) const {
  w.I32(key_);
  write_marker(w, "m_ObjPicker", objModel_ != nullptr);
  if (objModel_) objModel_->Save(w);
  write_marker(w, "m_PePicker", peModel_ != nullptr);
  if (peModel_) peModel_->Save(w);
  write_marker(w, "m_BPicker", repair_ != nullptr);
  if (repair_) repair_->Save(w);
  w.I32(closed);
  w.I32(stateValue);
  w.U8(hintUsed);
  w.U8(workersShown);
  write_vector(w, units_);
  write_count(w, pickers_.size());
  for (const auto& p : pickers_) p->Save(w);
}

FaultProcess::FaultProcess(FaultManagerFacade* facade, Heaven& heaven, qz::ByteReader& r)
    : live_(false), facade_(facade) {
  key_ = read_i32(r);
  const BodyFault* fault = heaven.FindByKey(key_);
  if (fault == nullptr) throw ParseErrorText(104, true);
  object_ = fault->objectAddress;
  unit_ = fault->unitAddress;
  attached_ = fault->status >= kStatusFired;
  if (read_marker(r)) objModel_ = std::make_unique<BehaviorModel>(this, r);
  if (read_marker(r)) peModel_ = std::make_unique<BehaviorModel>(this, r);
  if (read_marker(r)) repair_ = std::make_unique<BPicker>(this, r);
  closed = read_i32(r);
  stateValue = read_i32(r);
  hintUsed = static_cast<uint8_t>(read_i8(r));
  workersShown = static_cast<uint8_t>(read_i8(r));
  read_vector(r, units_);
  const int32_t pickers = read_count(r);
  for (int32_t i = 0; i < pickers; ++i) {
    auto p = std::make_unique<CPicker>(this, 0);
    p->Load(r);
    pickers_.push_back(std::move(p));
  }
  for (int32_t unit : units_)
    if (RecordTypeAt(unit) != recstore::PE_REC) throw ParseErrorText(103, true);
  for (const auto& p : pickers_) p->CheckSavedAddresses();
}

// ---- The list ----

FaultProcess* FaultProcessList::ByKey(int32_t key) const {
  for (const auto& p : items_)
    if (p->Key() == key) return p.get();
  return nullptr;
}

FaultProcess& FaultProcessList::Create(const BlankFault_t& blank) {
  items_.push_back(std::make_unique<FaultProcess>(blank, facade_));
  FaultProcess& p = *items_.back();
  p.Arm(blank);
  return p;
}

bool FaultProcessList::Remove(int32_t key) {
  auto at = std::find_if(items_.begin(), items_.end(), [&](const auto& p) { return p->Key() == key; });
  if (at == items_.end()) return false;
  // Out of the list before it is destroyed: its destruction may reach the
  // model, which may ask the list.
  std::unique_ptr<FaultProcess> gone = std::move(*at);
  items_.erase(at);
  return true;
}

std::vector<FaultProcess*> FaultProcessList::OfObject(int32_t object) const {
  std::vector<FaultProcess*> out;
  for (const auto& p : items_)
    if (p->Object() == object) out.push_back(p.get());
  return out;
}

bool FaultProcessList::ObjectClosed(int32_t object) const {
  return std::any_of(items_.begin(), items_.end(), [&](const auto& p) { return p->Object() == object && p->closed != 0; });
}

void FaultProcessList::SendText(const std::string& text, int32_t key, int32_t unit) {
  for (const auto& p : items_)
    if (key == 0 || p->Key() == key) {
      p->StreamSend(text, unit);
      if (key != 0) return;
    }
}

void FaultProcessList::Clear() {
  std::vector<std::unique_ptr<FaultProcess>> gone;
  gone.swap(items_);
}

void FaultProcessList::Save(qz::ByteWriter& w) const {
  write_count(w, items_.size());
  for (const auto& p : items_) p->Save(w);
}

void FaultProcessList::Load(Heaven& heaven, qz::ByteReader& r) {
  // Every fault's place, started or waiting, is a record of its kind: a
  // stale or foreign address would reach the model when the fault arms.
  for (size_t i = 0; i < heaven.Count(); ++i) {
    const BodyFault& f = *heaven.At(i);
    if (!IsNoneOr(f.objectAddress, recstore::OBJ_REC) || !IsNoneOr(f.unitAddress, recstore::PE_REC))
      throw ParseErrorText(103, true);
  }
  const int32_t count = read_count(r);
  for (int32_t i = 0; i < count; ++i) items_.push_back(std::make_unique<FaultProcess>(facade_, heaven, r));
}

void FaultProcessList::Adopt(FaultProcessList& other) {
  for (auto& p : other.items_) items_.push_back(std::move(p));
  other.items_.clear();
}
