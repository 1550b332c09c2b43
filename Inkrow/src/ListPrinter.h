#pragma once
// The printout of a report list: title, headings, rows with their lines,
// caption and page numbers, laid out in 0.01 mm with y negative downwards
// from the top of the printable area.
#include <string>
#include <vector>

#include "wl/printer.h"
#include "wl/programlist.h"

namespace inkrow {

// What InitObject keeps for the printout.
struct ListPrintSettings {
  int columnCount = 0;
  int leftMargin = 1000;  // 0.01 mm
  bool headings = true;
};

// One text as it was put on a page, its rectangle in 0.01 mm (top above
// bottom: top > bottom).
struct PrintedText {
  int page = 0;
  wl::TRect rect;
  std::string text;  // 1251
};

struct ListPrintout {
  int pages = 0;
  std::vector<PrintedText> texts;
  std::vector<int> lineYs;  // the rows' lines, 0.01 mm
};

// The longest text of a heading or cell that is printed, in characters.
inline constexpr int kCellTextLimit = 49;

// Prints the list on the context's printer as one document named after the
// title; a document or page that cannot be started is shown in a box and the
// printing goes on.
ListPrintout PrintList(wl::TPrintDC& dc, const wl::TProgramListView& list, const ListPrintSettings& settings,
                       const std::string& title, const std::string& caption);

}  // namespace inkrow
