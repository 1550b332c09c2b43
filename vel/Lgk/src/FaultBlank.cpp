/*
 * Builds, checks and stores the description of a fault: its objects, criteria, repair groups and
 * the behaviour steps of an object or a unit. MergeTemplate fills a blank from a template;
 * Finalize derives counts, flags and signal steps from the lists as they stand, so it belongs
 * after the merge. Validate and the duration methods only read the blank. Each Save is paired with
 * a Load that must read the same fields in the same order. BodyFault adds a status and the
 * addresses that the behaviour acts on.
 */
#include "Lgk/FaultBlank.h"

#include <algorithm>

#include "Lgk/FaultFile.h"
#include "Se/o_base.h"
#include "Simulate/SimulationClock.h"
#include "qzlib/DbSlots.h"
#include "recstore/engine.h"
#include "recstore/schema.h"

using namespace faultfile;

// The first test that holds decides, so the order matters: a step with duration 30 is a pause even
// if it also has an explicit kind, states or a text. Speed is looked at only when all of those are
// empty or zero; -5 then means waiting for a state, while -1 and above mean a speed limit.
int32_t BlankCommonAct::Kind() const {
  if (duration != 0) return kStepPause;
  if (explicitKind != 0) return static_cast<int32_t>(explicitKind);
  if (!states.empty()) return kStepControl;
  if (!text.empty()) return kStepMessage;
  if (speed < -1) return kStepWaitState;
  return kStepSpeedLimit;
}

void BlankCommonAct::Save(qz::ByteWriter& w) const {
  w.I32(duration);
  write_string(w, argument);
  w.U32(explicitKind);
  w.U32(messageKind);
  w.U32(protocolFlags);
  write_string(w, text);
  w.I8(unitFlag);
  w.I32(targetState);
  write_vector(w, states);
  w.I32(speed);
}

void BlankCommonAct::Load(qz::ByteReader& r) {
  duration = read_i32(r);
  read_string(r, argument);
  explicitKind = static_cast<uint32_t>(read_i32(r));
  messageKind = static_cast<uint32_t>(read_i32(r));
  protocolFlags = static_cast<uint32_t>(read_i32(r));
  read_string(r, text);
  unitFlag = read_i8(r);
  targetState = read_i32(r);
  read_vector(r, states);
  speed = read_i32(r);
}

void RepairGroup::Save(qz::ByteWriter& w) const {
  write_string(w, duty);
  w.I32(flag);
  write_vector(w, steps);
}

void RepairGroup::Load(qz::ByteReader& r) {
  read_string(r, duty);
  flag = read_i32(r);
  read_vector(r, steps);
}

BlankFault_t::BlankFault_t(std::string_view nameText, std::string commentText, int32_t object, int32_t startSecond)
    : start(startSecond), comment(std::move(commentText)) {
  if (!nameText.empty()) names.emplace_back(nameText);
  objects.push_back(object);
}

