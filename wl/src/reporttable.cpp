/*
 * Lays out tables of text cells on pages of a given height and prints them one page at a time.
 * SetRows and SetCell fill a table, Measure then works out its sizes with the report's fonts, and
 * the page functions rely on those sizes, so Measure has to run after the last change of the
 * cells. Row 0 is the header, repeated on each page the table reaches; the data begins at row 1.
 * LocateReportTable walks a cursor through the pages both for counting and for printing, and
 * RowsThatFit decides the page breaks for both, which keeps the count and the printed pages in
 * step.
 */
#include "wl/reporttable.h"

#include <algorithm>
#include <utility>

namespace wl {

namespace {
// Cell returns a reference, so a cell out of range needs a string that outlives the call.
const std::string kEmptyCell;
// DT_CALCRECT makes DrawText size the rectangle without drawing. DT_NOPREFIX keeps "&" an ordinary
// character, as PrintRow does when it draws.
constexpr unsigned kMeasure = DT_CALCRECT | DT_NOPREFIX;
// The page count follows the tables to a page no report reaches.
constexpr int kBeyondLastPage = 9999;
}  // namespace

TReportTable::TReportTable(int columns, std::string title, bool framed)
    : columns_(std::max(1, columns)), title_(std::move(title)), framed_(framed) {}

// Drops all cells and sizes; the sizes stay zero until the next Measure.
void TReportTable::SetRows(int rows) {
  rows_ = std::max(0, rows);
  cells_.assign(static_cast<size_t>(rows_) * static_cast<size_t>(columns_), std::string());
  widths_.assign(static_cast<size_t>(columns_), 0);
  heights_.assign(static_cast<size_t>(rows_), 0);
}

void TReportTable::SetCell(int row, int column, std::string text) {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return;
  // Cells lie row by row: with 3 columns, row 2 column 1 is element 7.
  cells_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)] = std::move(text);
}

const std::string& TReportTable::Cell(int row, int column) const {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return kEmptyCell;
  return cells_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)];
}

int TReportTable::ColumnWidth(int column) const {
  return column >= 0 && column < static_cast<int>(widths_.size()) ? widths_[static_cast<size_t>(column)] : 0;
}

int TReportTable::RowHeight(int row) const {
  return row >= 0 && row < static_cast<int>(heights_.size()) ? heights_[static_cast<size_t>(row)] : 0;
}

int TReportTable::Width() const {
  int w = 0;
  for (int x : widths_) w += x;
  return w;
}

void TReportTable::Measure(TDC& dc, const TReportFonts& fonts, const std::string& continuation) {
  dc.SelectObject(fonts.title);
  TRect r(0, 0, 1, 1);
  titleHeight_ = dc.DrawText(title_, r, kMeasure | DT_SINGLELINE);
  // The first measurement has overwritten the rectangle, so it is set anew.
  r = TRect(0, 0, 1, 1);
  titleHeightContinued_ = dc.DrawText(title_ + continuation, r, kMeasure | DT_SINGLELINE);
  widths_.assign(static_cast<size_t>(columns_), 0);
  heights_.assign(static_cast<size_t>(rows_), 0);
  // The gap is halved in whole numbers, as in PrintTablePart: a gap of 5 gives 2 on each side, 4
  // in all.
  const int half = fonts.gap / 2;
  for (int row = 0; row < rows_; ++row) {
    dc.SelectObject(row == 0 ? fonts.header : fonts.table);
    for (int col = 0; col < columns_; ++col) {
      TRect cell(0, 0, 1, 1);
      dc.DrawText(Cell(row, col), cell, kMeasure);
      const int w = cell.right - cell.left + 2 * half;
      const int h = cell.bottom - cell.top + 2 * half;
      int& width = widths_[static_cast<size_t>(col)];
      int& height = heights_[static_cast<size_t>(row)];
      width = std::max(width, w);
      height = std::max(height, h);
    }
  }
  dc.RestoreFont();
}

// Returns the row after the last one that fits and moves `y` below the part placed. With height
// 100, title and header of 10 each, rows of 30 and y = 0, the room is 80: rows 1 and 2 fit, 20 is
// left, the result is 3 and y becomes 80. If nothing fits below other content, the result is the
// starting row and `y` is unchanged.
int TReportTable::RowsThatFit(int height, int& y, int first) const {
  const int title = TitleHeight(first > 1);
  int room = height - title - RowHeight(0) - y;
  int row = std::max(first, 1);
  const int start = row;
  while (row < rows_ && room - RowHeight(row) >= 0) {
    room -= RowHeight(row);
    ++row;
  }
  if (row == start && y == 0 && row < rows_) {
    // Not even one row fits on an empty page: it is placed alone, the page
    // is full.
    y = height;
    return row + 1;
  }
  if (row > start) y = height - room;
  return row;
}

