// The base printout and its preview page.
#include "wl/printoutbase.h"

#include "wl/printer.h"
#include "wl/printout.h"

namespace wl {

TPrintout::TPrintout(std::string title) : title_(std::move(title)) {}
TPrintout::~TPrintout() = default;

void TPrintout::SetPrintParams(TDC* dc, const TSize& pageSize) {
  dc_ = dc;
  pageSize_ = pageSize;
}

void TPrintout::GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) {
  minPage = pages_.minPage;
  maxPage = pages_.maxPage;
  selFromPage = pages_.fromPage;
  selToPage = pages_.toPage;
}

// Returns false when the printer has no page or the document can't be started; the printout's
// BeginPrinting hasn't run then.
bool PrintOut(TPrinter& printer, TPrintout& printout) {
  TPrintDC dc(printer);
  const TSize page = dc.PageSizePx();
  if (page.cx <= 0 || page.cy <= 0) return false;
  printout.SetPrintParams(&dc, page);
  // Destroyed before dc, which is declared earlier, so the printout never keeps a pointer to a
  // context that is gone.
  struct GiveBack {
    TPrintout& p;
    ~GiveBack() { p.SetPrintParams(nullptr, TSize()); }
  } giveBack{printout};
  // The document first: the printout measures on the context it prints on.
  if (!dc.StartDoc(printout.Title())) return false;
  printout.BeginPrinting();
  // Read after BeginPrinting, which gives the printout its chance to set the range, and fixed for
  // the whole loop.
  const int first = printout.Pages().minPage, last = printout.Pages().maxPage;
  printout.BeginDocument(first, last);
  for (int n = first; n <= last; ++n) {
    if (!printout.HasPage(n)) continue;
    dc.StartPage();
    TRect area(0, 0, page.cx, page.cy);
    // Counts as page drawing just when the caller holds a TPrintingScope; it ends with each turn
    // of the loop.
    TPageDrawingScope drawing;
    printout.PrintPage(n, area);
    dc.EndPage();
  }
  printout.EndDocument();
  dc.EndDoc();
  printout.EndPrinting();
  return true;
}

TPreviewPage::TPreviewPage(TWindow* parent, TPrintout& printout, const TSize& pageSize, int page)
    : TWindow(parent, "page"), printout_(&printout), pageSize_(pageSize), page_(page) {
  Attr.Style = WS_CHILD | WS_VISIBLE;
}

// Runs a whole print cycle for one page on each paint, with the client size as the page size. A
// page number the printout doesn't have leaves the sheet white.
void TPreviewPage::Paint(TDC& dc, bool, TRect&) {
  const TRect client = GetClientRect();
  dc.FillRect(client, TBrush(Rgb(255, 255, 255)));
  if (client.IsEmpty() || pageSize_.cx <= 0 || pageSize_.cy <= 0) return;
  TPrintout& p = *printout_;
  p.SetPrintParams(&dc, client.Size());
  struct GiveBack {
    TPrintout& p;
    ~GiveBack() { p.SetPrintParams(nullptr, TSize()); }
  } giveBack{p};
  p.BeginPrinting();
  if (p.HasPage(page_)) {
    TRect area = client;
    TPageDrawingScope drawing;
    p.PrintPage(page_, area);
  }
  p.EndPrinting();
}

}  // namespace wl
