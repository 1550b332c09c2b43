#pragma once
// The KTS controller: pending logic-fault checks of station objects, due
// after the delays of the settings table (Lgk/LgkTable.h), and the alarm
// step that runs the due ones on every main tick: a sound, a red ring on
// the station window and a record of kind 6 for the database.
//
// The controller, the markers and the alarm sound belong to the game (slot
// "KTS controller"); the controller is none until the synchroniser makes
// it, and every caller asks first.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Lgk/LgkEvents.h"
#include "recstore/schema.h"
#include "wl/types.h"

namespace plat { class SoundSink; }
namespace wl { class TDC; }

struct KtsPendingCheck {
  int32_t createdAt = 0;
  int32_t dueAt = 0;
  recstore::DbAddr object = 0;
  recstore::DbAddr related[10] = {};
  int32_t relatedCount = 0;
  int32_t excusingStates[5] = {};
  int32_t stateCount = 0;
  int32_t faultType = 0;
};

class KtsController {
 public:
  // A report that the object just did what `faultType` is checked for.
  // Nothing is scheduled unless the object's station is on (its KTS state,
  // past its KTS delay, its control) and an entry or its class's template
  // names the object; a newer report replaces a pending one. Counts beyond
  // the arrays are cut to them. Any thread.
  void Schedule(recstore::DbAddr object, int32_t faultType, const recstore::DbAddr* related, int32_t relatedCount,
                const int32_t* excusingStates, int32_t stateCount);
  bool IsPending(recstore::DbAddr object) const;
  void RemovePending(recstore::DbAddr object);
  // The same two under the names the observers and the link watch call.
  bool IsEventPending(recstore::DbAddr object) const;
  void CancelPendingEvent(recstore::DbAddr object);
  // The first check when it is due at `now`, taken off the list.
  bool TakeDue(int32_t now, KtsPendingCheck& out);
  std::vector<KtsPendingCheck> Pending() const;

 private:
  mutable std::mutex lock_;
  std::vector<KtsPendingCheck> checks_;  // sorted by due time
};

KtsController* KtsControllerOfGame();
KtsController& CreateKtsController();

// What the observers and the link watch call.
// The logic-control recorder: an event of the object whose code is the
// fault type it is checked for (1 a switch lost control, 3 and 5 a unit left
// a section or an approach section without explanation, 4 a section occupied
// without explanation, 6 a route, 7 a signal, 8 a unit passed a closed
// signal, 12 an automatic block set), with its related objects and the
// states of theirs that excuse it; scheduled as a report (Schedule). Nothing
// without the controller. Any thread.
void KtsRecordAccess(recstore::DbAddr object, int32_t code, const recstore::DbAddr* related, int32_t relatedCount,
                     const int32_t* excusingStates, int32_t stateCount);

// The two checks of a signal that opens (fault type 7, "НПС"), nothing
// without the controller. A: the section beyond the signal (its own
// section's neighbour at the end the signal guards) is free (state 0): a
// check with that section as the related object, excused while it shows
// occupied or in a route (1, 2). B: the signal's own section, behind it,
// is occupied (state 1): a check with that section, excused once it is
// free (0). Any thread that holds the model.
void LgkCheckSignalA(recstore::DbAddr signal);
void LgkCheckSignalB(recstore::DbAddr signal);
// The observers' names of the same two checks.
void LgkSignalCheckAhead(recstore::DbAddr signal);
void LgkSignalCheckBehind(recstore::DbAddr signal);

struct LgkMarker {
  int32_t active = 0;
  int32_t secondFlag = 0;
  recstore::DbAddr object = 0;
};
// The objects whose marker is active, in the order they were marked (an
// object alarmed again while marked stands twice).
std::vector<recstore::DbAddr> LgkMarkedObjects();
const LgkMarker* LgkMarkerOf(recstore::DbAddr object);

// Runs the due checks (the GUI thread's main tick).
void RaiseDueAlarms();
// An active marker switched off by the observers: one occurrence leaves the
// marked list and a record of kind 9 is queued.
void LgkObjectCleared(recstore::DbAddr object);
// The ring of the object at cell (x, y), in the station's cell
// coordinates.
wl::TRect LgkMarkerRing(int x, int y);
// Draws the rings of the station's marked objects that meet `paint`.
void LgkMarkersPaint(wl::TDC& dc, int32_t station, const wl::TRect& paint);
// The object's ring in its station window's coordinates (the window's scale
// and scroll applied), or none when the station has no open window; the
// invalidation draws it again (with erase), when a marker is set or cleared.
std::optional<wl::TRect> LgkMarkerWindowRect(recstore::DbAddr object);
void LgkMarkerInvalidate(recstore::DbAddr object);

// Where the alarms' sounds play: the machine's sound device, or, without
// one, the sink that lists what would have played.
plat::SoundSink& LgkAlarmSoundSink();
