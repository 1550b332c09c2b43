// The printout of orders as the dispatcher-order journal's table, and its
// preview of page 1.
#include <algorithm>
#include <cstring>

#include "Dspr/DispPrik.h"
#include "vel/CommandIds.h"
#include "wl/controlbar.h"
#include "wl/lang.h"
#include "wl/printer.h"
#include "wl/printpreview.h"

namespace {

// The margin of a cell, in logical units, half on each side.
constexpr int kCellMargin = 20;
constexpr int kFrameWidth = 10;
// This and the offset below are in window pixels, unlike the cell sizes above, which are in the
// page's logical units.
constexpr int kPreviewBarHeight = 28;
constexpr int kPreviewOffset = 15;

// A missing text becomes an empty string, because std::string must not be built from a null
// pointer.
std::string Text(uint32_t id) {
  const char* text = ResourceText(id).narrow;
  return text ? text : "";
}

// The drawing takes "\n" as the line break.
std::string Lines(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Drops a '\r' only where '\n' follows; a lone one stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// DT_CALCRECT makes DrawText size the rectangle instead of drawing. The result depends on the font
// selected in `dc`, so the caller selects it first.
int Measure(wl::TDC& dc, const std::string& text, int width, unsigned format) {
  wl::TRect r(0, 0, std::max(1, width), 0);
  dc.DrawText(Lines(text), r, format | wl::DT_CALCRECT | wl::DT_NOPREFIX);
  return r.Height();
}

int MeasureWidth(wl::TDC& dc, const std::string& text) {
  int widest = 0;
  for (const std::string& line : {Lines(text)}) {
    size_t from = 0;
    while (from <= line.size()) {
      // The last line has no '\n', so npos is cut down to the text's length; `from` then passes
      // the end and the loop stops. An empty text is measured once, as an empty line.
      const size_t end = std::min(line.find('\n', from), line.size());
      widest = std::max(widest, dc.GetTextExtent(line.substr(from, end - from)).cx);
      from = end + 1;
    }
  }
  return widest;
}

}  // namespace

wl::TFont DsprFont(const DsprLogFont& font) {
  wl::TFont f;
  // The face name may fill its field without a closing zero, hence the bounded length. An empty
  // name leaves the face that wl::TFont starts with.
  const size_t faceLength = ::strnlen(font.faceName, sizeof font.faceName);
  if (faceLength > 0) f.face.assign(font.faceName, faceLength);
  f.height = font.height != 0 ? font.height : -11;
  // Only exactly 700 counts as bold; any other weight becomes normal.
  f.weight = font.weight == 700 ? wl::FW_BOLD : wl::FW_NORMAL;
  f.italic = font.italic != 0;
  f.underline = font.underline != 0;
  f.strikeOut = font.strikeOut != 0;
  return f;
}

TDSPRPrintout::TDSPRPrintout(wl::TPrinter* printer, wl::TWindow* window, const std::string& title,
                             const DsprLogFont& printFont, std::vector<DsprOrderRecord> orders, bool enlarged)
    : wl::TPrintout(title), printer_(printer), window_(window), orders_(std::move(orders)), enlarged_(enlarged) {
  // The fonts need no device and are settled here; the rest of the table waits for BeginPrinting,
  // which measures on the real one.
  table_.fonts = OrderPrintFonts(printFont, enlarged);
}

// Pairs with LeaveDrawingSpace. The old state is held in single members, so a second call before
// leaving would overwrite it.
void TDSPRPrintout::EnterDrawingSpace() {
  wl::TDC* dc = GetDC();
  if (!dc) return;
  savedMode_ = dc->SetMapMode(wl::MM_ISOTROPIC);
  savedWindowExt_ = dc->GetWindowExt();
  savedViewportExt_ = dc->GetViewportExt();
  // The mapping mode comes first, as fixed modes ignore extents, and in MM_ISOTROPIC the window
  // extent must be set before the viewport's for the scale to come out right.
  dc->SetWindowExt(wl::TSize(kLogicalExtent, kLogicalExtent));
  dc->SetViewportExt(PageSize());
}

void TDSPRPrintout::LeaveDrawingSpace() {
  wl::TDC* dc = GetDC();
  if (!dc) return;
  dc->SetMapMode(savedMode_);
  dc->SetWindowExt(savedWindowExt_);
  dc->SetViewportExt(savedViewportExt_);
}

// Meaningful only between EnterDrawingSpace and LeaveDrawingSpace, since DPtoLP converts by the
// mapping in force. Subtracting the converted origin leaves the page's size alone.
wl::TRect TDSPRPrintout::LogicalPage() const {
  wl::TDC* dc = GetDC();
  if (!dc) return wl::TRect();
  const wl::TPoint corner = dc->DPtoLP(wl::TPoint(PageSize().cx, PageSize().cy));
  const wl::TPoint origin = dc->DPtoLP(wl::TPoint(0, 0));
  return wl::TRect(0, 0, corner.x - origin.x, corner.y - origin.y);
}

void TDSPRPrintout::GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) {
  // The number of pages isn't known until BeginPrinting has measured the rows.
  minPage = maxPage = selFromPage = selToPage = 0;
}

