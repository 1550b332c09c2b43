// The base printout on a PDF printer: the pages it is asked for and the
// print-drawing counter while each is prepared.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "testsupport/support.h"
#include "wl/printer.h"
#include "wl/printout.h"
#include "wl/printoutbase.h"

namespace {

using namespace wl;

// Two pages; records the print-drawing counter at each.
class CountingPrintout : public TPrintout {
 public:
  CountingPrintout() : TPrintout("counting") {
    Pages().minPage = Pages().fromPage = 1;
    Pages().maxPage = Pages().toPage = 2;
  }
  bool HasPage(int page) const override { return page == 1 || page == 2; }
  void PrintPage(int page, TRect&) override {
    pages.push_back(page);
    drawing.push_back(PrintDrawingCount());
  }
  std::vector<int> pages, drawing;
};

TEST(PrintoutBase, ThePrintDrawingCounterIsRaisedForEachPageOnlyWhileAPrintIsCounted) {
  EnsureToolkit();
  testsupport::TempFolder folder{"vel-wl-printoutbase"};
  std::unique_ptr<TPrinter> printer = TPrinter::ToFile((folder / "pages.pdf").string(), false);
  {
    CountingPrintout uncounted;
    ASSERT_TRUE(PrintOut(*printer, uncounted));
    EXPECT_EQ(uncounted.pages, (std::vector<int>{1, 2}));
    EXPECT_EQ(uncounted.drawing, (std::vector<int>{0, 0}));
  }
  {
    CountingPrintout counted;
    TPrintingScope printing;
    ASSERT_TRUE(PrintOut(*printer, counted));
    EXPECT_EQ(counted.drawing, (std::vector<int>{1, 1}));
  }
  EXPECT_EQ(PrintDrawingCount(), 0);
  EXPECT_EQ(PrintingCount(), 0);
}

}  // namespace
