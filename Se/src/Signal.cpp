// The signal kinds' open and closed codes, the signal searches along the
// track and the small signal owner o_signal.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Se/Adjacency.h"
#include "Se/ModelMemory.h"
#include "Se/SectionWalk.h"
#include "Se/Signals.h"
#include "SignalTrack.h"
#include "StaticModel.h"
#include "qzlib/DbSlots.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "recstore/engine.h"

using recstore::DbAddr;

namespace {

// The repeater chain of an element ends after this many links even when
// its markup leads round in a ring.
constexpr int kMaxRepeaters = 65536;

bool IsTrainKind(int kind) { return kind == 0 || kind == 8 || kind == 10; }

// The way a unit has gone since T_BEG, in whole metres.
int64_t WayTravelled(const recstore::PeRec& unit, int32_t second) {
  const double t = static_cast<double>(second) - unit.T_BEG;
  if (t < 0) return 0;
  return static_cast<int64_t>(std::floor(t * (t * unit.SPEEDING_UP_ACC * 0.0005 + unit.V_BEG * 0.2777777777777778) + 0.0001));
}

int64_t UnitHeadDistance(const recstore::PeRec& unit, int32_t second) {
  const int64_t d = WayTravelled(unit, second);
  return unit.DISTANCEG_TO_JOINT > 0 && unit.DISTANCEG_TO_JOINT < d ? 0 : unit.DISTANCEG_TO_JOINT - d;
}

int64_t UnitTailDistance(const recstore::PeRec& unit, int32_t second) {
  const int64_t d = WayTravelled(unit, second);
  return unit.DISTANCEH_TO_JOINT < d ? 0 : unit.DISTANCEH_TO_JOINT - d;
}

}  // namespace

// ---- Track services of the searches ----

// The rolling units whose head (key G_PE) or tail (key H_PE) is on the
// element, in key order.
std::vector<DbAddr> TrackUnitsByKey(int key, DbAddr element) {
  std::vector<DbAddr> units;
  if (element == 0 || !recstore::IsOpen()) return units;
  DbSlotHold hold(recstore::kBadAddress, recstore::kBadField);
  for (int s = recstore::FindKey(key, static_cast<int32_t>(element)); s == recstore::kOk; s = recstore::NextKey(key)) {
    DbAddr a = 0;
    recstore::GetCurrentRecord(&a);
    recstore::PeRec unit{};
    if (recstore::ReadRecord(unit) != recstore::kOk) break;
    if ((key == recstore::G_PE ? unit.G_PE : unit.H_PE) != element) break;
    units.push_back(a);
  }
  return units;
}

bool TrackReadUnit(DbAddr address, recstore::PeRec& unit) {
  std::memset(&unit, 0, sizeof unit);
  if (address == 0 || !recstore::IsOpen()) return false;
  DbSlotHold hold(recstore::kBadAddress, recstore::kBadField);
  return recstore::SetCurrentRecord(address) == recstore::kOk && recstore::ReadRecord(unit) == recstore::kOk;
}


DbAddr TrackResolve(DbAddr address) {
  const o_base element(address);
  if (element.Address() == 0) return address;
  return element.Find();
}

std::vector<DbAddr> TrackSharingStateByte(DbAddr element) {
  std::vector<DbAddr> list;
  const DbAddr master = TrackResolve(element);
  if (master == 0) return list;
  for (int n = 0;; ++n) {
    if (n == kMaxRepeaters) {
      LogError("Повторители объекта %u: больше %d, список прерван", static_cast<unsigned>(master), kMaxRepeaters);
      break;
    }
    const DbAddr e = AdjacencyElementOrRepeater(master, n);
    if (e == 0) break;
    list.push_back(e);
  }
  return list;
}

std::vector<int> TrackEndCodes(DbAddr element) {
  o_base e(element);
  ClassifyFromOutside(e);
  o_spaint painted(e);
  painted.EndCount();  // the ends are numbered before they are asked for
  const std::optional<std::pair<int, int>> ends = painted.LiveEnds();
  if (!ends) return {};
  return {ends->first, ends->second};
}