// Builds the cells, then measures in two passes: column widths with unwrapped text, then row
// heights with text wrapped to the final widths. The page starts follow from those heights, so
// PrintPage depends on this having run.
void TDSPRPrintout::BeginPrinting() {
  wl::TDC* dc = GetDC();
  if (!dc) return;
  EnterDrawingSpace();
  DsprPrintRow headings;
  for (size_t c = 0; c < headings.size(); ++c) headings[c] = Text(kTextOrderPrintHeadings[c]);
  table_.cells = DsprPrintRows(orders_, headings, Text(kTextOrderRecipientsMarker));
  table_.title = Text(kTextOrderPrintTitle);
  table_.continuedTitle = table_.title + Text(kTextPrintContinued);
  const wl::TRect page = LogicalPage();
  const wl::TFont titleFont = DsprFont(table_.fonts.title), headingFont = DsprFont(table_.fonts.heading),
                  bodyFont = DsprFont(table_.fonts.body);
  dc->SelectObject(titleFont);
  table_.titleHeight = Measure(*dc, table_.title, page.Width(), wl::DT_SINGLELINE);
  table_.continuedTitleHeight = Measure(*dc, table_.continuedTitle, page.Width(), wl::DT_SINGLELINE);
  table_.widths.fill(0);
  table_.heights.assign(table_.cells.size(), 0);
  for (size_t r = 0; r < table_.cells.size(); ++r) {
    dc->SelectObject(r == 0 ? titleFont : r == 1 ? headingFont : bodyFont);
    for (size_t c = 0; c < 6; ++c) {
      const std::string& cell = table_.cells[r][c];
      table_.widths[c] = std::max(table_.widths[c], MeasureWidth(*dc, cell) + kCellMargin);
      // Without DT_WORDBREAK only the text's own line breaks add height here.
      table_.heights[r] = std::max(table_.heights[r], Measure(*dc, cell, 1 << 20, 0) + kCellMargin);
    }
  }
  // The text column takes what the others leave of the page.
  int others = 0;
  for (size_t c = 0; c < 6; ++c)
    if (c != 3) others += table_.widths[c];
  // Never below 80 units: on a page 1000 wide, others of 700 leave 300, but others of 950 still
  // give 80 and the table runs wider than the page.
  table_.widths[3] = std::max(kCellMargin * 4, page.Width() - others);
  for (size_t r = 0; r < table_.cells.size(); ++r) {
    dc->SelectObject(r == 0 ? titleFont : r == 1 ? headingFont : bodyFont);
    for (size_t c = 0; c < 6; ++c) {
      const int width = table_.widths[c] - kCellMargin;
      // Wrapping can only raise a height, most of all in the text column, whose width was settled
      // just above.
      table_.heights[r] =
          std::max(table_.heights[r], Measure(*dc, table_.cells[r][c], width, wl::DT_WORDBREAK) + kCellMargin);
    }
  }
  // Holds one index into the orders per page. Even with no orders there is one entry, so a page
  // with title and headings is still printed.
  starts_ = DsprPageStarts(table_.titleHeight, table_.continuedTitleHeight, table_.heights, page.Height());
  Pages().minPage = 1;
  Pages().maxPage = static_cast<int>(starts_.size());
  Pages().fromPage = 1;
  Pages().toPage = Pages().maxPage;
  dc->RestoreFont();
  LeaveDrawingSpace();
}

bool TDSPRPrintout::HasPage(int page) const { return page >= Pages().minPage && page <= Pages().maxPage; }

