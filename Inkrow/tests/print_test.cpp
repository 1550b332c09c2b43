// The printout of a list as a printer gets it: printed to a PDF file, its
// pages turned into pictures by pdftoppm and read back, and the texts the
// printout put on each page with their places.
#include "ListPrinter.h"

#include "testsupport/support.h"
#include "wl/listview.h"
#include "wl/printer.h"
#include "wl/programlist.h"
#include "wl/window.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using inkrow::ListPrintout;
using inkrow::ListPrintSettings;
using inkrow::PrintedText;

// A UTF-8 text written as u8"..." (narrow literals here are 1251 bytes).
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

constexpr int kDpi = 40;  // the pictures' resolution

class InkrowListPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wl::EnsureToolkit();
    window_ = std::make_unique<wl::TWindow>(nullptr, "list");
    window_->Attr.W = 400;
    window_->Attr.H = 300;
    list_ = new wl::TListView(window_.get(), 10, 0, 0, 380, 280);  // the window deletes it
    ASSERT_TRUE(window_->Create());
  }

  void Columns(const std::vector<std::string>& headersUtf8) {
    for (const std::string& h : headersUtf8) list_->InsertColumn(-1, h, 80);
  }
  void Row(const std::vector<std::string>& cellsUtf8) {
    const int at = list_->InsertItem(-1, cellsUtf8.empty() ? std::string() : cellsUtf8[0]);
    for (size_t c = 1; c < cellsUtf8.size(); ++c) list_->SetItemText(at, static_cast<int>(c), cellsUtf8[c]);
  }

  // Prints the list to "list.pdf" and renders its pages.
  ListPrintout Print(const ListPrintSettings& settings, const std::string& title, const std::string& caption) {
    const std::string pdf = (folder_ / "list.pdf").string();
    ListPrintout out;
    {
      std::unique_ptr<wl::TPrinter> printer = wl::TPrinter::ToFile(pdf);
      wl::TPrintDC dc(*printer);
      const wl::TProgramListView list(list_->GetHandle());
      EXPECT_TRUE(list.IsAttached());
      out = inkrow::PrintList(dc, list, settings, title, caption);
    }
    const std::string command = "pdftoppm -r " + std::to_string(kDpi) + " -png '" + pdf + "' '" +
                                (folder_ / "page").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    pages_.clear();
    for (int n = 1;; ++n) {
      QImage page;
      bool found = false;
      // pdftoppm numbers the pictures with as many digits as the last page.
      for (const char* pattern : {"page-%d.png", "page-%02d.png", "page-%03d.png"}) {
        char name[32];
        std::snprintf(name, sizeof name, pattern, n);
        if (fs::exists(folder_ / name)) {
          found = page.load(QString::fromStdString((folder_ / name).string()));
          break;
        }
      }
      if (!found) break;
      pages_.push_back(page);
      // Kept for review where the run asks for screenshots.
      if (const char* shots = std::getenv("VEL_TEST_SCREENSHOTS")) {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        page.save(QString::fromStdString((fs::path(shots) / ("inkrow-" + test + "-" + std::to_string(n) + ".png")).string()));
      }
    }
    return out;
  }

  // Dark pixels in a part of a page given as fractions of its width and height.
  static int Ink(const QImage& page, double x0, double y0, double x1, double y1) {
    int n = 0;
    for (int y = static_cast<int>(y0 * page.height()); y < static_cast<int>(y1 * page.height()); ++y)
      for (int x = static_cast<int>(x0 * page.width()); x < static_cast<int>(x1 * page.width()); ++x)
        if (qGray(page.pixel(x, y)) < 128) ++n;
    return n;
  }

  static std::vector<PrintedText> On(const ListPrintout& out, int page) {
    std::vector<PrintedText> texts;
    for (const PrintedText& t : out.texts)
      if (t.page == page) texts.push_back(t);
    return texts;
  }
  static const PrintedText* Find(const ListPrintout& out, const std::string& text) {
    for (const PrintedText& t : out.texts)
      if (t.text == text) return &t;
    return nullptr;
  }

  testsupport::TempFolder folder_{"vel-inkrow-print"};
  std::unique_ptr<wl::TWindow> window_;
  wl::TListView* list_ = nullptr;
  std::vector<QImage> pages_;
};

