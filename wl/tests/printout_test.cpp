// The report tables over pages and the printout of windows and tables: the
// pages a report takes, where a table begins and continues, what a page
// shows, and that the printed window comes back as it was.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_support.h"
#include "testsupport/support.h"
#include "wl/dc.h"
#include "wl/printer.h"
#include "wl/printout.h"
#include "wl/reporttable.h"
#include "wl/window.h"

namespace {

using namespace wl;

// The gap of 6 comes back in the measuring test, where a column is its widest text plus 6.
TReportFonts Fonts() {
  TReportFonts f;
  f.title = TFont("DejaVu Sans", -20, FW_BOLD);
  f.header = TFont("DejaVu Sans", -14, FW_BOLD);
  f.table = TFont("DejaVu Sans", -12);
  f.gap = 6;
  return f;
}
// Added to the title of a table that continues from an earlier page. It is given both to measuring
// and to printing, because the marked title has a height of its own.
const std::string kMark = " (cont.)";

// A table of `rows` data rows below its header, measured.
TReportTable Table(int rows, const std::string& title, int columns = 3) {
  // Row 0 is the header and data rows count from 1, so a table of 3 data rows has 4 rows.
  TReportTable t(columns, title, true);
  t.SetRows(rows + 1);
  for (int c = 0; c < columns; ++c) t.SetCell(0, c, "Head " + std::to_string(c));
  for (int r = 1; r <= rows; ++r)
    for (int c = 0; c < columns; ++c) t.SetCell(r, c, "row " + std::to_string(r) + " col " + std::to_string(c));
  // The size of this bitmap does not matter: it only lends a context to measure texts in, and
  // nothing is drawn on it.
  TMemoryDC dc(10, 10);
  // Measuring comes after the last cell is set, since the row heights and column widths used by
  // the tests follow from the texts.
  t.Measure(dc, Fonts(), kMark);
  return t;
}

// The height of the title, the header and data rows first..last.
int Height(const TReportTable& t, int first, int last) {
  // A part that starts after row 1 is a continuation and has the marked title. Height(t, 5, 8) is
  // therefore the marked title, the header and rows 5 to 8.
  int h = t.TitleHeight(first > 1) + t.RowHeight(0);
  for (int r = first; r <= last; ++r) h += t.RowHeight(r);
  return h;
}

// The right and bottom edges of the band are exclusive, as in any TRect.
bool White(TMemoryDC& dc, const TRect& band) {
  for (int y = band.top; y < band.bottom; ++y)
    for (int x = band.left; x < band.right; ++x)
      if (dc.GetPixel(x, y) != Rgb(255, 255, 255)) return false;
  return true;
}

// The columns of a band that hold anything drawn: first and last.
std::pair<int, int> InkColumns(TMemoryDC& dc, int top, int bottom) {
  // Both stay -1 when the band is blank. The columns are visited from left to right, so the last
  // one with ink is the rightmost.
  int first = -1, last = -1;
  for (int x = 0; x < dc.GetSize().cx; ++x)
    for (int y = top; y < bottom; ++y)
      if (dc.GetPixel(x, y) != Rgb(255, 255, 255)) {
        if (first < 0) first = x;
        last = x;
        // One drawn pixel is enough for a column.
        break;
      }
  return {first, last};
}

TEST(ReportTableTest, AnEmptyReportIsOneEmptyPage) {
  // Neither table has been given rows or measured; counting, locating and printing must cope with
  // that.
  TReportTable a(1, "Answer", false), b(6, "Events", true);
  EXPECT_TRUE(a.Empty());
  EXPECT_EQ(CountReportPages({&a, &b}, 500), 1);
  TReportCursor c;
  // The result is the first data row of the table on the asked page, or 0 if the table has none
  // there.
  EXPECT_EQ(LocateReportTable(a, 1, 500, c), 0);
  EXPECT_EQ(c.page, 1);
  EXPECT_EQ(c.y, 0);
  TMemoryDC page(300, 500);
  PrintReportPage(page, {&a, &b}, 1, TRect(0, 0, 300, 500), Fonts(), kMark);
  EXPECT_TRUE(White(page, TRect(0, 0, 300, 500)));
}

TEST(ReportTableTest, ATableEndingAtThePageBottomPutsTheNextOnTheNextPage) {
  const TReportTable a = Table(3, "First"), b = Table(2, "Second");
  // The page is exactly as high as the whole first table, to the pixel.
  const int height = Height(a, 1, 3);
  // Nothing after it: the page it filled is the last, no empty page after.
  EXPECT_EQ(CountReportPages({&a}, height), 1);
  EXPECT_EQ(CountReportPages({&a, &b}, height), 2);
  TReportCursor c;
  // The cursor runs through the tables in print order: each call starts where the one before
  // stopped. Table a must therefore be located before b.
  EXPECT_EQ(LocateReportTable(a, 2, height, c), 0);
  // The cursor stays at the bottom of page 1 and does not turn the page itself. Only a table that
  // still has something to print does so, which is why a alone counts one page.
  EXPECT_EQ(c.y, height) << "the first page is full";
  EXPECT_EQ(LocateReportTable(b, 2, height, c), 1) << "the second table begins on page 2";
  EXPECT_EQ(c.page, 2);
  EXPECT_EQ(c.y, 0);
}

TEST(ReportTableTest, ATitleThatDoesNotFitWithItsFirstRowMovesToTheNextPage) {
  const TReportTable a = Table(2, "First"), b = Table(2, "Second");
  // Room below the first table for b's title and header, not for its row.
  const int height = Height(a, 1, 2) + b.TitleHeight(false) + b.RowHeight(0) + b.RowHeight(1) - 1;
  // The height is one pixel short of holding b's first row, so its title and header may not stay
  // behind on page 1.
  TReportCursor c;
  EXPECT_EQ(LocateReportTable(a, 1, height, c), 1);
  // A cursor that has been used stands somewhere in the tables; a new search has to begin at the
  // top of page 1.
  c = {};
  // No table reaches page 9999, so this runs through all of a and leaves the cursor right below
  // it, where b is tried.
  EXPECT_EQ(LocateReportTable(a, 9999, height, c), 0);
  EXPECT_EQ(LocateReportTable(b, 1, height, c), 0) << "b is not on page 1";
  c = {};
  LocateReportTable(a, 2, height, c);
  EXPECT_EQ(LocateReportTable(b, 2, height, c), 1);
  EXPECT_EQ(CountReportPages({&a, &b}, height), 2);

  // Page 1 shows a alone: nothing drawn below it.
  TMemoryDC page(400, height);
  PrintReportPage(page, {&a, &b}, 1, TRect(0, 0, 400, height), Fonts(), kMark);
  EXPECT_FALSE(White(page, TRect(0, 0, 400, Height(a, 1, 2))));
  // The check begins 2 pixels below the computed end of the table, so a line drawn on its very
  // edge does not count.
  EXPECT_TRUE(White(page, TRect(0, Height(a, 1, 2) + 2, 400, height)));
}

TEST(ReportTableTest, AContinuedTableRepeatsItsTitleWithTheMarkAndItsHeader) {
  // Nine rows at four a page give two full pages and a third with one row, so there is a first, a
  // middle and a last page.
  const TReportTable t = Table(9, "Events");
  // Four data rows a page: rows 1-4, 5-8, 9.
  const int height = Height(t, 5, 8);
  // The height was taken from a continued page. These two checks make sure that the first page,
  // with its plain title, also holds four rows and not five.
  ASSERT_GE(height, Height(t, 1, 4));
  ASSERT_LT(height, Height(t, 1, 5));
  EXPECT_EQ(CountReportPages({&t}, height), 3);
  const struct {
    int page, first;
  } cases[] = {{1, 1}, {2, 5}, {3, 9}, {4, 0}};
  // Each page is located from a fresh cursor. Page 4 lies past the end and gives 0.
  for (const auto& k : cases) {
    TReportCursor c;
    EXPECT_EQ(LocateReportTable(t, k.page, height, c), k.first) << "page " << k.page;
  }

  TMemoryDC first(600, height), second(600, height);
  PrintReportPage(first, {&t}, 1, TRect(0, 0, 600, height), Fonts(), kMark);
  PrintReportPage(second, {&t}, 2, TRect(0, 0, 600, height), Fonts(), kMark);
  // A centred title grows to both sides, so the mark moves its left edge to the left and its right
  // edge to the right.
  const auto plain = InkColumns(first, 0, t.TitleHeight(false));
  const auto marked = InkColumns(second, 0, t.TitleHeight(true));
  EXPECT_LT(marked.first, plain.first) << "the centred title with its mark is wider";
  EXPECT_GT(marked.second, plain.second);
  // The header row is drawn again, the same, below the title.
  const int top = t.TitleHeight(false);
  for (int y = top; y < top + t.RowHeight(0); ++y)
    for (int x = 0; x < t.Width(); ++x)
      ASSERT_EQ(first.GetPixel(x, y), second.GetPixel(x, y)) << x << "," << y;
}

TEST(ReportTableTest, ARowHigherThanAPageIsPrintedAloneAndThePagesEnd) {
  TReportTable t(1, "Answer", false);
  t.SetRows(4);
  t.SetCell(1, 0, "one");
  std::string tall;
  // Sixty lines in one cell make a row that no page of this height can hold.
  for (int i = 0; i < 60; ++i) tall += "line " + std::to_string(i) + "\n";
  t.SetCell(2, 0, tall);
  t.SetCell(3, 0, "three");
  TMemoryDC dc(10, 10);
  t.Measure(dc, Fonts(), kMark);
  // The page has room for the title, the header, row 1 and one more ordinary row. Only the height
  // of row 2 can therefore push it to the next page.
  const int height = Height(t, 1, 1) + t.RowHeight(3) + 4;
  ASSERT_GT(t.RowHeight(2), height);
  // Row 1 on page 1, the tall row alone on page 2 (cut), row 3 on page 3.
  EXPECT_EQ(CountReportPages({&t}, height), 3);
  TReportCursor c;
  // A search that waited for a page where row 2 fits would never get here. The row takes page 2
  // although it is too high, and row 3 follows on page 3.
  EXPECT_EQ(LocateReportTable(t, 3, height, c), 3);
  TMemoryDC page(300, height);
  PrintReportPage(page, {&t}, 2, TRect(0, 0, 300, height), Fonts(), kMark);
  EXPECT_FALSE(White(page, TRect(0, height - 20, 300, height))) << "the tall row fills the page to its bottom";
}

TEST(ReportTableTest, MeasuringTakesTheWidestCellAndTheHighestRow) {
  TReportTable t(2, "T", true);
  t.SetRows(3);
  t.SetCell(0, 0, "a");
  t.SetCell(1, 0, "a much longer text of the first column");
  // The line break makes row 2 two lines high, while row 1 holds the widest text but only one
  // line.
  t.SetCell(2, 1, "two\nlines");
  // The table has rows 0 to 2. A cell outside them is neither stored nor added, and reading it
  // gives an empty text.
  t.SetCell(7, 0, "outside");  // ignored
  EXPECT_EQ(t.Cell(7, 0), "");
  TMemoryDC dc(10, 10);
  t.Measure(dc, Fonts(), kMark);
  TRect r(0, 0, 1, 1);
  dc.SelectObject(Fonts().table);
  // DT_CALCRECT only sets the rectangle to the size of the text, so its first size of 1 by 1 is of
  // no matter.
  dc.DrawText("a much longer text of the first column", r, DT_CALCRECT | DT_NOPREFIX);
  // The 6 is the gap from Fonts().
  EXPECT_EQ(t.ColumnWidth(0), r.Width() + 6);
  EXPECT_GT(t.RowHeight(2), t.RowHeight(1) + 5) << "two lines";
  EXPECT_EQ(t.Width(), t.ColumnWidth(0) + t.ColumnWidth(1));
}

// A window that paints its client area black and can be told to throw.
class InkWindow : public TWindow, public TPrintForm {
 public:
  explicit InkWindow(bool throws = false) : TWindow(nullptr, "ink"), throws_(throws) {
    Attr.W = 300;
    Attr.H = 200;
  }
  void Paint(TDC& dc, bool, TRect&) override {
    // Everything is noted before the throw, so the test can check the state during painting in the
    // failing run too.
    drawingCountSeen = PrintDrawingCount();
    clientSeen = GetClientRect().Size();
    formSeen = inForm;
    if (throws_) throw std::runtime_error("painting failed");
    dc.FillRect(GetClientRect(), TBrush(Rgb(0, 0, 0)));
  }
  // Counting up and down shows an unpaired call: 1 while painting and 0 afterwards is the only
  // right result.
  void EnterPrintForm(TDC&, const TSize&) override { ++inForm; }
  void LeavePrintForm() override { --inForm; }
  // The -1 means that the window was never painted.
  int inForm = 0, formSeen = -1, drawingCountSeen = -1;
  TSize clientSeen;

