// Where head and tail are: the joint distances of the current motion
// segment, the scheduling of the head and tail crossings, the head and tail
// steps from section to section, the train-graph reports of a head step,
// the ends of the track, turning a unit round and its direction.
#include <algorithm>
#include <climits>
#include <cmath>

#include "Dspr/SpanRecords.h"
#include "Hem/HemIntake.h"
#include "Operator/ApproachDirectory.h"
#include "Se/Adjacency.h"
#include "Se/Boards.h"
#include "Se/Painted.h"
#include "Se/o_base.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "Spy/MovementObservers.h"
#include "Spy/SpyStops.h"
#include "UnitStore.h"
#include "interlocking/SectionOccupancy.h"
#include "movement/CPe.h"
#include "movement/Hump.h"
#include "movement/MovementEvents.h"
#include "movement/MovementServices.h"
#include "movement/NearestUnits.h"
#include "qzlib/Packed.h"
#include "movement/StoppingServices.h"
#include "movement/Yards.h"
#include "qzlib/error.h"

using recstore::DbAddr;

namespace {

// Train-graph actions of the head steps and the track ends.
constexpr uint32_t ha_FORGET = 2, ha_ENTER = 5, ha_LEAVE = 6, ha_MOVE = 7, ha_WRONG_WAY = 9, ha_START = 35,
                   ha_THROUGH = 36;

void Schedule(const CPe& unit, int32_t type, double moment) {
  MovementEventQueue::Instance().SmenaMS(static_cast<int32_t>(unit.address), type,
                                         static_cast<int32_t>(std::floor(moment)), -1, -1, moment);
}

void RemoveEvents(const CPe& unit, int32_t type) {
  MovementEventQueue::Instance().RemoveUnitEventsOfType(static_cast<int32_t>(unit.address), type);
}

int32_t Covered(const CPe& unit) { return PeDistanceIn(unit.viewTime - unit.T_BEG, unit.V_BEG, unit.SPEEDING_UP_ACC); }

DbAddr FirstNeighbour(DbAddr section) {
  const NeighbourPair n = AdjacencyNeighbours(section);
  return n.first != 0 ? n.first : n.second;
}

}  // namespace

int32_t CPe::HeadJointDistance() const {
  if ((FEATURES & kPeFrozenForLayout) != 0) return DISTANCEG_TO_JOINT;
  const int32_t covered = Covered(*this), d = DISTANCEG_TO_JOINT;
  if (d > 0 && d < covered) return 0;
  return d - covered;
}

int32_t CPe::TailJointDistance() const {
  if ((FEATURES & kPeFrozenForLayout) != 0) return DISTANCEH_TO_JOINT;
  const int32_t covered = Covered(*this), d = DISTANCEH_TO_JOINT;
  return d < covered ? 0 : d - covered;
}

void CPe::SettleJointDistances() {
  const int32_t head = HeadJointDistance(), tail = TailJointDistance();
  DISTANCEG_TO_JOINT = head;
  DISTANCEH_TO_JOINT = tail;
}

void CPe::Rebase(int32_t target, int32_t acceleration) {
  SettleJointDistances();
  V_BEG = SpeedNow();
  T_BEG = SimSecond();
  V_END = target;
  viewTime = static_cast<double>(SimSecond());
  SPEEDING_UP_ACC = AccelerationRule(*this, acceleration);
  if (OUT_OF_OBSCURE_PE != 0) UpdateOutOfObscure(*this);
  SendModelSpeedToLayout(*this);
  CheckJointDistance();
}

// A unit stays hidden while its head has run past the joint into a yard
// (a negative head distance) or its tail has not yet come out of one.
void UpdateOutOfObscure(CPe& unit) {
  unit.OUT_OF_OBSCURE_PE = 0;
  const bool headIn = unit.G_PE != 0 && FindYardBySection(static_cast<int32_t>(unit.G_PE)) != nullptr &&
                      unit.HeadJointDistance() < 0;
  const bool tailIn = unit.H_PE != 0 && FindYardBySection(static_cast<int32_t>(unit.H_PE)) != nullptr &&
                      unit.TailJointDistance() > SectionLength(unit.H_PE);
  if (headIn || tailIn) unit.OUT_OF_OBSCURE_PE = 1;
}

