#pragma once
// The end or new start of a warning or possession mark's warning at a
// moment the user picks: the work of the graph window's commands
// kCmGraphMarkEnd and kCmGraphPossessionEnd on the mark's filled work
// record.
#include <cstdint>
#include <string>

struct WarningRecord;
namespace wl {
class TWindow;
}

// The moment chosen in the warning moment dialog (preset to `preset`, not
// before `lower`; mode 0 a warning, 1 a window), or 0 when it was not
// accepted.
int32_t AskWarningMoment(wl::TWindow* owner, int32_t preset, int32_t lower, int mode);
// A kind-1 warning without places.
bool HemIsPlainWarning(const WarningRecord& r);
// Where the dialog starts: a plain warning's present end; another's start
// plus an hour while the game time `now` is before the start, else `now`.
int32_t HemWarningMomentPreset(const WarningRecord& r, int32_t now);
// The question when a plain warning's new moment lies more than 30 s past
// its end: the texts kTextWarningEndQuestion and the two after it around
// the two moments.
std::string HemWarningEndQuestion(int32_t end, int32_t moment);
// The moment asked and put into the record: the end of a record that is
// not a plain warning; for a plain one, a moment more than 30 s past its
// end is asked about (Yes: kept beside the end as its second end, No: the
// new end, Cancel: nothing), a closer one is the end and clears the second
// end. False, the record as it was, when nothing is to be applied.
bool HemRetimeWarningRecord(wl::TWindow* owner, WarningRecord& r, int32_t now);
// The same, the record changed on the game's command road when it changed.
bool HemRetimeWarningMark(wl::TWindow* owner, WarningRecord& r, int32_t now);