TEST_F(InkrowListPrintTest, AListWithoutRowsPrintsTheTitleTheHeadingsAndPageNumberOne) {
  Columns({U8(u8"Объект"), U8(u8"Станция")});
  const ListPrintout out = Print({2, 1000, true}, "Неисправности на объектах", "");
  ASSERT_EQ(out.pages, 1);
  ASSERT_EQ(pages_.size(), 1u) << "one page in the file";
  std::vector<std::string> texts;
  for (const PrintedText& t : out.texts) texts.push_back(t.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Неисправности на объектах", "Объект", "Станция", "1"}));
  EXPECT_TRUE(out.lineYs.empty());
  // The title 20 mm below the top, the headings 10 mm below it, the second
  // heading 5 mm after the first one's width; the page number 10 mm left of
  // the right edge and above the bottom.
  const PrintedText& title = out.texts[0];
  EXPECT_EQ(title.rect.top, -2000);
  const PrintedText& first = out.texts[1];
  const PrintedText& second = out.texts[2];
  EXPECT_EQ(first.rect.top, title.rect.bottom - 1000);
  EXPECT_EQ(first.rect.left, 1000);
  EXPECT_EQ(second.rect.left, first.rect.right - 100 + 500);
  const PrintedText& number = out.texts[3];
  EXPECT_GT(number.rect.left, second.rect.right);
  EXPECT_LT(number.rect.top, -15000);
  // On the page: the title's ink at the top, the number's at the bottom right.
  EXPECT_GT(Ink(pages_[0], 0.2, 0.0, 0.8, 0.2), 0);
  EXPECT_GT(Ink(pages_[0], 0.85, 0.8, 1.0, 1.0), 0);
  EXPECT_EQ(Ink(pages_[0], 0.0, 0.4, 1.0, 0.8), 0) << "nothing between the headings and the page number";
}

TEST_F(InkrowListPrintTest, WithoutTheHeadingFlagTheRowsFollowTheTitleAndTheColumnsFitTheCells) {
  Columns({"A very long heading of the first column", "B"});
  Row({"x", "y"});
  const ListPrintout withHeadings = Print({2, 1000, true}, "T", "");
  const ListPrintout out = Print({2, 1000, false}, "T", "");
  EXPECT_EQ(Find(out, "A very long heading of the first column"), nullptr);
  EXPECT_EQ(Find(out, "B"), nullptr);
  const PrintedText* title = Find(out, "T");
  const PrintedText* x = Find(out, "x");
  const PrintedText* y = Find(out, "y");
  ASSERT_TRUE(title && x && y);
  EXPECT_EQ(x->rect.top, title->rect.bottom - 1000);
  EXPECT_EQ(y->rect.left, x->rect.right - 100 + 500) << "the first column is as wide as its cell";
  const PrintedText* wideY = Find(withHeadings, "y");
  ASSERT_TRUE(wideY);
  EXPECT_GT(wideY->rect.left, y->rect.left + 1000) << "with headings the first column is as wide as its heading";
  ASSERT_EQ(out.lineYs.size(), 1u);
  EXPECT_EQ(out.lineYs[0], x->rect.bottom);
}

TEST_F(InkrowListPrintTest, CellsAreCutToFortyNineCharactersAndOnlyTheListsColumnsPrint) {
  const std::string sixty(60, 'W');
  Columns({U8(u8"Поезд"), "Text"});
  Row({U8(u8"Березино"), sixty});
  Row({"", "short"});
  struct Case {
    int columns;
    std::vector<std::string> cells;
  };
  for (const Case& c : std::vector<Case>{{2, {"Березино", std::string(49, 'W'), "short"}},
                                         {7, {"Березино", std::string(49, 'W'), "short"}},
                                         {1, {"Березино"}},
                                         {0, {}}}) {
    const ListPrintout out = Print({c.columns, 1000, false}, "", "");
    std::vector<std::string> cells;
    for (const PrintedText& t : out.texts)
      if (t.text != "1") cells.push_back(t.text);
    EXPECT_EQ(cells, c.cells) << c.columns << " columns";
    EXPECT_EQ(out.lineYs.size(), 2u) << "a line under every row";
    EXPECT_EQ(out.pages, 1);
  }
}

TEST_F(InkrowListPrintTest, ACellOfSeveralLinesPushesTheNextRowBelowItsLastLine) {
  Columns({"One", "Two"});
  Row({"first\nsecond\nthird", "single"});
  Row({"next", "row"});
  const ListPrintout out = Print({2, 1000, false}, "", "");
  const PrintedText* tall = Find(out, "first\nsecond\nthird");
  const PrintedText* single = Find(out, "single");
  const PrintedText* next = Find(out, "next");
  ASSERT_TRUE(tall && single && next);
  EXPECT_LT(tall->rect.bottom, single->rect.bottom);
  EXPECT_EQ(out.lineYs.at(0), tall->rect.bottom);
  EXPECT_EQ(next->rect.top, tall->rect.bottom - 50);
}

TEST_F(InkrowListPrintTest, RowsThatFillAPageGoOnOnAPageOfTheirOwnWithItsNumber) {
  Columns({"N", "Name"});
  for (int i = 0; i < 80; ++i) Row({std::to_string(i), "row " + std::to_string(i)});
  const ListPrintout out = Print({2, 1000, true}, "Title", "The caption");
  ASSERT_GE(out.pages, 2);
  ASSERT_EQ(pages_.size(), static_cast<size_t>(out.pages));
  for (int page = 1; page <= out.pages; ++page) {
    const std::vector<PrintedText> texts = On(out, page);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().text, std::to_string(page)) << "every page ends with its number";
    EXPECT_GT(Ink(pages_[static_cast<size_t>(page) - 1], 0.85, 0.8, 1.0, 1.0), 0) << "page " << page;
  }
  // The second page starts 10 mm below the top with the row after the last
  // one of the first page; every row is printed once, in order.
  const std::vector<PrintedText> second = On(out, 2);
  EXPECT_EQ(second.front().rect.top, -1000);
  std::vector<std::string> numbers;
  for (const PrintedText& t : out.texts)
    if (t.rect.left == 1000 && t.text != "Title" && t.text != "The caption" && t.text != "N") numbers.push_back(t.text);
  std::vector<std::string> expected;
  for (int i = 0; i < 80; ++i) expected.push_back(std::to_string(i));
  EXPECT_EQ(numbers, expected);
  const PrintedText* caption = Find(out, "The caption");
  ASSERT_TRUE(caption);
  EXPECT_EQ(caption->page, out.pages);
  // Rows end above the page number, which is 10 mm over the page's bottom.
  for (int page = 1; page <= out.pages; ++page) {
    const std::vector<PrintedText> texts = On(out, page);
    for (size_t i = 0; i + 1 < texts.size(); ++i)
      EXPECT_GT(texts[i].rect.bottom, texts.back().rect.top) << texts[i].text << " on page " << page;
  }
}

}  // namespace
