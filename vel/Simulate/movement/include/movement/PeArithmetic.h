#pragma once
// Motion arithmetic and state tests of a rolling unit, over its PE_REC
// record (as read from the store, as carried by the remote procedures, or
// as the copy inside a UnitSnapshot). The movement engine, the fault
// service, the forecast and the train dialogs all use these, so that they
// agree to the metre and the km/h. The functions keep no state and never
// write the record.
//
// Units: speeds in km/h, accelerations in mm/s², distances in metres, times
// in game seconds. Results that could leave the 32-bit range (a unit whose
// T_BEG lies far from the asked second) are computed in 64 bits and kept
// within it; a speed is never below 0.
#include <cstdint>

#include "recstore/schema.h"

// FEATURES bits these tests read.
inline constexpr int32_t kPeNoOperations = 0x0002;  // not started, coupled or identified
inline constexpr int32_t kPeCheckUpUnit = 0x0004;   // with TIP_PE 9: stop and check-up apply
inline constexpr int32_t kPeCheckedUp = 0x0010;     // the check-up was confirmed
inline constexpr int32_t kPeHeld = 0x0400;          // speed and joint distance frozen
// The flag bit of NOMER_PE.
inline constexpr int32_t kPeNumberFlag = 0x100000;

// Metres covered in `t` seconds from `speed` with `acceleration`; 0 for a
// negative `t`.
int32_t PeDistanceIn(double t, int32_t speed, int32_t acceleration);
// The same from the record's V_BEG and SPEEDING_UP_ACC.
int32_t PeDistanceIn(const recstore::PeRec& unit, double t);
// The unit's speed at game second `t` (V_BEG for a held unit).
int32_t PePositionAt(const recstore::PeRec& unit, double t);
// The remaining metres of the head to the next joint at game second `t`
// (DISTANCEG_TO_JOINT for a held unit); may be negative.
int32_t PeJointDistanceAt(const recstore::PeRec& unit, int32_t t);
// TIME_CHECK_UP lies after the game clock's current second.
bool PeCheckUpPending(const recstore::PeRec& unit);

inline bool PeIsMoving(const recstore::PeRec& unit) {
  return unit.T_BEG != 0 && (unit.V_BEG != 0 || unit.SPEEDING_UP_ACC != 0);
}
inline bool PeIsHeld(const recstore::PeRec& unit) { return (unit.FEATURES & kPeHeld) != 0; }
inline bool PeKindIs8(const recstore::PeRec& unit) { return unit.TIP_PE == 8; }
inline bool PeKindIs9(const recstore::PeRec& unit) { return unit.TIP_PE == 9; }
inline bool PeKindIs10(const recstore::PeRec& unit) { return unit.TIP_PE == 10; }
inline bool PeKindIs8To10(const recstore::PeRec& unit) { return unit.TIP_PE >= 8 && unit.TIP_PE <= 10; }
inline bool PeIsStandingFree(const recstore::PeRec& unit) {
  return (unit.FEATURES & kPeNoOperations) == 0 && !PeIsMoving(unit);
}
inline bool PeIsIdentifiable(const recstore::PeRec& unit) { return PeIsStandingFree(unit) && !PeKindIs8To10(unit); }
inline bool PeIsMovingStoppable(const recstore::PeRec& unit) {
  return PeIsMoving(unit) && (unit.FEATURES & kPeCheckUpUnit) != 0;
}
inline int32_t PePlainNumber(int32_t number) { return number & ~kPeNumberFlag; }
inline int32_t PePlainNumber(const recstore::PeRec& unit) { return PePlainNumber(unit.NOMER_PE); }
// The integer times the factor times 0.001.
inline double PeScaledValue(const int32_t* value, double factor) { return *value * factor * 0.001; }
