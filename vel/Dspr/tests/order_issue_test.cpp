// Issuing and cancelling an order: the typed date and time, the stored text
// with its heading, the confirmed time and the cancelled record.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "Dspr/OrderIssue.h"
#include "order_time.h"
#include "qzlib/GameClock.h"
#include "testsupport/support.h"
#include "vel/CommandIds.h"

namespace {

using OrderIssueTest = GameClockTest;

TEST_F(OrderIssueTest, GoodFieldsGiveTheHeadingAndTheIssueTime) {
  // The fields below are in the order hour, minute, day, month, two-digit year. The current time
  // supplies the window the month must fall into.
  const int32_t now = GameTime(2025, 4, 3, 10, 0);
  OrderDateCheck check = CheckOrderDate({"9", "5", "3", "4", "25"}, now);
  ASSERT_EQ(check.field, OrderField::None);
  EXPECT_EQ(check.stamp, "09:05 03.04.25");
  EXPECT_EQ(check.issueTime, GameTime(2025, 4, 3, 9, 5));

  // The heading is the stamp, two spaces and the number, followed by a line break. Angle brackets
  // and question marks are dropped from the text but the spaces around them stay, so "<путь 2 ?>
  // на" becomes "путь 2  на" with two spaces.
  const std::string text = StoredOrderText(check.stamp, "№ 12", "Закрыть <путь 2 ?> на <перегоне А - Б>?");
  EXPECT_EQ(text, "09:05 03.04.25  № 12\r\nЗакрыть путь 2  на перегоне А - Б");
}

// Each case spoils one thing in an otherwise good date and names the field to be blamed. Year 27
// is refused as a year, while 26 passes that check and fails on the month, being twelve months
// ahead. An impossible day such as 31 April is blamed on the day.
TEST_F(OrderIssueTest, FieldsOutsideTheirRangesAreRefusedWithTheirMessage) {
  const int32_t now = GameTime(2025, 4, 3);
  struct Case {
    const char* what;
    OrderDateFields fields;
    OrderField field;
    uint32_t textId;
  } cases[] = {
      {"hour 24", {"24", "5", "3", "4", "25"}, OrderField::Hour, kTextOrderBadTime},
      {"minute 60", {"9", "60", "3", "4", "25"}, OrderField::Minute, kTextOrderBadTime},
      {"day 32", {"9", "5", "32", "4", "25"}, OrderField::Day, kTextOrderBadDate},
      {"day 0", {"9", "5", "0", "4", "25"}, OrderField::Day, kTextOrderBadDate},
      {"an empty day", {"9", "5", "", "4", "25"}, OrderField::Day, kTextOrderBadDate},
      {"month 0", {"9", "5", "3", "0", "25"}, OrderField::Month, kTextOrderBadDate},
      {"month 13", {"9", "5", "3", "13", "25"}, OrderField::Month, kTextOrderBadDate},
      {"31 April", {"9", "5", "31", "4", "25"}, OrderField::Day, kTextOrderBadDate},
      {"29 February of a common year", {"9", "5", "29", "2", "25"}, OrderField::Day, kTextOrderBadDate},
      {"a year two above", {"9", "5", "3", "4", "27"}, OrderField::Year, kTextOrderBadDate},
      {"an empty year", {"9", "5", "3", "4", ""}, OrderField::Year, kTextOrderBadDate},
      {"a month ahead", {"9", "5", "3", "5", "25"}, OrderField::Month, kTextOrderBadDate},
      {"three months back", {"9", "5", "3", "1", "25"}, OrderField::Month, kTextOrderBadDate},
      {"next year", {"9", "5", "3", "4", "26"}, OrderField::Month, kTextOrderBadDate},
  };
  for (const auto& c : cases) {
    OrderDateCheck check = CheckOrderDate(c.fields, now);
    EXPECT_EQ(check.field, c.field) << c.what;
    EXPECT_EQ(check.textId, c.textId) << c.what;
    // A refused date leaves no stamp that could end up in a heading.
    EXPECT_TRUE(check.stamp.empty()) << c.what;
  }
}

TEST_F(OrderIssueTest, TheMonthWindowReachesTwoMonthsBackAcrossTheYearsTurn) {
  // From January 2025 the window takes in December and November 2024, and October is one month too
  // far.
  const int32_t january = GameTime(2025, 1, 10);
  struct Case {
    OrderDateFields fields;
    bool good;
  } cases[] = {
      {{"0", "0", "10", "1", "25"}, true},    // this month; empty hours are 00
      {{"", "", "31", "12", "24"}, true},     // December of last year
      {{"23", "59", "30", "11", "24"}, true},
      {{"9", "5", "31", "10", "24"}, false},  // three months back
      {{"9", "5", "29", "2", "24"}, false},   // a leap day, but too far back
  };
  for (const auto& c : cases) {
    OrderDateCheck check = CheckOrderDate(c.fields, january);
    EXPECT_EQ(check.field == OrderField::None, c.good) << c.fields.day << "." << c.fields.month << "." << c.fields.year;
  }
  EXPECT_EQ(CheckOrderDate({"", "", "31", "12", "24"}, january).issueTime, GameTime(2024, 12, 31, 0, 0));
  // The same leap day is good when seen from March 2024, so its refusal above comes from the
  // window and not from the day.
  EXPECT_EQ(CheckOrderDate({"9", "5", "29", "2", "24"}, GameTime(2024, 3, 1)).field, OrderField::None);
}

TEST_F(OrderIssueTest, AConfirmedTimeIsTwoDigitsAColonAndTwoDigits) {
  struct Case {
    const char* text;
    // The first five characters decide, which is why "09:30x" passes. Digits are not checked for
    // range, so 99:99 passes too.
    bool good;
  } cases[] = {{"09:30", true}, {"99:99", true}, {"09:30x", true}, {"0930", false},
               {"09.30", false}, {"09:3", false},  {"", false},      {"9:30", false}};
  for (const auto& c : cases) EXPECT_EQ(IsConfirmedTime(c.text), c.good) << c.text;
}

TEST_F(OrderIssueTest, TheCancellationNoteIsAlwaysStoredWhole) {
  const std::string note = "\r\nОТМЕНЁН";
  DsprOrderRecord record{};
  record.time = 5;
  record.number = 7;
  // A short text has room to spare, so the note simply follows it.
  std::strcpy(record.text, "short");
  DsprOrderRecord cancelled = CancelledOrder(record, note);
  EXPECT_EQ(cancelled.cancelled, 1);
  EXPECT_EQ(cancelled.number, 7);
  EXPECT_EQ(OrderText(cancelled), "short" + note);

  // With all 800 characters in use the note must still fit, so it takes the place of the last
  // nine: a line break of two and seven letters, after 791 characters of the order. The result
  // fills the field without a terminator, and OrderText has to stop at the field's end.
  std::memset(record.text, 'x', sizeof record.text);  // a full field, no terminator
  cancelled = CancelledOrder(record, note);
  const std::string text = OrderText(cancelled);
  ASSERT_EQ(text.size(), 800u);
  EXPECT_EQ(text.substr(800 - note.size()), note);
  EXPECT_EQ(text.substr(0, 800 - note.size()), std::string(800 - note.size(), 'x'));
}

}  // namespace
