// The rules of issuing and cancelling an order.
#include "Dspr/OrderIssue.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "vel/CommandIds.h"

namespace {

// The field as the dialog reads it: at most 9 characters through atoi.
int FieldValue(const std::string& text) { return std::atoi(text.substr(0, 9).c_str()); }

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must already be 1 to 12, since it indexes the table as month - 1; CheckOrderDate tests
// that before it calls.
int DaysInMonth(int month, int year) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

OrderDateCheck Refused(OrderField field, uint32_t textId) {
  OrderDateCheck check;
  check.field = field;
  check.textId = textId;
  return check;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The first test that fails decides the field and the message, and later steps lean on earlier
// ones: the month's range must hold before DaysInMonth may be called.
OrderDateCheck CheckOrderDate(const OrderDateFields& fields, int32_t now) {
  const int hour = FieldValue(fields.hour);
  if (hour < 0 || hour > 23) return Refused(OrderField::Hour, kTextOrderBadTime);
  const int minute = FieldValue(fields.minute);
  if (minute < 0 || minute > 59) return Refused(OrderField::Minute, kTextOrderBadTime);
  // The date is checked whole: mktime would move a day 0 or 31.04 into
  // another month without a word.
  const int day = FieldValue(fields.day);
  if (day < 1 || day > 31) return Refused(OrderField::Day, kTextOrderBadDate);
  const int month = FieldValue(fields.month);
  if (month < 1 || month > 12) return Refused(OrderField::Month, kTextOrderBadDate);

  time_t t = now;
  struct tm current {};
  ::localtime_r(&t, &current);
  // tm_year counts from 1900. In 2024 the candidates are 123, 124 and 125, so a typed 23 matches
  // 123 and gives 2023, while 26 matches none and is refused.
  const int y = FieldValue(fields.year);
  // One year either side of the current two-digit year, across a century.
  int fullYear = -1;
  for (int candidate : {current.tm_year - 1, current.tm_year, current.tm_year + 1})
    if (candidate >= 0 && candidate % 100 == y) fullYear = candidate + 1900;
  // An empty field reads as 0 through atoi and would match a candidate such as 100, the year 2000,
  // so emptiness is tested apart.
  if (fields.year.empty() || y < 0 || y > 99 || fullYear < 0) return Refused(OrderField::Year, kTextOrderBadDate);

  // The current month or one of the two before it.
  const int typed = (fullYear - 1900) * 12 + (month - 1);
  // Counting in whole months lets the window cross a new year: January 2025 is 125 * 12 + 0 =
  // 1500, so November 2024 (1498) passes and October (1497) is refused.
  const int present = current.tm_year * 12 + current.tm_mon;
  if (typed > present || typed < present - 2) return Refused(OrderField::Month, kTextOrderBadDate);
  // Needs the full year to settle 29 February, so it can't move up to the first day test.
  if (day > DaysInMonth(month, fullYear)) return Refused(OrderField::Day, kTextOrderBadDate);

  struct tm issued {};
  issued.tm_year = fullYear - 1900;
  issued.tm_mon = month - 1;
  issued.tm_mday = day;
  issued.tm_hour = hour;
  issued.tm_min = minute;
  issued.tm_isdst = 0;
  OrderDateCheck check;
  check.issueTime = static_cast<int32_t>(std::mktime(&issued));
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d:%02d %02d.%02d.%02d", hour, minute, day, month, fullYear % 100);
  check.stamp = stamp;
  return check;
}

void RemoveChars(std::string& text, std::string_view set) {
  std::erase_if(text, [&](char c) { return set.find(c) != std::string_view::npos; });
}

std::string StoredOrderText(const std::string& stamp, std::string_view numberText, std::string_view editorText) {
  std::string text = stamp;
  text += "  ";
  text += numberText;
  text += "\r\n";
  text += editorText;
  // Runs over the joined text, so these characters vanish from the stamp and the number as well as
  // from the editor's text.
  RemoveChars(text, "<>?");
  return text;
}

bool IsConfirmedTime(std::string_view text) {
  return text.size() >= 5 && IsDigit(text[0]) && IsDigit(text[1]) && text[2] == ':' && IsDigit(text[3]) &&
         IsDigit(text[4]);
}

// The note takes precedence: it is kept up to the field's size and the order's text is cut at its
// end to make room.
DsprOrderRecord CancelledOrder(const DsprOrderRecord& record, std::string_view note) {
  DsprOrderRecord changed = record;
  changed.cancelled = 1;
  // Cutting the note first keeps the unsigned subtraction below from wrapping.
  if (note.size() > sizeof changed.text) note = note.substr(0, sizeof changed.text);
  std::string text = OrderText(record);
  if (text.size() > sizeof changed.text - note.size()) text.resize(sizeof changed.text - note.size());
  text += note;
  // Clears what the old text left behind; a text that fills the field has no closing zero.
  std::memset(changed.text, 0, sizeof changed.text);
  std::memcpy(changed.text, text.data(), text.size());
  return changed;
}