double CPe::TimeToEndSpeed() const {
  if (SPEEDING_UP_ACC != 0) return (V_END - V_BEG) / (SPEEDING_UP_ACC * 0.0036);
  if (V_END == V_BEG) return 0;
  // Without acceleration the end speed is never reached; that is an error
  // only for a unit that has brakes and traction (a locomotive, or a repair
  // vehicle), not for a group of wagons.
  if ((FEATURES & kPeHasLocomotive) == 0 && TIP_PE != 9) return -1;
  LogError("ПЕ %d: скорость %d км/ч не достигается без ускорения (%d км/ч)", static_cast<int>(PlainNumber()),
           static_cast<int>(V_END), static_cast<int>(V_BEG));
  return -1;
}

void CPe::ScheduleJointEvents(double from) {
  if (!IsMoving() || address == 0) return;
  const double e = TravelTime(HeadJointDistance(), V_BEG, SPEEDING_UP_ACC);
  if (e >= 0) {
    if (SPEEDING_UP_ACC < 0 && SPEEDING_UP_ACC * e * 0.001 + V_BEG / 3.6 == 0) {
      const bool close = MovementEventQueue::Instance().IsCloseStopPending(static_cast<int32_t>(address));
      Schedule(*this, close ? 8 : 7, from + e);
    }
    Schedule(*this, 3, from + e);
  } else {
    RemoveEvents(*this, 3);
  }
  const double f = TravelTime(TailJointDistance(), V_BEG, SPEEDING_UP_ACC);
  if (f >= 0) {
    Schedule(*this, 4, from + f);
  } else {
    RemoveEvents(*this, 4);
  }
}

void CPe::StepHead() {
  const DbAddr oldHead = G_PE;
  const NeighbourPair around = AdjacencyNeighbours(SG_PE);
  if (!IsMoving() || SG_PE == 0 || G_PE == around.first || G_PE == around.second) {
    G_PE = SG_PE;
    SG_PE = AdjacencyNext(oldHead, G_PE);
  } else {
    // Head and head-ahead are no neighbours (a drawn switch between them):
    // the section beyond is taken from the drawing. A drawing that does not
    // join them is damaged data: the head gets no section ahead, and its
    // next event takes the end-of-track path.
    o_spaint picture{o_base(G_PE)};
    const DbAddr ahead = SG_PE;
    if (!picture.JoiningEnds(ahead).found) {
      LogError("Нет связи на схеме между участками %d и %d (ПЕ %d)", static_cast<int>(G_PE), static_cast<int>(ahead),
               static_cast<int>(PlainNumber()));
      SG_PE = 0;
    } else {
      SG_PE = AdjacencyFallbackNext(G_PE, ahead);
    }
    G_PE = ahead;
  }
  PG_PE = oldHead;
  if (oldHead != 0 && TRAVERSED_PATH != kPathNotCounted) {
    if (TRAVERSED_PATH <= 0) {
      TRAVERSED_PATH = -TRAVERSED_PATH;
    } else {
      TRAVERSED_PATH += SectionLength(oldHead);
    }
  }
  DISTANCEG_TO_JOINT += SectionLength(G_PE) - 1;
  LAST_SWITCHJOINT = -1;
  SetSpeedLimit(-1, 0);
  CheckJointDistance();
}

void CPe::StepTail() {
  const DbAddr ahead = H_PE != 0 ? AdjacencyNext(H_PE, SH_PE) : FirstNeighbour(SH_PE);
  PH_PE = H_PE;
  H_PE = SH_PE;
  SH_PE = ahead;
  DISTANCEH_TO_JOINT += SectionLength(H_PE) - 1;
  CheckJointDistance();
}

void ReleaseSectionByTail(const CPe& unit, DbAddr section) {
  if (IsHiddenSection(section)) return;
  if (UnitsOnSection(section, 1).empty()) ReleaseSectionInInterlocking(section);
  TrainNumberLeftSection(unit.address, section);
}