// Draws one row with its top edge at `top` and returns its height, which the caller adds to reach
// the next row. GetDC is used untested here; PrintPage has checked it.
int TDSPRPrintout::DrawRow(const DsprPrintRow& row, const wl::TFont& font, int top, unsigned format) {
  wl::TDC& dc = *GetDC();
  dc.SelectObject(font);
  int tallest = 0;
  // Measured at the same width as the drawing rectangle below, or lines would wrap differently
  // from the height allowed. A column 300 wide at x = 0 draws its text from 10 to 290, the 280
  // measured.
  for (size_t c = 0; c < 6; ++c)
    tallest = std::max(tallest, Measure(dc, row[c], table_.widths[c] - kCellMargin, format & ~wl::DT_CENTER));
  const int height = tallest + kCellMargin;
  dc.SelectObject(wl::TPen(0, kFrameWidth));
  int x = 0;
  for (size_t c = 0; c < 6; ++c) {
    const int w = table_.widths[c];
    dc.MoveTo(x, top);
    dc.LineTo(x + w, top);
    dc.LineTo(x + w, top + height);
    dc.LineTo(x, top + height);
    dc.LineTo(x, top);
    wl::TRect inner(x + kCellMargin / 2, top + kCellMargin / 2, x + w - kCellMargin / 2, top + height - kCellMargin / 2);
    dc.DrawText(Lines(row[c]), inner, format | wl::DT_NOPREFIX);
    x += w;
  }
  dc.RestorePen();
  return height;
}

void TDSPRPrintout::PrintPage(int page, wl::TRect&) {
  wl::TDC* dc = GetDC();
  if (!dc || page < 1 || static_cast<size_t>(page) > starts_.size()) return;
  EnterDrawingSpace();
  // The range is narrowed to this page while it is drawn and put back at the end, because HasPage
  // reads it for the pages still to come.
  const wl::TPrintPages saved = Pages();
  Pages().fromPage = Pages().toPage = page;
  const wl::TRect logical = LogicalPage();
  const std::string line = DsprPageLine(Text(kTextPrintPageNumber), static_cast<unsigned>(page),
                                        static_cast<unsigned>(starts_.size()));
  // Grows by one entry at every call, so a page drawn again is recorded again.
  pageLines_.push_back(line);
  dc->SetTextColor(0);
  dc->SetBkMode(wl::TRANSPARENT);
  dc->SelectObject(DsprFont(table_.fonts.pageLine));
  // Shares the top strip with the title: this line starts at the left, the title is right-aligned.
  dc->TextOut(0, 0, line);

  int y = 0;
  const std::string& title = page == 1 ? table_.title : table_.continuedTitle;
  dc->SelectObject(DsprFont(table_.fonts.title));
  wl::TRect titleRect(0, y, logical.Width(), y + (page == 1 ? table_.titleHeight : table_.continuedTitleHeight));
  dc->DrawText(title, titleRect, wl::DT_RIGHT | wl::DT_SINGLELINE | wl::DT_NOPREFIX);
  y = titleRect.bottom;
  // Both heading rows are repeated on every page, as DsprPageStarts reckons when it adds their
  // heights to each page.
  y += DrawRow(table_.cells[0], DsprFont(table_.fonts.title), y, wl::DT_CENTER | wl::DT_WORDBREAK);
  y += DrawRow(table_.cells[1], DsprFont(table_.fonts.heading), y, wl::DT_CENTER | wl::DT_WORDBREAK);
  // The 2 skips the heading rows, which the page starts don't count. With starts_ {0, 12}, page 1
  // draws rows 2 to 13 and page 2 goes from row 14 to the end.
  const size_t first = starts_[static_cast<size_t>(page) - 1] + 2;
  const size_t end = static_cast<size_t>(page) < starts_.size() ? starts_[static_cast<size_t>(page)] + 2
                                                                : table_.cells.size();
  const wl::TFont body = DsprFont(table_.fonts.body);
  for (size_t r = first; r < end; ++r) y += DrawRow(table_.cells[r], body, y, wl::DT_WORDBREAK);
  dc->RestoreFont();
  Pages() = saved;
  LeaveDrawingSpace();
}

// ---------------------------------------------------------------------------

DEFINE_RESPONSE_TABLE1(TDSPRPreviewWin, wl::TWindow, wl::EvMessage(wl::WM_CLOSE, &TDSPRPreviewWin::EvClose),
                       wl::EvCommand(wl::kCmPreviewPrint, &TDSPRPreviewWin::CmPrint),
                       wl::EvCommandEnable(wl::kCmPreviewPrint, &TDSPRPreviewWin::CePrint),
                       wl::EvCommand(wl::kCmPreviewClose, &TDSPRPreviewWin::CmClose))