DbAddr TrackSectionBeyond(DbAddr element, int end) {
  if (element == 0) return 0;
  {
    o_base e(element);
    if (ClassifyFromOutside(e)) o_spaint(e).EndCount();
  }
  const DbAddr joined = TrackResolve(AdjacencyNeighbourAtEnd(element, end));
  if (joined == 0) return 0;
  const o_base e(joined);
  return e.OBJ_NATURE == 1 ? joined : 0;
}

namespace {

constexpr int kSwitchNature = 4;

// Whether the element's ends follow no switch: its first slave is no switch
// member, so its picture's live ends are those of its first piece.
bool EndsFollowNoSwitch(const o_base& element) {
  o_base first;
  return !element.SlaveAt(0, first) || (first.OBJ_NATURE & kSwitchNature) == 0;
}

// SignalsAtJoint worked out; `keep` false when the answer depends on a
// switch's position or on a picture without ends.
std::vector<DbAddr> FindSignalsAtJoint(DbAddr section, DbAddr neighbour, int type, bool& keep) {
  std::vector<DbAddr> found;
  keep = true;
  const DbAddr target = TrackResolve(neighbour);
  for (DbAddr e : TrackSharingStateByte(section)) {
    int end = -1;
    const std::vector<int> codes = TrackEndCodes(e);
    if (codes.empty() || !EndsFollowNoSwitch(o_base(e))) keep = false;
    for (int code : codes)
      if (TrackSectionBeyond(e, code) == target) {
        end = code;
        break;
      }
    if (end < 0) continue;
    const o_base element(e);
    const long count = element.SlaveCount();
    for (long k = 0; k < count; ++k) {
      o_base slave;
      if (!element.SlaveAt(k, slave)) continue;
      if ((slave.OBJ_NATURE & 2) == 0 || static_cast<unsigned char>(slave.STAGE_END) != end) continue;
      if (type != 0 && static_cast<unsigned char>(slave.OBJTYPE) != type) continue;
      const DbAddr signal = TrackResolve(slave.Address());
      if (std::find(found.begin(), found.end(), signal) == found.end()) found.push_back(signal);
      if (type != 0) break;
    }
  }
  return found;
}

}  // namespace

// The signals at a joint of sections drawn without switches stay the same
// while the polygon stays loaded: each answer is kept.
std::vector<DbAddr> SignalsAtJoint(DbAddr section, DbAddr neighbour, int type) {
  if (section == 0) return {};
  bool keep = false;
  if (!recstore::IsOpen()) return FindSignalsAtJoint(section, neighbour, type, keep);
  const uint64_t key = StaticModelKey(section, neighbour);
  const uint64_t links = ModelMemory::Instance().LinkVersion();
  {
    StaticModel& model = CurrentStaticModel();
    if (model.signalsLinkVersion != links) {
      model.signalsAtJoint.clear();
      model.signalsLinkVersion = links;
    }
    if (const auto hit = model.signalsAtJoint.find(key); hit != model.signalsAtJoint.end())
      for (const StaticModel::SignalsAnswer& answer : hit->second)
        if (answer.type == type) return answer.signals;
  }
  const uint64_t before = recstore::LayoutGeneration();
  std::vector<DbAddr> found = FindSignalsAtJoint(section, neighbour, type, keep);
  if (keep && recstore::LayoutGeneration() == before && ModelMemory::Instance().LinkVersion() == links) {
    StaticModel& model = CurrentStaticModel();
    if (model.signalsLinkVersion == links) model.signalsAtJoint[key].push_back({type, found});
  }
  return found;
}

DbAddr TrackSectionBeyondFirst(DbAddr element, int direction) {
  const DbAddr x = TrackResolve(element);
  if (x == 0) return 0;
  const NeighbourPair p = AdjacencyNeighbours(x);
  DbAddr a = p.first, b = p.second;
  if (a == 0 && b != 0) a = AdjacencyNext(b, x);
  else if (b == 0 && a != 0) b = AdjacencyNext(a, x);
  const DbAddr starts[2][2] = {{a, b}, {b, a}};
  for (const auto& [start, other] : starts) {
    DbAddr near = x, far = start;
    SectionWalkGuard walk("Поиск направления за участком");
    while (far != 0 && AdjacencyAreMutual(near, far) && walk.Enter(near, far)) {
      const std::vector<DbAddr> facing = SignalsAtJoint(near, far, 0);
      if (!facing.empty()) return o_base(facing.front()).EXTENT_WAY == direction ? start : other;
      const std::vector<DbAddr> back = SignalsAtJoint(far, near, 0);
      if (!back.empty()) return o_base(back.front()).EXTENT_WAY == direction ? other : start;
      const DbAddr next = AdjacencyNext(near, far);
      near = far;
      far = next;
    }
  }
  return 0;
}

