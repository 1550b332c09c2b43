#pragma once
// A table of a printed report: text cells, measured on a drawing context,
// laid out over pages one after another (a table that does not fit on the
// rest of a page continues on the next with its title, a continuation
// mark and its header row again) and drawn page by page.
//
// Units are the logical units of the context the tables are measured and
// printed on; a page is `height` units high. Texts are in the interface
// code page.
#include <string>
#include <vector>

#include "wl/dc.h"

namespace wl {

// The fonts of titles, header rows and data rows, and the gap kept around
// every cell's text.
struct TReportFonts {
  TFont title, header, table;
  int gap = 0;
};

class TReportTable {
 public:
  // Row 0 is the header row; a framed table outlines every data cell.
  TReportTable(int columns, std::string title, bool framed);

  // `rows` rows of empty cells, header row included; 0 empties the table.
  void SetRows(int rows);
  void Clear() { SetRows(0); }
  bool Empty() const { return cells_.empty(); }
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  const std::string& Title() const { return title_; }
  bool Framed() const { return framed_; }
  // Cells outside the table are ignored (set) or empty (read).
  void SetCell(int row, int column, std::string text);
  const std::string& Cell(int row, int column) const;

  // Title heights (first page, continuation page), column widths and row
  // heights on `dc`; `continuation` follows the title on later pages.
  void Measure(TDC& dc, const TReportFonts& fonts, const std::string& continuation);
  int ColumnWidth(int column) const;
  int RowHeight(int row) const;
  int TitleHeight(bool continued) const { return continued ? titleHeightContinued_ : titleHeight_; }
  int Width() const;

  // The rows from `first` that fit below `y` on a page `height` high, with
  // the title and the header row above them: the row after the last that
  // fits. When any fit, `y` becomes the height used. On a page still empty
  // (`y` 0) at least one row is placed, however high, so that a row higher
  // than a page is printed clipped rather than pushed on forever.
  int RowsThatFit(int height, int& y, int first) const;

 private:
  int columns_;
  int rows_ = 0;
  std::string title_;
  bool framed_;
  std::vector<std::string> cells_;
  std::vector<int> widths_, heights_;
  int titleHeight_ = 0, titleHeightContinued_ = 0;
};

// Where the tables printed one after another have got to: the page and the
// height used on it.
struct TReportCursor {
  int page = 1;
  int y = 0;
};

// Follows `table` from `cursor` on: 0 when it has no part on page
// `requested` (the cursor then stands after the table, or at the start of
// the requested page's table that is not this one), else the first row of
// it that the requested page shows.
int LocateReportTable(const TReportTable& table, int requested, int height, TReportCursor& cursor);

// The pages the tables take, one after another; at least 1 (an empty
// report prints one empty page).
int CountReportPages(const std::vector<const TReportTable*>& tables, int height);

// Draws what page `page` shows of the tables in `area` (its height is the
// page height the tables were counted with).
void PrintReportPage(TDC& dc, const std::vector<const TReportTable*>& tables, int page, const TRect& area,
                     const TReportFonts& fonts, const std::string& continuation);

}  // namespace wl
