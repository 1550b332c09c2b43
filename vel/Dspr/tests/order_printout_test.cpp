// The printout of orders on a PDF printer: the table's rows, the pages and
// their page lines, a row taller than a page, and the preview's fonts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Dspr/DispPrik.h"
#include "order_time.h"
#include "testsupport/support.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/printer.h"
#include "wl/window.h"

namespace {

// All orders share one time, so the rows differ only by number, text and confirmed time. The
// confirmed time is cut one byte short of its field and so always stays terminated; the text may
// fill its field.
DsprOrderRecord Order(int32_t number, const std::string& text, const char* confirmed = "09:07") {
  DsprOrderRecord r{};
  r.time = GameTime(2025, 4, 3, 9, 5);
  std::strncpy(r.confirmTime, confirmed, sizeof r.confirmTime - 1);
  r.number = number;
  std::memcpy(r.text, text.data(), std::min(text.size(), sizeof r.text));
  return r;
}

// A text of `lines` short lines.
std::string Lines(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += "Строка " + std::to_string(i) + "\r\n";
  return text;
}

class OrderPrintoutTest : public GameClockTest {
 protected:
  // The base must be called by hand, because this override replaces it and the game clock would
  // otherwise not be made before the orders' times are turned into text.
  void SetUp() override {
    GameClockTest::SetUp();
    LoadLanguage(25);
    wl::EnsureToolkit();
  }
  // The expected line comes from the same resource and function as the printout's, so the tests
  // check the page and the count, not the wording.
  std::string PageLine(unsigned page, unsigned count) const {
    return DsprPageLine(ResourceText(kTextPrintPageNumber).narrow, page, count);
  }
  testsupport::TempFolder out_{"vel-order-printout"};
};

TEST_F(OrderPrintoutTest, OrdersThatNeedTwoPagesRepeatTheHeadingsAndNumberThePages) {
  auto printer = wl::TPrinter::ToFile((out_ / "journal.pdf").string(), false);
  const std::string marker = ResourceText(kTextOrderRecipientsMarker).narrow;
  // Only the first order names recipients, so the table has one filled and two empty recipient
  // cells.
  const std::vector<DsprOrderRecord> orders = {Order(1, Lines(24) + marker + "ДСП-А ДСП-Б"),
                                               Order(2, Lines(24)), Order(3, Lines(24))};
  // A large body font: two of the orders fill a page.
  DsprLogFont body = DefaultDsprFont();
  body.height = -60;
  TDSPRPrintout printout(printer.get(), nullptr, "Prikaz", body, orders, false);
  // The table's cells, the page starts and the page lines are read only after printing.
  ASSERT_TRUE(wl::PrintOut(*printer, printout));
  const DsprPrintTable& table = printout.Table();
  // Headings, column numbers and three orders.
  ASSERT_EQ(table.cells.size(), 5u);
  EXPECT_EQ(table.cells[1][0], "1");
  EXPECT_EQ(table.cells[2][1], "09:05\r\n\r\n\r\n09:07");
  EXPECT_EQ(table.cells[2][4], "ДСП-А \r\nДСП-Б");
  EXPECT_EQ(table.cells[2][3].find(marker), std::string::npos);
  EXPECT_TRUE(table.cells[3][4].empty());
  EXPECT_GT(table.continuedTitleHeight, 0);
  // The starts are indexes of orders: the first two share a page and the third, index 2, opens the
  // next. The test stops on any other result, because the loops below rest on it.
  ASSERT_EQ(printout.PageStarts(), (std::vector<size_t>{0, 2})) << "three long orders need two pages";
  const unsigned count = static_cast<unsigned>(printout.PageStarts().size());
  ASSERT_EQ(printout.PageLines().size(), count);
  // Pages count from 1, the list of lines from 0.
  for (unsigned p = 1; p <= count; ++p) EXPECT_EQ(printout.PageLines()[p - 1], PageLine(p, count));
  // Every order once: the pages start at increasing rows.
  for (size_t p = 1; p < printout.PageStarts().size(); ++p)
    EXPECT_GT(printout.PageStarts()[p], printout.PageStarts()[p - 1]);
  EXPECT_GT(testsupport::ReadFile(out_ / "journal.pdf").size(), 0u);
}

// The 60-line order stands between two short ones, so both sides are checked: it does not begin
// under the first order, and the third is not put below it.
TEST_F(OrderPrintoutTest, ARowTallerThanAPageGetsAPageOfItsOwn) {
  auto printer = wl::TPrinter::ToFile((out_ / "tall.pdf").string(), false);
  DsprLogFont big = DefaultDsprFont();
  big.height = -120;
  const std::vector<DsprOrderRecord> orders = {Order(1, "кратко"), Order(2, Lines(60)), Order(3, "кратко")};
  TDSPRPrintout printout(printer.get(), nullptr, "Prikaz", big, orders, false);
  ASSERT_TRUE(wl::PrintOut(*printer, printout));
  EXPECT_EQ(printout.PageStarts(), (std::vector<size_t>{0, 1, 2}));
  EXPECT_EQ(printout.PageLines().size(), 3u);
}

// The fonts are ready once the printout is constructed, so neither a printer nor an order is
// needed. The body's -40 becomes -40 - 10 = -50 in the preview.
TEST_F(OrderPrintoutTest, ThePreviewsFontsAreAQuarterLarger) {
  DsprLogFont body = DefaultDsprFont();
  body.height = -40;
  TDSPRPrintout print(nullptr, nullptr, "Prikaz", body, {}, false);
  TDSPRPrintout preview(nullptr, nullptr, "Prikaz", body, {}, true);
  const DsprPrintFonts& p = print.Table().fonts;
  const DsprPrintFonts& v = preview.Table().fonts;
  for (const auto& [printed, previewed] : {std::pair{p.title, v.title}, {p.heading, v.heading}, {p.body, v.body}})
    EXPECT_EQ(previewed.height, printed.height + printed.height / 4);
  // The page line is checked apart from the loop because it does not grow by a quarter.
  EXPECT_EQ(v.pageLine.height, -44);
}

}  // namespace
