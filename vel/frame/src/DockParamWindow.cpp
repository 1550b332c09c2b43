// The train graph's indicator bar.
#include "frame/DockParamWindow.h"

#include <memory>
#include <string>

#include "Hem/HemColors.h"
#include "Hem/HemGlobal.h"
#include "Hem/TrainCategories.h"
#include "HemWindow/HemGraph.h"
#include "HemWindow/HemRecalcOptionsDialog.h"
#include "HemWindow/HemWindows.h"
#include "HemWindow/RatioGadget.h"
#include "frame/MainFrame.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/mdi.h"
#include "wl/menu.h"

using namespace wl;

namespace {

// The bar built last; the destructor resets it.
TDockParamWindow* g_bar = nullptr;

constexpr unsigned kRecalcOptionsTemplate = 24;
constexpr int kPlaceholderWidth = 10;

std::string Text(uint32_t id) {
  // The lookup can give null, from which a std::string must not be built.
  const char* s = ResourceText(id).narrow;
  return s ? s : std::string();
}

// The colour of a category's lines on the graph, white when the display
// table has none for the key.
uint32_t CategoryTextColor(uint32_t key) {
  const TrainCategoryTable& display = HEM_global().categories.display;
  const int32_t i = display.Find(key);
  return i >= 0 ? display.rows[size_t(i)].colour1 : Rgb(255, 255, 255);
}

uint32_t GraphBackground() { return HemColors().ColorOf("Фон окна графика", Rgb(255, 255, 255)); }

}  // namespace

TDockParamWindow::TDockParamWindow(TWindow* parent, TModule* module) : TAnywhereDraggableControlBar(parent, nullptr, module) {
  Attr.Style = (Attr.Style & ~WS_SYSMENU) | WS_BORDER;
  SetFontAgain();
  // The bar is registered twice, here for DockParamWindow() and in the slot that HemIndicatorBar()
  // refers to. The destructor must clear both.
  g_bar = this;
  HemIndicatorBar() = this;
}

TDockParamWindow::~TDockParamWindow() {
  // The comparisons keep the end of an older bar from wiping the registration of a newer one.
  if (g_bar == this) g_bar = nullptr;
  if (HemIndicatorBar() == this) HemIndicatorBar() = nullptr;
}

void TDockParamWindow::SetupWindow() {
  TAnywhereDraggableControlBar::SetupWindow();
  // The font comes before the gadgets, since RebuildIndicators hands gadgetFont_ to each one it
  // makes.
  SetFontAgain();
  RebuildIndicators();
}

void TDockParamWindow::ShowBar(int cmd) {
  // Shown again, the bar goes where it was last hidden: floating (place 0)
  // at its stored point, else docked at the stored edge. Hidden, it keeps
  // its place: the edge and where it lies, or 0 and its floating window's
  // corner.
  if (IsWindow()) {
    // The stored place is applied only on the change from hidden to shown; showing a visible bar
    // again leaves it where the user has put it.
    if (cmd != SW_HIDE && !shown_) {
      int32_t location = alBottom;
      TPoint point;
      TVelMDIClient::LoadParamWindowPlacement(location, point);
      if (location == alNone)
        FloatAt(point);
      else
        DockAt(location >= alTop && location <= alRight ? TAbsLocation(location) : alBottom);
    } else if (cmd == SW_HIDE && shown_) {
      // A floating bar is saved by the corner of its window, a docked one by its client origin in
      // screen coordinates.
      const TPoint corner = IsFloating() ? GetWindowRect().TopLeft() : ClientToScreen(TPoint(0, 0));
      TVelMDIClient::SaveParamWindowPlacement(Edge(), corner);
    }
  }
  Show(cmd);
  THemGlobal& g = HEM_global();
  // Changed only after the tests above, which need the previous state. The CALC_EXIST option
  // follows it, so the two must be set together.
  shown_ = cmd != SW_HIDE;
  if (shown_)
    g.options |= CALC_EXIST;
  else
    g.options &= ~uint32_t(CALC_EXIST);
}

// Can be called before the window exists, as the constructor does: the font is then stored and the
// layout left for later.
void TDockParamWindow::SetFontAgain() {
  TFont font("DejaVu Sans", -12);
  const int item = HemColorFontTable::FindItem("Показатели ГИД");
  if (const HemFontSpec* style = item >= 0 ? HemColors().Font(item, HemColorFontTable::Screen) : nullptr) {
    // A negative height asks for the character height rather than the cell height, so a size of 14
    // becomes -14. Sizes outside 1 to 99 keep the default of 12.
    if (style->size > 0 && style->size < 100) font.height = -style->size;
    font.weight = style->bold ? FW_BOLD : FW_NORMAL;
    font.italic = style->italic;
  }
  gadgetFont_ = font;
  for (unsigned id : GadgetIds())
    if (auto* g = dynamic_cast<TRatioGadget*>(GadgetWithId(id))) g->SetFont(gadgetFont_);
  if (IsWindow()) LayoutSession();
}

