/*
 * Shows a printout on screen in a frame with a tool bar and one or two page windows. The frame
 * reads the printer's page size and resolution once, and each page window scales that page to its
 * own client, running the shared TApxPrintout through a full print cycle whenever it paints. The
 * commands change first_ and last_ and then call ShowPages, which passes them on to the page
 * windows and the tool bar. Since the page windows share one printout, each binds its context for
 * the length of a paint and then releases it.
 */
#include "wl/printpreview.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "wl/controlbar.h"
#include "wl/dc.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/printer.h"
#include "wl/uicp.h"

namespace wl {

namespace {

// Distances of the page layout, in pixels.
constexpr int kMargin = 15;
constexpr int kPageGap = 30;
constexpr int kBarHeight = TControlBar::kButtonSide + 4;

// A text of the language library, or the built-in one when the library
// lacks it.
std::string Text(uint32_t id, const char16_t* builtin) {
  // A text equal to that of id 0 counts as lacking, and so does an empty one.
  const char* t = ResourceText(id).narrow;
  if (std::strcmp(t, ResourceText(0).narrow) == 0 || !*t) return ToUiCodePage(builtin);
  return t;
}

// The page-number text of the tool bar: an indicator that shows a text.
class PageTextGadget : public TButtonGadget {
 public:
  PageTextGadget() : TButtonGadget(0, kIdPreviewPageText, Command, true) {}
  bool IsIndicator() const override { return true; }
  // An unchanged text returns early, so the glyph isn't drawn again for nothing.
  void SetText(const std::string& t) {
    if (t == text_) return;
    text_ = t;
    GlyphChanged();
  }
  std::unique_ptr<TDib> GetGlyphDib() override {
    TMemoryDC dc(kWidth, TControlBar::kButtonSide - 4, GetSysColor(COLOR_BTNFACE));
    dc.SelectObject(TFont("DejaVu Sans", -12));
    dc.SetBkMode(TRANSPARENT);
    TRect r(2, 0, kWidth, TControlBar::kButtonSide - 4);
    dc.DrawText(text_, r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    auto dib = std::make_unique<TDib>();
    dc.CopyTo(*dib);
    return dib;
  }
  static constexpr int kWidth = 48;  // three characters and their gap

 private:
  std::string text_ = "1";
};

void ShowNoPage() {
  // The box has no owner because the constructor calls this, before the preview window exists.
  MessageBox(kNoHandle, Text(kTextNoPrintPage, u"Нет принтера или он не может печатать страницы").c_str(),
             Text(kTextNoPrintPageCaption, u"Предупреждение").c_str(), MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL);
}

}  // namespace

// ---------------------------------------------------------------------------

TApxPreviewPage::TApxPreviewPage(TWindow* parent, TApxPrintout& printout, const TSize& extent, const TSize& resolution,
                                 int page)
    : TWindow(parent, "page"), printout_(&printout), extent_(extent), resolution_(resolution), page_(page) {
  Attr.Style = WS_CHILD | WS_VISIBLE;
}

// Page 0 stands for an empty sheet: Paint fills the background and prints nothing.
void TApxPreviewPage::SetPageNumber(int page) {
  page_ = page;
  if (IsWindow()) Invalidate(true);
}

void TApxPreviewPage::Paint(TDC& dc, bool, TRect&) {
  const TRect client = GetClientRect();
  dc.FillRect(client, TBrush(Rgb(255, 255, 255)));
  if (client.IsEmpty() || extent_.cx <= 0 || extent_.cy <= 0) return;
  // The page window shows the printer's page scaled: its resolution is the
  // printer's in the proportion of the two sizes.
  const TSize res(std::max(1, resolution_.cx * client.Width() / extent_.cx),
                  std::max(1, resolution_.cy * client.Height() / extent_.cy));
  TApxPrintout& p = *printout_;
  // Passing the context as the screen too marks the output as not going to paper, and extent_
  // keeps the layout on the printer's page. With a 4800-pixel page in a 480-pixel client, 600
  // pixels per inch become 60.
  p.SetPrintParams(&dc, client.Size(), res, &dc, extent_);
  struct GiveBack {
    TApxPrintout& p;
    ~GiveBack() { p.SetPrintParams(nullptr, TSize(), TSize()); }
  } giveBack{p};
  p.BeginPrinting();
  if (page_ > 0 && p.HasPage(page_)) {
    TRect area = client;
    p.PrintPage(page_, area);
  }
  p.EndPrinting();
}

// ---------------------------------------------------------------------------

DEFINE_RESPONSE_TABLE1(TApxPreviewWin, TWindow,
                       ::wl::EvMessage(WM_CLOSE, &TApxPreviewWin::EvClose),
                       ::wl::EvCommandEnable(kCmPreviewPrevious, &TApxPreviewWin::CePrevious),
                       ::wl::EvCommandEnable(kCmPreviewNext, &TApxPreviewWin::CeNext),
                       ::wl::EvCommand(kCmPreviewPrevious, &TApxPreviewWin::CmPrevious),
                       ::wl::EvCommand(kCmPreviewNext, &TApxPreviewWin::CmNext),
                       ::wl::EvCommand(kCmPreviewOnePage, &TApxPreviewWin::CmOnePage),
                       ::wl::EvCommandEnable(kCmPreviewTwoPages, &TApxPreviewWin::CeTwoPages),
                       ::wl::EvCommand(kCmPreviewTwoPages, &TApxPreviewWin::CmTwoPages),
                       ::wl::EvCommand(kCmPreviewClose, &TApxPreviewWin::CmClose),
                       ::wl::EvCommand(kCmPreviewPrint, &TApxPreviewWin::CmPrint),
                       ::wl::EvCommandEnable(kCmPreviewPrint, &TApxPreviewWin::CePrint),
                       ::wl::EvCommand(kCmPreviewColorsFonts, &TApxPreviewWin::CmColorsFonts),
                       ::wl::EvMessage(kMsgPreviewRepaint, &TApxPreviewWin::EvRepaint),
                       ::wl::EvCommandEnable(kCmPreviewColorsFonts, &TApxPreviewWin::CeColorsFonts))

TApxPreviewWin::TApxPreviewWin(TWindow* parent, TPrinter& printer, TWindow* window, const std::string& title, int mode,
                               TPrintTexts texts)
    : TWindow(parent, title.c_str()), printer_(&printer), window_(window), mode_(mode) {
  // A frame of its own over its owner, not a child of it.
  Attr.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  printerDc_ = std::make_unique<TPrintDC>(printer);
  extent_ = printerDc_->PageSizePx();
  resolution_ = TSize(printerDc_->LogPixelsX(), printerDc_->LogPixelsY());
  if (extent_.cx <= 0 || extent_.cy <= 0 || resolution_.cx <= 0 || resolution_.cy <= 0) {
    // No page to preview (and nothing to divide by).
    failed_ = true;
    // printout_ stays null from here on, which is why the commands and LastPage test it.
    printerDc_.reset();
    ShowNoPage();
    return;
  }
  printout_ = std::make_unique<TApxPrintout>(&printer, Text(kTextPrintoutTitle, u"Предварительный просмотр"), window,
                                             mode, std::move(texts));
  BuildToolBar();
}

TApxPreviewWin::~TApxPreviewWin() = default;

void TApxPreviewWin::BuildToolBar() {
  auto* bar = new TControlBar(this);
  bar->Attr.Style = WS_CHILD | WS_VISIBLE;
  auto button = [](unsigned id, TButtonGadget::TType type = TButtonGadget::Command,
                   TButtonGadget::TState state = TButtonGadget::Up) {
    return std::make_unique<TLangButton>(id, id, type, true, state);
  };
  // The paging buttons and the page text exist for the tables alone, as the other modes have a
  // single page. ShowPages therefore has to cope with a bar that lacks the text gadget.
  if (mode_ == kPrintApplications) {
    bar->Insert(button(kCmPreviewPrevious));
    bar->Insert(button(kCmPreviewNext));
    bar->Insert(button(kCmPreviewOnePage, TButtonGadget::Exclusive, TButtonGadget::Down));
    bar->Insert(button(kCmPreviewTwoPages, TButtonGadget::Exclusive));
    bar->InsertSeparator();
    bar->Insert(std::make_unique<PageTextGadget>(), PageTextGadget::kWidth);
    bar->InsertSeparator();
  }
  bar->Insert(button(kCmPreviewPrint));
  if (mode_ != kPrintOtherWindow) bar->Insert(button(kCmPreviewColorsFonts));
  bar->InsertSeparator();
  bar->Insert(button(kCmPreviewClose));
  bar_ = bar;
}

int TApxPreviewWin::LastPage() const { return printout_ ? std::max(1, printout_->Pages().maxPage) : 1; }

void TApxPreviewWin::SetupWindow() {
  TWindow::SetupWindow();
  if (failed_) {
    // Posted rather than closed at once, so that the window finishes its setup before it is
    // destroyed.
    PostMessage(WM_CLOSE);
    return;
  }
  TWindow* main = GetParent();
  SetCaption(((main ? main->GetCaption() : std::string()) + Text(kTextPreviewCaptionSuffix, u" - просмотр")).c_str());
  page1_ = new TApxPreviewPage(this, *printout_, extent_, resolution_, 1);
  page1_->Create();
  // The printout counts its pages when it begins printing; one until then.
  printout_->Pages().maxPage = 1;
  {
    // One pixel is enough, since this context serves for measuring and nothing is painted on it.
    // The printout is released before the context goes out of scope.
    TMemoryDC measure(1, 1);
    printout_->SetPrintParams(&measure, extent_, resolution_, nullptr, extent_);
    printout_->BeginPrinting();
    printout_->SetPrintParams(nullptr, TSize(), TSize());
  }
  first_ = last_ = 1;
  LayOutPages();
  ShowPages();
}

void TApxPreviewWin::EvSize(unsigned sizeType, const TSize& size) {
  TWindow::EvSize(sizeType, size);
  LayOutPages();
}

// Page 1 fills the client below the bar within its margins, with the
// printer page's proportions; page 2 stands beside it, as large.
void TApxPreviewWin::LayOutPages() {
  if (!IsWindow()) return;
  const TRect c = GetClientRect();
  if (bar_ && bar_->IsWindow()) {
    bar_->MoveWindow(TRect(0, 0, c.Width(), kBarHeight), true);
    // A hidden frame gets no size events for its children until shown.
    bar_->LayoutSession();
  }
  // A size event can come before SetupWindow has made the first page window.
  if (!page1_) return;
  const int left = kMargin, top = kBarHeight + kMargin;
  const int width = std::max(1, c.Width() - 2 * kMargin), height = std::max(1, c.Height() - kBarHeight - 2 * kMargin);
  const int ratio = std::min(extent_.cx, extent_.cy) * 100 / std::max(extent_.cx, extent_.cy);
  int w, h;
  // Chooses which side limits the page. A page of 4960 by 7016 has ratio 70; in a space of 1000 by
  // 600, 1000 * 70 / 100 = 700 exceeds 600, so the height decides: h is 600 and w is 600 * 4960 /
  // 7016 = 424.
  if (width * ratio / 100 > height) {
    h = height;
    w = std::max(1, h * extent_.cx / extent_.cy);
  } else {
    // Two pages share the width left after the gap: 1000 gives (1000 - 30) / 2 = 485 for each.
    w = page2_ ? std::max(1, (width - kPageGap) / 2) : width;
    h = std::max(1, w * extent_.cy / extent_.cx);
  }
  page1_->MoveWindow(TRect(left, top, left + w, top + h), true);
  if (page2_) page2_->MoveWindow(TRect(left + w + kPageGap, top, left + 2 * w + kPageGap, top + h), true);
}

// Must follow every change of first_, last_ or page2_. Equal numbers with a second page window
// mean a document of one page, so that window gets page 0 and the text shows a single number;
// otherwise it reads like "2-3".
void TApxPreviewWin::ShowPages() {
  if (page1_) page1_->SetPageNumber(first_);
  if (page2_) page2_->SetPageNumber(last_ == first_ ? 0 : last_);
  pageText_ = page2_ && first_ != last_ ? std::to_string(first_) + "-" + std::to_string(last_) : std::to_string(first_);
  if (bar_)
    if (auto* g = dynamic_cast<PageTextGadget*>(bar_->GadgetWithId(kIdPreviewPageText))) {
      g->SetText(pageText_);
      bar_->Invalidate();
    }
}

// Both numbers move together, so their distance is kept. With two pages shown it goes back by up
// to two: 4-5 becomes 2-3, and then 1-2, where the second step stops at the first page.
void TApxPreviewWin::CmPrevious() {
  const int min = printout_ ? printout_->Pages().minPage : 1;
  if (first_ > min) {
    --first_;
    --last_;
    if (page2_ && first_ > min) {
      --first_;
      --last_;
    }
  }
  ShowPages();
}

// Mirrors CmPrevious, with last_ as the limit: in five pages 1-2 becomes 3-4, and then 4-5.
void TApxPreviewWin::CmNext() {
  const int max = LastPage();
  if (last_ < max) {
    ++first_;
    ++last_;
    if (page2_ && last_ < max) {
      ++first_;
      ++last_;
    }
  }
  ShowPages();
}

void TApxPreviewWin::CmOnePage() {
  if (page2_) {
    delete page2_;
    // Cleared before LayOutPages and ShowPages, which both use page2_ when it isn't null.
    page2_ = nullptr;
    LayOutPages();
  }
  last_ = first_;
  ShowPages();
}

// Keeps the current page in view. In five pages, page 2 becomes 2-3, while page 5 has no successor
// and becomes 4-5. The number given to the new window is provisional; ShowPages sets the final
// one.
void TApxPreviewWin::CmTwoPages() {
  if (page2_ || !printout_) return;
  page2_ = new TApxPreviewPage(this, *printout_, extent_, resolution_, first_ + 1);
  if (IsWindow()) page2_->Create();
  const int max = LastPage();
  if (first_ != max) {
    last_ = first_ + 1;
  } else if (first_ > 1) {
    last_ = first_;
    --first_;
  } else {
    last_ = first_;  // page 2 shows an empty page
  }
  LayOutPages();
  ShowPages();
}

void TApxPreviewWin::CmClose() {
  // Read before Destroy, while the window still has a rectangle. EvClose comes through here too,
  // so closing by the frame records it as well.
  endedAt_ = GetWindowRect();
  Destroy(IDCANCEL);
}

LRESULT TApxPreviewWin::EvClose(WPARAM, LPARAM) {
  CmClose();
  return 0;
}

LRESULT TApxPreviewWin::EvRepaint(WPARAM, LPARAM) {
  if (page1_) page1_->Invalidate(true);
  if (page2_) page2_->Invalidate(true);
  return 1;
}

// The scope raises the printing count, and that makes PageScope enter the print layout for each
// page. Without it the pages would be drawn with the layout used for the preview.
void TApxPreviewWin::CmPrint() {
  if (!printout_) return;
  TPrintingScope printing;
  PrintPrintout(*printer_, *printout_);
}

void TApxPreviewWin::CmColorsFonts() {
  // The settings dialog belongs to the train graph: the command goes on to
  // the preview's owner, and the graph draws with the print settings
  // meanwhile.
  if (!GetParent()) return;
  EnterPrintLayout(false);
  struct Leave {
    ~Leave() { LeavePrintLayout(false); }
  } leave;
  // SendMessage returns after the owner has handled the command, so the print layout stays on
  // throughout; leave ends it on every way out. The pages are then repainted to show changed
  // settings.
  GetParent()->SendMessage(WM_COMMAND, MakeWParam(static_cast<uint16_t>(kCmPreviewColorsFonts), 0), 0);
  EvRepaint(0, 0);
}

void TApxPreviewWin::CePrevious(TCommandEnabler& ce) {
  ce.Enable(first_ != (printout_ ? printout_->Pages().minPage : 1));
}
// Compares last_, not first_, so with two pages shown the button goes off as soon as the right one
// is the last.
void TApxPreviewWin::CeNext(TCommandEnabler& ce) { ce.Enable(last_ != LastPage()); }
void TApxPreviewWin::CeTwoPages(TCommandEnabler& ce) {
  // Two pages side by side are offered for upright or square paper, not for paper wider than it is
  // high.
  ce.Enable(extent_.cx <= extent_.cy);
  ce.SetCheck(page2_ ? TCommandEnabler::Checked : TCommandEnabler::Unchecked);
}
void TApxPreviewWin::CePrint(TCommandEnabler& ce) { ce.Enable(true); }
// The owner carries out this command, so it also decides whether it is available; without an owner
// CmColorsFonts does nothing, and the button is off.
void TApxPreviewWin::CeColorsFonts(TCommandEnabler& ce) {
  if (GetParent()) {
    GetParent()->EvCommandEnable(ce);
  } else {
    ce.Enable(false);
  }
}

}  // namespace wl
