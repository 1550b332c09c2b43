// The printed order journal's cell texts: the heading rows, an order's date
// and times, and its recipients moved out of the text into their column.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Dspr/OrderPrint.h"
#include "order_time.h"
#include "qzlib/Packed.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

using OrderPrintTest = GameClockTest;

// Fills the fixed fields as raw bytes. The record starts zeroed, so shorter values end in zeros,
// but a confirmed time or a text as long as its field is left without a terminator, which the row
// test relies on.
DsprOrderRecord Order(int32_t time, const char* confirmed, int32_t number, const std::string& text) {
  DsprOrderRecord r {};
  r.time = time;
  std::strncpy(r.confirmTime, confirmed, sizeof r.confirmTime);
  r.number = number;
  std::memcpy(r.text, text.data(), std::min(text.size(), sizeof r.text));
  return r;
}

// The marker and the names up to the next line break are cut out, while that break stays in the
// text; without a break the names run to the end. In the recipients every space gets a line break
// after it, so "ДСП Иванов" also becomes two lines.
TEST_F(OrderPrintTest, TheRecipientsLeaveTheTextForTheirColumnOnePerLine) {
  LoadLanguage(25);
  const std::string marker = ResourceText(kTextOrderRecipientsMarker).narrow;
  // The texts below are built around the marker, so the test stops if the resource is not the
  // expected one.
  ASSERT_EQ(marker.size(), 7u);
  const struct {
    const char* what;
    std::string text, kept, recipients;
  } cases[] = {
      {"two names", "Закрыть путь.\r\n" + marker + "Иванов Петров\r\n\r\nДНЦ Сидоров",
       "Закрыть путь.\r\n\r\n\r\nДНЦ Сидоров", "Иванов \r\nПетров"},
      // An issued order of the sample's first template: the marker ends in
      // its own line break, so the order's lines after the names stay in
      // the text.
      {"the sample's order", "09:05 03.04.25  № 12\r\n" + marker + "ДСП Иванов, ДСП Петров\r\nЗакрыть перегон.\r\nДНЦ Сидоров",
       "09:05 03.04.25  № 12\r\n\r\nЗакрыть перегон.\r\nДНЦ Сидоров", "ДСП \r\nИванов, \r\nДСП \r\nПетров"},
      {"no second line break", "Открыть.\r\n" + marker + "Иванов Петров", "Открыть.\r\n", "Иванов \r\nПетров"},
      {"no marker", "Открыть перегон.", "Открыть перегон.", ""},
      {"the marker alone at the end", "Текст" + marker, "Текст", ""},
  };
  for (const auto& c : cases) {
    const OrderRecipients split = SplitOrderRecipients(c.text, marker);
    EXPECT_EQ(split.text, c.kept) << c.what;
    EXPECT_EQ(split.recipients, c.recipients) << c.what;
  }
}

TEST_F(OrderPrintTest, EachOrderRowHasItsDateTimesNumberTextAndRecipients) {
  LoadLanguage(25);
  const std::string marker = ResourceText(kTextOrderRecipientsMarker).narrow;
  DsprPrintRow headings;
  for (size_t i = 0; i < headings.size(); ++i) {
    headings[i] = ResourceText(kTextOrderPrintHeadings[i]).narrow;
    EXPECT_FALSE(headings[i].empty()) << kTextOrderPrintHeadings[i];
  }
  EXPECT_STRNE(ResourceText(kTextOrderPrintTitle).narrow, "");
  // An 800-character text and a 12-character confirmed time without a
  // terminator are read within their fields.
  DsprOrderRecord full = Order(GameTime(2025, 12, 31, 23, 59), "", 998, std::string(800, 'x'));
  std::memset(full.confirmTime, '7', sizeof full.confirmTime);
  // Two fixed rows come first, the headings and the column numbers, so the orders start at index
  // 2.
  const std::vector<DsprPrintRow> rows = DsprPrintRows(
      {Order(GameTime(2025, 4, 3, 9, 5), "09:07", 12, "Текст\r\n" + marker + "А Б\r\n\r\n"), full}, headings, marker);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], headings);
  EXPECT_EQ(rows[1], (DsprPrintRow{"1", "2", "3", "4", "5", "6"}));
  // The two times share one cell, three line breaks apart. The text keeps its own break before the
  // marker and the two after the names, and the sixth column stays empty.
  EXPECT_EQ(rows[2], (DsprPrintRow{"03.04", "09:05\r\n\r\n\r\n09:07", "12", "Текст\r\n\r\n\r\n", "А \r\nБ", ""}));
  EXPECT_EQ(rows[3][0], "31.12");
  EXPECT_EQ(rows[3][1], "23:59\r\n\r\n\r\n" + std::string(12, '7'));
  EXPECT_EQ(rows[3][3], std::string(800, 'x'));
  // Without orders the two fixed rows are still made.
  EXPECT_EQ(DsprPrintRows({}, headings, marker).size(), 2u);
}


