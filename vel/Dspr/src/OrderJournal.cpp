// The order journal's ranges and entries.
#include "Dspr/OrderJournal.h"

#include <cstring>
#include <ctime>

#include "vel/CommandIds.h"

namespace {

constexpr int32_t kHour = 3600;

// The game second of hh:00:00 on the day of `parts` moved by `days`.
int32_t AtHour(struct tm parts, int hour, int days) {
  // mktime carries a day out of range into the next or previous month: day 1 moved by -1 becomes
  // day 0, the last day of the month before.
  parts.tm_mday += days;
  parts.tm_hour = hour;
  parts.tm_min = 0;
  parts.tm_sec = 0;
  parts.tm_isdst = 0;
  return static_cast<int32_t>(std::mktime(&parts));
}

// The first "%d" or "%s" of `format` replaced by `value`; the pack's text is
// never used as a format.
void Fill(std::string& format, size_t& from, const std::string& value) {
  size_t at = format.find('%', from);
  // Steps over any '%' not followed by 'd' or 's', leaving it in the text as it is.
  while (at != std::string::npos && at + 1 < format.size() && format[at + 1] != 'd' && format[at + 1] != 's')
    at = format.find('%', at + 1);
  // With no placeholder left the value goes to the end, so it still appears in the entry.
  if (at == std::string::npos || at + 1 >= format.size()) {
    format += value;
    from = format.size();
    return;
  }
  format.replace(at, 2, value);
  // The next search starts behind the inserted value, so a '%' inside it is not taken for a
  // placeholder.
  from = at + value.size();
}

}  // namespace

// The twelve-hour shift around `now`: 14:30 gives 08:00 to 20:00 today, 23:00 gives 20:00 today to
// 08:00 tomorrow, 03:00 gives 20:00 yesterday to 08:00 today.
std::pair<int32_t, int32_t> DefaultJournalTimes(int32_t now) {
  time_t t = now;
  struct tm parts {};
  ::localtime_r(&t, &parts);
  if (parts.tm_hour >= 8 && parts.tm_hour < 20) return {AtHour(parts, 8, 0), AtHour(parts, 20, 0)};
  if (parts.tm_hour >= 20) return {AtHour(parts, 20, 0), AtHour(parts, 8, 1)};
  return {AtHour(parts, 20, -1), AtHour(parts, 8, 0)};
}

DsprQuery DefaultJournalQuery(int32_t now, int32_t nextNumber) {
  DsprQuery query{};
  const auto [from, to] = DefaultJournalTimes(now);
  query.timeFrom = from;
  query.timeTo = to;
  // The last number issued, or 1 when nextNumber is 1 or less.
  const int32_t last = nextNumber > 1 ? nextNumber - 1 : 1;
  query.numberFrom = last;
  query.numberTo = last;
  return query;
}

// Returns the text id of the first complaint, or 0. A zero start skips its check, and equal ends
// pass.
uint32_t CheckJournalQuery(const DsprQuery& query) {
  if (query.timeFrom != 0 && query.timeTo < query.timeFrom) return kTextJournalTimesReversed;
  if (query.numberFrom != 0 && query.numberTo < query.numberFrom) return kTextJournalNumbersReversed;
  return 0;
}

std::string JournalEntry(const DsprOrderRecord& record, std::string_view heading) {
  time_t t = record.time;
  struct tm parts {};
  ::localtime_r(&t, &parts);
  char stamp[32] = {};
  std::strftime(stamp, sizeof stamp, "%d.%m.%y %H:%M  ", &parts);
  std::string head(heading);
  size_t from = 0;
  // Fill treats "%d" and "%s" alike, so the number takes the first placeholder and the author the
  // second, whatever their letters.
  Fill(head, from, std::to_string(record.number));
  Fill(head, from, OrderAuthor(record));
  std::string entry = stamp;
  entry += head;
  entry += OrderText(record);
  entry += "\r\n";
  entry += std::string(30, '-');
  entry += "\r\n\r\n";
  return entry;
}
