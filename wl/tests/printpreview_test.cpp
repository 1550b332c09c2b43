// The print preview: paging through a printout of several pages in one-
// and two-page view, its tool bar per mode, a printer without a page, the
// ways to end it, its pages drawn as the printer's and printed from it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "test_support.h"
#include "testsupport/support.h"
#include "wl/controlbar.h"
#include "wl/printer.h"
#include "wl/printout.h"
#include "wl/printpreview.h"
#include "wl/testing.h"
#include "wl/window.h"

namespace {

using namespace wl;

// A report of `pages` pages: rows so high that no two share a page.
void TallRows(TApxPrintout& p, int pages) {
  // The number of pages is captured by value, because the printout keeps the builder and may call
  // it after this function has returned.
  p.SetReportBuilder(
      [pages](std::vector<TReportTable>& tables, std::time_t) {
        std::string tall;
        for (int i = 0; i < 34; ++i) tall += "line\n";
        TReportTable& t = tables[TApxPrintout::kAnswer];
        // One more row than pages, for the header in row 0.
        t.SetRows(pages + 1);
        for (int r = 1; r <= pages; ++r) t.SetCell(r, 0, std::to_string(r) + "\n" + tall);
      },
      0);
}

// The folder is declared first and so destroyed last, after the printers that write into it and
// the windows.
struct PreviewFixture : ::testing::Test {
  testsupport::TempFolder folder{"vel-wl-preview"};
  // The second argument of ToFile chooses the page: false stands it upright, true lays it on its
  // side.
  std::unique_ptr<TPrinter> portrait = TPrinter::ToFile((folder / "portrait.pdf").string(), false);
  std::unique_ptr<TPrinter> landscape = TPrinter::ToFile((folder / "landscape.pdf").string(), true);
  TWindow owner{nullptr, "main"};
  TWindow graph{nullptr, "graph"};

