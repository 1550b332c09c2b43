#pragma once
// What the order journal decides apart from its dialog: the query record,
// its default ranges by 12-hour shifts, the check of the chosen ranges and
// the text of a listed entry.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "Dspr/DsprOrders.h"

#pragma pack(push, 1)
struct DsprQuery {
  uint8_t mode;  // 1: print the journal; 0: list it in the editor
  int32_t timeFrom;
  int32_t timeTo;
  int32_t numberFrom;
  int32_t numberTo;
  char pattern[48];  // zero-terminated, at most 47 characters
};
static_assert(sizeof(DsprQuery) == 65);
#pragma pack(pop)

// The shift holding the game time `now`: 08:00..20:00 of today between 08:00
// and 19:59, else the night 20:00..08:00 that holds it.
std::pair<int32_t, int32_t> DefaultJournalTimes(int32_t now);

// The query the journal opens with: the shift's times, the numbers
// nextNumber - 1 (1 for the first number) at both ends, mode 0, no pattern.
DsprQuery DefaultJournalQuery(int32_t now, int32_t nextNumber);

// 0 for good ranges, else the error's text: an end time before the start
// (kTextJournalTimesReversed) or an end number below the first
// (kTextJournalNumbersReversed).
uint32_t CheckJournalQuery(const DsprQuery& query);

// One listed entry: "dd.mm.yy hh:mm  ", `heading` (the pack's text with the
// number and the author in place of its "%d" and "%s"), the text, "\r\n",
// 30 dashes and two line breaks.
std::string JournalEntry(const DsprOrderRecord& record, std::string_view heading);