 private:
  bool throws_;
};

TEST(PrintoutTest, WindowModesHaveOnePageAndNoPageNumber) {
  for (int mode : {kPrintGraphWindow, kPrintOtherWindow}) {
    TWindow blank(nullptr, "blank");
    blank.Attr.W = 200;
    blank.Attr.H = 100;
    ASSERT_TRUE(blank.Create());
    // There is no printer here. The page to draw on, its size and its resolution come from
    // SetPrintParams, which is called before printing begins.
    TApxPrintout p(nullptr, "doc", &blank, mode);
    TMemoryDC page(594, 420);
    p.SetPrintParams(&page, TSize(594, 420), TSize(50, 50));
    // The 7 makes sure that the zeros expected below were really written by GetDialogInfo.
    int minPage = 0, maxPage = 0, from = 7, to = 7;
    p.GetDialogInfo(minPage, maxPage, from, to);
    EXPECT_EQ(minPage, 1);
    EXPECT_EQ(maxPage, 1);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 0);
    p.BeginPrinting();
    EXPECT_EQ(p.Pages().minPage, 1);
    EXPECT_EQ(p.Pages().maxPage, 1);
    EXPECT_TRUE(p.HasPage(1));
    EXPECT_FALSE(p.HasPage(2));
    TRect area(0, 0, 594, 420);
    p.PrintPage(1, area);
    p.EndPrinting();
    // The blank window draws nothing, so any ink on the page could only be a page number.
    EXPECT_TRUE(White(page, TRect(0, 0, 594, 420))) << "mode " << mode << ": no page number on a page 1 of 1";
  }
}

