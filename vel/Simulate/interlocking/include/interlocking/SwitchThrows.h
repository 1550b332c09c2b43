#pragma once
// Switch throws: the checks that may refuse a throw, the throw itself (the
// switch leaves its position at once and a timed command completes it after
// the throw time) from a switch button, from route setting and from the
// crank handle, and the switch-position list of a route.
//
// A switch named N (its OBJNAME with the station suffix) has the position
// lamps "+N" and "-N" (lit: put by its own buttons), the lamp "!N" (lit
// while it has no position) and the auxiliary throw element "wk" + station
// suffix, else "wk" + N, which must be on to throw a switch whose section
// shows occupied. Its state byte holds the position in bits 0 and 1 (2 plus,
// 1 minus, 0 none).
//
// The button throws (ThrowSwitchByButton, SwitchControlButton) are declared
// with the button interpreter's other work (ButtonHandlers.h); the
// completions (CompleteSwitchThrow, CompleteCrankThrow) with what the timed
// commands hand on (interlocking/InterlockingCommands.h). Everything runs with
// the model lock held, inside model access.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Simulate/TimedCommandQueue.h"
#include "recstore/schema.h"

// The timed-command kinds that complete a throw.
inline constexpr TimedCommandKind kThrowPlusByButton = TimedCommandKind::ThrowPlusByButton;
inline constexpr TimedCommandKind kThrowMinusByButton = TimedCommandKind::ThrowMinusByButton;
inline constexpr TimedCommandKind kThrowPlusByRoute = TimedCommandKind::ThrowPlusByRoute;
inline constexpr TimedCommandKind kThrowMinusByRoute = TimedCommandKind::ThrowMinusByRoute;
inline constexpr TimedCommandKind kThrowPlusByCrank = TimedCommandKind::ThrowPlusByCrank;
inline constexpr TimedCommandKind kThrowMinusByCrank = TimedCommandKind::ThrowMinusByCrank;

// The throw times in game seconds: a single switch, a switch that has a
// namesake, a throw by crank. Doubled when the exchange mode is not 0 and
// layout or panel hardware is connected.
int32_t SingleSwitchThrowTime();
int32_t NamesakeSwitchThrowTime();
inline constexpr int32_t kCrankThrowTime = 120;

// ---- Checks ----
// The index of the station's lit lock lamp that covers the switch: the
// lock-all lamp, else the lock-odd lamp for a name whose last digit before
// the suffix is odd, the lock-even lamp for an even digit or none; 0 when
// that lamp is dark or not known.
int32_t SwitchLockLampLit(recstore::DbAddr sw);
// The first non-zero state byte of the owners (SLAVE_SET) of the elements
// named N, in key order, with that owner's index; 0 and index 0 when none.
// Bit 0: the section shows occupied; bit 1: it is assigned to a route.
uint8_t SwitchMasterState(const std::string& name, int32_t* masterIndex);
// 12 with the lamp's index when "-N" or "+N" is lit ("+N" wins), else 11.
// A lamp that is no lamp (OBJ_NATURE 8), has no index or a state other than
// 0 or 1 is logged and counts as dark.
int SwitchControlLampLit(const std::string& name, int32_t* lampIndex);
// Bit 0 or 1 of the flag word of the switch or of its namesake.
bool SwitchFlagsHold(recstore::DbAddr sw);
// More than one element bears the name.
bool SwitchHasNamesake(const std::string& name);
// Some element bearing the name belongs to a route (OBJ_IN_ROUTE).
bool SwitchNameClaimed(const std::string& name);
// The element "wk" + N without redirection (0 and the image cleared when
// there is none, or when N is too long for the element's name: logged).
recstore::DbAddr AuxiliaryThrowElement(const std::string& name, recstore::ObjRec* image);
// The live state byte at the image's index; 0 for an image without index
// (logged).
uint8_t StateOfRecord(const recstore::ObjRec& image);
// No occupied or assigned section, no lit lock lamp, no flag and no lit
// position lamp: the switch of a physical panel may be thrown.
bool SwitchMayBeThrown(recstore::DbAddr sw);

// A throw of any kind (button, route, crank) is queued for the switch or
// one of its namesakes: it has no position a route may trust until then.
bool SwitchThrowPending(recstore::DbAddr sw);

// ---- Throws ----
// Takes the switch out of position towards `target` (2 plus, 1 minus) and
// queues the timed command of `kind` that completes it, unless the fault
// subsystem keeps the switch from moving (then it stays without position).
// False when the switch's state could not be set to 0.
bool StartSwitchThrow(recstore::DbAddr sw, int target, TimedCommandKind kind);

// What keeps a route's switch from being thrown: the model-memory index and
// state byte of an occupied or assigned section under it.
struct SwitchObstacle {
  int32_t index = 0;
  uint8_t state = 0;
};
// Route setting asks for its switch to stand at `position` (the route's
// OR_STATE: 2 or 1). 0 when it stands there already, when a throw was
// started, or when nothing is thrown at the station (route-button mode 3);
// otherwise what blocks it: 1 (no switch, or a flag), the switch's own
// index (no position, a throw of any kind queued, or a section under it,
// reported in `obstacle` when given), or the index of its lit position lamp
// (route-button mode 0) or of its lit lock lamp.
int32_t RouteSwitchNeeded(recstore::DbAddr sw, int position, SwitchObstacle* obstacle);

// The crank handle's throw (kind 38 plus, 39 minus): 0 started, 1 refused
// with the refusal code and flag set: 1 lock lamp or flag-word lock
// (SwitchFlagsHold), 2 switch held by a route, 3 section assigned to a
// route, 4 auxiliary throw element missing or off,
// 6 rolling unit on the switch's section (flag 0), each with flag 1 unless
// said. A section held by a route refuses without a code. The dry run
// answers the same and changes nothing (no event, no box, no log line).
int RequestSwitchThrow(recstore::DbAddr sw, TimedCommandKind kind, int32_t* code, int32_t* flag, bool dryRun);
// The operator's crank throw of a switch (record address), from the window,
// a pupil or the remote procedure: refused for a marked switch, a busy one,
// one trailed through and one a rolling unit stands on, then
// RequestSwitchThrow; 1 when the throw started (or would).
int32_t CrankThrowCommand(recstore::DbAddr sw, TimedCommandKind kind, int32_t* code, int32_t* flag, bool dryRun);

// ---- The switch positions at a route's end ----
// Switch (model-memory index) and position (1 or 2) pairs in insertion
// order, one per switch.
class SwitchPositionList {
 public:
  // The switches at the end of the route's route-objects, last first, up to
  // the first element that is no switch; with `section` only those (or
  // their namesakes) whose master is that section.
  void Build(recstore::DbAddr route, recstore::DbAddr section);
  int IndexOf(recstore::DbAddr sw) const;
  uint8_t PositionOf(recstore::DbAddr sw) const;
  bool Contains(recstore::DbAddr sw) const { return IndexOf(sw) >= 0; }
  void Set(recstore::DbAddr sw, uint8_t position);
  const std::vector<std::pair<int32_t, uint8_t>>& Entries() const { return entries_; }
  void Clear() { entries_.clear(); }

 private:
  std::vector<std::pair<int32_t, uint8_t>> entries_;
};