// The first page has 1000 - 100 - 50 - 50 = 800 left, which two orders of 400 fill exactly. A
// continued page has 780, so 400 and 380 fit and 410 moves on. An order that is too tall is still
// placed on a page by itself, without an empty page before it; otherwise the paging would never
// get past it.
TEST_F(OrderPrintTest, PagesRepeatTheHeadingsAndAlwaysAdvance) {
  // Title 100 (continued 120), rows 0 and 1 of 50 each, a page of 1000.
  const struct {
    const char* what;
    std::vector<int> orders;
    std::vector<size_t> starts;
  } cases[] = {
      {"no orders", {}, {0}},
      {"three orders on two pages", {400, 400, 400}, {0, 2}},
      {"the continued title is higher", {400, 400, 400, 380, 410}, {0, 2, 4}},
      {"a row taller than a page", {300, 1500, 300}, {0, 1, 2}},
      {"every row taller than a page", {2000, 2000}, {0, 1}},
  };
  for (const auto& c : cases) {
    // The first two heights are the fixed rows, but the page starts count orders only: start 0
    // means heights[2].
    std::vector<int> heights{50, 50};
    heights.insert(heights.end(), c.orders.begin(), c.orders.end());
    EXPECT_EQ(DsprPageStarts(100, 120, heights, 1000), c.starts) << c.what;
  }
  LoadLanguage(25);
  const std::string line = DsprPageLine(ResourceText(kTextPrintPageNumber).narrow, 1, 2);
  EXPECT_NE(line.find('1'), std::string::npos);
  EXPECT_NE(line.find('2'), std::string::npos);
  // Only the two numbers are filled in, in order. Other conversions stay as they are, and so does
  // "%%u", since no number is left for it.
  EXPECT_EQ(DsprPageLine("%u of %u, %s %d %%u", 3, 7), "3 of 7, %s %d %%u");
}


// The quarter is cut towards zero: -47 grows by 11 to -58, 13 by 3 to 16, and -3 by nothing. The
// page line does not follow this rule, going from -33 to -44 where a quarter would give -41.
TEST_F(OrderPrintTest, ThePreviewsFontsAreAQuarterLarger) {
  const struct {
    int32_t body;
    bool enlarged;
    int32_t title, heading, printed, page;
  } cases[] = {{-16, false, -47, -33, -16, -33}, {-16, true, -58, -41, -20, -44}, {13, true, -58, -41, 16, -44},
               {-3, true, -58, -41, -3, -44}};
  for (const auto& c : cases) {
    DsprLogFont print {};
    print.height = c.body;
    // The copy leaves out the last byte, which the zeroed font keeps as the terminator.
    std::strncpy(print.faceName, "Arial", sizeof print.faceName - 1);
    const DsprPrintFonts f = OrderPrintFonts(print, c.enlarged);
    EXPECT_EQ(qz::Value(f.title.height), c.title) << c.body << c.enlarged;
    EXPECT_EQ(qz::Value(f.heading.height), c.heading) << c.body << c.enlarged;
    EXPECT_EQ(qz::Value(f.body.height), c.printed) << c.body << c.enlarged;
    EXPECT_EQ(qz::Value(f.pageLine.height), c.page) << c.body << c.enlarged;
    // The title has a face of its own, while the body keeps the face that was passed in.
    EXPECT_STREQ(f.title.faceName, "System");
    EXPECT_STREQ(f.body.faceName, "Arial");
    EXPECT_EQ(qz::Value(f.title.weight), 700);
    EXPECT_EQ(qz::Value(f.title.charSet), 204);
    EXPECT_EQ(qz::Value(f.title.pitchAndFamily), 0x22);
  }
}

}  // namespace