TEST(PrintoutTest, APortraitA4PageIsPrintedInItsTopHalfAndALandscapeOneWhole) {
  // 2 pixels a millimetre: A4 is 420 x 594 pixels at 50.8 pixels per inch.
  struct {
    TSize page;
    // The first point lies near the lower right corner of the printed area, the second just below
    // it. On the standing page the area ends at 420 * 210 / 297, about 297 pixels, so y 290 is
    // black and y 300 white. A negative x means there is no blank part to look at.
    TPoint inked, blank;
  } cases[] = {
      {TSize(420, 594), TPoint(415, 290), TPoint(10, 300)},  // 210 x 148.5 mm at the top
      {TSize(594, 420), TPoint(590, 416), TPoint(-1, -1)},    // the whole page
  };
  for (const auto& k : cases) {
    // Half the pixels are the millimetres, rounded down: 297 pixels give 148 and 420 give 210.
    EXPECT_EQ(PrintedArea(k.page.cx, k.page.cy, 508, 508).cy * 10 / 2 / 10,
              k.page.cx > k.page.cy ? 210 : 148);
    InkWindow w;
    ASSERT_TRUE(w.Create());
    TApxPrintout p(nullptr, "doc", &w, kPrintOtherWindow);
    TMemoryDC page(k.page.cx, k.page.cy);
    p.SetPrintParams(&page, k.page, TSize(508, 508));
    p.BeginPrinting();
    TRect area(TPoint(0, 0), k.page);
    p.PrintPage(1, area);
    p.EndPrinting();
    EXPECT_EQ(page.GetPixel(k.inked.x, k.inked.y), Rgb(0, 0, 0)) << k.page.cx;
    if (k.blank.x >= 0) {
      EXPECT_EQ(page.GetPixel(k.blank.x, k.blank.y), Rgb(255, 255, 255));
    }
  }
}

