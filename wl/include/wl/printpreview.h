#pragma once
// The print preview: a window over the main window with a tool bar of its
// mode and one or two pages, each drawing the printout as the printer would
// (TApxPrintout, printout.h). The preview pages through the printout,
// switches between one and two pages, prints, and in the train graph's
// modes passes the colour-and-font settings command to its parent. The
// caller runs it modally (Execute) unless it failed to build. GUI thread
// only.
#include <memory>
#include <string>

#include "wl/printout.h"
#include "wl/window.h"

namespace wl {

class TPrinter;
class TPrintDC;
class TControlBar;

// The preview's commands and texts.
inline constexpr unsigned kCmPreviewPrevious = 24500;
inline constexpr unsigned kCmPreviewNext = 24501;
inline constexpr unsigned kCmPreviewOnePage = 24502;
inline constexpr unsigned kCmPreviewTwoPages = 24503;
inline constexpr unsigned kIdPreviewPageText = 24504;
inline constexpr unsigned kCmPreviewClose = 24505;
inline constexpr unsigned kCmPreviewPrint = 24337;
inline constexpr unsigned kCmPreviewColorsFonts = 9082;
inline constexpr uint32_t kMsgPreviewRepaint = 1298;
inline constexpr uint32_t kTextPrintoutTitle = 12001;
inline constexpr uint32_t kTextPreviewCaptionSuffix = 12002;
inline constexpr uint32_t kTextNoPrintPage = 12003;
inline constexpr uint32_t kTextNoPrintPageCaption = 12004;

// One page of the preview.
class TApxPreviewPage : public TWindow {
 public:
  // `extent` is the printer's page in printer pixels, `resolution` its
  // pixels per inch; page 0 is an empty page.
  TApxPreviewPage(TWindow* parent, TApxPrintout& printout, const TSize& extent, const TSize& resolution, int page);
  void SetPageNumber(int page);
  int PageNumber() const { return page_; }
  void Paint(TDC& dc, bool erase, TRect& rect) override;

 private:
  TApxPrintout* printout_;
  TSize extent_, resolution_;
  int page_;
};

class TApxPreviewWin : public TWindow {
 public:
  // `mode` as the printout's (kPrintGraphWindow, kPrintApplications,
  // kPrintOtherWindow). A printer whose page has a zero side fails the
  // construction: the warning box is shown and Failed() tells.
  TApxPreviewWin(TWindow* parent, TPrinter& printer, TWindow* window, const std::string& title, int mode,
                 TPrintTexts texts = DefaultPrintTexts());
  ~TApxPreviewWin() override;

  bool Failed() const { return failed_; }
  TApxPrintout* Printout() const { return printout_.get(); }
  TControlBar* ToolBar() const { return bar_; }
  int FirstShown() const { return first_; }
  int LastShown() const { return last_; }
  TApxPreviewPage* Page(int which) const { return which == 1 ? page1_ : page2_; }
  // "%u-%u" of the pages shown, or "%u" of one.
  const std::string& PageText() const { return pageText_; }
  const TSize& PrintExtent() const { return extent_; }
  // Where the preview stood when it ended (its window rectangle then).
  const TRect& EndedAt() const { return endedAt_; }

  void SetupWindow() override;
  void EvSize(unsigned sizeType, const TSize& size) override;
  void CmPrevious();
  void CmNext();
  void CmOnePage();
  void CmTwoPages();
  void CmClose();
  void CmPrint();
  void CmColorsFonts();
  void CePrevious(TCommandEnabler& ce);
  void CeNext(TCommandEnabler& ce);
  void CeTwoPages(TCommandEnabler& ce);
  void CePrint(TCommandEnabler& ce);
  void CeColorsFonts(TCommandEnabler& ce);
  LRESULT EvClose(WPARAM, LPARAM);
  LRESULT EvRepaint(WPARAM, LPARAM);

 private:
  void BuildToolBar();
  void LayOutPages();
  void ShowPages();
  int LastPage() const;

  TPrinter* printer_;
  TWindow* window_;
  int mode_;
  bool failed_ = false;
  int first_ = 1, last_ = 1;
  std::unique_ptr<TPrintDC> printerDc_;
  TSize extent_, resolution_;
  std::unique_ptr<TApxPrintout> printout_;
  TControlBar* bar_ = nullptr;  // a child: the window owns it
  TApxPreviewPage* page1_ = nullptr;
  TApxPreviewPage* page2_ = nullptr;
  std::string pageText_ = "1";
  TRect endedAt_;

  DECLARE_RESPONSE_TABLE(TApxPreviewWin)
};

}  // namespace wl