// ---- The kinds ----

bool o_sema::IsOpen() const {
  if (HARD_POS < 0) return false;
  std::vector<uint8_t>& live = ModelMemory::Instance().LiveView();
  const size_t index = static_cast<size_t>(HARD_POS);
  if (index >= live.size()) return false;
  const uint8_t state = live[index];
  switch (static_cast<unsigned char>(OBJTYPE)) {
    case 8: return state == 129;
    case 20: return state == 1 || state == 2;
    default: return state == 1;
  }
}

int o_sema::OpenStateCode(bool open) const {
  switch (static_cast<unsigned char>(OBJTYPE)) {
    case 7: return open ? 1 : (HARD_BITS == 1 ? 0 : 2);
    case 8: return open ? 129 : 0;
    case 20: return open ? 2 : 0;
    case 30: return open ? 1 : 2;
    default: return open ? 1 : 0;
  }
}

std::pair<DbAddr, DbAddr> o_sema::TrackSection() const {
  const DbAddr master = MasterAddress();
  if (master == 0) {
    LogError("Светофор %s не привязан к участку", FullName().c_str());
    return {0, 0};
  }
  return {master, TrackSectionBeyond(master, static_cast<unsigned char>(STAGE_END))};
}

bool o_sema::TrackSectionConsistent() const {
  const auto [s, e] = TrackSection();
  if (s == 0) return false;
  const DbAddr b = AdjacencyNext(e, s);
  return e == AdjacencyNext(b, s);
}

uint8_t o_sema::MasterState() const {
  if (Address() == 0) return 0;
  const DbAddr master = MasterAddress();
  const o_base element(master);
  if (element.HARD_POS < 0) return 0;
  return ModelMemory::Instance().StateOf(static_cast<uint32_t>(element.HARD_POS));
}

DbAddr o_sema::NextSignalAhead() const {
  const o_base self(Find());
  DbAddr s = self.MasterAddress();
  if (s == 0) return 0;
  DbAddr r = TrackSection().second;
  DbAddr found = 0;
  const int type = static_cast<unsigned char>(OBJTYPE);
  SectionWalkGuard walk("Поиск следующего светофора");
  while (r != 0 && found == 0 && walk.Enter(s, r)) {
    DbAddr n = 0;
    if (AdjacencyIsNeighbour(s, r)) {
      n = AdjacencyNext(s, r);
      if (n != 0) {
        const SectionJoint j = FindSectionJoint(r, n);
        found = SignalAtJoint(j.element, j.neighbour, type);
      }
    }
    s = r;
    r = n;
  }
  return found;
}

bool o_sema::NearestApproachingUnit(ApproachResult& result, DbAddr& foundSignal, int limit) const {
  result = ApproachResult{};
  foundSignal = 0;
  const auto [s0, front] = TrackSection();
  if (s0 == 0) return false;
  DbAddr f = front;
  DbAddr c = TrackResolve(s0);
  int64_t d = 0;
  int k = 0;
  const int type = static_cast<unsigned char>(OBJTYPE);
  const int32_t second = GameClock::Instance().Now();
  bool found = false;
  auto consider = [&](DbAddr unit, const recstore::PeRec& pe, int64_t distance, int byTail) {
    if (found && distance >= result.distance) return;
    found = true;
    result.unit = unit;
    result.distance = static_cast<int32_t>(std::clamp<int64_t>(distance, INT_MIN, INT_MAX));
    result.foundByTail = byTail;
    result.steps = k;
    result.kind = static_cast<unsigned char>(pe.TIP_PE);
  };
  SectionWalkGuard walk("Поиск приближающейся ПЕ");
  while (walk.Enter(f, c)) {
    const o_base section(c);
    if (limit > 2 && section.OBJ_NATURE == 1 && section.OBJTYPE == 1) limit = 2;
    for (DbAddr unit : TrackUnitsByKey(recstore::G_PE, c)) {
      recstore::PeRec pe;
      if (!TrackReadUnit(unit, pe) || pe.SG_PE != f) continue;
      if (type == 7 && IsTrainKind(static_cast<unsigned char>(pe.TIP_PE)) && (pe.NOMER_PE & 1) != EXTENT_WAY) continue;
      consider(unit, pe, UnitHeadDistance(pe, second) + d, 0);
    }
    for (DbAddr unit : TrackUnitsByKey(recstore::H_PE, c)) {
      recstore::PeRec pe;
      if (!TrackReadUnit(unit, pe) || pe.SH_PE == f) continue;
      consider(unit, pe, section.EXTENT_WAY + d - UnitTailDistance(pe, second), 1);
    }
    ++k;
    if ((found && result.distance != INT_MAX) || k >= limit) break;
    const DbAddr p = AdjacencyNextChecked(f, c);
    if (p == 0) break;
    f = c;
    c = p;
    foundSignal = SignalAtJoint(p, f, type);
    if (foundSignal != 0) break;
    d += o_base(f).EXTENT_WAY;
  }
  return true;
}