TEST(PrintoutTest, TheWindowComesBackAsItWasAndTheCountersGoToZeroWhateverEndsThePage) {
  for (bool throws : {false, true}) {
    InkWindow w(throws);
    ASSERT_TRUE(w.Create());
    const TRect before = w.GetWindowRect();
    TMemoryDC page(420, 594);
    // An unusual mapping, so that it can be seen whether printing puts back what it found in the
    // context.
    page.SetMapMode(MM_ANISOTROPIC);
    page.SetWindowExt(TSize(7, 7));
    page.SetViewportExt(TSize(3, 3));
    {
      // The scope raises the count of running prints and lowers it at the end of the block. The
      // checks for zero therefore stand after the block.
      TPrintingScope printing;
      TApxPrintout p(nullptr, "doc", &w, kPrintGraphWindow);
      p.SetPrintParams(&page, TSize(420, 594), TSize(508, 508));
      p.BeginPrinting();
      TRect area(0, 0, 420, 594);
      if (throws) {
        // The exception must reach the caller, with the window and the counters restored on its
        // way out.
        EXPECT_THROW(p.PrintPage(1, area), std::runtime_error);
      } else {
        p.PrintPage(1, area);
      }
      EXPECT_EQ(w.drawingCountSeen, 1) << "drawn for print";
      EXPECT_EQ(w.formSeen, 1) << "in its print form";
      EXPECT_NEAR(w.clientSeen.cx * 210 / 297, w.clientSeen.cy, 1) << "the client took the printed area's proportions";
      // Without this the size check after the block would prove little, as the window might never
      // have been resized.
      EXPECT_NE(w.clientSeen, before.Size());
    }
    EXPECT_EQ(w.GetWindowRect().Size(), before.Size()) << "throws " << throws;
    EXPECT_EQ(w.inForm, 0);
    EXPECT_EQ(PrintDrawingCount(), 0);
    EXPECT_EQ(PrintingCount(), 0);
    EXPECT_FALSE(PrintLayout());
    EXPECT_EQ(page.GetMapMode(), MM_ANISOTROPIC);
    EXPECT_EQ(page.GetWindowExt(), TSize(7, 7));
  }
}