  void SetUp() override {
    owner.Attr.W = 900;
    owner.Attr.H = 700;
    ASSERT_TRUE(owner.Create());
  }
  // A preview of a report of `pages` pages, set up.
  std::unique_ptr<TApxPreviewWin> Report(TPrinter& printer, int pages) {
    auto w = std::make_unique<TApxPreviewWin>(&owner, printer, &graph, "Report", kPrintApplications);
    // A preview that failed has no printout, so this comes before the pointer is used.
    EXPECT_FALSE(w->Failed());
    // The rows are supplied before Create, since the tests expect the page count to be complete as
    // soon as the preview exists.
    TallRows(*w->Printout(), pages);
    w->Attr.W = 900;
    w->Attr.H = 700;
    EXPECT_TRUE(w->Create());
    return w;
  }
  static bool Enabled(TApxPreviewWin& w, unsigned id) {
    // The states are brought up to date by hand, so that the answer fits the page shown now.
    w.ToolBar()->UpdateButtonStates();
    return w.ToolBar()->GadgetWithId(id)->GetEnabled();
  }
};

TEST_F(PreviewFixture, PreviewPagesThroughFivePagesInTwoPageView) {
  auto w = Report(*portrait, 5);
  ASSERT_EQ(w->Printout()->Pages().maxPage, 5);
  EXPECT_EQ(w->PageText(), "1");
  EXPECT_FALSE(Enabled(*w, kCmPreviewPrevious));
  EXPECT_TRUE(Enabled(*w, kCmPreviewTwoPages)) << "a portrait page";
  w->CmTwoPages();
  EXPECT_EQ(w->PageText(), "1-2");
  const struct {
    // Each step starts from the pages that the step before left on show, so their order matters.
    // In two-page view a step moves by two pages but stops at the ends: from 3-4 only one page is
    // left, giving 4-5, and from 2-3 back it gives 1-2.
    void (TApxPreviewWin::*command)();
    const char* shown;
  } steps[] = {
      {&TApxPreviewWin::CmNext, "3-4"},
      {&TApxPreviewWin::CmNext, "4-5"},  // one step was left
      {&TApxPreviewWin::CmNext, "4-5"},
      {&TApxPreviewWin::CmPrevious, "2-3"},
      {&TApxPreviewWin::CmPrevious, "1-2"},
      {&TApxPreviewWin::CmOnePage, "1"},
      {&TApxPreviewWin::CmNext, "2"},
  };
  for (const auto& s : steps) {
    ((*w).*s.command)();
    EXPECT_EQ(w->PageText(), s.shown);
    EXPECT_EQ(w->Page(1)->PageNumber(), w->FirstShown());
    // The second page window exists only in two-page view; in one-page view Page(2) is null.
    if (w->Page(2)) EXPECT_EQ(w->Page(2)->PageNumber(), w->LastShown());
  }
  EXPECT_EQ(w->Page(2), nullptr);
  // Page 2 is shown at the end, so there is a page to go back to.
  EXPECT_TRUE(Enabled(*w, kCmPreviewPrevious));
}

TEST_F(PreviewFixture, PreviewTwoPagesAtTheEndShowsTheLastTwoAndOnAOnePagePrintoutAnEmptyPage) {
  auto five = Report(*portrait, 5);
  // Four steps lead from page 1 to page 5, the last.
  for (int i = 0; i < 4; ++i) five->CmNext();
  EXPECT_EQ(five->PageText(), "5");
  EXPECT_FALSE(Enabled(*five, kCmPreviewNext));
  // There is no page 6 to put beside page 5, so the first page shown moves back to 4.
  five->CmTwoPages();
  EXPECT_EQ(five->PageText(), "4-5");
  EXPECT_EQ(five->Page(1)->PageNumber(), 4);
  EXPECT_EQ(five->Page(2)->PageNumber(), 5);

  auto one = Report(*portrait, 1);
  one->CmTwoPages();
  EXPECT_EQ(one->PageText(), "1");
  EXPECT_EQ(one->Page(1)->PageNumber(), 1);
  // With a single page nothing can move back. The second window is still there, but has page
  // number 0, and the page text names only page 1.
  ASSERT_NE(one->Page(2), nullptr);
  EXPECT_EQ(one->Page(2)->PageNumber(), 0) << "an empty page";
}

TEST_F(PreviewFixture, PreviewToolBarsFollowTheModeAndALandscapePageHasNoTwoPageView) {
  // The ids are compared one by one in order, so a button added, missing or moved fails the test.
  // The zeros stand between the groups.
  const std::vector<unsigned> report = {kCmPreviewPrevious, kCmPreviewNext, kCmPreviewOnePage, kCmPreviewTwoPages, 0,
                                        kIdPreviewPageText, 0, kCmPreviewPrint, kCmPreviewColorsFonts, 0, kCmPreviewClose};
  const struct {
    int mode;
    std::vector<unsigned> ids;
  } cases[] = {
      {kPrintGraphWindow, {kCmPreviewPrint, kCmPreviewColorsFonts, 0, kCmPreviewClose}},
      {kPrintOtherWindow, {kCmPreviewPrint, 0, kCmPreviewClose}},
      {kPrintApplications, report},
  };
  for (const auto& k : cases) {
    // The tool bar is complete after construction; these windows are never created.
    TApxPreviewWin w(&owner, *landscape, &graph, "p", k.mode);
    EXPECT_EQ(w.ToolBar()->GadgetIds(), k.ids) << "mode " << k.mode;
  }
  auto w = Report(*landscape, 3);
  // Three pages would be enough for two side by side, so it is the lying page that disables the
  // button.
  EXPECT_FALSE(Enabled(*w, kCmPreviewTwoPages));
  EXPECT_TRUE(Enabled(*w, kCmPreviewNext));
}

TEST_F(PreviewFixture, PreviewOfAPrinterWithoutAPageWarnsAndDoesNotRun) {
  std::unique_ptr<TPrinter> picture = TPrinter::ToFile((folder / "page.png").string());
  // The log may already hold boxes from earlier, so only the difference counts.
  const size_t boxes = wt::BoxLog().size();
  // The box appears during construction, so the hook that answers it has to be set before.
  wt::SetMessageBoxHook([](const wt::BoxRecord&) { return IDOK; });
  TApxPreviewWin w(&owner, *picture, &graph, "p", kPrintGraphWindow);
  wt::SetMessageBoxHook(nullptr);
  EXPECT_TRUE(w.Failed());
  EXPECT_EQ(w.Printout(), nullptr);
  ASSERT_EQ(wt::BoxLog().size(), boxes + 1);
  EXPECT_NE(wt::BoxLog().back().type & MB_ICONWARNING, 0u);
  EXPECT_EQ(PrintingCount(), 0);
}

TEST_F(PreviewFixture, PreviewEndsByItsCloseBoxAsByItsCloseButton) {
  for (bool closeBox : {true, false}) {
    TApxPreviewWin w(&owner, *landscape, &graph, "p", kPrintOtherWindow);
    w.Attr.W = 600;
    w.Attr.H = 400;
    // Execute returns only when the preview ends, so the hook has to arrange the ending from
    // inside. It posts the message or queues the click, and the modal loop then handles it like a
    // user's action.
    wt::SetModalHook([closeBox](TWindow& shown) {
      auto* preview = dynamic_cast<TApxPreviewWin*>(&shown);
      // The hook leaves any other modal window alone.
      if (!preview) return;
      if (closeBox) {
        preview->PostMessage(WM_CLOSE);
      } else {
        const TRect b = preview->ToolBar()->GadgetBounds(kCmPreviewClose);
        // The middle of the button, in the coordinates of the tool bar.
        wt::QueueMouseClick(*preview->ToolBar(), TPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2));
      }
    });
    const int result = w.Execute();
    wt::SetModalHook(nullptr);
    EXPECT_EQ(result, IDCANCEL) << (closeBox ? "close box" : "close button");
    EXPECT_FALSE(w.IsWindow());
  }
}

