// The rules by which a unit may enter an industrial siding ("ПНП").
#include "movement/CPe.h"
#include "Se/o_base.h"
#include "TrnFreight/Sidings.h"
#include "movement/MovementCycle.h"
#include "movement/MovementServices.h"
#include "movement/NearestUnits.h"
#include "movement/SpeedProfile.h"
#include "movement/Waiting.h"
#include "movement/Yards.h"

bool CPe::MayEnterSiding(std::string* text) const {
  bool result = true;
  auto refuse = [&](const char* why) {
    result = false;
    if (text != nullptr) *text += why;
  };
  if (IsUnitOrObjectFaulty(address)) {
    if (text == nullptr) return false;
    refuse("Неисправным ПЕ запрещено въезжать на ПНП \n");
  }
  if (!IsShuntingKind(TIP_PE)) {
    if (text == nullptr) return false;
    refuse("Поездам запрещено въезжать на ПНП \n");
  }
  if ((FEATURES & kPeHasLocomotive) == 0 && TIP_PE != 9) return false;
  int locomotives = 0, wagons = 0;
  for (const Member& m : Members()) {
    if (m.type == recstore::WAG_REC) {
      ++wagons;
    } else if (m.type == recstore::LOK_REC && ++locomotives == 2) {
      refuse("В составе ПЕ несколько локомотивов \n");
      break;
    }
  }
  if (locomotives > 0 && wagons == 0 && (FEATURES & kPeHasLocomotive) != 0) return result;
  if (LeadingLocomotives() == 0) refuse("Заезжать на ПНП необходимо вагонами вперед \n");
  if (locomotives == 0) result = false;
  return result;
}

namespace {
// Object types of a head section: an approach track, and a track that a
// special place (depot, hump, siding) may hold.
constexpr int kApproachTrackType = 1, kPlaceTrackType = 5;
}  // namespace

bool CPe::AtDeadEnd() const {
  if (G_PE == 0 || SG_PE != 0) return false;
  obj_rec head;
  // An approach track ends where the polygon does, not in a buffer stop.
  if (!ReadObjectRecord(G_PE, head) || head.OBJTYPE == kApproachTrackType) return false;
  return head.OBJTYPE != kPlaceTrackType || FindYardBySection(static_cast<int32_t>(G_PE)) == nullptr;
}

bool SidingDescribedAt(recstore::DbAddr section) {
  return FindShipYardForObject(static_cast<int32_t>(section)) != 0;
}

namespace {
bool SidingHasRoom(recstore::DbAddr section) {
  const int32_t siding = FindShipYardForObject(static_cast<int32_t>(section));
  return siding != 0 && ShipYardTotalCapacity(siding) != 0;
}
}  // namespace

bool SidingAcceptsUnit(CPe& unit, recstore::DbAddr section) {
  return SidingDescribedAt(section) && unit.MayEnterSiding(nullptr) && SidingHasRoom(section);
}

bool YardAtHeadEnd(CPe& unit) {
  if (!unit.Bound() || unit.G_PE == 0 || unit.SG_PE != 0) return false;
  const Twilight* place = FindYardBySection(static_cast<int32_t>(unit.G_PE));
  if (place == nullptr || place->YardNumber != kYardCargo || !SidingAcceptsUnit(unit, unit.G_PE)) return false;
  // A unit standing ahead is met first; the siding's registration answers
  // for the rest.
  if (NearestUnit ahead; NearestUnitAhead(unit, ahead)) return false;
  if (unit.EnterSiding() != 1) return false;
  // The yard took the unit's members onto its track and its record out of
  // the store: nothing of this view may be written back.
  unit.Clear();
  return true;
}

namespace {

bool StoppingForPlace(const CPe& unit) {
  return (unit.FEATURES & kPeStopBraking) != 0 ||
         (unit.SPEEDING_UP_ACC != 0 && unit.SPEEDING_UP_ACC == StopDeceleration(unit));
}

bool EnteredAndWorked(const CPe& unit) {
  return (unit.FEATURES & kPeInSiding) != 0 && (unit.FEATURES & kPeSidingWork) != 0;
}

}  // namespace

bool CPe::SidingMayRegister() const { return !StoppingForPlace(*this); }
bool CPe::SidingWorkOpen() const { return StoppingForPlace(*this) && !EnteredAndWorked(*this); }
bool CPe::SidingWorkDone() const { return StoppingForPlace(*this) && EnteredAndWorked(*this); }
bool CPe::SidingNotEntered() const { return StoppingForPlace(*this) && (FEATURES & kPeInSiding) == 0; }

// A moving unit at the end of its track may run on into the place under its
// head (a depot, the hump, a siding) unless the place is to take it in
// there: a fault-free shunting unit at a depot, one pushing with its
// locomotives at the rear at the hump, one that may still work at a siding.
bool MayRunIntoPlace(const CPe& unit) {
  if (unit.SG_PE != 0) return true;
  if (unit.SidingNotEntered()) return false;
  if (!unit.IsMoving()) return true;
  const Twilight* place = unit.G_PE != 0 ? FindYardBySection(static_cast<int32_t>(unit.G_PE)) : nullptr;
  if (place == nullptr || (unit.SPEEDING_UP_ACC != 0 && unit.SPEEDING_UP_ACC == StopDeceleration(unit)) ||
      unit.V_END == 0)
    return true;
  if (unit.HeadJointDistance() < 0) return false;
  const bool fit = !IsUnitOrObjectFaulty(unit.address) && IsShuntingKind(unit.TIP_PE);
  const bool pushing = unit.LeadingLocomotives() != 0;
  switch (place->YardNumber) {
    case kYardLocomotiveDepot: return !fit;
    case kYardHump: return !(fit && pushing);
    case kYardCargo:
      if (fit && pushing && SidingDescribedAt(unit.G_PE) && unit.MayEnterSiding(nullptr) && SidingHasRoom(unit.G_PE) &&
          !unit.SidingWorkOpen())
        return !unit.SidingWorkDone();
      return true;
    default: return true;
  }
}
