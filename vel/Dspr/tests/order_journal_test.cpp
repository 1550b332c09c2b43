// The order journal: the shift it opens with, the ranges it refuses and the
// text of a listed entry.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "Dspr/OrderJournal.h"
#include "order_time.h"
#include "qzlib/GameClock.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "qzlib/Packed.h"

namespace {

using OrderJournalTest = GameClockTest;

// A shift runs from 08:00 to 20:00 or from 20:00 to 08:00, and the starting minute belongs to the
// new shift: 08:00 sharp opens the day shift, while 19:59 is still in it. Before 08:00 the shift
// began the day before, so 07:30 on 1 March gives 20:00 on 28 February.
TEST_F(OrderJournalTest, TheJournalOpensWithTheTwelveHourShiftOfTheGameTime) {
  struct Case {
    int32_t now, from, to;
  } cases[] = {
      {GameTime(2025, 3, 1, 7, 30), GameTime(2025, 2, 28, 20), GameTime(2025, 3, 1, 8)},  // across the month
      {GameTime(2025, 4, 3, 8, 0), GameTime(2025, 4, 3, 8), GameTime(2025, 4, 3, 20)},
      {GameTime(2025, 4, 3, 19, 59), GameTime(2025, 4, 3, 8), GameTime(2025, 4, 3, 20)},
      {GameTime(2024, 12, 31, 20, 0), GameTime(2024, 12, 31, 20), GameTime(2025, 1, 1, 8)},
  };
  for (const auto& c : cases) {
    const auto [from, to] = DefaultJournalTimes(c.now);
    EXPECT_EQ(from, c.from) << c.now;
    EXPECT_EQ(to, c.to) << c.now;
  }
  // The range lies one below the number passed in: 15 gives 14 to 14.
  DsprQuery query = DefaultJournalQuery(GameTime(2025, 4, 3, 9), 15);
  EXPECT_EQ(qz::Value(query.numberFrom), 14);
  EXPECT_EQ(qz::Value(query.numberTo), 14);
  EXPECT_EQ(qz::Value(query.mode), 0);
  EXPECT_STREQ(query.pattern, "");
  // One below 1 would be 0, so here the range stays at 1 to 1.
  query = DefaultJournalQuery(GameTime(2025, 4, 3, 9), 1);
  EXPECT_EQ(qz::Value(query.numberFrom), 1);
  EXPECT_EQ(qz::Value(query.numberTo), 1);
}

// The result is a text id, or 0 for an accepted query. Equal bounds pass, and times in good order
// do not hide reversed numbers.
TEST_F(OrderJournalTest, ReversedRangesAreRefused) {
  struct Case {
    int32_t timeFrom, timeTo, numberFrom, numberTo;
    uint32_t error;
  } cases[] = {
      {100, 99, 0, 0, kTextJournalTimesReversed},
      {100, 100, 0, 0, 0},
      {0, 0, 5, 4, kTextJournalNumbersReversed},
      {0, 0, 5, 5, 0},
      {100, 200, 5, 4, kTextJournalNumbersReversed},
      {0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    DsprQuery q{};
    q.timeFrom = c.timeFrom;
    q.timeTo = c.timeTo;
    q.numberFrom = c.numberFrom;
    q.numberTo = c.numberTo;
    EXPECT_EQ(CheckJournalQuery(q), c.error) << c.timeFrom << " " << c.timeTo << " " << c.numberFrom << " " << c.numberTo;
  }
}

// The stamp "03.04.25 09:05" and two spaces take 16 characters, so substr(16, 7) starts at the
// heading. There %d has become 12, and the author follows although that heading has no %s.
TEST_F(OrderJournalTest, AnEntryIsItsTimeHeadingTextAndADashedLine) {
  DsprOrderRecord r{};
  r.time = GameTime(2025, 4, 3, 9, 5);
  r.number = 12;
  std::memset(r.author, 'A', sizeof r.author);  // a full field, no terminator
  std::strcpy(r.text, "09:05 03.04.25  № 12\r\nТекст");
  EXPECT_EQ(JournalEntry(r, "Приказ № %d, ДНЦ %s\r\n"),
            "03.04.25 09:05  Приказ № 12, ДНЦ " + std::string(49, 'A') + "\r\n09:05 03.04.25  № 12\r\nТекст\r\n" +
                std::string(30, '-') + "\r\n\r\n");
  // A heading holding other conversions is no format: "%x" stays as it is.
  EXPECT_EQ(JournalEntry(r, "%x %d").substr(16, 7), "%x 12" + std::string(2, 'A'));
  LoadLanguage(25);
  // With the loaded heading only the number and the whole author are looked for, so its wording
  // may change freely.
  const std::string pack = JournalEntry(r, ResourceText(kTextJournalEntryHeading).narrow);
  EXPECT_NE(pack.find("12"), std::string::npos);
  EXPECT_NE(pack.find(std::string(49, 'A')), std::string::npos);
}

}  // namespace
