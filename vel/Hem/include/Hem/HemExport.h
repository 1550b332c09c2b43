#pragma once
// The executed graph's messages to the dispatch centre: train events, index
// changes, special-information items and speed warnings, each a short text
// "(:code field field ... :)" in a file "%d.TCC" of the exchange folder
// ([пути] "ПередачаГИД_ЕЦДУ"). What still has to be reported carries export
// bits (an event's Ops 0x40 new, 0x80 changed; the thread's
// TF_INDEX_CHANGED; an item's flag 0x40); a message written clears its bit,
// a message that could not be written keeps it for the next pass. Nothing
// is written while the graph's option kHemExportOff is set.
//
// The file counter is one byte: names cycle from 0.TCC to 255.TCC. A name
// still present in the folder is never replaced: the counter moves on and
// the message waits for the next pass.
//
// GUI thread.
#include <cstdint>
#include <ctime>
#include <string>

class HemThread;
struct HemEvent;
struct HemWarningRecord;

// Reads the exchange folder (the start-up pass).
void HemExportInit();
// The folder as read (with its closing '/').
const std::string& HemExportFolder();
// Writes one message file; false when it was not written.
bool HemWriteTcc(const std::string& text);
// The pending messages of a thread: index change, station events, warning
// marks; `changed` (an event of the thread, or null) is reported as a
// change when it carries no bit of its own.
void HemExportThread(HemThread& t, const HemEvent* changed);
// The pending special-information items of thread `t` (`index` -1: all).
void HemExportItems(HemThread& t, int32_t index);
// The message of a warning reported at once by its applier.
void HemExportWarning(const HemWarningRecord& w);

// The texts (for the pass above and its tests).
// The 2042 message of fact event `index`, as new or as a change; empty for
// an event that is no stop, start or pass.
std::string HemExportEventText(const HemThread& t, int32_t index, bool change);
std::string HemExportIndexText(const HemThread& t);
// A speed warning's or possession window's message with its action code
// ("01" from the mark's start, "04" a later event, "03" direct).
std::string HemExportWarningText(const HemWarningRecord& w, const char* action, bool direct);
// "%d %m %H %M" in UTC; "00 00 00 00" for an open end.
std::string HemExportTime(time_t t);
