#pragma once
// The window library's base printout and preview page: a printout is asked
// for its pages and draws each on the context it is given (a printer's, a
// PDF file's or a preview page's); the preview page shows one page of a
// printout scaled to its client area. The program's own printouts derive
// from these. GUI thread only.
#include <string>

#include "wl/dc.h"
#include "wl/printout.h"
#include "wl/window.h"

namespace wl {

class TPrinter;

class TPrintout {
 public:
  explicit TPrintout(std::string title);
  virtual ~TPrintout();
  TPrintout(const TPrintout&) = delete;
  TPrintout& operator=(const TPrintout&) = delete;

  // The context the pages go to and its page size in device units (none
  // after the print).
  virtual void SetPrintParams(TDC* dc, const TSize& pageSize);
  // The page range for the print dialog.
  virtual void GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage);
  virtual void BeginPrinting() {}
  virtual void BeginDocument(int /*startPage*/, int /*endPage*/) {}
  virtual bool HasPage(int page) const { return page == 1; }
  virtual void PrintPage(int page, TRect& area) = 0;
  virtual void EndDocument() {}
  virtual void EndPrinting() {}

  TDC* GetDC() const { return dc_; }
  const TSize& PageSize() const { return pageSize_; }
  const std::string& Title() const { return title_; }
  TPrintPages& Pages() { return pages_; }
  const TPrintPages& Pages() const { return pages_; }

 private:
  std::string title_;
  TDC* dc_ = nullptr;
  TSize pageSize_;
  TPrintPages pages_;
};

// Prints every page of the printout's range on `printer` as one document,
// without the print dialog; false when the printer takes no document.
bool PrintOut(TPrinter& printer, TPrintout& printout);

// One page of a printout shown in a window: the page is drawn on the
// window's context with the printer's page size `pageSize` (device units),
// scaled to the client area.
class TPreviewPage : public TWindow {
 public:
  TPreviewPage(TWindow* parent, TPrintout& printout, const TSize& pageSize, int page);
  int PageNumber() const { return page_; }
  const TSize& PrinterPageSize() const { return pageSize_; }
  void Paint(TDC& dc, bool erase, TRect& rect) override;

 private:
  TPrintout* printout_;
  TSize pageSize_;
  int page_;
};

}  // namespace wl