// The unit's ends are first brought up to each joint they cross, so that
// the head and tail steps run with the end at its joint: a step taken
// short of the joint would add the new section's length to the metres
// still left on the old one and put the end beyond its section's far end.
void CPe::AdvanceBy(int32_t metres) {
  if (!IsMoving()) return;
  Rebase(V_END, SPEEDING_UP_ACC);
  bool headCrossed = false, tailCrossed = false;
  for (;;) {
    const bool head = !headCrossed && DISTANCEG_TO_JOINT < metres;
    const bool tail = !tailCrossed && DISTANCEH_TO_JOINT < metres;
    if (!head && !tail) break;
    // The nearer joint first; the head at a tie, as the events run.
    const bool headFirst = head && (!tail || DISTANCEG_TO_JOINT <= DISTANCEH_TO_JOINT);
    const int32_t toJoint = std::max(qz::Value(headFirst ? DISTANCEG_TO_JOINT : DISTANCEH_TO_JOINT), 0);
    DISTANCEG_TO_JOINT -= toJoint;
    DISTANCEH_TO_JOINT -= toJoint;
    metres -= toJoint;
    CheckJointDistance();
    if (headFirst) {
      headCrossed = true;
      OnHeadEvent(*this);
    } else {
      tailCrossed = true;
      OnTailEvent(*this);
    }
  }
  const int32_t m = std::max(std::min({metres, DISTANCEG_TO_JOINT, DISTANCEH_TO_JOINT}), 0);
  DISTANCEG_TO_JOINT -= m;
  DISTANCEH_TO_JOINT -= m;
  CheckJointDistance();
}

void CPe::ReportHeadStep() {
  const int32_t unit = static_cast<int32_t>(address);
  const bool behindHaul = PG_PE != 0 && IsHaulBlockSection(PG_PE), headHaul = IsHaulBlockSection(G_PE);
  // The wrong-track test on a haul whose span records run both ways: the
  // observers' rule of a movement against the track's parity.
  auto wrongTrack = [&](DbAddr record) {
    obj_rec r;
    if (!ReadObjectRecord(record, r)) return;
    if (SpyWrongWay(CountSpanRecordsOfObject(record), HaulDirectionBetween(PG_PE, G_PE),
                    static_cast<uint8_t>(r.STAGE_END)))
      HemEventIntake(ha_WRONG_WAY, unit, G_PE, SimSecond(), PG_PE);
  };
  if (PG_PE != 0) {
    if (behindHaul && !headHaul) {
      FPO_PE = 2;
      HemEventIntake(ha_ENTER, unit, PG_PE, SimSecond(), G_PE);
      wrongTrack(PG_PE);
      CheckJointDistance();
      return;
    }
    if (!behindHaul && headHaul) {
      // A start or pass is dated at the passing point the head went by; a
      // train that came off a haul and met none has no place or time to
      // report (the graph could not place it at object 0, second 0).
      if (PO_PE != 0 && TIMEPO_PE != 0) {
        if (FPO_PE == 1) HemEventIntake(ha_START, unit, PO_PE, TIMEPO_PE, 0);
        if (FPO_PE == 2) HemEventIntake(ha_THROUGH, unit, PO_PE, TIMEPO_PE, 0);
      }
      HemEventIntake(ha_LEAVE, unit, G_PE, SimSecond(), PG_PE);
      wrongTrack(G_PE);
      FPO_PE = 0;
      PO_PE = 0;
      TIMEPO_PE = 0;
      CheckJointDistance();
      return;
    }
    if (PassingPointCount(PG_PE) > 0) {
      if (FPO_PE != 1) {
        PO_PE = PG_PE;
        TIMEPO_PE = SimSecond();
      }
      if (FPO_PE != 2) FPO_PE = 1;
      CheckJointDistance();
      return;
    }
  }
  if (headHaul) {
    HemEventIntake(ha_MOVE, unit, G_PE, SimSecond(), 0);
    CheckJointDistance();
  }
}

bool CPe::LeaveTrackByTail() {
  ApproachMaxUpdate(BlockApproachLockTime(), H_PE);
  switch (YardAtTailEnd(H_PE, *this)) {
    case 0: HemEventIntake(ha_FORGET, static_cast<int32_t>(address), 0, SimSecond(), 0); break;
    case 1: break;
    default:
      if (IsTrainKind(TIP_PE)) {
        OnStop(*this);
      } else {
        Reverse();
      }
      return false;
  }
  RemoveEvents(*this, 3);
  RemoveEvents(*this, 4);
  RemoveEvents(*this, 7);
  Reload();
  if (TIP_PE == 8 && KODF_PE > 0) {
    // A recovery train leaves to come back: it re-enters at its tail
    // section after 300 s plus the time its length takes at its own speed.
    NOMER_PE |= kPeNumberMarker;
    SG_PE = H_PE;
    SH_PE = H_PE;
    V_BEG = V_LIMIT = V_END = KODF_PE;
    TRAVERSED_PATH = kPathNotCounted;
    TIMEG_PE = 300;
    DISTANCEH_TO_JOINT = LEN_PE;
    TIMEH_PE = 300 + static_cast<int32_t>(LEN_PE * 3.6 / KODF_PE);
    DISTANCEG_TO_JOINT = 0;
    KODN_PE = 0;
  } else {
    if (TIP_PE == 8)
      LogError("Восстановительный поезд %d покинул участок без своей скорости (KODF_PE=%d) и остановлен",
               static_cast<int>(PlainNumber()), static_cast<int>(KODF_PE));
    SG_PE = SH_PE = 0;
    V_BEG = 0;
    TIMEG_PE = TIMEH_PE = 0;
  }
  SPEEDING_UP_ACC = 0;
  viewTime = 0.0;
  T_BEG = 0;
  G_PE = H_PE = PH_PE = PG_PE = 0;
  OSOTM_PE &= ~0x01;
  CheckJointDistance();
  return false;
}

