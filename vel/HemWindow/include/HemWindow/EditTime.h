#pragma once
// The hours or minutes field of the train graph's time pane: a field of
// two digits whose every typed character moves the edited thread at once
// (the pane's two events take the pane's two times, the events around them
// follow), whose other keys go on to the graph window, and whose double
// click opens the event dialog on its event.
#include <cstdint>
#include <ctime>
#include <optional>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/HemRecords.h"
#include "wl/editex.h"

class THemLayoutTime;

class TEditTime : public wl::TEditEx {
 public:
  // A field of two digits, without border; `parent` is a time entry of a
  // time pane (or the pane itself).
  TEditTime(wl::TWindow* parent, int id, int x, int y, int w, int h);

  // A digit's key-down is dispatched and typed at once, whatever the
  // key-down's handler does with it; other messages go their usual way.
  bool PreProcessMsg(wl::MSG& msg) override;

  // Non-extended keys go to the graph window (with the pane's flag of
  // navigation keys only: Page Up/Down, End, Home and the arrows alone);
  // the others are the field's own. Without a pane or its names pane the
  // key is dropped.
  void EvKeyDown(unsigned key, unsigned repeatCount, unsigned flags) override;
  void EvChar(unsigned ch, unsigned repeatCount, unsigned flags) override;
  void EvLButtonDblClk(unsigned modKeys, const wl::TPoint& point) override;
  // Leaving the field ends its typing: the next field starts from the
  // thread as it is then.
  void EvKillFocus(wl::THandle getsFocus) override;

  // Carries the pane's two times into the pane's thread: the first event's
  // stop (or forming) takes the first time, the second event's start (or
  // disbanding) the second, the events before the first that now come
  // later and those after that now come earlier move by the change. The
  // events are found again by their identity in the thread as it is now; a
  // read-only pane, no current thread or an event the thread no longer
  // holds change nothing. Every character's times apply to the thread as
  // it was when the field's typing began, so the changes of one field do
  // not add up. True when the thread was changed.
  bool ApplyEditedTimes();

  // The time pane the field belongs to, none under another parent.
  THemLayoutTime* Pane() const;

 private:
  // The thread when the field's typing began, the edited events' indexes
  // in it, and the events the last character left in the thread (a thread
  // changed otherwise since then starts the typing again).
  std::optional<HemThreadCopy> base_;
  int32_t baseFirst_ = -1, baseSecond_ = -1;
  std::vector<HemEvent> lastPut_;
};

// The edit of one thread's events by the pane's times (what
// TEditTime::ApplyEditedTimes does to the events): `first` and `second`
// are the indexes of the edited events in `events`, `t1` and `t2` their
// new times. Returns false, changing nothing, when neither event is an
// anchor (a stop or forming at the first event's station, a start or
// disbanding at the second's).
bool HemMoveEditedEvents(HemEvent* events, int32_t count, int32_t first, int32_t second, time_t t1, time_t t2);
