// The printer's pages as a drawing context: a document of several pages in
// a PDF file, what a picture printer cannot take, and the program's report
// list read by its handle with its texts cut to the caller's buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/files.h"
#include "test_support.h"
#include "testsupport/support.h"
#include "wl/listview.h"
#include "wl/printer.h"
#include "wl/programlist.h"

namespace {

using namespace wl;

// The number of pages a PDF file says it has (its page objects).
int PdfPages(const std::string& path) {
  // The search runs over the raw bytes, so it finds only page objects that stand uncompressed in
  // the file.
  const std::string bytes = testsupport::ReadFile(path);
  int pages = 0;
  // "/Type /Page" is also the start of "/Type /Pages", the node that groups the pages. The
  // comparison over 12 characters leaves those out: three pages under one such node give four hits
  // and a count of 3.
  for (size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
    if (bytes.compare(at, 12, "/Type /Pages") != 0) ++pages;
  return pages;
}

TEST(PrintDcTest, ADocumentHasThePagesStartedAndNothingIsDrawnOutsideIt) {
  testsupport::TempFolder folder("vel-wl-printdc");
  const std::string pdf = (folder / "pages.pdf").string();
  std::unique_ptr<TPrinter> printer = TPrinter::ToFile(pdf);
  TPrintDC dc(*printer);
  EXPECT_FALSE(dc.StartPage()) << "no page outside a document";
  EXPECT_GT(dc.HorzSizeMm(), dc.VertSizeMm()) << "an A4 page lying on its side";
  EXPECT_GT(dc.VertSizeMm(), 150);
  EXPECT_GT(dc.LogPixelsY(), 0);
  ASSERT_TRUE(dc.StartDoc("Документ"));
  // The refused call must also leave the open document alone, since the three pages below still go
  // into it.
  EXPECT_FALSE(dc.StartDoc("again")) << "one document at a time";
  for (int page = 1; page <= 3; ++page) {
    ASSERT_TRUE(dc.StartPage()) << page;
    TRect r(10, 10, 400, 100);
    dc.DrawText("Страница " + std::to_string(page), r, DT_LEFT);
    EXPECT_TRUE(dc.EndPage());
  }
  // The file is read only after the document has ended.
  ASSERT_TRUE(dc.EndDoc());
  EXPECT_FALSE(dc.EndDoc());
  EXPECT_EQ(PdfPages(pdf), 3);

  // A picture printer has no pages to give.
  std::unique_ptr<TPrinter> picture = TPrinter::ToFile((folder / "page.png").string());
  // The ending of the file name selects the kind of printer: ".png" gives a picture printer,
  // ".pdf" one with pages.
  TPrintDC none(*picture);
  EXPECT_FALSE(none.StartDoc("x"));
  EXPECT_FALSE(none.StartPage());
  EXPECT_FALSE(folder.Exists("page.png"));
}

TEST(ProgramListViewTest, TheListIsFoundByItsHandleAndItsTextsAreCutToTheBuffer) {
  TWindow window{nullptr, "list"};
  window.Attr.W = 300;
  window.Attr.H = 200;
  auto* list = new TListView(&window, 10, 0, 0, 280, 180);  // the window deletes it
  // A living control with a valid handle that is no list view; the last loop needs it.
  auto* other = new TStatic(&window, 11, "not a list", 0, 0, 10, 10);
  ASSERT_TRUE(window.Create());
  list->InsertColumn(0, wltest::U8(u8"Станция"), 100);
  list->InsertColumn(1, "Code", 100);
  // Item -1 appends. In the empty list that makes row 0, which the next line fills.
  list->InsertItem(-1, wltest::U8(u8"Березино"));
  list->SetItemText(0, 1, "12340");

  const TProgramListView view(list->GetHandle());
  ASSERT_TRUE(view.IsAttached());
  EXPECT_EQ(view.GetColumnCount(), 2);
  EXPECT_EQ(view.GetItemCount(), 1);
  struct Case {
    // The size counts the closing zero: 5 leaves room for four letters, 1 for none.
    int item, column, size;
    std::string text;  // 1251
  };
  for (const Case& c : {Case{0, 0, 50, "Березино"}, Case{0, 0, 5, "Бере"}, Case{0, 0, 1, ""}, Case{0, 1, 50, "12340"},
                        Case{0, 2, 50, ""}, Case{0, -1, 50, ""}, Case{1, 0, 50, ""}}) {
    char buffer[64];
    // The filling shows up a missing closing zero as well as a byte written too far. The largest
    // size, 50, keeps buffer[c.size] inside the 64 bytes.
    std::memset(buffer, 'x', sizeof buffer);
    const int n = view.GetItemText(c.item, c.column, buffer, c.size);
    EXPECT_EQ(std::string(buffer), c.text) << c.item << "," << c.column << " in " << c.size;
    // The result is the number of bytes copied without the closing zero, so a cut text gives its
    // cut length.
    EXPECT_EQ(n, static_cast<int>(c.text.size()));
    EXPECT_EQ(buffer[c.size], 'x') << "nothing written past the buffer";
  }
  // Three one-byte letters and the closing zero.
  char heading[4];
  EXPECT_EQ(view.GetColumnHeader(0, heading, sizeof heading), 3);
  EXPECT_EQ(std::string(heading), "Ста");
  EXPECT_EQ(view.GetItemText(0, 0, nullptr, 10), 0);

  for (THandle h : {other->GetHandle(), kNoHandle, THandle{999999}}) {
    const TProgramListView none(h);
    EXPECT_FALSE(none.IsAttached()) << h;
    EXPECT_EQ(none.GetItemCount(), 0);
    // The "x" must be gone afterwards: a view attached to nothing still leaves an empty string in
    // the buffer.
    char buffer[8] = "x";
    EXPECT_EQ(none.GetItemText(0, 0, buffer, sizeof buffer), 0);
    EXPECT_EQ(buffer[0], '\0');
  }
}

}  // namespace
