// Printing a window: the printed area of a page, the window laid out for it
// while it paints, and the pages written to a PDF document or a picture.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <string>

#include "test_support.h"
#include "wl/dc.h"
#include "wl/printer.h"

namespace {

using namespace wl;

TEST(PrinterTest, ThePrintedAreaIsTheLargestPartOfThePageWithTheProportionsOfALyingA4Sheet) {
  struct Case {
    int width, height, resX, resY;
    TSize area;
  } cases[] = {
      // A4 standing at 300 pixels per inch: the full width, 210/297 of it high.
      {2480, 3508, 300, 300, {2480, 1754}},
      // A4 lying: the page (less the rounding of the sheet's own size).
      {3508, 2480, 300, 300, {3507, 2480}},
      // Pixels twice as wide as high: a square page of pixels is half as
      // high in length as it is wide.
      {1000, 1000, 200, 100, {1000, 354}},
      // A page that is too wide: the full height.
      {5000, 1000, 100, 100, {1414, 1000}},
      // A device that reports no resolution keeps its page.
      {640, 480, 0, 0, {640, 480}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PrintedArea(c.width, c.height, c.resX, c.resY), c.area)
        << c.width << " x " << c.height << " at " << c.resX << "/" << c.resY;
}

// Paints itself red and notes how it was asked to paint.
class PrintedWindow : public TWindow {
 public:
  PrintedWindow() : TWindow(nullptr, "printed") {
    Attr.W = 300;
    Attr.H = 300;
  }
  void Paint(TDC& dc, bool, TRect& rect) override {
    dc.FillRect(rect, TBrush(Rgb(255, 0, 0)));
    if (!PrintLayout()) return;
    printSize = GetClientRect().Size();
    toPaper = PrintingToPaper();
  }
  TSize printSize;
  bool toPaper = false;
};

std::string Head(const std::string& path, size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string s(n, '\0');
  in.read(s.data(), static_cast<std::streamsize>(n));
  s.resize(static_cast<size_t>(in.gcount()));
  return s;
}

// The window paints for paper at the proportions of the page and gets its
// own size back; the picture's page is filled by it.
TEST(PrinterTest, AWindowPrintedToAPictureIsLaidOutForThePageAndGetsItsSizeBack) {
  PrintedWindow w;
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  const TSize before = w.GetClientRect().Size();
  const std::string path = wltest::ScreenshotPath("printed_window.png");
  std::filesystem::remove(path);
  std::unique_ptr<TPrinter> printer = TPrinter::ToFile(path);
  ASSERT_EQ(printer->GetError(), TPrinter::kNoError);
  ASSERT_TRUE(printer->PrintWindow(w, "Окно"));

  EXPECT_TRUE(w.toPaper);
  // 297 : 210 within a pixel of rounding.
  EXPECT_NEAR(w.printSize.cx * 210.0 / 297.0, w.printSize.cy, 1.0) << w.printSize.cx << " x " << w.printSize.cy;
  EXPECT_NE(w.printSize, before);
  EXPECT_EQ(w.GetClientRect().Size(), before);
  EXPECT_FALSE(PrintLayout());
  EXPECT_FALSE(PrintingToPaper());

  QImage page(QString::fromStdString(path));
  ASSERT_FALSE(page.isNull());
  EXPECT_GT(page.width(), page.height());
  EXPECT_EQ(page.pixelColor(page.width() / 2, page.height() / 2), QColor(255, 0, 0));
  EXPECT_EQ(page.pixelColor(page.width() - 3, page.height() - 3), QColor(255, 0, 0));
}

TEST(PrinterTest, AWindowPrintedToAPdfFileWritesADocument) {
  PrintedWindow w;
  ASSERT_TRUE(w.Create());
  w.Show(SW_SHOW);
  const std::string path = wltest::ScreenshotPath("printed_window.pdf");
  std::filesystem::remove(path);
  std::unique_ptr<TPrinter> printer = TPrinter::ToFile(path);
  ASSERT_TRUE(printer->PrintWindow(w, "Окно"));
  EXPECT_TRUE(w.toPaper);
  EXPECT_EQ(Head(path, 5), "%PDF-");
}

}  // namespace
