#include "ListPrinter.h"

#include <algorithm>
#include <string>

#include "wl/msgbox.h"

namespace inkrow {

namespace {

// 0.01 mm per inch.
constexpr int kHimetricPerInch = 2540;
// A font of `points` on a context whose logical unit is 0.01 mm.
wl::TFont Arial(int points) { return wl::TFont("Arial", -(points * kHimetricPerInch / 72)); }

class Page {
 public:
  Page(wl::TPrintDC& dc, ListPrintout& out) : dc_(dc), out_(out) {}

  // The mapping of 0.01 mm, set again on every new page.
  void Map() {
    dc_.SetMapMode(wl::MM_ANISOTROPIC);
    dc_.SetWindowOrg({0, 0});
    dc_.SetViewportOrg({0, 0});
    dc_.SetWindowExt({kHimetricPerInch, kHimetricPerInch});
    dc_.SetViewportExt({std::max(1, dc_.LogPixelsX()), std::max(1, dc_.LogPixelsY())});
    dc_.SetBkMode(wl::TRANSPARENT);
    dc_.SetTextColor(wl::Rgb(0, 0, 0));
  }

  // The text's rectangle with its top left at (x, y): its bottom below y by
  // the text's height (an empty text counts as `emptyHeight`), its right at
  // x plus the width of its widest line, or the width `wrapWidth` with
  // words wrapped when that is given.
  wl::TRect Measure(const std::string& text, int x, int y, int wrapWidth = 0, int emptyHeight = 0) {
    if (text.empty()) return {x, y, x, y - emptyHeight};
    wl::TRect r(x, -y, x + wrapWidth, -y);
    dc_.DrawText(text, r, wl::DT_CALCRECT | wl::DT_NOPREFIX | (wrapWidth > 0 ? wl::DT_WORDBREAK : 0u));
    return {x, y, wrapWidth > 0 ? x + wrapWidth : r.right, y - r.Height()};
  }

  void Draw(const std::string& text, const wl::TRect& at, unsigned format) {
    if (text.empty()) return;
    wl::TRect r(at.left, -at.top, at.right, -at.bottom);
    dc_.DrawText(text, r, format | wl::DT_WORDBREAK | wl::DT_NOPREFIX | wl::DT_NOCLIP);
    out_.texts.push_back({number_, at, text});
  }

  void Line(int x1, int x2, int y) {
    dc_.MoveTo(x1, -y);
    dc_.LineTo(x2, -y);
    out_.lineYs.push_back(y);
  }

  // The page number, 10 mm left of the page's right and 10 mm above its
  // bottom, in the current font.
  void Footer(int pageRight, int pageBottom) {
    const std::string text = std::to_string(number_);
    wl::TRect r = Measure(text, pageRight - 1000, pageBottom + 1000);
    r.right += 1000;
    Draw(text, r, wl::DT_LEFT);
  }

  void Next(int pageRight, int pageBottom) {
    Footer(pageRight, pageBottom);
    dc_.EndPage();
    ++number_;
    dc_.StartPage();
    Map();
  }

  int Number() const { return number_; }

 private:
  wl::TPrintDC& dc_;
  ListPrintout& out_;
  int number_ = 1;
};

std::string Heading(const wl::TProgramListView& list, int column) {
  char text[kCellTextLimit + 1] = {};
  list.GetColumnHeader(column, text, sizeof text);
  return text;
}

std::string Cell(const wl::TProgramListView& list, int row, int column) {
  char text[kCellTextLimit + 1] = {};
  list.GetItemText(row, column, text, sizeof text);
  return text;
}

void ShowFailure(const char* text) { wl::MessageBox(wl::kNoHandle, text, "", wl::MB_OK | wl::MB_ICONERROR); }

}  // namespace

ListPrintout PrintList(wl::TPrintDC& dc, const wl::TProgramListView& list, const ListPrintSettings& settings,
                       const std::string& title, const std::string& caption) {
  ListPrintout out;
  if (!dc.StartDoc(title)) ShowFailure("Ошибка при задании документа!");
  if (!dc.StartPage()) ShowFailure("Ошибка при задании страниц!");
  Page page(dc, out);
  page.Map();

  const int pageBottom = -dc.VertSizeMm() * 100;
  const int pageRight = dc.HorzSizeMm() * 100;
  const int left = settings.leftMargin;
  const wl::TFont headingFont = Arial(14), cellFont = Arial(12);
  int y = 0;

  if (!title.empty()) {
    dc.SelectObject(Arial(16));
    const wl::TRect r = page.Measure(title, left, -2000, std::max(1, pageRight - left));
    page.Draw(title, r, wl::DT_CENTER);
    y = r.bottom - 1000;
  }

  // Only the columns the list has are printed.
  const int columns = std::clamp(settings.columnCount, 0, list.GetColumnCount());
  const int rows = list.GetItemCount();
  std::vector<int> widths(static_cast<size_t>(columns), 0), starts(static_cast<size_t>(columns), left);
  for (int c = 0; c < columns; ++c) {
    int& w = widths[static_cast<size_t>(c)];
    if (settings.headings) {
      dc.SelectObject(headingFont);
      w = std::max(w, page.Measure(Heading(list, c), 0, 0).Width());
    }
    dc.SelectObject(cellFont);
    for (int row = 0; row < rows; ++row) w = std::max(w, page.Measure(Cell(list, row, c), 0, 0).Width());
    if (c > 0) starts[static_cast<size_t>(c)] = starts[static_cast<size_t>(c) - 1] + widths[static_cast<size_t>(c) - 1] + 500;
  }

  // Each row goes on below its tallest cell, so that a cell of several lines
  // is not overwritten by the next row.
  auto printRow = [&](auto textOf, int emptyHeight) {
    int lowest = y;
    for (int c = 0; c < columns; ++c) {
      const std::string text = textOf(c);
      wl::TRect r = page.Measure(text, starts[static_cast<size_t>(c)], y, 0, emptyHeight);
      r.right += 100;
      page.Draw(text, r, wl::DT_LEFT);
      lowest = std::min(lowest, r.bottom);
    }
    return lowest;
  };

  if (settings.headings && columns > 0) {
    dc.SelectObject(headingFont);
    y = printRow([&](int c) { return Heading(list, c); }, 0) - 1000;
  }

  dc.SelectObject(cellFont);
  for (int row = 0; row < rows; ++row) {
    y = printRow([&](int c) { return Cell(list, row, c); }, 500);
    page.Line(1000, pageRight, y);
    y -= 50;
    if (y < pageBottom + 2000 && row + 1 < rows) {
      page.Next(pageRight, pageBottom);
      dc.SelectObject(cellFont);
      y = -1000;
    }
  }

  if (!caption.empty()) {
    dc.SelectObject(cellFont);
    y -= 1000;
    if (y < pageBottom + 2000) {
      page.Next(pageRight, pageBottom);
      dc.SelectObject(cellFont);
      y = -1000;
    }
    const wl::TRect r = page.Measure(caption, left, y, std::max(1, pageRight - left));
    page.Draw(caption, r, wl::DT_CENTER);
    y = r.bottom - 1000;
  }

  page.Footer(pageRight, pageBottom);
  dc.EndPage();
  dc.EndDoc();
  out.pages = page.Number();
  return out;
}

}  // namespace inkrow
