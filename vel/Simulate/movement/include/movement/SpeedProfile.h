#pragma once
// The speed-restriction profile of the track ahead of a moving unit: one
// item per track section from the head section onwards, each with the
// highest speed inside it and the highest speed when leaving it, built
// block by block (a block begins at a signal) up to five signal blocks
// ahead. The planner (movement/MovementCycle.h) turns the nearest items
// into the unit's motion phases.
//
// One profile exists per unit, kept in a process-wide map by the unit's
// database address; every rebuild replaces the unit's entry.
#include <climits>
#include <cstdint>
#include <map>
#include <vector>

#include "movement/CPe.h"
#include "movement/NearestUnits.h"
#include "recstore/schema.h"

inline constexpr int32_t kNoLimit = INT_MAX;

// Causes of a limit (the item's reasons, and CAUSE_LIMIT of the unit).
inline constexpr int32_t kLimitSignal = 0x0001;       // signal or end: stop or signal speed
inline constexpr int32_t kLimitInvitation = 0x0002;   // invitation signal
inline constexpr int32_t kLimitPending = 0x0004;      // kept pending by a unit entering the polygon
inline constexpr int32_t kLimitCaution = 0x0008;      // caution aspect
inline constexpr int32_t kLimitUnitAhead = 0x0010;    // stop before a unit ahead
inline constexpr int32_t kLimitStopOrder = 0x0040;    // stop order at a signal of block 0 or 1
inline constexpr int32_t kLimitSwitch = 0x0200;       // diverging switch
inline constexpr int32_t kLimitWarning = 0x0400;      // speed warning on the section
inline constexpr int32_t kLimitFaulty = 0x0800;       // faulty section
inline constexpr int32_t kLimitStopBoard = 0x2000;    // a stop board
inline constexpr int32_t kLimitFollowing = 0x4000;    // following a unit ahead at its speed

// Structure bits of an item.
inline constexpr int32_t kItemLastOfBlock = 0x01;
inline constexpr int32_t kItemEndMarker = 0x02;

#pragma pack(push, 1)
// One item of the profile (28 bytes).
struct RestrictionItem {
  int32_t limitWithin = kNoLimit;  // km/h inside the item
  int32_t limitAtEnd = kNoLimit;   // km/h when leaving it; 0 = stop at its end
  int32_t length = 0;              // metres
  uint32_t section = 0;            // database address of the section
  int32_t reasons = 0;
  int32_t structure = 0;
  int32_t block = 0;  // signal block 0..4; the head's own section is added with -1

  // Lowers the limit within (and the end limit with it) to `limit`.
  bool Restrict(int32_t limit, int32_t reason);
  // Lowers the end limit; a lower limit replaces the reasons.
  bool RestrictEnd(int32_t limit, int32_t reason);
  // The item ends the stop margin earlier (value 6 of the simulation
  // parameters), not below 0.
  void Shorten();
  bool Empty() const { return limitWithin == kNoLimit && limitAtEnd == kNoLimit && length == 0; }
  // Whether a unit at `speed` runs too fast to leave the item.
  bool Overspeed(int32_t speed, bool seen) const;
};
static_assert(sizeof(RestrictionItem) == 28);

// One signal block (21 bytes).
struct SignalBlock {
  int32_t aspect;      // aspect code 0..7
  int32_t length;      // metres of its sections
  int32_t state;       // 9 free, 8 some section occupied
  uint8_t marked;      // the target of a recovery train lies in it
  uint32_t signal;     // the signal opening the block, or 0
  uint32_t section;    // the section at whose end the block starts
};
static_assert(sizeof(SignalBlock) == 21);

struct SignalBlockTable {
  SignalBlock blocks[5];
  uint8_t startFlag;  // 1 until the first block is opened
  uint8_t hasLength;  // the current block has length
  int32_t current;    // index of the current block
  void Reset();
};
static_assert(sizeof(SignalBlockTable) == 111);
#pragma pack(pop)

struct RestrictionProfile {
  std::vector<RestrictionItem> items;
  NearestUnit ahead;        // the unit ahead as NearestUnitAhead reports it
  int32_t totalLength = 0;  // metres of the items
  int32_t startOffset = 0;  // the head's distance into the first item
  // The nearest item that a unit entering the polygon keeps as its pending
  // limit instead of braking for it (LimitToNextRestriction).
  RestrictionItem pending;
  SignalBlockTable blocks{};
};

// The game in hand's profiles by unit address; emptied after every change
// of the warnings table (WarningsSingleton).
std::map<uint32_t, RestrictionProfile>& RestrictionProfiles();

// The speed an aspect allows the unit (applied to its chosen speed).
int32_t SpeedForAspect(const CPe& unit, const SignalBlock& block);

// The full rebuild of the unit's profile (also stored in the map).
bool RebuildRestrictionProfile(CPe& unit, RestrictionProfile& profile);

// The pieces of the rebuild, in order.
void BuildAlongTrack(CPe& unit, RestrictionProfile& profile);
void NormaliseAspects(SignalBlockTable& table, bool stopOrder);
void ApplyAspects(CPe& unit, RestrictionProfile& profile);
void ApplySlowApproach(RestrictionProfile& profile);

// The switch of the section lies towards its diverging branch on the way
// to `next` (the element model's switch query).
bool SwitchDivergesTowards(recstore::DbAddr section, recstore::DbAddr next);
// The speed a warning in force on the section allows the unit; kNoLimit
// when none covers it.
int32_t SectionWarningSpeed(const CPe& unit, recstore::DbAddr section);
// The unit must stop at the signal by its timetable.
bool StopsHereByTimetable(const CPe& unit, recstore::DbAddr signal);
// A siding is described at the section (the freight work's), and whether it
// accepts the unit: it may enter and the siding has room.
bool SidingDescribedAt(recstore::DbAddr section);
bool SidingAcceptsUnit(CPe& unit, recstore::DbAddr section);
