#pragma once
// The train graph's own marks of a train's stop or slow run on a span: a
// graph mark (Type 4, Flags 0x8100, Cause 1601) entered through
// ApplyWarning at the middle of the two events, with a text saying what
// happened and when; and the passage records of the graph's threads, which
// the graph re-applies and cancels on the command road
// (WarningInput/WarningEntry.h). GUI thread, or the exchange handler of the
// train graph.
#include <cstdint>

#include "Dspr/WarningRecord.h"

class HemThread;
struct HemEvent;

// The kinds of mark (the record's Org).
inline constexpr int32_t kMarkSpanStopNoWarning = 7104;
inline constexpr int32_t kMarkSignalStop = 7106;
inline constexpr int32_t kMarkSpanStopUnderWarning = 7107;

// A text block of the game's store holding `text` (its length plus the
// terminator); 0 for no text. The caller owns it until a record that holds
// it enters the table.
uint32_t MakeTextBlock(const char* text);

// The mark of a stop at a signal on a span: events `index` (ha_SPANSEMASTOP)
// and `index` + 1 (ha_SPANSTOP_END) at the same station pair, at least 60 s
// apart, and a third event behind them. The new mark's Id, or 0 (nothing
// entered, no text left behind).
uint16_t MarkSignalStopOnSpan(const HemThread& thread, int32_t index);
// The mark of a train's slow run between events e1 and e2 of a unit's
// thread (e2 a station event or none): 7107 when a track-work window on
// the span or a speed warning on the way held meanwhile, else 7104.
uint16_t MarkSlowRunOnSpan(const HemThread& thread, const HemEvent& e1, const HemEvent& e2);

// A thread's passage record of warning type `type` (1 or 2): a graph mark's
// record, or a unit's train warning of that type from the table (the
// thread's flags with 0x4). The table's entry of the same Id lends the
// record its text block. False when there is none.
bool ThreadPassRecord(const HemThread& thread, int type, WarningRecord& out);
