/*
 * Paints a window, or a set of report tables, page by page on a printer's context or a preview's.
 * The caller hands over the context and sizes with SetPrintParams, calls BeginPrinting to fix the
 * page range, PrintPage for each page and then EndPrinting; PrintPrintout runs this order for a
 * print job. The drawing happens inside a PageScope, which sets the mapping and puts it back.
 * Process-wide counters tell painting code whether a print is running, whether a page is being
 * drawn and how deep in the child windows it is.
 */
#include "wl/printout.h"

#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <utility>

#include "impl.h"
#include "wl/printer.h"
#include "wl/uicp.h"
#include "wl/window.h"

namespace wl {

namespace {
int g_printing = 0;
int g_printDrawing = 0;
int g_childDepth = 0;

TReportSetup& ReportSetupHook() {
  static TReportSetup setup;
  return setup;
}

// a * b / c in 64 bits, truncated; 0 for c 0.
int MulDivTrunc(int a, int b, int c) { return c == 0 ? 0 : static_cast<int>(int64_t{a} * b / c); }

int ScreenDpi(const TWindow& w, bool horizontal) {
  if (w.Impl() && w.Impl()->widget)
    return horizontal ? w.Impl()->widget->logicalDpiX() : w.Impl()->widget->logicalDpiY();
  return 96;
}

// Raised for the life of a page's painting, and lowered however it ends.
class ChildDepthScope {
 public:
  ChildDepthScope() { ++g_childDepth; }
  ~ChildDepthScope() { --g_childDepth; }
};
}  // namespace

void SetReportSetup(TReportSetup setup) { ReportSetupHook() = std::move(setup); }

namespace {
TPrintedHook& PrintedHook() {
  static TPrintedHook hook;
  return hook;
}
}  // namespace
void SetPrintedHook(TPrintedHook hook) { PrintedHook() = std::move(hook); }

int PrintingCount() { return g_printing; }
TPrintingScope::TPrintingScope() { ++g_printing; }
TPrintingScope::~TPrintingScope() { --g_printing; }
int PrintDrawingCount() { return g_printDrawing; }
// raised_ keeps the decision made here, so the destructor takes back exactly what this scope
// added, even if g_printing changes in between.
TPageDrawingScope::TPageDrawingScope() : raised_(g_printing > 0) {
  if (raised_) ++g_printDrawing;
}
TPageDrawingScope::~TPageDrawingScope() {
  if (raised_) --g_printDrawing;
}
int PrintedChildDepth() { return g_childDepth; }

TPrintTexts DefaultPrintTexts() {
  return {ToUiCodePage(u"Стр. %u из %u"), ToUiCodePage(u" (продолжение)")};
}

// Fills in the page first and the last page second: "%u / %u" with 2 and 5 gives "2 / 5". "%%"
// gives one percent sign. A third number, another letter or a percent sign at the end is copied as
// it stands, so no format reads past the two numbers.
std::string FormatPageNumber(const std::string& format, int page, int lastPage) {
  const int numbers[2] = {page, lastPage};
  int used = 0;
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      const char c = format[i + 1];
      if (c == '%') {
        out += '%';
        ++i;
        continue;
      }
      if ((c == 'u' || c == 'd' || c == 'i') && used < 2) {
        out += std::to_string(numbers[used++]);
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

// Prepares the window for one page and gives everything back when it ends,
// also when the painting throws: the window's size, its print form, the
// context's mapping and the print-drawing counter.
class TApxPrintout::PageScope {
 public:
  explicit PageScope(TApxPrintout& p) : p_(p) {
    TDC& dc = *p.dc_;
    mapMode_ = dc.GetMapMode();
    winExt_ = dc.GetWindowExt();
    vpExt_ = dc.GetViewportExt();
    winOrg_ = dc.GetWindowOrg();
    // The print layout is entered before the window is resized and left last in the destructor, so
    // both resizings happen under it. No screen context means that the output goes to paper.
    if (PrintingCount() > 0) {
      toPaper_ = p.screen_ == nullptr;
      EnterPrintLayout(toPaper_);
      ++g_printDrawing;
      drawing_ = true;
    }
    if (p.mode_ == kPrintApplications) {
      // The tables are laid out on the printer's page whatever shows it.
      dc.SetMapMode(MM_ANISOTROPIC);
      // One logical unit is one pixel of the printer's page: an extent of 4800 by 6600 in a 480 by
      // 660 view is drawn at a tenth.
      dc.SetWindowExt(p.extent_);
      dc.SetViewportExt(p.pageSize_);
      p.BuildTablesOnce();
      return;
    }
    TWindow* w = p.window_;
    if (!w || !w->IsWindow()) return;
    const TSize area = p.PrintedAreaOfPage();
    // The client size that covers the same inches on the screen: 4800 printer pixels at 600 per
    // inch become 4800 * 96 / 600 = 768. At least 1, as it serves as the window extent.
    client_ = TSize(std::max(1, MulDivTrunc(area.cx, ScreenDpi(*w, true), p.resolution_.cx)),
                    std::max(1, MulDivTrunc(area.cy, ScreenDpi(*w, false), p.resolution_.cy)));
    dc.SetMapMode(MM_ISOTROPIC);
    dc.SetWindowExt(client_);
    dc.SetViewportExt(p.pageSize_);
    // The form is switched before the rectangles are read, so saved_ and the border belong to the
    // print form; the destructor restores the size before leaving the form.
    if ((form_ = dynamic_cast<TPrintForm*>(w))) form_->EnterPrintForm(dc, area);
    saved_ = w->GetWindowRect();
    const TRect c = w->GetClientRect();
    const int borderX = saved_.Width() - c.Width(), borderY = saved_.Height() - c.Height();
    // SetWindowPos takes the outer size, so the frame is added: a client of 768 with 16 pixels of
    // frame asks for 784.
    w->SetWindowPos(0, 0, client_.cx + borderX, client_.cy + borderY,
                    SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
    resized_ = true;
  }
  ~PageScope() {
    TWindow* w = p_.window_;
    if (resized_ && w && w->IsWindow())
      w->SetWindowPos(0, 0, saved_.Width(), saved_.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
    if (form_) form_->LeavePrintForm();
    TDC& dc = *p_.dc_;
    dc.SetMapMode(mapMode_);
    dc.SetWindowExt(winExt_);
    dc.SetViewportExt(vpExt_);
    dc.SetWindowOrg(winOrg_);
    if (drawing_) {
      --g_printDrawing;
      LeavePrintLayout(toPaper_);
    }
  }
  PageScope(const PageScope&) = delete;
  PageScope& operator=(const PageScope&) = delete;
  const TSize& Client() const { return client_; }

 private:
  TApxPrintout& p_;
  int mapMode_ = MM_TEXT;
  TSize winExt_, vpExt_;
  TPoint winOrg_;
  bool drawing_ = false, toPaper_ = false, resized_ = false;
  TPrintForm* form_ = nullptr;
  TRect saved_;
  TSize client_;
};

TApxPrintout::TApxPrintout(TPrinter* printer, std::string title, TWindow* window, int mode, TPrintTexts texts)
    : printer_(printer), title_(std::move(title)), window_(window), mode_(mode), texts_(std::move(texts)) {
  // Columns, titles and frames of the five tables; the titles are the
  // built-in texts until the builder gives the language library's.
  tables_.emplace_back(1, ToUiCodePage(u"Ответ информационного центра"), false);
  tables_.emplace_back(6, ToUiCodePage(u"События на нитях поездов"), true);
  tables_.emplace_back(6, ToUiCodePage(u"Предупреждения об ограничении скорости"), true);
  tables_.emplace_back(5, ToUiCodePage(u"Окна"), true);
  tables_.emplace_back(5, ToUiCodePage(u"Отмеченные предупреждения"), true);
  fonts_.title = TFont("DejaVu Sans", -28, FW_BOLD);
  fonts_.header = TFont("DejaVu Sans", -18, FW_BOLD);
  fonts_.table = TFont("DejaVu Sans", -16);
  fonts_.gap = 8;
  if (mode_ == kPrintApplications && ReportSetupHook()) ReportSetupHook()(*this);
}

TApxPrintout::~TApxPrintout() = default;

// pageSize and resolution describe the context painted on, extent the page the tables are laid out
// on; without a positive extent the two pages are the same. A null dc ends the binding.
void TApxPrintout::SetPrintParams(TDC* dc, const TSize& pageSize, const TSize& resolution, TDC* screen, TSize extent) {
  dc_ = dc;
  pageSize_ = pageSize;
  resolution_ = resolution;
  screen_ = screen;
  extent_ = extent.cx > 0 && extent.cy > 0 ? extent : pageSize;
}

void TApxPrintout::SetReportBuilder(TReportBuilder builder, std::time_t periodStart) {
  builder_ = std::move(builder);
  periodStart_ = periodStart;
}

TSize TApxPrintout::PrintedAreaOfPage() const {
  return PrintedArea(pageSize_.cx, pageSize_.cy, resolution_.cx, resolution_.cy);
}

void TApxPrintout::GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) {
  minPage = 1;
  if (maxPage <= 0) maxPage = 1;
  selFromPage = selToPage = 0;
}

// PageScope calls this for BeginPrinting and again for each page: the builder runs the first time,
// refresh_ the later times. The flag is set first, so a builder that throws or comes back here
// isn't started twice.
void TApxPrintout::BuildTablesOnce() {
  if (tablesBuilt_) {
    if (refresh_) refresh_(tables_);
    return;
  }
  tablesBuilt_ = true;
  if (builder_) builder_(tables_, periodStart_);
}

std::vector<const TReportTable*> TApxPrintout::TablePointers() const {
  std::vector<const TReportTable*> t;
  for (const TReportTable& x : tables_) t.push_back(&x);
  return t;
}

namespace {
// The fonts are given for a page of 96 pixels per inch; the tables are laid
// out in printer pixels.
TReportFonts ScaledFonts(TReportFonts f, int dpi) {
  if (dpi <= 0) return f;
  // The heights are negative and truncation goes toward zero: -18 at 600 pixels per inch gives -18
  // * 600 / 96 = -112.
  for (TFont* x : {&f.title, &f.header, &f.table}) x->height = MulDivTrunc(x->height, dpi, 96);
  f.gap = MulDivTrunc(f.gap, dpi, 96);
  return f;
}
}  // namespace

// A window printout has one page. For tables the PageScope must come first: it builds them and
// sets the mapping Measure works under, and the page count needs the measured tables.
void TApxPrintout::BeginPrinting() {
  if (mode_ != kPrintApplications || !dc_) {
    pages_.minPage = pages_.maxPage = pages_.fromPage = pages_.toPage = 1;
    return;
  }
  PageScope scope(*this);
  // Undoes the scaling of a preview, so that it uses the paper's font sizes: 60 pixels per inch on
  // a 660-pixel view of a 6600-pixel page gives 60 * 6600 / 660 = 600.
  const int printerDpi = pageSize_.cy > 0 ? MulDivTrunc(resolution_.cy, extent_.cy, pageSize_.cy) : 0;
  scaledFonts_ = ScaledFonts(fonts_, printerDpi);
  for (TReportTable& t : tables_) t.Measure(*dc_, scaledFonts_, texts_.continuation);
  const int count = CountReportPages(TablePointers(), extent_.cy);
  pages_.minPage = pages_.fromPage = 1;
  pages_.maxPage = pages_.toPage = count;
}

bool TApxPrintout::HasPage(int page) const {
  if (mode_ != kPrintApplications) return page == 1;
  return page >= pages_.minPage && page <= pages_.maxPage;
}

// A document of one page gets no number. This must run inside a PageScope, since a window printout
// takes its page size from the window extent set there.
void TApxPrintout::PrintPageNumber(int page) {
  if (page == 1 && pages_.maxPage == 1) return;
  TDC& dc = *dc_;
  TFont font("DejaVu Sans Mono", 20);
  if (mode_ == kPrintApplications && pageSize_.cy > 0)
    font.height = MulDivTrunc(font.height, MulDivTrunc(resolution_.cy, extent_.cy, pageSize_.cy), 96);
  dc.SelectObject(font);
  dc.SetTextColor(Rgb(0, 0, 0));
  dc.SetBkMode(TRANSPARENT);
  const TSize page_ = mode_ == kPrintApplications ? extent_ : dc.GetWindowExt();
  TRect r(0, 0, page_.cx, page_.cy);
  dc.DrawText(FormatPageNumber(texts_.pageNumber, page, pages_.maxPage), r,
              DT_RIGHT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
  dc.RestoreFont();
}

// Paints one window, then its visible children over it by recursion. The offset is measured from
// the printout's window, not from the direct parent, at every level.
void TApxPrintout::PrintWindowInto(TWindow& window, const TRect& area, const TPoint& offset) {
  TDC& dc = *dc_;
  TRect part = area;
  // The printout's own window takes the area as given; a child is cut to its client, even at
  // offset (0, 0).
  if (offset.x != 0 || offset.y != 0 || &window != window_) {
    const TRect c = window.GetClientRect();
    const TRect mapped(offset.x, offset.y, offset.x + c.Width(), offset.y + c.Height());
    part = TRect(std::max(area.left, mapped.left), std::max(area.top, mapped.top), std::min(area.right, mapped.right),
                 std::min(area.bottom, mapped.bottom));
    part.Offset(-offset.x, -offset.y);
  }
  if (!part.IsEmpty()) {
    const TPoint org = dc.GetWindowOrg();
    // A child at (100, 50) gets the origin (-100, -50), so its own (0, 0) falls on (100, 50) of
    // the page and it paints in its usual client coordinates.
    dc.SetWindowOrg(TPoint(org.x - offset.x, org.y - offset.y));
    dc.SaveDC();
    dc.IntersectClipRect(part);
    TRect paint = part;
    window.Paint(dc, false, paint);
    dc.RestoreDC();
    dc.SetWindowOrg(org);
  }
  const TPoint top = window_->ClientToScreen(TPoint(0, 0));
  for (TWindow* child : window.Children()) {
    if (!child || !child->IsWindow() || !child->IsWindowVisible()) continue;
    const TPoint at = child->ClientToScreen(TPoint(0, 0));
    // Declared inside the loop, so the depth drops back before the next sibling.
    ChildDepthScope depth;
    PrintWindowInto(*child, area, TPoint(at.x - top.x, at.y - top.y));
  }
}

void TApxPrintout::PrintPage(int page, TRect& area) {
  if (!dc_) return;
  PageScope scope(*this);
  const int from = pages_.fromPage, to = pages_.toPage;
  // While the page is painted the range names this page alone. maxPage stays as it is, because
  // PrintPageNumber prints it as the total.
  pages_.fromPage = pages_.toPage = page;
  PrintPageNumber(page);
  if (mode_ == kPrintApplications) {
    PrintReportPage(*dc_, TablePointers(), page, TRect(0, 0, extent_.cx, extent_.cy), scaledFonts_,
                    texts_.continuation);
  } else if (window_ && window_->IsWindow()) {
    // The area comes in device pixels; converting it relies on the mapping that scope has set.
    const TPoint a = dc_->DPtoLP(area.TopLeft()), b = dc_->DPtoLP(area.BottomRight());
    PrintWindowInto(*window_, TRect(a.x, a.y, b.x, b.y), TPoint(0, 0));
  }
  pages_.fromPage = from;
  pages_.toPage = to;
}

void TApxPrintout::EndPrinting() {
  if (window_ && window_->IsWindow()) window_->Invalidate(true);
}

bool PrintPrintout(TPrinter& printer, TApxPrintout& printout) {
  TPrintDC dc(printer);
  const TSize page = dc.PageSizePx();
  if (page.cx <= 0 || page.cy <= 0) return false;
  printout.SetPrintParams(&dc, page, TSize(dc.LogPixelsX(), dc.LogPixelsY()));
  int minPage = 1, maxPage = printout.Pages().maxPage, from = 0, to = 0;
  printout.GetDialogInfo(minPage, maxPage, from, to);
  if (!dc.StartDoc(printout.Title())) return false;
  // Declared after dc and so destroyed before it: the document is ended and the printout lets go
  // of the context while that still exists, also when a page throws.
  struct EndScope {
    TPrintDC& dc;
    TApxPrintout& p;
    ~EndScope() {
      dc.EndDoc();
      p.EndPrinting();
      p.SetPrintParams(nullptr, TSize(), TSize());
    }
  } end{dc, printout};
  printout.BeginPrinting();
  for (int n = printout.Pages().minPage; n <= printout.Pages().maxPage; ++n) {
    if (!printout.HasPage(n)) continue;
    dc.StartPage();
    TRect area(0, 0, page.cx, page.cy);
    printout.PrintPage(n, area);
    dc.EndPage();
  }
  if (PrintedHook()) PrintedHook()(printout, printout.Pages().maxPage);
  return true;
}

}  // namespace wl
