#pragma once
// The printout of the program's windows: a window as it looks on the
// screen scaled onto the page (the train graph's window, mode 0; any other
// window such as a station picture, mode 2), or the report tables of the
// train graph over as many pages as they need (mode 1). The same printout
// serves the printer and the preview. GUI thread only.
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "wl/dc.h"
#include "wl/reporttable.h"
#include "wl/types.h"

namespace wl {

class TWindow;
class TPrinter;

enum : int { kPrintGraphWindow = 0, kPrintApplications = 1, kPrintOtherWindow = 2 };

// The printing counter: raised by the print and preview commands for as
// long as a print or a preview runs.
int PrintingCount();
class TPrintingScope {
 public:
  TPrintingScope();
  ~TPrintingScope();
  TPrintingScope(const TPrintingScope&) = delete;
  TPrintingScope& operator=(const TPrintingScope&) = delete;
};
// The print-drawing counter: above 0 while a page is painted for print
// (PrintLayout() of wl/printer.h tells the same to the drawing code).
int PrintDrawingCount();
// Raises the print-drawing counter for the page a printout prepares while
// the printing counter is raised (the base printout's pages, wl/printoutbase.h).
class TPageDrawingScope {
 public:
  TPageDrawingScope();
  ~TPageDrawingScope();
  TPageDrawingScope(const TPageDrawingScope&) = delete;
  TPageDrawingScope& operator=(const TPageDrawingScope&) = delete;

 private:
  bool raised_;
};
// The nesting depth of the child windows being printed.
int PrintedChildDepth();

// A window that lays itself out otherwise for print (the train graph's
// panes, a station picture's scale) implements this; the printout switches
// it to its print form for each page and back afterwards.
class TPrintForm {
 public:
  virtual ~TPrintForm() = default;
  // `area` is the printed area in the context's device units.
  virtual void EnterPrintForm(TDC& dc, const TSize& area) = 0;
  virtual void LeavePrintForm() = 0;
};

// The texts of a printout, from the language library.
struct TPrintTexts {
  std::string pageNumber;    // page and last page, as two %u
  std::string continuation;  // after a continued table's title
};
// The built-in Russian texts, in the interface code page.
TPrintTexts DefaultPrintTexts();

// The printer's page range as the printout sees it.
struct TPrintPages {
  int minPage = 1, maxPage = 1;
  int fromPage = 1, toPage = 1;
};

// Fills the report tables of a printout for the 12 hours from `start`.
using TReportBuilder = std::function<void(std::vector<TReportTable>& tables, std::time_t start)>;
// Called when a printout whose tables are built is prepared again: fills
// what has come in meanwhile (an answer that was still awaited).
using TReportRefresh = std::function<void(std::vector<TReportTable>& tables)>;

class TApxPrintout;
// The program's part of every printout of the report tables (mode 1): called
// as the printout is made, it gives it its builder, period, refresh and
// fonts. None installed: the tables stay empty.
using TReportSetup = std::function<void(TApxPrintout& printout)>;
void SetReportSetup(TReportSetup setup);

class TApxPrintout {
 public:
  // The report tables, in printing order.
  enum : int { kAnswer = 0, kEvents, kSpeedWarnings, kWindows, kMarkedWarnings, kTableCount };

  TApxPrintout(TPrinter* printer, std::string title, TWindow* window, int mode,
               TPrintTexts texts = DefaultPrintTexts());
  virtual ~TApxPrintout();
  TApxPrintout(const TApxPrintout&) = delete;
  TApxPrintout& operator=(const TApxPrintout&) = delete;

  // The context the pages go to, its page size in device units and its
  // device pixels per inch; a preview gives its screen context too, and
  // the printer's page in printer pixels (`extent`), which the report
  // tables are laid out on whatever context shows them (so that a preview
  // pages them as the printer does). Without it the extent is the page.
  void SetPrintParams(TDC* dc, const TSize& pageSize, const TSize& resolution, TDC* screen = nullptr,
                      TSize extent = TSize());
  TDC* GetDC() const { return dc_; }
  const TSize& PageSize() const { return pageSize_; }

  virtual void GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage);
  virtual void BeginPrinting();
  virtual bool HasPage(int page) const;
  virtual void PrintPage(int page, TRect& area);
  virtual void EndPrinting();

  TPrintPages& Pages() { return pages_; }
  const TPrintPages& Pages() const { return pages_; }
  int Mode() const { return mode_; }
  const std::string& Title() const { return title_; }
  TWindow* Window() const { return window_; }

  // Mode 1: the tables, their builder (run once, at the first page
  // prepared) and the start of the printed period; the fonts and gap, in
  // pixels of a page of 96 pixels per inch.
  void SetReportBuilder(TReportBuilder builder, std::time_t periodStart);
  void SetReportFonts(const TReportFonts& fonts) { fonts_ = fonts; }
  const TReportFonts& ReportFonts() const { return fonts_; }
  void SetReportRefresh(TReportRefresh refresh) { refresh_ = std::move(refresh); }
  const std::vector<TReportTable>& Tables() const { return tables_; }
  std::time_t PeriodStart() const { return periodStart_; }
  std::time_t PeriodEnd() const { return periodStart_ + kPeriodSeconds; }
  static constexpr std::time_t kPeriodSeconds = 43200;

  // The page area the window is printed into for the current page size
  // (an A4 sheet lying on its side, at the page's top left).
  TSize PrintedAreaOfPage() const;

 private:
  class PageScope;
  void PrintPageNumber(int page);
  void PrintWindowInto(TWindow& window, const TRect& area, const TPoint& offset);
  std::vector<const TReportTable*> TablePointers() const;
  void BuildTablesOnce();

  TPrinter* printer_;
  std::string title_;
  TWindow* window_;
  int mode_;
  TPrintTexts texts_;
  TDC* dc_ = nullptr;
  TDC* screen_ = nullptr;
  TSize pageSize_;
  TSize resolution_;
  TSize extent_;
  TPrintPages pages_;
  std::vector<TReportTable> tables_;
  TReportBuilder builder_;
  TReportRefresh refresh_;
  std::time_t periodStart_ = 0;
  bool tablesBuilt_ = false;
  TReportFonts fonts_, scaledFonts_;
};

// A printout's page-number text: `format` with its first two %u (or %d)
// replaced by the numbers; any other conversion is kept as text, so a
// format from outside cannot read beyond its arguments.
std::string FormatPageNumber(const std::string& format, int page, int lastPage);

// Prints the pages of `printout` on `printer` as one document; false when
// the printer takes no document.
bool PrintPrintout(TPrinter& printer, TApxPrintout& printout);
// Told after every printout printed whole, with the number of its last
// page (the program's trace of what went to the printer).
using TPrintedHook = std::function<void(const TApxPrintout& printout, int lastPage)>;
void SetPrintedHook(TPrintedHook hook);

}  // namespace wl