bool BlankFault_t::HasName(std::string_view name) const {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool BlankFault_t::IsEmpty() const {
  return names.empty() && start == 0 && objects.empty() && criteria.empty() && repairs.empty() &&
         objectBehaviour.empty() && unitBehaviour.empty();
}

int32_t BlankFault_t::ComputeBehaviourKind() const {
  if (!unitBehaviour.empty()) return 2;
  if (!objectBehaviour.empty()) return 1;
  return 0;
}

namespace {

BlankCommonAct SignalStep(int32_t kind, std::string argument) {
  BlankCommonAct step;
  step.explicitKind = static_cast<uint32_t>(kind);
  step.argument = std::move(argument);
  return step;
}

}  // namespace

// Meant to run once per blank: the counts start from zero each time, but another call would put
// the signal steps in front of the repair groups again.
void BlankFault_t::Finalize() {
  behaviourKind = ComputeBehaviourKind();
  objectCriteria = unitCriteria = 0;
  for (const FaultCriterion& c : criteria) {
    const int32_t type = c.type;
    // A type outside 1 to 21 adds to neither count.
    if (type >= 1 && type <= 9) ++objectCriteria;
    if (type >= 10 && type <= 21) ++unitCriteria;
  }
  // A start of 0 stands for "not set" and becomes the current game second; IsEmpty reads 0 the
  // same way.
  if (start == 0) start = SimSecond();
  for (BlankCommonAct& s : objectBehaviour) s.unitFlag = 0;
  for (BlankCommonAct& s : unitBehaviour) s.unitFlag = 1;
  // The recovery train's duty waits for its arrival; the contact network's
  // duty calls its special unit and waits for it.
  for (RepairGroup& g : repairs) {
    if (g.duty == "НВП") {
      g.steps.insert(g.steps.begin(), SignalStep(kStepWaitSignal, "НВП+"));
    } else if (g.duty == "ЭЧК") {
      // Both steps go in with one insert, so the call stays ahead of the wait. In the other order
      // the group would wait for an answer to a call it had not made yet.
      g.steps.insert(g.steps.begin(), {SignalStep(kStepSendSignal, "ЭЧД"), SignalStep(kStepWaitSignal, "ЭЧД+")});
    }
  }
}

// The template overwrites the class but otherwise fills gaps: an existing comment, behaviour list
// or repair group for the same duty is kept. A behaviour list is taken whole or not at all. Types
// and criteria of both are kept with the template's in front, while its criteria text goes to the
// end.
void BlankFault_t::MergeTemplate(const BlankFault_t& t) {
  faultClass = t.faultClass;
  types.insert(types.begin(), t.types.begin(), t.types.end());
  templateName = t.Name();
  if (comment.empty()) comment = t.comment;
  criteriaText += t.criteriaText;
  criteria.insert(criteria.begin(), t.criteria.begin(), t.criteria.end());
  if (objectBehaviour.empty()) objectBehaviour = t.objectBehaviour;
  if (unitBehaviour.empty()) unitBehaviour = t.unitBehaviour;
  for (const RepairGroup& g : t.repairs) {
    const bool have = std::any_of(repairs.begin(), repairs.end(), [&](const RepairGroup& o) { return o.duty == g.duty; });
    if (!have) repairs.push_back(g);
  }
}

// Returns 0 for a blank that passes, otherwise the code of the first rule broken, so a blank that
// breaks several rules reports only one.
int BlankFault_t::Validate(const std::function<bool(int32_t)>& isSwitch) const {
  const bool locks = std::any_of(repairs.begin(), repairs.end(), [](const RepairGroup& g) {
    return std::any_of(g.steps.begin(), g.steps.end(), [](const BlankCommonAct& s) {
      const int32_t k = s.Kind();
      // The range test counts on the lock and clamp kinds having consecutive values; a new kind
      // placed between them would fall under the switch rule too.
      return k >= kStepSetLock && k <= kStepRemoveClamp;
    });
  });
  // all_of is true for an empty list, so a blank without objects passes this rule.
  if (locks && !std::all_of(objects.begin(), objects.end(), isSwitch)) return 47;
  if (!unitBehaviour.empty() &&
      std::none_of(criteria.begin(), criteria.end(), [](const FaultCriterion& c) { return c.subject == 2; }))
    return 51;
  if (!unitBehaviour.empty() || !objectBehaviour.empty()) return 0;
  return 55;
}

namespace {

int64_t Durations(const std::vector<BlankCommonAct>& steps, bool pausesOnly) {
  int64_t sum = 0;
  for (const BlankCommonAct& s : steps)
    if (!pausesOnly || s.Kind() == kStepPause) sum += s.duration;
  return sum;
}

}  // namespace

// Repair groups are taken as running side by side, so the longest one sets the repair time. Groups
// with pauses of 60 and 90 give m = 90: behaviour steps adding up to 100 cause a warning, steps
// adding up to 90 do not.
bool BlankFault_t::DurationWarning(std::string& text) const {
  const int64_t g = Durations(objectBehaviour, false), h = Durations(unitBehaviour, false);
  int64_t m = 0;
  for (const RepairGroup& group : repairs) m = std::max(m, Durations(group.steps, true));
  const std::string first = " Предупреждение! В неисправности \"" + Name() + "\"\n";
  if (g > m) text += first + " время модели поведения объекта больше времени исправления.\n";
  if (h > m) {
    if (text.empty()) text += first;
    text += "время модели поведения ПЕ больше времени исправления.\n";
  }
  return g > m || h > m;
}

// Adds the groups up, where DurationWarning takes the longest: groups of 60 and 90 give 150 here.
int32_t BlankFault_t::RepairDuration() const {
  int64_t sum = 0;
  for (const RepairGroup& g : repairs) sum += Durations(g.steps, false);
  return static_cast<int32_t>(sum);
}

void BlankFault_t::Save(qz::ByteWriter& w) const {
  w.I32(key);
  w.I32(start);
  write_vector(w, names);
  write_string(w, comment);
  write_string(w, criteriaText);
  w.I32(objectCriteria);
  w.I32(unitCriteria);
  write_vector(w, objects);
  write_vector(w, criteria);
  write_vector(w, repairs);
  write_vector(w, objectBehaviour);
  write_vector(w, unitBehaviour);
}

void BlankFault_t::Load(qz::ByteReader& r) {
  key = read_i32(r);
  start = read_i32(r);
  read_vector(r, names);
  read_string(r, comment);
  read_string(r, criteriaText);
  objectCriteria = read_i32(r);
  unitCriteria = read_i32(r);
  read_vector(r, objects);
  read_vector(r, criteria);
  read_vector(r, repairs);
  read_vector(r, objectBehaviour);
  read_vector(r, unitBehaviour);
  // behaviourKind is not in the stream, so it is worked out again, and only after both behaviour
  // lists have been read.
  behaviourKind = ComputeBehaviourKind();
}

// A control step sets either a speed or a state. With a speed, states must be empty. Without one,
// kLeaveState needs some state listed, and another target must be in the list: for states {1, 3}
// target 3 is valid and 2 is not. An empty list without a speed is never valid.
bool IsValidControl(const std::vector<int32_t>& states, int32_t speed, int32_t targetState) {
  if (speed != kNoSpeed) return states.empty();
  if (targetState == kLeaveState) return !states.empty();
  return std::find(states.begin(), states.end(), targetState) != states.end();
}

bool IsSwitchObject(int32_t object) {
  const o_base element(static_cast<recstore::DbAddr>(object));
  return element.Address() != 0 && (element.OBJ_NATURE & 4) != 0;
}

void BodyFault::Save(qz::ByteWriter& w) const {
  w.I32(status);
  w.I32(objectAddress);
  w.I32(unitAddress);
  w.I8(enabled);
  BlankFault_t::Save(w);
}

void BodyFault::Load(qz::ByteReader& r) {
  status = read_i32(r);
  objectAddress = read_i32(r);
  unitAddress = read_i32(r);
  enabled = read_i8(r);
  BlankFault_t::Load(r);
}

// Unit behaviour wins over object behaviour, as in ComputeBehaviourKind. The result is 0 when
// there is no behaviour or the unit's record cannot be read.
int32_t BodyFault::BehaviourTarget() const {
  if (!unitBehaviour.empty()) {
    recstore::PeRec unit{};
    DbSlotHold tolerate(recstore::kBadAddress, recstore::kBadField);
    // ReadRecord is given no address, so the unit must be made the current record first; the ||
    // chain keeps that order and stops at the first failure.
    if (!recstore::IsOpen() || recstore::SetCurrentRecord(static_cast<recstore::DbAddr>(unitAddress)) != recstore::kOk ||
        recstore::ReadRecord(&unit, sizeof unit, recstore::PE_REC) != recstore::kOk)
      return 0;
    return static_cast<int32_t>(unit.G_PE);
  }
  return objectBehaviour.empty() ? 0 : objectAddress;
}