void CPe::HeadAtTrackEnd() {
  Rebase(V_END, SPEEDING_UP_ACC);
  if (SG_PE != 0) return;
  obj_rec head;
  if (ReadObjectRecord(G_PE, head) && head.OBJTYPE == 4) {
    DeadEndRule(*this);
  } else if (Twilight* yard = FindYardBySection(static_cast<int32_t>(G_PE))) {
    // A depot takes a lone locomotive in and a hump dissolves the unit
    // pushed over it; the cargo yards' rules are not modelled here, so such
    // a unit stops.
    if (auto* hump = yard->YardNumber == kHumpYardNumber ? dynamic_cast<CHill*>(yard) : nullptr) {
      AtHumpTrackEnd(*hump);
    } else if (yard->YardNumber != kYardLocomotiveDepot) {
      OnStop(*this);
    } else if (const std::vector<DbAddr> under = OccupiedSections();
               yard->EnterYard(static_cast<int32_t>(address), static_cast<int32_t>(G_PE))) {
      // The depot took the unit off the track in its record; this view's
      // copy, still on the track, must not be written over it, and the
      // sections it stood on are free: no tail will pass their ends.
      RemoveEvents(*this, 3);
      RemoveEvents(*this, 4);
      Reload();
      for (const DbAddr section : under) ReleaseSectionByTail(*this, section);
      return;
    } else {
      OnStop(*this);
    }
  }
  // Without a yard the unit runs on: its tail leaves the track by the tail's
  // own rule, which lets it leave the polygon at the end of a haul.
  RemoveEvents(*this, 3);
  CheckJointDistance();
}

void CPe::WakeUnitBehind(DbAddr ahead, DbAddr left, DbAddr behind) {
  const DbAddr beyond = AdjacencyNext(ahead, left);
  if (ahead != 0 && behind != 0) {
    if (!(IsHaulBlockSection(beyond) && IsHaulBlockSection(left))) return;
    NearestUnit found;
    if (!NearestUnitBehind(*this, found) || found.beyondJoint != 0 || found.distance <= 0) return;
    CPe other(found.unit);
    if (!other.Bound() || !other.OnHaul() || other.G_PE != beyond) return;
    MovementEventQueue::Instance().SmenaMS(static_cast<int32_t>(other.address), other.IsMoving() ? 6 : 9,
                                           SimSecond() + 1, -1, -1, -1.0);
    return;
  }
  PromoteDueRecoveryTrains(SimSecond());
  const DbAddr waiting = NextUnitToEnter(left);
  if (waiting == 0) return;
  CPe entering(waiting);
  if (!entering.Bound()) return;
  entering.V_BEG = entering.KODF_PE;
  entering.viewTime = SimSecond();
  entering.T_BEG = SimSecond();
  entering.ScheduleJointEvents(SimSecond());
  entering.CheckJointDistance();
  ReserveSection(entering.address, entering.SG_PE);
}

