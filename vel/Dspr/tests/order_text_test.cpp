// An order's text in the dialog: the template codes and the field ranges
// the colouring paints.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "Dspr/OrderText.h"
#include "order_time.h"
#include "qzlib/GameClock.h"

namespace {

using OrderDialogText = GameClockTest;

// The minute is added to the time, not to the digits, so 10:59 gives 11:00 and 23:59 gives 00:00.
// The Cyrillic %р is a name and the Latin %r the number. Unknown codes and a lone "%" stay; in
// "%%м" the first "%" is kept and the rest is replaced.
TEST_F(OrderDialogText, CodesAreFilledWithTheTimeAMinuteAheadAndTheNames) {
  struct Case {
    int32_t now;
    const char* text;
    const char* expected;
  } cases[] = {
      {GameTime(2025, 4, 3, 10, 59), "%ч:%м", "11:00"},
      {GameTime(2025, 12, 31, 23, 59), "%ч:%м", "00:00"},
      {GameTime(2025, 4, 3, 9, 4), "ДНЦ %р после %с, № %r", "ДНЦ Иванов после Петров, № 12"},
      {GameTime(2025, 4, 3, 9, 4), "100% %x %% %", "100% %x %% %"},
      {GameTime(2025, 4, 3, 9, 4), "%%м", "%05"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReplaceTemplateCodes(c.text, c.now, "Иванов", "Петров", 12), c.expected) << c.text;
}

// A range is a start, a length and a role. Marks overlap their field and come after it in the
// list. A "?" outside a field gets no range, nor does a ">" that closes nothing, while an unclosed
// "<" is painted alone.
TEST_F(OrderDialogText, FieldsPaintTheirBracketsTextAndMarks) {
  using R = OrderColorRange;
  using enum OrderColorRole;
  struct Case {
    const char* text;
    std::vector<R> ranges;
  } cases[] = {
      {"no fields", {}},
      {"a <w ?> b", {{2, 1, Bracket}, {3, 3, Field}, {5, 1, Mark}, {6, 1, Bracket}}},
      {"<>", {{0, 1, Bracket}, {1, 1, Bracket}}},
      {"<?" "?>? <x", {{0, 1, Bracket}, {1, 2, Field}, {1, 1, Mark}, {2, 1, Mark}, {3, 1, Bracket}, {6, 1, Bracket}}},
      {"? x> <a>", {{5, 1, Bracket}, {6, 1, Field}, {7, 1, Bracket}}},
  };
  for (const auto& c : cases) EXPECT_EQ(OrderFieldRanges(c.text), c.ranges) << c.text;
}

}  // namespace