TDSPRPreviewWin::TDSPRPreviewWin(wl::TWindow* parent, wl::TPrinter& printer, TDSPRPrintout& printout)
    : wl::TWindow(parent, printout.Title().c_str()), printer_(&printer), printout_(&printout) {
  Attr.Style = wl::WS_POPUP | wl::WS_CAPTION | wl::WS_SYSMENU | wl::WS_THICKFRAME;
  // Opened just to learn the page size in device pixels; it lasts only until the constructor
  // returns.
  wl::TPrintDC dc(printer);
  pageSize_ = dc.PageSizePx();
  auto* bar = new wl::TControlBar(this);
  bar->Attr.Style = wl::WS_CHILD | wl::WS_VISIBLE;
  bar->Insert(std::make_unique<TLangButton>(wl::kCmPreviewPrint, wl::kCmPreviewPrint, wl::TButtonGadget::Command, true,
                                            wl::TButtonGadget::Up));
  bar->InsertSeparator();
  bar->Insert(std::make_unique<TLangButton>(wl::kCmPreviewClose, wl::kCmPreviewClose, wl::TButtonGadget::Command, true,
                                            wl::TButtonGadget::Up));
  bar_ = bar;
}

TDSPRPreviewWin::~TDSPRPreviewWin() = default;

void TDSPRPreviewWin::SetupWindow() {
  // The base class goes first, as the preview page is created as a child of this window. The
  // layout comes last, once there is a page to place.
  wl::TWindow::SetupWindow();
  SetCaption(Text(kTextOrderPreviewCaption).c_str());
  page_ = new wl::TPreviewPage(this, *printout_, pageSize_, 1);
  page_->Create();
  LayOut();
}

void TDSPRPreviewWin::EvSize(unsigned sizeType, const wl::TSize& size) {
  wl::TWindow::EvSize(sizeType, size);
  LayOut();
}

void TDSPRPreviewWin::LayOut() {
  if (!IsWindow()) return;
  const wl::TRect c = GetClientRect();
  if (bar_ && bar_->IsWindow()) {
    bar_->MoveWindow(wl::TRect(0, 0, c.Width(), kPreviewBarHeight), true);
    bar_->LayoutSession();
  }
  // Without a page size there are no proportions to keep, and the divisions below would divide by
  // zero.
  if (!page_ || pageSize_.cx <= 0 || pageSize_.cy <= 0) return;
  const int width = std::max(1, c.Width()), height = std::max(1, c.Height() - kPreviewBarHeight);
  int w, h, left, top;
  // The page keeps its proportions: 95 % of the height when the client is
  // wider than the page allows, else 95 % of the width.
  if (static_cast<int64_t>(width) * pageSize_.cy > static_cast<int64_t>(height) * pageSize_.cx) {
    h = std::max(1, height * 95 / 100);
    w = std::max(1, static_cast<int>(static_cast<int64_t>(h) * pageSize_.cx / pageSize_.cy));
    left = (width - w) / 2;
    top = kPreviewBarHeight + kPreviewOffset;
  } else {
    // The narrow case: the same page in 500 x 800 gets w 475, h 671, left 15 and top 28 + 64 = 92.
    w = std::max(1, width * 95 / 100);
    h = std::max(1, static_cast<int>(static_cast<int64_t>(w) * pageSize_.cy / pageSize_.cx));
    left = kPreviewOffset;
    top = kPreviewBarHeight + (height - h) / 2;
  }
  page_->MoveWindow(wl::TRect(left, top, left + w, top + h), true);
}

void TDSPRPreviewWin::CmPrint() {
  // Lives until PrintOut has returned, so the whole print falls within its scope.
  wl::TPrintingScope counted;
  wl::PrintOut(*printer_, *printout_);
}

void TDSPRPreviewWin::CePrint(wl::TCommandEnabler& ce) { ce.Enable(true); }

void TDSPRPreviewWin::CmClose() { Destroy(wl::IDCANCEL); }

// The close box takes the same way out as the bar's close button, so both end with IDCANCEL.
wl::LRESULT TDSPRPreviewWin::EvClose(wl::WPARAM, wl::LPARAM) {
  CmClose();
  return 0;
}