// Returns the first row of the table to print on the requested page, or 0 if there is none; row 0
// is the header, so 0 is free for that. When the walk passes through the whole table, the cursor
// is left below it for the next one.
int LocateReportTable(const TReportTable& table, int requested, int height, TReportCursor& c) {
  if (table.Empty()) return 0;
  const int start = table.TitleHeight(false) + table.RowHeight(0) + table.RowHeight(1);
  // Title, header and first data row are kept together. At the top of a page a move would gain no
  // room, so the table starts there whatever its height.
  if (start > height - c.y && c.y != 0) {
    if (c.page >= requested) return 0;
    ++c.page;
    c.y = 0;
  }
  if (c.page == requested && c.y == 0) return 1;
  const int before = c.y;
  int next = table.RowsThatFit(height, c.y, 1);
  if (c.page == requested && next > 1) {
    // The cursor stays where the table begins on the page.
    c.y = before;
    return 1;
  }
  // The loop ends because RowsThatFit places at least one row on an empty page.
  while (next < table.Rows()) {
    ++c.page;
    c.y = 0;
    if (c.page == requested) return next;
    next = table.RowsThatFit(height, c.y, next);
  }
  return 0;
}

int CountReportPages(const std::vector<const TReportTable*>& tables, int height) {
  TReportCursor c;
  for (const TReportTable* t : tables)
    if (t) LocateReportTable(*t, kBeyondLastPage, height, c);
  // A cursor at the top of a page has put nothing on it, so that page is not counted. The result
  // is at least 1.
  return std::max(1, c.y == 0 ? c.page - 1 : c.page);
}

namespace {

// One row from `y` on; the cells' texts are drawn in from their borders by
// half the gap.
void PrintRow(TDC& dc, const TReportTable& t, const TRect& area, int y, int row, unsigned align, int half) {
  dc.SelectObject(TPen(Rgb(0, 0, 0), 3));
  int x = area.left;
  for (int col = 0; col < t.Columns(); ++col) {
    TRect cell(x, y, x + t.ColumnWidth(col), y + t.RowHeight(row));
    // The header row is drawn without a frame.
    if (row > 0 && t.Framed()) {
      dc.MoveTo(cell.left, cell.top);
      dc.LineTo(cell.right, cell.top);
      dc.LineTo(cell.right, cell.bottom);
      dc.LineTo(cell.left, cell.bottom);
      dc.LineTo(cell.left, cell.top);
    }
    TRect text(cell.left + half, cell.top + half, cell.right - half, cell.bottom - half);
    dc.DrawText(t.Cell(row, col), text, align | DT_NOPREFIX);
    x += t.ColumnWidth(col);
  }
}

// The part of `t` from row `first` that fits from `y` on.
void PrintTablePart(TDC& dc, const TReportTable& t, int first, const TRect& area, int& y, const TReportFonts& fonts,
                    const std::string& continuation) {
  if (t.Empty()) return;
  const int height = area.bottom - area.top;
  // RowsThatFit moves its argument to the end of the part, while `y` itself must advance step by
  // step as the rows are drawn, so a copy is passed.
  int used = y;
  const int end = t.RowsThatFit(height, used, first);
  if (end <= first) return;
  const int half = fonts.gap / 2;
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(Rgb(0, 0, 0));
  dc.SelectObject(fonts.title);
  TRect title(area.left, area.top + y, area.left + t.Width(), area.top + y + t.TitleHeight(first != 1));
  dc.DrawText(first != 1 ? t.Title() + continuation : t.Title(), title, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
  y += t.TitleHeight(first != 1);
  dc.SelectObject(fonts.header);
  PrintRow(dc, t, area, area.top + y, 0, DT_CENTER, half);
  y += t.RowHeight(0);
  dc.SelectObject(fonts.table);
  for (int row = first; row < end; ++row) {
    PrintRow(dc, t, area, area.top + y, row, DT_LEFT, half);
    y += t.RowHeight(row);
  }
  // Rows are left for the next page, so this one is marked full for the tables that follow.
  if (end < t.Rows()) y = height;
  dc.RestoreFont();
  dc.RestorePen();
}

}  // namespace

void PrintReportPage(TDC& dc, const std::vector<const TReportTable*>& tables, int page, const TRect& area,
                     const TReportFonts& fonts, const std::string& continuation) {
  const int height = area.bottom - area.top;
  TReportCursor c;
  size_t i = 0;
  int first = 0;
  for (; i < tables.size(); ++i) {
    if (!tables[i]) continue;
    first = LocateReportTable(*tables[i], page, height, c);
    if (first > 0) break;
  }
  if (first == 0) return;
  // A row higher than the page is drawn cut at the page's bottom.
  dc.SaveDC();
  // The clip holds until RestoreDC.
  dc.IntersectClipRect(area);
  int y = c.y;
  PrintTablePart(dc, *tables[i], first, area, y, fonts, continuation);
  // Tables after the first one found can only begin on this page, hence row 1.
  for (++i; i < tables.size(); ++i)
    if (tables[i]) PrintTablePart(dc, *tables[i], 1, area, y, fonts, continuation);
  dc.RestoreDC();
}

}  // namespace wl
