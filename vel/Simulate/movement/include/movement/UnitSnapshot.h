#pragma once
// The 944-byte picture of one rolling unit made for one workstation: a
// summary of its wagons and locomotives, its PE_REC record, the track
// objects under its head and tail, its direction and the flags that the
// dialogs need to decide what the operator may do. It is made where the
// model runs and travels unchanged through the remote procedures 1, 37,
// 128 and 135, so its layout is a wire format (README.md of this folder).
//
// Clear and Fill run under the model lock; a filled snapshot is plain data.
// The text forms use the language texts and so belong to the GUI thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "movement/PeArithmetic.h"
#include "recstore/schema.h"

class CPe;

#pragma pack(push, 1)
// The locomotives of one traction code (88 bytes).
struct LocomotiveGroup {
  int32_t count;
  int32_t traction;      // POD_LOK
  char series[6][8];     // TIP_LOK, distinct, the latest first; not terminated
  int32_t numbers[8];    // NOMER_LOK, the latest first
};
static_assert(sizeof(LocomotiveGroup) == 88);

// The wagons whose number begins with a digit (8 bytes).
struct WagonDigitCount {
  int32_t count;
  int32_t digit;
};
static_assert(sizeof(WagonDigitCount) == 8);

// The unit-information part (545 bytes), which the remote procedures 26
// and 27 also carry on their own.
struct UnitInfoPart {
  int32_t wagons;
  int32_t emptyWagons;     // NETTO_WAG 0
  int32_t loadedWagons;
  int32_t numberedWagons;  // the number's first digit (NOMER_WAG / 10 000 000) not 0
  int32_t otherWagons;
  int32_t length;          // LEN_WAG of the wagons + LEN_LOK of the locomotives
  uint8_t mark;            // bit 1 of HREN_WAG or HREN_LOK of any member
  LocomotiveGroup groups[5];
  WagonDigitCount digits[10];
};
static_assert(sizeof(UnitInfoPart) == 545);

struct UnitSnapshot {
  UnitInfoPart info;
  recstore::PeRec record;
  recstore::ObjRec headObject;        // at G_PE; zeros when none
  recstore::ObjRec tailObject;        // at H_PE
  recstore::ObjRec secondHeadObject;  // at SG_PE
  recstore::ObjRec secondTailObject;  // at SH_PE
  int32_t direction;                  // 1 or 2, 0 unknown
  uint8_t ready;
  uint8_t inArea;
  uint8_t bare;
  uint8_t isFree;
  uint8_t faulty;
  uint8_t inYard;
  uint8_t sound;
  uint8_t onLayout;
  int32_t speedLimit;  // km/h; kNoSpeedLimit: no warning found

  static constexpr int32_t kNoSpeedLimit = -1;
  // A warning was found but does not cover this unit or this time.
  static constexpr int32_t kWarningNotApplying = 2147483647;

  // Everything zero but the information part's defaults; no speed limit.
  void Clear();
  // Takes the picture of the unit for the workstation of that name; does
  // not clear first (callers clear, then fill).
  void Fill(const CPe& unit, const char* workstation);
  void Copy(const UnitSnapshot& other);

  bool CheckUpDue() const;
  bool IsIdleWithWagons() const;
  bool IsBare() const { return bare != 0; }
  bool IsFaulty() const { return faulty != 0; }
  bool IsSound() const { return sound != 0; }

  // Text forms (8-bit texts of the interface's code page).
  // The locomotive numbers of a unit of kind 1, 7 or 9 separated by ","
  // (none: "группа вагонов" when `groupWord`); NOMER_PE for other kinds.
  std::string KindText(bool groupWord) const;
  // The kind name, " №" and KindText where the kind calls for it, and
  // " <index>" when asked for and the unit has one.
  std::string Text(bool withIndex) const;
  // One line per locomotive group with locomotives.
  std::string CompositionText() const;
  // The speed limit line, empty without a limit.
  std::string SpeedLimitText() const;
};
#pragma pack(pop)
static_assert(sizeof(UnitSnapshot) == 944);
static_assert(offsetof(UnitSnapshot, record) == 545);
static_assert(offsetof(UnitSnapshot, headObject) == 736);
static_assert(offsetof(UnitSnapshot, secondTailObject) == 880);
static_assert(offsetof(UnitSnapshot, direction) == 928);
static_assert(offsetof(UnitSnapshot, ready) == 932);
static_assert(offsetof(UnitSnapshot, onLayout) == 939);
static_assert(offsetof(UnitSnapshot, speedLimit) == 940);

// The information part reset in its two steps: the locomotive groups and
// digit pairs zeroed, then WagonGroupsInit (movement/WagonGroups.h).
void PeInfoRecordClear(UnitInfoPart& part);
// The consist summary of the unit: the part reset (PeInfoRecordClear), then
// each wagon and locomotive member counted into it (wagon counts by load
// and number, the locomotive groups by traction with their latest series
// and numbers, the total length, the securing mark). False for an unbound
// unit, the part left reset.
bool ConsistSummary(const CPe& unit, UnitInfoPart& part);
// The line of one locomotive group: the traction text, the count and,
// with the setting "СерияЛокомотиваТултип", the series; then "\r\n".
// Empty for a group without locomotives.
std::string LocomotiveGroupText(const LocomotiveGroup& group);

// The snapshot tests of the train and shunting dialogs.
inline bool PeSnapshotIsMoving(const UnitSnapshot& s) { return PeIsMoving(s.record); }
inline bool PeSnapshotCanStart(const UnitSnapshot& s) {
  return s.inArea != 0 && !PeSnapshotIsMoving(s) && (s.record.FEATURES & kPeNoOperations) == 0 && s.ready != 0;
}
inline bool PeSnapshotCanStop(const UnitSnapshot& s) {
  return s.inArea != 0 && PeSnapshotIsMoving(s) && (s.record.FEATURES & kPeCheckUpUnit) != 0;
}
inline bool PeSnapshotCanCouple(const UnitSnapshot& s) {
  return s.inArea != 0 && (s.record.FEATURES & kPeNoOperations) == 0 && !PeSnapshotIsMoving(s);
}
inline bool PeSnapshotCanIdentify(const UnitSnapshot& s) { return s.inArea != 0 && PeIsIdentifiable(s.record); }
inline bool PeSnapshotIsReady(const UnitSnapshot& s) { return s.inArea != 0 && s.ready != 0; }
inline bool PeSnapshotIsForward(const UnitSnapshot& s) { return s.direction == 1; }
inline int32_t PeSnapshotDirection(const UnitSnapshot& s) { return s.direction; }
inline bool PeSnapshotHasCheckUp(const UnitSnapshot& s) {
  return (s.record.FEATURES & kPeCheckUpUnit) != 0 || s.record.TIP_PE == 9;
}
inline bool PeSnapshotHasSecondHead(const UnitSnapshot& s) { return s.record.SG_PE != 0; }

// ---- What the snapshot uses of modules not built yet ----
// The fault service keeps a registry of fault states.
bool FaultStateRegistryKept();
// The speed warning that covers the unit: false when none was found; else
// the limit it imposes (kWarningNotApplying when it does not apply).
bool SpeedWarningLimit(const CPe& unit, int32_t& limit);