// Old gadgets go in a pass of their own before any is inserted. In a single pass, a second row
// with the same key would remove the gadget just made for the first.
void TDockParamWindow::RebuildIndicators() {
  const TrainCategoryTable& indicators = HEM_global().categories.indicators;
  for (const TrainCategoryRow& row : indicators.rows)
    while (GadgetWithId(row.Key())) Remove(row.Key());
  for (const TrainCategoryRow& row : indicators.rows) {
    // Rows without the counted flag have lost their gadget above and get no new one.
    if ((row.flags & kCategoryCounted) == 0) continue;
    const std::string label = row.shortName.empty() ? row.name : row.shortName;
    // The gadget's width in characters is the label's length in bytes plus 18, so a label of 5
    // bytes gives 23.
    auto gadget = std::make_unique<TRatioGadget>(row.Key(), label, int(label.size()) + 18, CategoryTextColor(row.Key()),
                                                 GraphBackground());
    gadget->SetFont(gadgetFont_);
    // Measured after the font is set and before the move below, which leaves `gadget` empty.
    const int width = gadget->PixelWidth();
    Insert(std::move(gadget), width);
  }
  if (IsWindow()) LayoutSession();
  // The graph's layout window is repainted too, without erasing its background first.
  if (TWindow* layout = HEM_global().layoutWindow; layout && layout->IsWindow()) layout->Invalidate(false);
}

void TDockParamWindow::ShowIndicatorValues(unsigned id, double sectional, double running, double ratio) {
  SetRatioGadget(this, id, sectional, running, ratio);
}

void TDockParamWindow::ClearIndicator(unsigned id) { ClearRatioGadget(this, id); }

LRESULT TDockParamWindow::WindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case kMsgIndicatorFontAgain:
      SetFontAgain();
      return 0;
    case WM_CLOSE:
      // Closing only hides the bar: the message does not reach the base class, and the object
      // keeps its gadgets for the next show.
      ShowBar(SW_HIDE);
      return 0;
    case WM_RBUTTONDOWN: {
      // The base class handles the click before the menu opens, and its result is what is
      // returned.
      const LRESULT result = TAnywhereDraggableControlBar::WindowProc(msg, wParam, lParam);
      // The coordinates are signed 16-bit halves; without the casts -10 would read as 65526.
      const TPoint at(static_cast<int16_t>(LoWord(uintptr_t(lParam))), static_cast<int16_t>(HiWord(uintptr_t(lParam))));
      // The pack's menu 103: the accounting period (the default) and hiding.
      const std::vector<TMenuItem> items = HemPackMenu(kIndicatorBarMenuId);
      if (!items.empty()) TrackPopupMenu(items, *this, ClientToScreen(at), kCmIndicatorPeriod);
      return result;
    }
    default:
      break;
  }
  return TAnywhereDraggableControlBar::WindowProc(msg, wParam, lParam);
}

LRESULT TDockParamWindow::EvCommand(unsigned id, THandle control, unsigned notifyCode) {
  switch (id) {
    case kCmIndicatorPeriod: {
      TRecalcOptionsDlg dialog(this, HEM_global(), kRecalcOptionsTemplate);
      dialog.Execute();
      return 0;
    }
    case kCmIndicatorHide:
      ShowBar(SW_HIDE);
      return 0;
    case kCmIndicators:
      // The groups dialog does not open when there are no indicators or when the interface
      // language is Latvian (1062).
      if (HEM_global().categories.indicators.Empty() || CurrentLanguageId() == 1062) return 0;
      // Only a result of 901 rebuilds the gadgets; after any other the bar stays as it is.
      if (RunPEGroupsDlg(this) == 901) RebuildIndicators();
      return 0;
    default:
      break;
  }
  return TAnywhereDraggableControlBar::EvCommand(id, control, notifyCode);
}

TDockParamWindow* DockParamWindow() { return g_bar; }

TDockParamWindow* BuildDockParamWindow(TWindow& frame, TModule* module) {
  auto* bar = new TDockParamWindow(&frame, module);
  // The bar starts hidden, in step with the shown_ test in ShowBar, which places it on its first
  // show.
  bar->Attr.Style &= ~WS_VISIBLE;
  bar->SetCaption(Text(kTextIndicatorBarCaption).c_str());
  // Gives the bar one gadget from the start. Its pixel width is 10 * 7 + 4 = 74.
  bar->Insert(std::make_unique<TRatioGadget>(kIndicatorPlaceholderId, Text(kTextIndicatorBarPlaceholder), kPlaceholderWidth,
                                             GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNFACE)),
              kPlaceholderWidth * 7 + 4);
  // For a frame of another type the bar is returned without being docked.
  if (auto* decorated = dynamic_cast<TDecoratedMDIFrame*>(&frame)) {
    // Bottom is the preset edge, and a stored value other than 1, 3 or 4 leads there as well.
    int32_t location = 2;
    TPoint point;
    TVelMDIClient::LoadParamWindowPlacement(location, point);
    // A floating bar is docked at the bottom until it is first shown.
    decorated->Insert(*bar, location == 1 ? TDecoratedMDIFrame::Top
                            : location == 3 ? TDecoratedMDIFrame::Left
                            : location == 4 ? TDecoratedMDIFrame::Right
                                            : TDecoratedMDIFrame::Bottom);
  }
  return bar;
}
