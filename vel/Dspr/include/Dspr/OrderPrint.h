#pragma once
// The texts of the printed order journal's table, apart from its drawing:
// six columns, the heading row, the row of column numbers and one row per
// order, and the split of an order's text into the text and its
// recipients.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Dspr/DsprOrders.h"

// The title of the printout and the headings of its six columns.
inline constexpr uint32_t kTextOrderPrintTitle = 13946;
inline constexpr std::array<uint32_t, 6> kTextOrderPrintHeadings = {13947, 13948, 13949, 13950, 13951, 13952};

struct OrderRecipients {
  std::string text;        // the order without its recipients part
  std::string recipients;  // a line break after every space
};

// The recipients part starts at `marker` and ends before the second line
// break from the marker's start on (a marker that ends in a line break
// counts it as the first); the recipients are that part without the marker's first
// 7 characters, the text keeps what is before the marker and everything
// from that line break on. Without the marker the text stays whole; without
// a second line break the recipients run to the end.
OrderRecipients SplitOrderRecipients(std::string_view text, std::string_view marker);

using DsprPrintRow = std::array<std::string, 6>;
// Row 0 the headings, row 1 "1" to "6", then per order: the issue date
// "dd.mm", "hh:mm\r\n\r\n\r\n" and the confirmed time, the number, the
// text, the recipients and an empty cell. Times are the game clock's.
std::vector<DsprPrintRow> DsprPrintRows(const std::vector<DsprOrderRecord>& orders,
                                        const DsprPrintRow& headings, std::string_view marker);

// The pagination of the printout: every page holds the title (the
// continued title after the first page), rows 0 and 1 and then the order
// rows that fit in `pageHeight`; the first row that does not fit starts the
// next page. A row taller than a page gets a page of its own (cut there),
// so the pages always advance. `rowHeights` are the n + 2 rows' heights;
// the answer is the first order row (0-based) of each page, at least one
// page.
std::vector<size_t> DsprPageStarts(int titleHeight, int continuedTitleHeight, const std::vector<int>& rowHeights,
                                   int pageHeight);

// The page line: the page-number text's (kTextPrintPageNumber) two "%u" (or
// "%d") get the page number and the page count; the text is never used as
// a format.
std::string DsprPageLine(std::string_view format, unsigned page, unsigned count);

// The printout's fonts: the title ("System", bold, height -47), the
// headings (the same, -33), the orders (the settings' print font) and the
// page line (the same as the headings, -33). The preview enlarges them: each
// of the first three heights becomes height + height / 4 (toward zero), the
// page line's -44.
struct DsprPrintFonts {
  DsprLogFont title, heading, body, pageLine;
};
DsprPrintFonts OrderPrintFonts(const DsprLogFont& printFont, bool enlarged);
