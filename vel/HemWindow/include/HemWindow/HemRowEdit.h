#pragma once
// The times of one station row of the event-time column carried into the
// edited thread: the row's first and last event get the times typed, the
// events around them are made consistent, and the thread's events take the
// result. The edit's backup copy lets the dispatcher undo it when the edit
// ends (the commit's question).
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/HemRecords.h"

// The time of day "hh:mm" typed over the event's moment `near`: the same
// moment when the text still reads the event's minute, else that minute of
// the day of `near` (with seconds 0), taken on the day before or after when
// it lies more than 12 hours away. None for a text that is no time.
std::optional<time_t> HemTypedTime(const std::string& text, time_t near);

// The working copy of a row edit: the events of `s` from the one before
// `e1` to the one after `e2` (`e2` when it is the last fact event), with
// `e1` at `t1` and `e2` at `t2`; a pass (`e1` == `e2`) given two different
// times becomes a stop at `t1` and a start at `t2`. Empty when `e1` or
// `e2` is not among the fact events of `s`.
std::vector<HemEvent> HemRowWorkingCopy(const HemThreadCopy& s, const HemEvent& e1, const HemEvent& e2, time_t t1,
                                        time_t t2);

// Carries the working copy `w` into `s` (its predicted events are dropped):
// in `w` no event is earlier than the one before it and a stop and start at
// one station with one moment become one pass; the run of `s` from the
// event before `e1` to the one after `e2` is replaced by `w` (room for one
// more event when `w` is longer), the events before it are kept no later
// than `w`'s first, and the events after it that now come too early are
// moved on by the change of the run's last moment. False, changing
// nothing, when `e1` or `e2` is not among the events of `s`.
bool HemApplyRowEdit(HemThreadCopy& s, std::vector<HemEvent> w, const HemEvent& e1, const HemEvent& e2, time_t now);

// A copy of the thread `id` of vReal with its events; none when absent.
std::optional<HemThreadCopy> HemCopyOfThread(THemGlobal& g, uint16_t id);
// Gives the thread of vReal with the copy's id the copy's events (fact and
// predicted) and refreshes it. False when the thread is gone.
bool HemPutThreadEvents(THemGlobal& g, const HemThreadCopy& copy);