// Paints its client black.
class InkWindow : public TWindow {
 public:
  InkWindow() : TWindow(nullptr, "ink") {
    Attr.W = 300;
    Attr.H = 200;
  }
  void Paint(TDC& dc, bool, TRect&) override { dc.FillRect(GetClientRect(), TBrush(Rgb(0, 0, 0))); }
};

TEST_F(PreviewFixture, PreviewPageShowsThePrintoutAndPrintingFromItWritesThePages) {
  InkWindow ink;
  ASSERT_TRUE(ink.Create());
  const TRect before = ink.GetWindowRect();
  TApxPreviewWin w(&owner, *portrait, &ink, "p", kPrintOtherWindow);
  w.Attr.W = 500;
  w.Attr.H = 700;
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  const std::string shot = wltest::ScreenshotPath("preview-page.png");
  ASSERT_TRUE(wt::SaveScreenshot(*w.Page(1), shot));
  TDib dib;
  ASSERT_TRUE(dib.LoadFile(shot));
  // The picture fills the page's width and its upper part, white below.
  EXPECT_EQ(dib.GetPixel(dib.Width() / 2, dib.Height() / 5), Rgb(0, 0, 0));
  // On a standing sheet the printed area ends at about half the height, as 148.5 of 297 mm. One
  // fifth down is inside the picture, nine tenths down is well below it.
  EXPECT_EQ(dib.GetPixel(dib.Width() / 2, dib.Height() * 9 / 10), Rgb(255, 255, 255));
  // Drawing the preview resizes the window for the page, and it must have its own size again
  // afterwards.
  EXPECT_EQ(ink.GetWindowRect().Size(), before.Size());

  // Printing from the preview goes to the printer it was built with, here the file portrait.pdf.
  w.CmPrint();
  EXPECT_TRUE(folder.Exists("portrait.pdf"));
  EXPECT_EQ(PrintingCount(), 0);
  EXPECT_FALSE(PrintLayout());
}

}  // namespace
