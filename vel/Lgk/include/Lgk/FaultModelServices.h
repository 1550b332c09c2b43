#pragma once
// What the fault subsystem asks of the model above it (the interlocking
// and the movement link the fault library, so it cannot call them by
// name): setting a switch's flags, sending rolling units of a group to a
// fault's place, and acting on a faulty unit and on one its fault let go. The movement provides them;
// the start-up installs them once (frame/ModelHooks.h), before a game is
// loaded. They are functions of the program, not a game's state.
#include <cstdint>
#include <string>
#include <vector>

namespace recstore { struct PeRec; }

// A unit's snapshot as procedure 135 hands it over: a record of this many
// bytes, of which the fault list reads two flags (whether the unit is in
// the asking workstation's area and whether it is faulty). The movement,
// which makes the record, checks these against its own layout.
inline constexpr int32_t kUnitSnapshotSize = 944;
inline constexpr int32_t kUnitSnapshotInAreaAt = 933;
inline constexpr int32_t kUnitSnapshotFaultyAt = 936;
// The unit record inside it, and that record's kind byte (TIP_PE).
inline constexpr int32_t kUnitSnapshotKindAt = 545 + 27;

class FaultModelServices {
 public:
  virtual ~FaultModelServices() = default;
  // The switch's object flags (1 or 2) set (mode 0) or toggled (mode 1);
  // the interlocking's answer.
  virtual int32_t SetObjectFlags(const std::string& switchName, int32_t value, int32_t mode) = 0;
  // Offers the call to the place (a unit or a station object's record
  // address) to the rolling units whose group name is `group`: to every
  // one, or with `firstOnly` until one accepts, the moving units before
  // the waiting ones. The number that accepted.
  virtual int32_t CallUnitsTo(const std::string& group, int32_t target, bool firstOnly) = 0;
  // Offers the call to the place to the one unit at a record address: true
  // when its group name is `group` and it goes.
  virtual bool CallUnitTo(int32_t unit, const std::string& group, int32_t target) = 0;
  // The unit at a record address: stopped when it moves; started (15 km/h,
  // clipped to its own maximum) when it stands; its speed held to `limit`
  // km/h, or with a negative limit the fault's limit lifted.
  virtual void StopUnit(int32_t unit) = 0;
  virtual void StartUnit(int32_t unit) = 0;
  virtual void LimitUnitSpeed(int32_t unit, int32_t limit) = 0;
  // The unit at a record address, let go by its fault (repaired, removed,
  // or no longer held), is taken up again by the movement: its failed
  // brakes, wreck and fault speed-limit marks (FEATURES 0x01, 0x02, 0x20,
  // 0x40) are cleared, its record written back and its motion planned
  // again from where it stands. Nothing for an address that is no unit.
  virtual void ReevaluateUnit(int32_t unit) = 0;
  // The unit's speed (km/h) at the current game time.
  virtual int32_t UnitSpeedNow(const recstore::PeRec& unit) = 0;
  // Whether the unit is of a category of the unit-kind criterion: 0, 8, 10
  // trains, 1, 7, 9 shunting kinds, 3 a shunting kind without a
  // locomotive, 5 a train numbered 1001..3999, 6 one numbered 1..999.
  virtual bool UnitOfCategory(const recstore::PeRec& unit, int32_t category) = 0;
  // The unit's snapshot made for the named workstation, as the model's
  // procedure 135 makes it here (`size` bytes into `buffer`); its answer.
  virtual int32_t UnitSnapshotFor(int32_t unit, int32_t size, char* buffer, const char* workstation) = 0;
  // The description of the unit a snapshot of kUnitSnapshotSize bytes
  // shows (its kind, number and index), in the interface's code page.
  virtual std::string UnitSnapshotText(const char* snapshot) = 0;
  // The unit's number as a message names it: the locomotive numbers of a
  // unit of kind 1, 7 or 9, else its number.
  virtual std::string UnitNumberText(int32_t unit) = 0;
};

void SetFaultModelServices(FaultModelServices* services);
// None until the start-up installs them; a caller without them logs and
// does nothing.
FaultModelServices* TheFaultModelServices();

// The unit's snapshot made for the fault subsystem's own workstation: by
// the model here where it runs here, else by the server's. Empty when the
// unit is not there or the model cannot be asked.
std::vector<char> FaultUnitSnapshot(int32_t unit);