int o_sema_h::ButtonDirection(const std::string& buttonName) {
  static const std::string kLead = "hill";
  const char c = buttonName.size() > kLead.size() ? buttonName[kLead.size()] : '\0';
  switch (c) {
    case '+': return 1;
    case '-': return 2;
    case '0': return 0;
    default:
      LogError("некорректное имя кнопки %s для управления горочным светофором", buttonName.c_str());
      return 0;
  }
}

int o_sema_h::AspectSpeed() const {
  if (HARD_POS < 0) return 0;
  std::vector<uint8_t>& live = ModelMemory::Instance().LiveView();
  const size_t index = static_cast<size_t>(HARD_POS);
  const uint8_t state = index < live.size() ? live[index] : 0;
  const uint8_t gradient = static_cast<uint8_t>(GRADIENT);
  if (state == 2) return gradient & 0x0F;
  if (state == 1) return gradient >> 4;
  return 0;
}

// ---- o_signal ----

// The class is a tag of the value, so the classification alone gives the
// element the class it answers as.
o_signal::o_signal(DbAddr address) : element_(new o_base(address)) { ClassifyFromOutside(*element_); }

o_signal::~o_signal() { delete element_; }

bool o_signal::IsOpen() const {
  switch (element_->Class()) {
    case SeClass::o_sema_t: case SeClass::o_sema_s: case SeClass::o_sema_i: case SeClass::o_sema_h:
    case SeClass::o_sema_routine:
      return o_sema(*element_).IsOpen();
    default:
      // The lamp family's answer (boards inherit it): only a lit type 9.
      return element_->OBJTYPE == 9 && element_->HARD_POS >= 0 &&
             ModelMemory::Instance().StateOf(static_cast<uint32_t>(element_->HARD_POS)) != 0;
  }
}

// ---- Joints ----

bool SignalTypesCompatible(int a, int b) {
  const auto routeLike = [](int t) { return t == 7 || t == 30; };
  return a == b || (routeLike(a) && routeLike(b));
}

DbAddr SignalAtJoint(DbAddr section, DbAddr neighbour, int type) {
  if (section == 0) {
    LogError("Поиск светофора в пустоте");
    return 0;
  }
  for (DbAddr signal : SignalsAtJoint(section, neighbour, 0)) {
    const int t = static_cast<unsigned char>(o_base(signal).OBJTYPE);
    if (t == 0 || type == 0 || SignalTypesCompatible(t, type)) return signal;
  }
  return 0;
}

SectionJoint FindSectionJoint(DbAddr first, DbAddr second) {
  const DbAddr a = TrackResolve(first), b = TrackResolve(second);
  for (DbAddr e : TrackSharingStateByte(a))
    for (int code : TrackEndCodes(e)) {
      const DbAddr joined = AdjacencyNeighbourAtEnd(e, code);
      if (joined == 0 || TrackResolve(joined) != b) continue;
      SectionJoint j;
      j.element = e;
      j.neighbour = joined;
      j.end = code;
      j.direction = b == TrackSectionBeyondFirst(joined, 1);
      return j;
    }
  return SectionJoint{};
}