TEST(PrintoutTest, TheReportTablesAreBuiltOnceAndNumberedOverTheirPages) {
  TWindow graph(nullptr, "graph");
  // The builder writes to these two by reference, so they are declared before the printout and
  // outlive it.
  int built = 0;
  std::time_t seenStart = 0;
  TPrintTexts texts{"%u/%u", " (c)"};
  TApxPrintout p(nullptr, "doc", &graph, kPrintApplications, texts);
  p.SetReportBuilder(
      [&](std::vector<TReportTable>& tables, std::time_t start) {
        ++built;
        seenStart = start;
        TReportTable& events = tables[TApxPrintout::kEvents];
        // The tables already exist when the builder is called; it picks one by its index and fills
        // it.
        events.SetRows(120);
        for (int r = 1; r < 120; ++r) events.SetCell(r, 1, "train " + std::to_string(r));
      },
      1000);
  // The period ends 43200 seconds, or twelve hours, after the start given to SetReportBuilder.
  EXPECT_EQ(p.PeriodEnd(), 1000 + 43200);
  TMemoryDC page(594, 420);
  p.SetPrintParams(&page, TSize(594, 420), TSize(50, 50));
  p.BeginPrinting();
  // The number of pages is known once printing has begun, because it depends on the built tables
  // and on the page size set before.
  const int pages = p.Pages().maxPage;
  EXPECT_GT(pages, 2);
  EXPECT_TRUE(p.HasPage(pages));
  EXPECT_FALSE(p.HasPage(pages + 1));
  TRect area(0, 0, 594, 420);
  p.PrintPage(2, area);
  p.PrintPage(pages, area);
  // Beginning and printing two pages share one set of tables. Building again for a page could
  // change the number of pages halfway.
  EXPECT_EQ(built, 1);
  EXPECT_EQ(seenStart, 1000);
  EXPECT_FALSE(White(page, TRect(540, 395, 594, 420))) << "the page number at the bottom right";
  EXPECT_EQ(p.Pages().fromPage, 1) << "the range is given back";
  EXPECT_EQ(p.Pages().toPage, pages);
}

TEST(PrintoutTest, APdfPrinterGetsThePagesCounted) {
  testsupport::TempFolder folder("vel-wl-printout");
  const std::string pdf = (folder / "report.pdf").string();
  std::unique_ptr<TPrinter> printer = TPrinter::ToFile(pdf);
  TWindow graph(nullptr, "graph");
  TApxPrintout p(printer.get(), "report", &graph, kPrintApplications);
  p.SetReportBuilder(
      [](std::vector<TReportTable>& tables, std::time_t) {
        tables[TApxPrintout::kMarkedWarnings].SetRows(80);
        for (int r = 1; r < 80; ++r) tables[TApxPrintout::kMarkedWarnings].SetCell(r, 1, std::to_string(r) + ".");
      },
      0);
  // No page parameters are set here: PrintPrintout takes the page from the printer and goes
  // through the whole printout itself.
  ASSERT_TRUE(PrintPrintout(*printer, p));
  const std::string bytes = testsupport::ReadFile(pdf);
  int pages = 0;
  for (size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
    if (bytes.compare(at, 12, "/Type /Pages") != 0) ++pages;
  // The last page number is still there after printing and must match the page objects in the
  // file.
  EXPECT_EQ(pages, p.Pages().maxPage);
  EXPECT_GT(pages, 1);
}

TEST(PrintoutTest, ThePageNumberFormatTakesOnlyTwoNumbers) {
  const struct {
    const char* format;
    const char* text;
  } cases[] = {
      {"%u/%u", "2/5"},
      {"Page %d of %d", "Page 2 of 5"},
      {"%s %n %u %u %u", "%s %n 2 5 %u"},
      {"100%% %u", "100% 2"},
      {"%", "%"},
  };
  for (const auto& k : cases) EXPECT_EQ(FormatPageNumber(k.format, 2, 5), k.text) << k.format;
}

}  // namespace