void CPe::Reverse() {
  if (IsMoving()) StopUnit();
  SettleJointDistances();
  const int32_t head = SectionLength(H_PE) - DISTANCEH_TO_JOINT;
  const int32_t tail = SectionLength(G_PE) - DISTANCEG_TO_JOINT;
  DISTANCEG_TO_JOINT = head;
  DISTANCEH_TO_JOINT = tail;
  // Through copies: std::swap would bind references to packed fields.
  const recstore::DbAddr g = G_PE, sg = SG_PE, pg = PG_PE;
  G_PE = H_PE;
  H_PE = g;
  SG_PE = PH_PE;
  PH_PE = sg;
  PG_PE = SH_PE;
  SH_PE = pg;
  if (G_PE == 0) {
    SG_PE = 0;
    G_PE = PG_PE;
    PG_PE = AdjacencyNext(0, G_PE);
  } else if (G_PE == H_PE) {
    SH_PE = SG_PE = AdjacencyNext(PG_PE, G_PE);
  }
  CheckJointDistance();
  if ((FEATURES & kPeHeldByLayout) != 0) return;
  for (const Member& m : Members()) {
    recstore::LokRec l{};
    if (m.type != recstore::LOK_REC || !ReadMemberRecord(m.address, l)) continue;
    if (l.DIR_LOK == 0 || l.DIR_LOK == 1) {
      l.DIR_LOK = l.DIR_LOK == 0 ? 1 : 0;
      WriteMemberRecord(m.address, l);
    }
  }
}

void CPe::SetReversed(bool on) {
  if ((KODN_PE != 0) == on) return;
  Reverse();
  KODN_PE = on ? 1 : 0;
  CheckJointDistance();
}

// The direction of travel from section a towards section b on the station
// drawing: 1 towards smaller OBJ_X (smaller OBJ_Y when equal), else 2; 0
// when either cannot be read.
static int SectionPairDirection(DbAddr a, DbAddr b) {
  obj_rec ra, rb;
  if (!ReadObjectRecord(a, ra) || !ReadObjectRecord(b, rb)) {
    LogError("Нет возможности определить направление. %s:%d", "vel/Simulate/CPe_Direction", 61);
    return 0;
  }
  if (ra.OBJ_X == rb.OBJ_X) return rb.OBJ_Y < ra.OBJ_Y ? 1 : 2;
  return rb.OBJ_X < ra.OBJ_X ? 1 : 2;
}

int CPe::Direction() const {
  if (G_PE != 0 && SG_PE != 0) return SectionPairDirection(G_PE, SG_PE);
  if (G_PE != 0) {
    const NeighbourPair n = AdjacencyNeighbours(G_PE);
    const DbAddr other = n.second != 0 ? n.second : n.first;
    if (other == 0) return 0;
    const int d = SectionPairDirection(G_PE, other);
    return d == 0 ? 0 : 3 - d;
  }
  if (SG_PE != 0) return SectionPairDirection(SG_PE, FirstNeighbour(SG_PE));
  return 0;
}

int32_t CPe::LengthOverSections() const {
  int32_t sum = 0;
  const std::vector<DbAddr> sections = OccupiedSections();
  for (size_t i = 1; i < sections.size(); ++i) sum += SectionLength(sections[i]);
  return sum + TailJointDistance() - HeadJointDistance();
}

void CPe::UpdateLengthFromSections() {
  LEN_PE = static_cast<int16_t>(LengthOverSections());
  CheckJointDistance();
}

int32_t CPe::LengthDiscrepancy() const { return std::abs(LengthOverSections() - LEN_PE); }

int32_t CPe::PlaceTailByLength() {
  int32_t remaining = LEN_PE;
  DbAddr at, next, from;
  int32_t piece;
  if (G_PE != 0) {
    at = G_PE;
    next = PG_PE;
    piece = SectionLength(G_PE) - HeadJointDistance();
  } else {
    at = PG_PE;
    next = AdjacencyNext(G_PE, PG_PE);
    piece = SectionLength(PG_PE);
  }
  from = at == G_PE ? SG_PE : G_PE;
  for (int guard = 0; next != 0 && piece < remaining && guard < 65536; ++guard) {
    remaining -= piece;
    const bool neighbours = AdjacencyIsNeighbour(next, at);
    from = at;
    at = next;
    next = neighbours ? AdjacencyNext(from, at) : 0;
    piece = SectionLength(at);
  }
  PH_PE = next;
  H_PE = at;
  DISTANCEH_TO_JOINT = remaining;
  SH_PE = from;
  return piece;
}

void CPe::SetOffTrack(bool on) {
  if (on) {
    FEATURES |= kPeOffTrack;
    ClearSections();
  } else {
    FEATURES &= ~kPeOffTrack;
    if (IsMoving()) StopUnit();
  }
  CheckJointDistance();
}

void CPe::ClearSections() {
  G_PE = SG_PE = PG_PE = H_PE = SH_PE = PH_PE = 0;
  OUT_OF_OBSCURE_PE = 1;
}
