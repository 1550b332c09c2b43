/*
 * Arranges the train graph among its companion panes and lets the user edit a thread's times
 * beside it. The layout window creates the panes, and Relayout measures them and places them from
 * one calculation on plain sizes, so changes of split, column, window size or print form end
 * there. The panes share one global record, whose option bits, shown station rows and edited
 * thread id decide what they paint and accept. Picks reach the edit column as messages carrying
 * records, and typed times go from a row's entries through the column into the thread, with a
 * backup held until the edit is committed.
 */
#include "HemWindow/HemLayout.h"
#include "HemWindow/HemThreadOperations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Hem/HemColors.h"
#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemSums.h"
#include "Hem/HemThreadOps.h"
#include "Hem/HemTime.h"
#include "HemWindow/HemAccount.h"
#include "HemWindow/HemGraph.h"
#include "HemWindow/HemRowEdit.h"
#include "HemWindow/HemThreadDialogs.h"
#include "HemWindow/HemWaysNumbers.h"
#include "HemWindow/RatioGadget.h"
#include "HemWindow/RunningTimePane.h"
#include "Se/StationIdentity.h"
#include "Se/StationNames.h"
#include "platform/registry.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "vel/CommandIds.h"
#include "wl/dc.h"
#include "wl/lang.h"
#include "wl/mdi.h"
#include "wl/msgbox.h"
#include "wl/tooltip.h"
#include "wl/printer.h"
#include "Se/SeGlobal.h"

namespace {

constexpr const char* kSplitKey = "SOFTWARE\\Ambrin\\VEL\\HEM\\HemWindow";
// Despite its name the value holds thousandths of the layout's width, from 50 to 950; reading and
// saving must keep to that unit.
constexpr const char* kSplitValue = "SplitPercent";

uint32_t ItemColor(const char* name, uint32_t fallback) { return HemColors().ColorOf(name, fallback); }

// The item's font; on a page its printer font where it has one.
const HemFontSpec* ItemFont(const char* name) {
  const int item = HemColorFontTable::FindItem(name);
  if (item < 0) return nullptr;
  if (wl::PrintLayout())
    if (const HemFontSpec* font = HemColors().Font(item, HemColorFontTable::Printer)) return font;
  return HemColors().Font(item, HemColorFontTable::Screen);
}

wl::TFont FontOfItem(const char* name, int32_t fallbackSize) {
  wl::TFont f;
  const HemFontSpec* font = ItemFont(name);
  // By the Windows font convention a negative height gives the size of the characters rather than
  // of the line cell. Code that scales the height later has to keep the sign.
  f.height = -(font && font->size > 0 ? font->size : fallbackSize);
  if (font) {
    f.weight = font->bold ? 700 : 400;
    f.italic = font->italic;
    // The face stays the layer's own: the themes name Windows faces that
    // this system does not have, and the default one has the Cyrillic letters.
  }
  return f;
}

// Gives the size FontOfItem would use, for code that measures without drawing. Both must be called
// with the same fallback for an item, or the room reserved and the text drawn differ.
int32_t FontSizeOfItem(const char* name, int32_t fallback) {
  const HemFontSpec* font = ItemFont(name);
  return font && font->size > 0 ? font->size : fallback;
}

// Virtual keys of the graph's keyboard.
enum : unsigned {
  kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24,
  kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28, kVkF3 = 0x72,
};
// Bits of a key message's lParam: bit 24 marks the separate arrow and paging keys as opposed to
// those of the number pad, bit 30 tells that the key was already down, which means an automatic
// repeat.
constexpr wl::LPARAM kExtendedKey = 1 << 24;
constexpr wl::LPARAM kWasDown = 1 << 30;

}  // namespace

// ---- the banner ------------------------------------------------------------

std::string HemBannerPeriodText(time_t t0, int32_t sheetHours) {
  // The end is the sheet's last second, not the first one after it. A 24-hour sheet that starts at
  // midnight on 10.03 therefore ends at 23:59:59 the same day and shows a single date.
  const time_t t1 = t0 + time_t(sheetHours) * 3600 - 1;
  tm a{}, b{};
  gmtime_r(&t0, &a);
  gmtime_r(&t1, &b);
  auto year = [&](const tm& t) {
    char y[16];
    // The closing year decides the form for both dates, so a sheet over New Year 2000 reads
    // 31.12.1999-01.01.2000 and does not mix two-digit and four-digit years.
    std::strftime(y, sizeof y, b.tm_year + 1900 >= 2000 ? ".%Y" : ".%y", &t);
    return std::string(y);
  };
  auto fmt = [](const char* f, const tm& t) {
    char s[16];
    std::strftime(s, sizeof s, f, &t);
    return std::string(s);
  };
  std::string text;
  // The left date drops whatever it shares with the right one: 30 April to 1 May 2024 gives
  // 30.04-01.05.2024, while 5 to 6 May gives 05-06.05.2024.
  if (a.tm_year != b.tm_year)
    text = fmt("%d.%m", a) + year(a) + "-";
  else if (a.tm_mon != b.tm_mon)
    text = fmt("%d.%m", a) + "-";
  else if (a.tm_mday != b.tm_mday)
    text = fmt("%d", a) + "-";
  text += fmt("%d.%m", b) + year(b);
  return text.substr(0, 50);
}

HemBanner::HemBanner(THemGlobal& graph, wl::TWindow* parent) : wl::TWindow(parent, nullptr), graph_(graph) {
  Attr.Style = wl::WS_CHILD | wl::WS_VISIBLE;
}

HemBanner::~HemBanner() = default;

int32_t HemBanner::LineHeight() const { return FontSizeOfItem("Заголовок графика", 14); }

// Relayout reserves the height of three lines for this banner, so a change in the number of lines
// returned here needs a change there too. Without a graph the period is counted from time 0.
std::vector<std::string> HemBanner::Lines() const {
  const auto* graph = dynamic_cast<const THemGraph*>(graph_.graphWindow);
  const time_t t0 = graph ? graph->Origin() : 0;
  char period[160], district[101] = {}, line[256];
  std::snprintf(period, sizeof period, ResourceText(kTextHemBannerPeriod).narrow,
                HemBannerPeriodText(t0, HemSheetSettings().hours).c_str());
  ProfileReadString("Настройка печати", "Участок", "(неизвестен)", district, sizeof district);
  std::snprintf(line, sizeof line, ResourceText(kTextHemBannerDistrict).narrow, district);
  return {ResourceText(kTextHemBannerTitle).narrow, period, line};
}

void HemBanner::Paint(wl::TDC& dc, bool, wl::TRect&) {
  const wl::TRect client = GetClientRect();
  dc.FillRect(client, wl::TBrush(ItemColor("Фон окна графика", wl::Rgb(255, 255, 255))));
  dc.SelectObject(FontOfItem("Заголовок графика", 14));
  dc.SetTextColor(wl::Rgb(0, 0, 0));
  dc.SetBkMode(wl::TRANSPARENT);
  int32_t y = 0;
  for (const std::string& text : Lines()) {
    const wl::TSize size = dc.GetTextExtent(text);
    // A line wider than the pane starts at its left edge instead of at a negative position, which
    // would cut off its beginning.
    dc.TextOut(std::max(0, (client.Width() - size.cx) / 2), y, text);
    y += size.cy;
  }
  dc.RestoreFont();
}

// Names the shifts that a sheet starting at the given hour covers. Shifts change every 12 hours,
// so the start is reduced to 0..11 and then moved to the first change at or after the sheet's left
// edge.
std::string HemShiftBannerText(int32_t hour, int32_t shiftStart, int32_t sheetHours, const std::string& post,
                               const std::string& previous, const std::string& current) {
  // The double remainder keeps a negative hour in 0..23: -1 becomes 23.
  const int32_t h = ((hour % 24) + 24) % 24;
  int32_t s = ((shiftStart % 12) + 12) % 12;
  // The first change at or after the edge's hour.
  if (s < h) s = s + 12 * ((h - s - 1) / 12) + 12;
  // The step above can pass midnight: with h = 21 and a start of 8 it gives 8 + 12 + 12 = 32,
  // which is 8 o'clock the next day. For h = 10 it gives 20.
  s %= 24;
  auto range = [](int32_t from, int32_t to) {
    char text[64];
    std::snprintf(text, sizeof text, ResourceText(kTextHemShiftHours).narrow, int(from), int(to));
    return std::string(text);
  };
  const std::string shifts = ResourceText(kTextHemShifts).narrow;
  // A sheet that is not 24 hours long is treated as 12 hours from the left edge. If the edge falls
  // on a change, one shift fills it; otherwise the text names the previous dispatcher up to s and
  // the current one from s to e.
  if (sheetHours != 24) {
    const int32_t e = (h + 12) % 24;
    if (h == s) return shifts + " " + range(s, e);
    char text[512];
    std::snprintf(text, sizeof text, ResourceText(kTextHemShiftDispatchers).narrow, int(h), int(s), post.c_str(),
                  previous.c_str(), int(s), int(e), post.c_str(), current.c_str());
    return text;
  }
  // A full day meets two changes. With h = 10 and s = 20 the ranges are 10 to 20, 20 to 8 and 8 to
  // 10; with h = s = 8 the first is empty and is left out, which leaves 8 to 20 and 20 to 8.
  const int32_t b = (s + 12) % 24;
  std::string text = shifts;
  if (h != s) text += " " + range(h, s);
  if (s != b) text += " " + range(s, b);
  if (b != h) text += " " + range(b, h);
  return text;
}

HemLowBanner::HemLowBanner(THemGlobal& graph, wl::TWindow* parent) : HemBanner(graph, parent), hem_(graph) {
  SetCaption(ResourceText(kTextHemLowBannerTitle).narrow);
}

// The left hour is taken from the graph's origin in UTC, like the hours on the ruler. A shift
// setting that does not begin with a number reads as 0, by the rule of strtol.
std::string HemLowBanner::Text() const {
  const auto* graph = dynamic_cast<const THemGraph*>(hem_.graphWindow);
  const time_t left = graph ? graph->Origin() : 0;
  char shift[32] = {}, post[17] = {};
  ProfileReadString("настройка", "Смена", "8", shift, sizeof shift);
  ProfileReadString("настройка", "Должность", "ДНЦ", post, sizeof post);
  // The dispatchers on duty come from the duty-shift component, which this
  // workstation does not reach: their names stay empty.
  return HemShiftBannerText(int32_t(((left / 3600) % 24 + 24) % 24), int32_t(std::strtol(shift, nullptr, 10)),
                            HemSheetSettings().hours, post, "", "");
}

int32_t HemLowBanner::Height() const {
  const int32_t h = LineHeight();
  return h + h / 2;
}

void HemLowBanner::Paint(wl::TDC& dc, bool, wl::TRect& rect) {
  dc.FillRect(rect, wl::TBrush(ItemColor("Фон окна графика", wl::Rgb(255, 255, 255))));
  dc.SelectObject(FontOfItem("Заголовок графика", 14));
  dc.SetTextColor(wl::Rgb(0, 0, 0));
  dc.SetBkMode(wl::TRANSPARENT);
  wl::TRect box = GetClientRect();
  dc.DrawText(Text(), box, wl::DT_CENTER | wl::DT_VCENTER);
  dc.RestoreFont();
}

// Paints a plain background and nothing more; the layout gives this pane zero width, so it takes
// no room beside the graph.
HemVertNum::HemVertNum(wl::TWindow* parent) : wl::TWindow(parent, nullptr) {
  Attr.Style = wl::WS_CHILD | wl::WS_VISIBLE;
}

void HemVertNum::Paint(wl::TDC& dc, bool, wl::TRect& rect) {
  dc.FillRect(rect, wl::TBrush(ItemColor("Фон окна графика", wl::Rgb(255, 255, 255))));
}

// ---- the hours ruler -------------------------------------------------------

int32_t HoursRulerFontSize() { return FontSizeOfItem("Часовая шкала", 10); }

HoursWindow::HoursWindow(THemGlobal& graph, wl::TWindow* parent) : wl::TWindow(parent, nullptr), graph_(graph) {
  Attr.Style = wl::WS_CHILD | wl::WS_VISIBLE;
}

THemGraph* HoursWindow::Graph() const { return dynamic_cast<THemGraph*>(graph_.graphWindow); }

// Labels the full hours from the one at or before the left time up to the given right limit. The
// text measure is passed in, so the positions can be worked out without a device context.
std::vector<HoursWindow::Label> HoursWindow::Labels(int32_t right,
                                                    const std::function<int32_t(const std::string&)>& widthOf) const {
  std::vector<Label> labels;
  const THemGraph* graph = Graph();
  if (!graph) return labels;
  // Rounds down to the hour, also for times before 1970. A left time of 10:25 starts at 10:00,
  // whose label may still reach into the pane.
  time_t t = leftTime_ - (((leftTime_ % 3600) + 3600) % 3600);
  for (;; t += 3600) {
    Label l;
    l.text = std::to_string(((t / 3600) % 24 + 24) % 24);
    l.x = graph->TimeToX(t) - widthOf(l.text) / 2;
    // This is the loop's one exit, so it relies on TimeToX growing with time.
    if (l.x > right) break;
    labels.push_back(std::move(l));
  }
  return labels;
}

// The date is formatted again when the day under the pointer differs from the last one; other
// calls reuse the stored text.
std::string HoursWindow::TipText(int32_t x) {
  const THemGraph* graph = Graph();
  if (!graph) return {};
  const time_t t = graph->Geometry().XToTime(x);
  tm parts{};
  gmtime_r(&t, &parts);
  if (parts.tm_mday != tipDay_ || parts.tm_mon + 1 != tipMonth_ || parts.tm_year + 1900 != tipYear_) {
    char text[16];
    std::strftime(text, sizeof text, "%d.%m.%Y", &parts);
    tip_ = text;
    tipDay_ = parts.tm_mday;
    tipMonth_ = parts.tm_mon + 1;
    tipYear_ = parts.tm_year + 1900;
  }
  return tip_;
}

void HoursWindow::Paint(wl::TDC& dc, bool, wl::TRect& rect) {
  dc.FillRect(rect, wl::TBrush(ItemColor("Фон часовой шкалы", wl::Rgb(255, 255, 255))));
  const wl::TRect c = GetClientRect();
  // The dragged span is filled before the hours are written, so the labels stay readable on top of
  // it.
  if (dragging_ && x0_ != x1_)
    dc.FillRect({std::min(x0_, x1_), c.top, std::max(x0_, x1_), c.bottom}, wl::TBrush(wl::Rgb(224, 255, 255)));
  dc.SetBkMode(wl::TRANSPARENT);
  dc.SetTextColor(ItemColor("Часовая шкала", 0));
  dc.SelectObject(FontOfItem("Часовая шкала", 10));
  for (const Label& l : Labels(rect.right, [&](const std::string& text) { return dc.GetTextExtent(text).cx; }))
    dc.TextOut(l.x, 0, l.text);
  dc.RestoreFont();
}

// A drag along the ruler moves the graph once, on release; until then only the band between x0_
// and x1_ follows the mouse.
wl::LRESULT HoursWindow::WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  // Mouse coordinates are signed 16-bit values; without the cast a pointer left of the pane would
  // read as a position far to the right.
  const int32_t x = int16_t(lParam & 0xFFFF);
  switch (msg) {
    case kHemMsgLeftTime:
      if (lParam) {
        // The sender passes a pointer to 32-bit values, of which the third is the left time. It is
        // read during the call and not kept, so the block need not outlive the message.
        leftTime_ = reinterpret_cast<const int32_t*>(lParam)[2];
        if (IsWindow()) Invalidate(true);
      }
      return 0;
    case kHemMsgColorsChanged:
      if (IsWindow()) Invalidate(true);
      return 0;
    case wl::WM_LBUTTONDOWN:
      dragging_ = true;
      x0_ = x1_ = x;
      return 0;
    case wl::WM_MOUSEMOVE:
      if (dragging_) {
        const int32_t clamped = std::clamp(x, 0, std::max(0, GetClientRect().right));
        if (clamped != x1_) {
          x1_ = clamped;
          if (IsWindow()) Invalidate(true);
        }
      }
      return 0;
    case wl::WM_LBUTTONUP: {
      if (!dragging_) return 0;
      dragging_ = false;
      x1_ = std::clamp(x, 0, std::max(0, GetClientRect().right));
      if (THemGraph* graph = Graph()) {
        const HemGraphGeometry geo = graph->Geometry();
        // The time under the press ends up under the release. Dragging right by the width of one
        // hour gives a difference of -3600, so the graph moves an hour back. One geometry serves
        // both conversions, and a click without movement scrolls nothing.
        if (x1_ != x0_) graph->ScrollBy(geo.XToTime(x0_) - geo.XToTime(x1_));
      }
      x0_ = x1_ = 0;
      if (IsWindow()) Invalidate(true);
      return 0;
    }
    case wl::WM_NOTIFY: {
      auto* request = reinterpret_cast<wl::TWindowTipRequest*>(lParam);
      if (wParam == wl::kWindowTipTool && request && request->hdr.code == wl::TTN_NEEDTEXT) {
        request->text = TipText(request->point.x);
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return wl::TWindow::WindowProc(msg, wParam, lParam);
}

// ---- the sheet tabs --------------------------------------------------------

THemTabControl::THemTabControl(THemLayoutGraph& layout, THemGlobal& graph)
    : wl::TWindow(&layout, nullptr), layout_(layout), graph_(graph) {
  Attr.Style = wl::WS_CHILD | wl::WS_VISIBLE;
  Attr.Id = kControlId;
  Attr.H = 10;
}

// Starts over with new names: the selection goes back to tab 0, yet no tab is lit until SelectTab
// is called.
void THemTabControl::SetTabs(std::vector<std::string> names) {
  names_ = std::move(names);
  lit_.assign(names_.size(), false);
  highlighted_ = 0;
  selected_ = 0;
  if (IsWindow()) Invalidate(true);
}

// Names may change only one for one. A list of another length is ignored, because the lit flags
// and the selected index belong to the present tabs.
void THemTabControl::RenameTabs(std::vector<std::string> names) {
  if (names.size() != names_.size()) return;
  names_ = std::move(names);
  if (IsWindow()) Invalidate(true);
}

void THemTabControl::SelectTab(int32_t n) {
  if (n < 0 || n >= Count()) return;
  lit_[size_t(n)] = true;
  // The old tab is put out only if it is another one; choosing the highlighted tab again must not
  // switch off the light just set.
  if (highlighted_ != n && highlighted_ >= 0 && highlighted_ < Count()) lit_[size_t(highlighted_)] = false;
  highlighted_ = n;
  selected_ = n;
  if (IsWindow()) Invalidate(true);
}

// The width is estimated from the bytes of the name, 7 pixels each plus 16 of margin: 5 bytes give
// 51. Painting and hit testing both use it, so a click lands on the tab that is seen there.
int32_t THemTabControl::TabWidth(int32_t n) const { return 16 + 7 * int32_t(names_[size_t(n)].size()); }

int32_t THemTabControl::TabAtX(int32_t x) const {
  int32_t left = 0;
  for (int32_t i = 0; i < Count(); ++i) {
    const int32_t w = TabWidth(i);
    // The right edge belongs to the next tab: with widths 51 and 44, x = 51 hits the second. Left
    // or right of the row of tabs the result is -1.
    if (x >= left && x < left + w) return i;
    left += w;
  }
  return -1;
}

void THemTabControl::Paint(wl::TDC& dc, bool, wl::TRect& rect) {
  dc.FillRect(rect, wl::TBrush(wl::Rgb(212, 208, 200)));
  dc.SetBkMode(wl::TRANSPARENT);
  int32_t left = 0;
  const int32_t h = GetClientRect().Height();
  for (int32_t i = 0; i < Count(); ++i) {
    const wl::TRect tab(left, 0, left + TabWidth(i), h);
    dc.FillRect(tab, wl::TBrush(lit_[size_t(i)] ? wl::Rgb(255, 255, 255) : wl::Rgb(230, 228, 222)));
    dc.FrameRect(tab, wl::TBrush(wl::Rgb(128, 128, 128)));
    dc.SetTextColor(wl::Rgb(0, 0, 0));
    dc.TextOut(left + 8, 2, names_[size_t(i)]);
    left = tab.right;
  }
}

wl::LRESULT THemTabControl::WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  if (msg == wl::WM_SETFOCUS) {
    // The layout handles the keyboard, so the focus is handed on; if the tabs kept it, the arrow
    // and page keys would not reach the graph.
    layout_.SetFocus();
    return 0;
  }
  if (msg == wl::WM_LBUTTONDOWN) {
    if (graph_.options & kHemModeSpecialView) return 0;  // zoomed by the rubber band
    const int32_t tab = TabAtX(int16_t(lParam & 0xFFFF));
    if (tab < 0) return 0;
    const int32_t step = tab - highlighted_;
    // The sheet set is told the distance from the highlighted tab. A result of 0 means the rows
    // need no new fit, but the tab is still selected below.
    const int32_t pages = graph_.sheets.Switch(highlighted_, step);
    if (pages != 0 && !graph_.stationRows.empty()) {
      graph_.FitStationRows(pages, true);
      layout_.RedrawAllViews();
    }
    SelectTab(tab);
    return 0;
  }
  // The layout keeps the chosen tab beyond the life of this window and selects it again in its
  // SetupWindow.
  if (msg == wl::WM_DESTROY) layout_.SetSelectedTab(selected_);
  return wl::TWindow::WindowProc(msg, wParam, lParam);
}

// ---- the station names -----------------------------------------------------

void HemPlaceNames(std::vector<HemNameSlot>& slots, int32_t top, int32_t bottom) {
  // Places names as near as possible to their stations' lines without overlap, if there is room.
  // Slots must come sorted by wanted height; wanted and placed both mean the middle of a name,
  // while the calculation works with tops.
  const size_t n = slots.size();
  if (n == 0) return;
  int64_t total = 0;
  for (const HemNameSlot& s : slots) total += s.height;
  const int64_t gaps = int64_t(n) - 1;
  // Too many names for the pane, even at one pixel apart. Three names of 14 between 0 and 30 have
  // 12 too much: the tops 0, 14 and 28 are moved up by 0, 6 and 12 to 0, 8 and 16, and the last
  // name ends at 30.
  if (total + gaps > bottom - top) {
    // Spread evenly: equal overlaps between top and bottom. The excess is
    // shared by the n - 1 gaps, so that the last name ends at the bottom
    // (shared by n, the last name would stand out below the pane).
    int64_t before = 0;
    // A single name has no gap to share the excess, so the divisor is kept at 1.
    const double parts = n > 1 ? double(n - 1) : 1.0;
    for (size_t i = 0; i < n; ++i) {
      const double excess = double(top + total - bottom) * double(i) / parts;
      slots[i].placed = slots[i].height / 2 + int32_t(std::trunc(double(top) + double(before) - excess));
      before += slots[i].height;
    }
    return;
  }
  // Groups of names laid one pixel apart; a group stands where the mean of
  // its names' displacements is zero, inside the limits, and groups that
  // then touch are merged.
  struct Group {
    size_t first, last;
    int64_t height;  // with the gaps
    int64_t top;
  };
  // Each name says where the group would have to start for that name to sit exactly on its line;
  // the group takes the mean. Names wanted at 20 and 24 with height 14 ask for 13 and 17 - 15 = 2,
  // so the top is 15 / 2 = 7 and the middles are 14 and 29.
  auto place = [&](Group& g) {
    int64_t offset = 0, sum = 0;
    for (size_t i = g.first; i <= g.last; ++i) {
      sum += (slots[i].wanted - slots[i].height / 2) - offset;
      offset += slots[i].height + 1;
    }
    const int64_t count = int64_t(g.last - g.first + 1);
    // Rounds down for negative sums too, where plain division would round towards zero: -3 over 2
    // gives -2.
    int64_t t = sum >= 0 ? sum / count : -((-sum + count - 1) / count);
    // The clamp needs top not above bottom - height. That holds because the names with their gaps
    // were found to fit before any group was made.
    t = std::clamp<int64_t>(t, top, bottom - g.height);
    g.top = t;
  };
  std::vector<Group> groups;
  for (size_t i = 0; i < n; ++i) {
    Group g{i, i, slots[i].height, 0};
    place(g);
    groups.push_back(g);
    while (groups.size() > 1) {
      Group& b = groups.back();
      Group& a = groups[groups.size() - 2];
      // Groups at least one pixel apart may stay. A merged group can move up and touch the one
      // before it, so the test is repeated until the last pair is clear.
      if (a.top + a.height + 1 <= b.top) break;
      Group merged{a.first, b.last, a.height + 1 + b.height, 0};
      place(merged);
      groups.pop_back();
      // The references a and b end with the pop; what is still needed from them was copied into
      // the merged group before.
      groups.back() = merged;
    }
  }
  for (const Group& g : groups) {
    int64_t y = g.top;
    for (size_t i = g.first; i <= g.last; ++i) {
      slots[i].placed = int32_t(y + slots[i].height / 2);
      y += slots[i].height + 1;
    }
  }
}

// A new names pane forgets the station noted earlier. CleanupWindow reads -1 as no station chosen.
THemNames::THemNames(THemGlobal& graph, wl::TWindow* parent, const char* name, bool left)
    : wl::TWindow(parent, name), graph_(graph), left_(left) {
  Attr.Style = wl::WS_CHILD | wl::WS_VISIBLE;
  graph.lastStationCode = -1;
}

THemNames::~THemNames() = default;

// Marks the list as stale and asks for a repaint; the names are worked out when Items is next
// called, so several rebuilds in a row cost one calculation.
void THemNames::Rebuild() {
  built_ = false;
  items_.clear();
  if (IsWindow()) Invalidate(true);
}

const std::vector<THemNames::NameItem>& THemNames::Items() {
  if (!built_) BuildNames();
  return items_;
}

// Collects the shown station rows, sorts them by height and spreads the names. It depends on the
// pane's height, the layout's rectangles and the fitted rows, so a change in any of these has to
// be followed by Rebuild.
void THemNames::BuildNames() {
  built_ = true;
  items_.clear();
  const int32_t n = FontSizeOfItem("Название закрытой станции", 14);
  const wl::TRect client = GetClientRect();
  // The pane stands beside the graph and the panes above it (the header):
  // a station's line is the graph's row offset by the header, and a name
  // may reach half its height above the first line.
  const auto* layout = dynamic_cast<const THemLayoutGraph*>(GetParent());
  const int32_t offset = layout ? layout->Rects().graph.top - layout->Rects().names.top : 0;
  const int32_t top = std::max(0, offset - n / 2);
  const int32_t bottom = client.Height() + 1;
  const int32_t begin = std::max(0, graph_.shownRowBegin);
  // The shown range is cut to the rows that exist, because the rows can be replaced by a shorter
  // list.
  const int32_t end = std::min<int32_t>(graph_.shownRowEnd, int32_t(graph_.stationRows.size()));
  for (int32_t i = begin; i < end; ++i) {
    const HemStationRow& r = graph_.stationRows[size_t(i)];
    // Rows with a negative y are not on the sheet, and a row with a second station code stands for
    // a stretch between two stations; neither gets a name.
    if (r.y < 0 || r.SecondESR != 0 || r.FirstESR == 0) continue;
    if (r.flags & 0x400) continue;
    NameItem item;
    item.row = i;
    item.station = r.FirstESR;
    item.expanded = r.Data != 0;
    item.warnings = (r.flags & 0x10) != 0;
    const char* name = StationNamesList::Instance().NameOf(r.FirstESR, CurrentPrimaryLanguage());
    // A station without a name in the current language shows its code; longer names are cut to 18
    // bytes.
    item.name = name && *name ? std::string(name).substr(0, 18) : std::to_string(r.FirstESR);
    item.slot.wanted = offset + r.y + r.height / 2;
    item.slot.height = n;
    items_.push_back(std::move(item));
  }
  // HemPlaceNames expects ascending positions. Rows at one height are ordered by row number, so
  // their names do not change places between rebuilds.
  std::stable_sort(items_.begin(), items_.end(), [](const NameItem& a, const NameItem& b) {
    return a.slot.wanted != b.slot.wanted ? a.slot.wanted < b.slot.wanted : a.row < b.row;
  });
  std::vector<HemNameSlot> slots;
  for (const NameItem& it : items_) slots.push_back(it.slot);
  HemPlaceNames(slots, top, bottom);
  // The slots were copied out in the order of the sorted items, so the same index leads back.
  for (size_t i = 0; i < items_.size(); ++i) items_[i].slot = slots[i];
}

int32_t THemNames::PreferredWidth() {
  int32_t widest = 0;
  for (const NameItem& it : Items()) widest = std::max<int32_t>(widest, 8 * int32_t(it.name.size()));
  return widest + 5;
}

// Finds the nearest top above y and the nearest bottom below it; y is on a name only when both
// belong to the same slot. With names 14 high placed at 7 and 15, y = 5 hits the first, but y = 10
// lies on both and gives -1, so crowded names do not answer for each other.
int32_t HemNameSlotAtY(const std::vector<HemNameSlot>& slots, int32_t y) {
  int32_t above = -1, below = -1;
  for (size_t i = 0; i < slots.size(); ++i) {
    const int32_t top = slots[i].placed - slots[i].height / 2, bottom = slots[i].placed + slots[i].height / 2;
    if (top < y && (above < 0 || top > slots[size_t(above)].placed - slots[size_t(above)].height / 2))
      above = int32_t(i);
    if (bottom > y && (below < 0 || bottom < slots[size_t(below)].placed + slots[size_t(below)].height / 2))
      below = int32_t(i);
  }
  return above >= 0 && above == below ? above : -1;
}

// Returns the index in the station rows, not the position in the list of names, since rows without
// names are left out of that list.
int32_t THemNames::RowAtY(int32_t y) {
  const std::vector<NameItem>& items = Items();
  std::vector<HemNameSlot> slots;
  for (const NameItem& it : items) slots.push_back(it.slot);
  const int32_t i = HemNameSlotAtY(slots, y);
  return i < 0 ? -1 : items[size_t(i)].row;
}

// Frames the space beside the graph's header, which is as high as the distance between the tops of
// the names and the graph. No header means no heading.
void THemNames::PaintPrintHeading(wl::TDC& dc) {
  const auto* layout = dynamic_cast<const THemLayoutGraph*>(GetParent());
  const int32_t height = layout ? layout->Rects().graph.top - layout->Rects().names.top : 0;
  if (height <= 0) return;
  const wl::TRect box(0, 0, GetClientRect().Width(), height);
  dc.SelectObject(wl::TPen(wl::Rgb(0, 0, 0), 2));
  dc.SelectObject(wl::TBrush::Hollow());
  dc.Rectangle(box);
  dc.RestorePen();
  dc.RestoreBrush();
  wl::TFont font = FontOfItem("Название закрытой станции", 14);
  // The heading is set at four sevenths of the name size: -14 becomes -8.
  font.height = font.height * 4 / 7;
  dc.SelectObject(font);
  dc.SetTextColor(wl::Rgb(0, 0, 0));
  wl::TRect inside(box.left + 2, box.top + 2, box.right - 2, box.bottom - 2);
  dc.DrawText(ResourceText(kTextHemNamesPrintHeading).narrow, inside, wl::DT_CENTER | wl::DT_VCENTER | wl::DT_WORDBREAK);
  dc.RestoreFont();
}

void THemNames::Paint(wl::TDC& dc, bool, wl::TRect& rect) {
  // On a page: the printer's background, black names under a heading.
  const bool print = wl::PrintLayout();
  const int background = HemColorFontTable::FindItem("Фон названий станций");
  const uint32_t* printBackground = HemColors().Color(background, HemColorFontTable::Printer);
  dc.FillRect(rect, wl::TBrush(print && printBackground ? *printBackground
                                                        : ItemColor("Фон названий станций", wl::Rgb(255, 255, 255))));
  dc.SetBkMode(wl::TRANSPARENT);
  if (print) PaintPrintHeading(dc);
  dc.SelectObject(FontOfItem("Название закрытой станции", 14));
  const uint32_t warned = ItemColor("Название станции с предупреждениями", 0);
  for (const NameItem& it : Items()) {
    dc.SetTextColor(NameColor(it, print));
    const wl::TSize size = dc.GetTextExtent(it.name);
    // The name is centred by its measured height, which may differ from the slot height used for
    // spacing.
    dc.TextOut(2, it.slot.placed - size.cy / 2, it.name);
    if (it.warnings) {
      // The station has speed warnings: its name is underlined.
      dc.SelectObject(wl::TPen(warned, 1));
      const int32_t y = it.slot.placed + it.slot.height / 2;
      dc.MoveTo(2, y);
      dc.LineTo(2 + size.cx, y);
      dc.RestorePen();
    }
  }
  dc.RestoreFont();
}

// The first match decides: the current row, then an opened station, then one with warnings. An
// item without a colour of its own falls back to the plain one. On paper each name is black.
uint32_t THemNames::NameColor(const NameItem& item, bool print) const {
  if (print) return wl::Rgb(0, 0, 0);
  const uint32_t plain = ItemColor("Название закрытой станции", 0);
  if (item.row == graph_.currentStationRow) return ItemColor("Название текущей станции", plain);
  if (item.expanded) return ItemColor("Название раскрытой станции", plain);
  if (item.warnings) return ItemColor("Название станции с предупреждениями", plain);
  return plain;
}

std::string THemNames::TipAt(int32_t y) {
  for (const NameItem& it : Items()) {
    const int32_t h = it.slot.height;
    // An odd height gets its extra pixel at the bottom: height 15 covers placed - 7 up to, but not
    // including, placed + 8, which makes 15 pixels. Where names overlap the first one answers,
    // unlike in RowAtY.
    if (y < it.slot.placed - h / 2 || y >= it.slot.placed + h / 2 + (h & 1)) continue;
    char text[256];
    std::snprintf(text, sizeof text, ResourceText(kTextStationLinkTip).narrow, it.name.c_str(), it.station);
    return text;
  }
  return {};
}

// Remembers the row for a later menu command and its station for the closing of the pane. A press
// between names returns -1 and leaves both as they were.
int32_t THemNames::NoteMouse(wl::WPARAM keys, wl::LPARAM at) {
  const int32_t row = RowAtY(int16_t((at >> 16) & 0xFFFF));
  if (row >= 0) {
    clickedRow_ = row;
    const HemStationRow& r = graph_.stationRows[size_t(row)];
    if (r.SecondESR == 0 && r.FirstESR != 0) graph_.lastStationCode = r.FirstESR;
  }
  mouseKeys_ = uint32_t(keys);
  return row;
}

void THemNames::OpenStationWindow(int32_t row) {
  // The remembered row may come from an earlier set of rows, so it is checked against the present
  // count.
  if (row < 0 || row >= int32_t(graph_.stationRows.size())) return;
  const int32_t number = StationIndexByCode(graph_.stationRows[size_t(row)].FirstESR);
  // Station numbers count from 1, and the window's command is the base id plus that number:
  // station 3 posts kCmTrainGraphWindow + 3.
  if (number < 1 || number > StationCount()) return;
  if (row != graph_.currentStationRow && graph_.graphWindow)
    graph_.graphWindow->PostMessage(kHemMsgCurrentRow, 0, row);
  if (wl::TMDIClient* main = SeGlobal().MainWindow())
    main->PostMessage(wl::WM_COMMAND, wl::WPARAM(kCmTrainGraphWindow + unsigned(number)), 0);
}

wl::LRESULT THemNames::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  if (id == kCmNamesStationWindow) {
    OpenStationWindow(clickedRow_);
    return 0;
  }
  return wl::TWindow::EvCommand(id, control, notifyCode);
}

// When the pane closes with the panel extensions loaded, a station window is asked for in its
// place: the last station noted, or the first window if none was. A code that leads to no valid
// station number asks for nothing.
void THemNames::CleanupWindow() {
  if (PanelExtensionsLoaded()) {
    if (wl::TMDIClient* main = SeGlobal().MainWindow()) {
      const int32_t number = graph_.lastStationCode > 0 ? StationIndexByCode(graph_.lastStationCode) : 0;
      if (graph_.lastStationCode <= 0)
        main->PostMessage(wl::WM_COMMAND, wl::WPARAM(kCmStationWindowFirst), 0);
      else if (number >= 1 && number <= StationCount())
        main->PostMessage(wl::WM_COMMAND, wl::WPARAM(kCmTrainGraphWindow + unsigned(number)), 0);
    }
  }
  wl::TWindow::CleanupWindow();
}

// The lower limit for the names is the pane's height, so a new size needs new positions.
void THemNames::EvSize(unsigned sizeType, const wl::TSize& size) {
  wl::TWindow::EvSize(sizeType, size);
  Rebuild();
}

// Opens or closes a station's tracks, with Data serving as the open flag. The rows are fitted
// first because their heights depend on it. The redraw is needed even after ShowTrackColumn, which
// does nothing when the column keeps its width.
void THemNames::ToggleTracks(int32_t row) {
  if (row < 0 || row >= int32_t(graph_.stationRows.size())) return;
  HemStationRow& r = graph_.stationRows[size_t(row)];
  // A station without tracks has nothing to open.
  if (r.SecondESR != 0 || r.FirstESR == 0 || r.groupCount <= 0) return;
  r.Data = r.Data != 0 ? 0 : 1;
  graph_.FitStationRows(0, true);
  auto* layout = dynamic_cast<THemLayoutGraph*>(GetParent());
  if (!layout) return;
  layout->ShowTrackColumn(HemSheetShowsTracks(graph_));
  layout->RedrawAllViews();
}

wl::LRESULT THemNames::WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  switch (msg) {
    case wl::WM_LBUTTONDBLCLK: {
      const wl::LRESULT result = wl::TWindow::WindowProc(msg, wParam, lParam);
      // The row may be -1 here; ToggleTracks and OpenStationWindow reject it themselves.
      ToggleTracks(NoteMouse(wParam, lParam));
      return result;
    }
    case wl::WM_LBUTTONDOWN: {
      const wl::LRESULT result = wl::TWindow::WindowProc(msg, wParam, lParam);
      const int32_t row = NoteMouse(wParam, lParam);
      if (row >= 0 && row != graph_.currentStationRow && graph_.graphWindow)
        graph_.graphWindow->PostMessage(kHemMsgCurrentRow, 0, row);
      return result;
    }
    case wl::WM_LBUTTONUP:
    case wl::WM_RBUTTONDOWN: {
      const wl::LRESULT result = wl::TWindow::WindowProc(msg, wParam, lParam);
      NoteMouse(wParam, lParam);
      return result;
    }
    case wl::WM_RBUTTONUP: {
      const wl::LRESULT result = wl::TWindow::WindowProc(msg, wParam, lParam);
      OpenStationWindow(NoteMouse(wParam, lParam));
      return result;
    }
    case wl::WM_NOTIFY: {
      auto* request = reinterpret_cast<wl::TWindowTipRequest*>(lParam);
      if (wParam == wl::kWindowTipTool && request && request->hdr.code == wl::TTN_NEEDTEXT) {
        request->text = TipAt(request->point.y);
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return wl::TWindow::WindowProc(msg, wParam, lParam);
}

// ---- the event-time column -------------------------------------------------

namespace {

// Relies on the kinds from ha_FORMED to ha_THROUGH standing side by side in their enumeration; a
// kind added between them counts as a time row too.
bool IsTimeRowKind(uint32_t cat) { return cat >= ha_FORMED && cat <= ha_THROUGH; }

}  // namespace

// Gives each station row the first and last event of one visit, a run of neighbouring events at
// one station. Take visits A B C B A at moments 1 to 5. With moment 2 selected, the second B and A
// come too late and the outward visits stay. With 4 selected, the second B replaces the first, and
// the A after it follows, so the rows show the way back.
void HemFillTimeRows(std::span<const HemEvent> facts, std::vector<HemTimeRow>& rows, uint32_t& threadFlags,
                     std::optional<time_t> selectedMoment) {
  for (HemTimeRow& row : rows) row.filled = false;
  bool beforeSelection = true, stop = false;
  for (size_t i = 0; i < facts.size(); ++i) {
    if (!facts[i].IsStationEvent()) continue;
    size_t last = i;
    while (last + 1 < facts.size() && facts[last + 1].IsStationEvent() && facts[last + 1].ESR == facts[i].ESR) ++last;
    const size_t first = i;
    // The loop goes on after the run. An event of another sort ends a run, so the station's next
    // event starts a new visit.
    i = last;
    const HemEvent& a = facts[first];
    const HemEvent& b = facts[last];
    // Both ends of the visit must be of a kind that has a row time; otherwise the visit is logged
    // and its rows stay as they are.
    if (!IsTimeRowKind(a.Cat) || !IsTimeRowKind(b.Cat)) {
      LogError("Ошибка: Event.cat=%s", HemKindName(IsTimeRowKind(a.Cat) ? b.Cat : a.Cat).c_str());
      continue;
    }
    for (HemTimeRow& row : rows) {
      if (row.station != a.ESR) continue;
      bool take = true;
      if (row.filled) {
        // A row met twice is what marks the thread as returning. The flag is written to the
        // caller's thread and is later used to decide whether a new pick needs fresh rows.
        threadFlags |= kHemThreadReturns;
        // Without a selection the first visit stays.
        if (!selectedMoment) {
          take = false;
        } else if (a.Moment <= *selectedMoment) {
          beforeSelection = false;
        } else if (beforeSelection) {
          stop = true;
          take = false;
        }
      } else if ((threadFlags & kHemThreadReturns) && stop) {
        // Once the selected part has ended, stations met for the first time on a later part stay
        // empty too, so the column does not mix the two directions.
        take = false;
      }
      if (!take) continue;
      row.filled = true;
      row.first = int32_t(first);
      row.last = int32_t(last);
    }
  }
}

HemEditNumber::HemEditNumber(THemGlobal& graph, wl::TWindow* parent, int32_t width, int32_t height)
    : wl::TWindow(parent, nullptr), graph_(graph), width_(width), height_(height) {
  Attr.Style = wl::WS_CHILD | wl::WS_VISIBLE;
  Attr.W = width;
  Attr.H = height;
}

THemLayoutEdit* HemEditNumber::Pane() const { return dynamic_cast<THemLayoutEdit*>(GetParent()); }

// The tip belongs to the thread under edit, so outside edit mode or without a thread it is empty.
std::string HemEditNumber::TipText() const {
  if (!(graph_.options & kHemModeEdit) || graph_.editPaneThreadId == 0 || !graph_.graphWindow) return {};
  auto* graph = dynamic_cast<THemGraph*>(graph_.graphWindow);
  return graph ? graph->ThreadTipText(graph_.editPaneThreadId) : std::string();
}

void HemEditNumber::Paint(wl::TDC& dc, bool, wl::TRect& rect) {
  dc.FillRect(rect, wl::TBrush(ItemColor("Фон окна графика", wl::Rgb(255, 255, 255))));
  if (!text_ || !Pane()) return;
  wl::TFont font;
  font.height = -14;
  font.weight = 400;
  dc.SelectObject(font);
  dc.SetTextColor(wl::Rgb(255, 255, 0));
  dc.SetBkMode(wl::TRANSPARENT);
  wl::TRect box = TextRect();
  dc.DrawText(*text_, box, wl::DT_CENTER | wl::DT_VCENTER);
  dc.RestoreFont();
}

wl::LRESULT HemEditNumber::WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  switch (msg) {
    case wl::WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      // A null pointer means no thread is shown, while an empty text is a thread without a number;
      // Paint draws nothing for the former. The text is copied, so the sender may free its own at
      // once.
      text_ = text ? std::optional<std::string>(text) : std::nullopt;
      if (IsWindow()) Invalidate(true);
      return 1;
    }
    case wl::WM_LBUTTONDBLCLK: {
      const wl::LRESULT r = wl::TWindow::WindowProc(msg, wParam, lParam);
      if (Pane() && graph_.graphWindow) graph_.graphWindow->SendMessage(kHemMsgRedrawQueue);
      return r;
    }
    case wl::WM_NOTIFY: {
      auto* request = reinterpret_cast<wl::TWindowTipRequest*>(lParam);
      if (wParam == wl::kWindowTipTool && request && request->hdr.code == wl::TTN_NEEDTEXT) {
        request->text = TipText();
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return wl::TWindow::WindowProc(msg, wParam, lParam);
}

namespace {

// The row's colours: white while one of its fields is edited, else light
// grey; the text is black.
wl::TColor RowColor(bool editing) { return editing ? wl::Rgb(255, 255, 255) : wl::Rgb(192, 192, 192); }

std::string EntryText(const TTimeLayout& entry) {
  return entry.HoursEdit()->GetText() + ":" + entry.MinutesEdit()->GetText();
}

// Empty when the typed hours and minutes give no time, so that a half-typed field cannot be taken
// for a real one.
std::optional<time_t> EntryTime(const TTimeLayout& entry) {
  time_t t = 0;
  if (!entry.GetTime(t)) return std::nullopt;
  return t;
}

}  // namespace

// The row is created hidden and is shown once it has events. Its two entries stand around a dash 6
// pixels wide, at 0 and w + 6, which is the sum Width returns.
THemLayoutTime::THemLayoutTime(THemGlobal& graph, int32_t station, int32_t rowKey, wl::TWindow* parent)
    : wl::TWindow(parent, nullptr), graph_(graph), station_(station), rowKey_(rowKey) {
  Attr.Style = wl::WS_CHILD;
  firstTime_ = new TTimeLayout(this, kFirstTimeId, this);
  secondTime_ = new TTimeLayout(this, kSecondTimeId, this);
  const int32_t w = firstTime_->GetPreferredWidth();
  firstTime_->Attr.X = 0;
  new wl::TStatic(this, kDashId, "-", w, 0, 6, Height());
  secondTime_->Attr.X = w + 6;
  for (TTimeLayout* entry : {firstTime_, secondTime_}) {
    entry->Attr.Y = 0;
    entry->SetColors(RowColor(false), wl::Rgb(0, 0, 0));
    // Without focus notices from the four fields, FocusChanged would not run and leaving a row
    // would not apply what was typed.
    for (wl::TEdit* field : {static_cast<wl::TEdit*>(entry->HoursEdit()), static_cast<wl::TEdit*>(entry->MinutesEdit())})
      field->SetFocusNotify(true);
  }
  Attr.W = Width();
  Attr.H = Height();
}

int32_t THemLayoutTime::Width() const { return 2 * firstTime_->GetPreferredWidth() + 6; }
int32_t THemLayoutTime::Height() const { return std::max(14, firstTime_->GetPreferredHeight()); }

// Keeps copies of the visit's two events. They are the reference against which typed times are
// later compared.
void THemLayoutTime::Fill(const HemEvent& first, const HemEvent& last) {
  first_ = first;
  last_ = last;
  filled_ = true;
  firstTime_->SetEvent(first_);
  secondTime_->SetEvent(last_);
  // An entry keeps a reference of another kind of event; it still shows the
  // row's times.
  firstTime_->SetTime(first_.Moment);
  secondTime_->SetTime(last_.Moment);
  if (IsWindow()) Invalidate(true);
}

std::string THemLayoutTime::Text() const {
  return filled_ ? EntryText(*firstTime_) + " - " + EntryText(*secondTime_) : std::string();
}

// An entry that holds an event of another moment than the row's does not speak for this row; with
// no time from it, ApplyRow leaves the thread alone.
std::optional<time_t> THemLayoutTime::FirstTime() const {
  if (firstTime_->StoredEvent().Moment != first_.Moment) return std::nullopt;
  return EntryTime(*firstTime_);
}

std::optional<time_t> THemLayoutTime::SecondTime() const {
  if (secondTime_->StoredEvent().Moment != last_.Moment) return std::nullopt;
  return EntryTime(*secondTime_);
}

void THemLayoutTime::ShowSecondTime(time_t t) { secondTime_->SetTime(t); }

// The four results are written together or not at all, so after false the caller still has its old
// values.
bool THemLayoutTime::EditedTimes(HemEvent& first, time_t& firstTime, HemEvent& second, time_t& secondTime) const {
  if (!filled_) return false;
  const std::optional<time_t> t1 = FirstTime(), t2 = SecondTime();
  if (!t1 || !t2) return false;
  first = first_;
  second = last_;
  firstTime = *t1;
  secondTime = *t2;
  return true;
}

// The entry being typed in is left as the user has it; setting its time would overwrite unfinished
// input. The other entry shows the new time, and both take the new events as their reference.
void THemLayoutTime::TakeEditedEvents(const HemEvent& first, const HemEvent& last, const TTimeLayout* typing) {
  first_ = first;
  last_ = last;
  firstTime_->KeepEvent(first_);
  secondTime_->KeepEvent(last_);
  if (typing != firstTime_) firstTime_->SetTime(first_.Moment);
  if (typing != secondTime_) secondTime_->SetTime(last_.Moment);
}

void THemLayoutTime::SetEditColors(wl::TDC& dc) const {
  dc.SetBkColor(RowColor(editing_));
  dc.SetTextColor(wl::Rgb(0, 0, 0));
}

void THemLayoutTime::Paint(wl::TDC& dc, bool, wl::TRect& rect) { dc.FillRect(rect, wl::TBrush(RowColor(editing_))); }

bool THemLayoutTime::OwnsField(const wl::TWindow* w) const {
  for (const TTimeLayout* entry : {firstTime_, secondTime_})
    if (w && (w == entry->HoursEdit() || w == entry->MinutesEdit())) return true;
  return false;
}

// Gaining the focus opens the row for editing, and losing it to a window outside the row applies
// the times.
void THemLayoutTime::FocusChanged(bool got) {
  if (got) {
    editing_ = true;
  } else {
    // The focus moving between the row's own fields leaves the edit open.
    if (OwnsField(wl::GetActiveWindowPtr())) return;
    editing_ = false;
    if (auto* column = dynamic_cast<THemLayoutEdit*>(GetParent())) {
      // The fields' typing moved the thread already: the other rows show
      // the thread's new times once the row is left.
      const bool typed = (flags_ & kChangedByEdit) != 0;
      flags_ &= uint8_t(~kChangedByEdit);
      // ApplyRow refreshes the rows itself when it changes the thread. The explicit refresh covers
      // the case where typing had already moved the thread and nothing was left to apply.
      if (!column->ApplyRow(*this) && typed) column->RefreshRows();
    }
  }
  for (TTimeLayout* entry : {firstTime_, secondTime_}) entry->SetColors(RowColor(editing_), wl::Rgb(0, 0, 0));
  if (IsWindow()) Invalidate(true);
}

wl::LRESULT THemLayoutTime::WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  if (msg == wl::WM_COMMAND) {
    // A command message carries the control's id in the low word of wParam and the notice in the
    // high word.
    const unsigned id = unsigned(wParam & 0xFFFF), code = unsigned(wParam >> 16);
    if ((id == TTimeLayout::kHoursId || id == TTimeLayout::kMinutesId) &&
        (code == wl::EN_SETFOCUS || code == wl::EN_KILLFOCUS)) {
      FocusChanged(code == wl::EN_SETFOCUS);
      return 0;
    }
  }
  return wl::TWindow::WindowProc(msg, wParam, lParam);
}

THemLayoutEdit::THemLayoutEdit(THemGlobal& graph, wl::TWindow* parent) : wl::TWindow(parent, nullptr), graph_(graph) {
  Attr.Style = wl::WS_CHILD | wl::WS_VISIBLE;
  number_ = new HemEditNumber(graph, this, PreferredWidth(), 14);
}

// Before any row exists the width is estimated in whole pixels: (7 * 11 + 1 + 11) * 3 / 2 = 133.
// After that the first row's real width counts.
int32_t THemLayoutEdit::PreferredWidth() const {
  constexpr int32_t kSystemCharWidth = 7, kFrame = 1;
  if (!rows_.empty()) return rows_.front()->Width() + kFrame;
  // Two time fields of hours and minutes with the dash between them.
  return (kSystemCharWidth * 11 + kFrame + 11) * 3 / 2;
}

// The number field fills the space beside the graph's header, so that the time rows below it line
// up with the station lines.
void THemLayoutEdit::SetHeaderHeight(int32_t height) {
  headerHeight_ = std::max(0, height);
  if (number_ && number_->IsWindow()) number_->MoveWindow({0, 0, GetClientRect().Width(), headerHeight_}, true);
}

void THemLayoutEdit::EvSize(unsigned sizeType, const wl::TSize& size) {
  wl::TWindow::EvSize(sizeType, size);
  // Called with the unchanged height to give the number field the pane's new width.
  SetHeaderHeight(headerHeight_);
}

void THemLayoutEdit::Paint(wl::TDC& dc, bool, wl::TRect& rect) {
  dc.FillRect(rect, wl::TBrush(ItemColor("Фон окна графика", wl::Rgb(255, 255, 255))));
  // The separator along the right edge, in the colour of active borders.
  const wl::TRect c = GetClientRect();
  dc.FillRect({c.right - 1, 0, c.right, c.bottom}, wl::TBrush(wl::Rgb(180, 180, 180)));
}

// Rows are kept and used again by position; a new one is made when the list is too short.
THemLayoutTime* THemLayoutEdit::PlaceRow(size_t n, int32_t station, int32_t rowKey, int32_t y) {
  if (n >= rows_.size()) {
    auto* row = new THemLayoutTime(graph_, station, rowKey, this);
    rows_.push_back(row);
    if (IsWindow()) row->Create();
  }
  THemLayoutTime* row = rows_[n];
  // y is the station's line. The row begins 7 pixels above it, half of its least height of 14,
  // which puts the times in the middle of the line.
  if (row->IsWindow()) row->MoveWindow({0, y - 7, row->Width(), y - 7 + row->Height()}, true);
  return row;
}

// The pick is stored as a thread id and an index, and the thread may have been removed or
// shortened since. Both are checked at each use, and the event is returned as a copy.
std::optional<HemEvent> THemLayoutEdit::PickedEvent() const {
  const int32_t index = pick_.thread ? graph_.vReal.IndexOf(pick_.thread) : -1;
  HemThread* t = index >= 0 ? graph_.vReal.At(index) : nullptr;
  if (!t || pick_.index < 0 || pick_.index >= t->UsedEvents()) return std::nullopt;
  const std::span<HemEvent> events = graph_.vReal.Events(index);
  if (size_t(pick_.index) >= events.size()) return std::nullopt;
  return events[size_t(pick_.index)];
}

// Pick messages carry a record made with new, and the handler takes it over. A sender must not
// delete it after delivery, nor pass the address of a local one.
wl::LRESULT THemLayoutEdit::WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  if (msg == kHemMsgPickedEvent) {
    const std::unique_ptr<HemPickRecord> record(reinterpret_cast<HemPickRecord*>(lParam));
    if (!record) return 0;
    pick_ = {record->thread, record->index, -1, -1};
    if (record->index < 0) return 0;
    HemThread* t = graph_.vReal.FindById(record->thread);
    // On a returning thread the picked event decides which visit each row shows, so the rows have
    // to follow the pick. Other threads have one visit per station and need no refresh.
    if (t && (t->flags_data & kHemThreadReturns)) RefreshRows();
    // The station whose name stands at the picked point's height becomes
    // the current row (the names pane lies beside the graph's header too).
    auto* layout = dynamic_cast<THemLayoutGraph*>(graph_.layoutWindow);
    if (layout && layout->Names()) {
      // The record's y counts from the top of the graph, whereas the names pane begins at the top
      // of the header; the difference is added before the name is looked up.
      const int32_t offset = layout->Rects().graph.top - layout->Rects().names.top;
      const int32_t row = layout->Names()->RowAtY(record->y + offset);
      if (row >= 0 && row != graph_.currentStationRow && graph_.graphWindow)
        graph_.graphWindow->SendMessage(kHemMsgCurrentRow, 0, row);
    }
    return 0;
  }
  if (msg == kHemMsgNewThreadPoint) {
    const std::unique_ptr<HemPickRecord> record(reinterpret_cast<HemPickRecord*>(lParam));
    if (record) NewThreadAt(*record);
    return 0;
  }
  if (msg == kHemMsgEndThreadEdit) {
    CommitEdit(uint16_t(wParam));
    return 0;
  }
  if (msg == kHemMsgJoinPick) {
    const std::unique_ptr<HemPickRecord> record(reinterpret_cast<HemPickRecord*>(lParam));
    return record ? JoinPick(*record) : 0;
  }
  return wl::TWindow::WindowProc(msg, wParam, lParam);
}

// With a thread already in the pane this just refreshes its rows in edit mode; otherwise a thread
// is made at the point and becomes the first end of a possible join.
void THemLayoutEdit::NewThreadAt(const HemPickRecord& point) {
  const bool editing = (graph_.options & kHemModeEdit) != 0;
  if (graph_.editPaneThreadId != 0) {
    // A press chose another thread: its times fill the rows.
    if (editing) RefreshRows();
    return;
  }
  auto* graph = dynamic_cast<THemGraph*>(graph_.graphWindow);
  if (!graph) return;
  const uint16_t id = graph->NewPointThread(point.x, point.y);
  graph_.newThread1 = id;
  if (id == 0) return;
  pick_ = {id, 0, point.x, point.y};
  // The thread chosen before is drawn again while lastChosenThread still holds its id; the new id
  // replaces it afterwards.
  if (id != graph_.lastChosenThread && graph_.lastChosenThread != 0)
    graph->SendMessage(kHemMsgDrawThread, 0, graph_.lastChosenThread);
  graph_.lastChosenThread = id;
}

void THemLayoutEdit::EndPicking() {
  graph_.DropNewThreads();
  if (graph_.graphWindow) graph_.graphWindow->PostMessage(kHemMsgRemoveCursors, (graph_.options & kHemModeEdit) ? 0 : 1);
}

// Finishes a drag from the remembered pick to the released point. The result is 0 when the drag
// was no join at all, and 1 otherwise, also when the thread operation refused.
int32_t THemLayoutEdit::JoinPick(const HemPickRecord& released) {
  // Id 0 stands for an empty place and passes; another id must still be found among one of the two
  // sets of threads.
  auto exists = [&](uint16_t id) { return id == 0 || graph_.vReal.IndexOf(id) >= 0 || graph_.vASOUP.IndexOf(id) >= 0; };
  HemPickRecord r = released;
  // A release on the very spot of the press is a click, not a join.
  const bool same = r.thread == pick_.thread && r.index == pick_.index && r.x == pick_.x && r.y == pick_.y;
  if ((r.thread != 0 && r.index < 0) || same || !exists(pick_.thread) || !exists(r.thread)) {
    EndPicking();
    pick_ = {};
    return 0;
  }
  auto* graph = dynamic_cast<THemGraph*>(graph_.graphWindow);
  if (r.thread == 0) {
    // Released on an empty place: a thread made there is the second end.
    const uint16_t id = graph ? graph->NewPointThread(r.x, r.y) : 0;
    graph_.newThread2 = id;
    if (id == 0) {
      EndPicking();
      return 1;
    }
    // From here on the new thread's first event is the second end, as if it had been picked. A
    // nonzero id also shows that the graph exists, so the pointer needs no test.
    r = {id, 0, r.x, r.y};
    graph->SendMessage(kHemMsgShowEvent, 0, reinterpret_cast<wl::LPARAM>(new HemPickRecord{id, 0, -1, -1}));
  }
  // Both ends on fact events of threads: the thread operations join them
  // (cut or combine, with their question) on a workstation that works
  // against field equipment; a simulating one keeps its graph as the
  // simulation recorded it. No undo step can be left open here: edits keep
  // none.
  if (pick_.thread != 0 && r.thread != 0 && !IsSimulatorMode()) {
    // A point counts only when its index lies below the number of fact events; later events are
    // not facts and cannot be cut or combined.
    auto factIndex = [&](uint16_t id, int32_t index) {
      const HemThread* t = graph_.vReal.FindById(id);
      if (!t) t = graph_.vASOUP.FindById(id);
      return t && index >= 0 && index < t->fact;
    };
    if (factIndex(pick_.thread, pick_.index) && factIndex(r.thread, r.index)) {
      const time_t now = GameClock::Instance().CurrentGameTime();
      if (pick_.thread == r.thread) {
        HemCutThread(graph_, pick_.thread, pick_.index, r.index, now);
      } else {
        HemCombineRequest request =
            HemCombineRequest::OfEvents(graph_, pick_.thread, pick_.index, r.thread, r.index, false);
        HemCombineThreads(graph_, request, now);
      }
    }
  }
  EndPicking();
  return 1;
}

// Moves the input to the row of another station, but only while the focus is already inside this
// column. Otherwise a change of the current row would pull the focus away from the graph.
void THemLayoutEdit::FocusRow(int32_t rowKey) {
  if (!(graph_.options & kHemModeEdit) || graph_.editPaneThreadId == 0 || rowKey == graph_.currentStationRow) return;
  bool inside = false;
  for (const wl::TWindow* w = wl::GetActiveWindowPtr(); w && !inside; w = w->GetParent()) inside = w == this;
  if (!inside) return;
  for (THemLayoutTime* row : rows_)
    if (row->RowKey() == rowKey && row->Filled()) {
      row->FirstLayout()->HoursEdit()->SetFocus();
      return;
    }
}

// Writes a row's typed times into the thread. True means the thread changed and the rows were
// refreshed; with false the thread is as it was.
bool THemLayoutEdit::ApplyRow(THemLayoutTime& row) {
  // A read-only row changes no thread, when its typing ends neither.
  if (row.Flags() & THemLayoutTime::kReadOnly) return false;
  std::optional<time_t> t1 = row.FirstTime(), t2 = row.SecondTime();
  if (!t1 || !t2 || !row.Filled()) return false;
  // A first time after the second pushes the second up to it: 10:20 and 10:15 become 10:20 twice.
  if (*t1 > *t2) {
    t2 = t1;
    row.ShowSecondTime(*t2);
  }
  const HemEvent e1 = row.FirstEvent(), e2 = row.LastEvent();
  // Leaving a row without a change must not open an edit, or the user would later be asked about
  // nothing.
  if (*t1 == e1.Moment && *t2 == e2.Moment) return false;
  // The change is tried on copies, so a refusal needs no undoing. The working copy in the shared
  // record lasts just for the attempt and is dropped whether or not it succeeds.
  std::optional<HemThreadCopy> s = HemCopyOfThread(graph_, graph_.editPaneThreadId);
  if (!s) return false;
  graph_.workingCopy = HemThreadCopy{s->record, HemRowWorkingCopy(*s, e1, e2, *t1, *t2), 0};
  graph_.workingCopy->fact = int32_t(graph_.workingCopy->events.size());
  HemThreadCopy changed = *s;
  const bool applied =
      HemApplyRowEdit(changed, graph_.workingCopy->events, e1, e2, GameClock::Instance().CurrentGameTime());
  graph_.workingCopy.reset();
  if (!applied) return false;
  // The first change of the thread opens its edit: the thread as it was is
  // kept for the undo.
  if (!graph_.backupCopy || graph_.backupCopy->record.ThId != s->record.ThId) graph_.backupCopy = std::move(*s);
  graph_.options |= kHemModeEditOpen;
  HemPutThreadEvents(graph_, changed);
  if (auto* graph = dynamic_cast<THemGraph*>(graph_.graphWindow)) graph->QueueThreadRedraw(s->record.ThId, true);
  RefreshRows();
  return true;
}

// Closes the open edit of a thread. With an id the user is asked: OK keeps the new times, another
// answer puts the backup's events back. With id 0 the changes stay without a question.
void THemLayoutEdit::CommitEdit(uint16_t id) {
  if (!(graph_.options & kHemModeEditOpen)) return;
  // Cleared before the question is shown, so that a second request arriving meanwhile finds no
  // open edit and returns at once.
  graph_.options &= ~kHemModeEditOpen;
  std::optional<HemThreadCopy> backup = std::move(graph_.backupCopy);
  // Moving out of an optional leaves it engaged with an emptied value; the reset is what makes it
  // count as having no backup.
  graph_.backupCopy.reset();
  graph_.workingCopy.reset();
  if (id != 0 && backup && graph_.vReal.IndexOf(backup->record.ThId) >= 0) {
    const bool keep = HemAskQuestion(graph_, 0) == wl::IDOK;
    if (keep) {
      if (HemThread* t = graph_.vReal.FindById(backup->record.ThId)) HemRefreshThread(*t, TF_NEED_BUILD_IMAGE);
    } else {
      HemPutThreadEvents(graph_, *backup);
    }
    if (auto* graph = dynamic_cast<THemGraph*>(graph_.graphWindow)) graph->QueueThreadRedraw(backup->record.ThId, true);
  }
  HideRows();
}

// Empties and hides the rows without destroying them, since RefreshRows uses them again.
void THemLayoutEdit::HideRows() {
  for (THemLayoutTime* row : rows_) {
    row->Clear();
    if (row->IsWindow()) row->Show(wl::SW_HIDE);
  }
}

// Builds the column again from the shared state: rows for the shown stations, the caption, and the
// times of the edited thread. Without a thread the rows stay hidden and the caption is removed.
void THemLayoutEdit::RefreshRows() {
  HideRows();
  // One row per station line shown, at the line's height below the header
  // (rows already made keep their order; new stations get new rows).
  std::vector<HemTimeRow> wanted;
  for (int32_t i = std::max(0, graph_.shownRowBegin);
       i < std::min<int32_t>(graph_.shownRowEnd, int32_t(graph_.stationRows.size())); ++i) {
    const HemStationRow& r = graph_.stationRows[size_t(i)];
    if (r.y < 0 || r.SecondESR != 0 || r.FirstESR == 0) continue;
    // The count before the push is this row's position, which keeps rows_ and wanted in step; the
    // filling below depends on equal indexes.
    PlaceRow(wanted.size(), r.FirstESR, i, headerHeight_ + r.y + r.height / 2);
    wanted.push_back({r.FirstESR, i});
  }
  HemThread* t = graph_.editPaneThreadId ? graph_.vReal.FindById(graph_.editPaneThreadId) : nullptr;
  if (number_) {
    const std::string caption = t && t->TrainNumber() ? std::to_string(t->TrainNumber()) : std::string();
    // Sent rather than posted, because the text belongs to a local string that is gone when this
    // block ends.
    number_->SendMessage(wl::WM_SETTEXT, 0, reinterpret_cast<wl::LPARAM>(t ? caption.c_str() : nullptr));
  }
  if (!t) return;
  const int32_t index = graph_.vReal.IndexOf(t->ThId);
  const std::span<HemEvent> events = graph_.vReal.Events(index);
  // The fact count is limited to the events at hand, so the span cannot reach past them.
  const std::span<const HemEvent> facts(events.data(), size_t(std::min<int32_t>(t->fact, int32_t(events.size()))));
  // A returning thread shows the visit around the event picked on it.
  std::optional<time_t> selected;
  if (pick_.thread == t->ThId)
    if (const std::optional<HemEvent> e = PickedEvent()) selected = e->Moment;
  HemFillTimeRows(facts, wanted, t->flags_data, selected);
  // There may be more rows than stations now, left over from a larger sheet; they stay hidden, as
  // do stations the thread does not visit.
  for (size_t n = 0; n < wanted.size() && n < rows_.size(); ++n) {
    if (!wanted[n].filled) continue;
    rows_[n]->Fill(facts[size_t(wanted[n].first)], facts[size_t(wanted[n].last)]);
    if (rows_[n]->IsWindow()) rows_[n]->Show(wl::SW_SHOW);
  }
}

// ---- the layout ------------------------------------------------------------

int32_t HemSplitPermille(bool stored, uint32_t value) {
  // Values outside 50..950, or none at all, give 200, a fifth of the layout's width, so that
  // neither the names nor the graph starts out squeezed away.
  if (!stored || value < 50 || value > 950) return 200;
  return int32_t(value);
}

// A key that cannot be opened and a value that cannot be read both end in the default.
int32_t HemReadSplitPermille() {
  plat::RegKey key;
  uint32_t value = 0;
  const bool stored = plat::RegKey::Open(plat::RegHive::CurrentUser, kSplitKey, key) == plat::RegOk &&
                      key.GetDword(kSplitValue, value) == plat::RegOk;
  return HemSplitPermille(stored, value);
}

int32_t HemSplitPermilleOfShare(double share) {
  // Written as a negated range so that a share that is not a number is caught as well; comparing
  // it directly would let it through. 0.25 gives 250, and 0.97 falls back to 200.
  if (!(share >= 0.05 && share <= 0.95)) share = 0.2;
  return std::clamp(int32_t(share * 1000), 50, 950);
}

void HemSaveSplitPermille(int32_t permille) {
  // Only a value that a later start takes as it is gets stored.
  if (permille < 50 || permille > 950) return;
  plat::RegKey key;
  if (plat::RegKey::Create(plat::RegHive::CurrentUser, kSplitKey, key) != plat::RegOk) return;
  key.SetDword(kSplitValue, uint32_t(permille));
}

// The tests run from weak to strong and a later match replaces an earlier one. For m = 0x6 the
// editing caption is chosen; with 0x20 added, 0x26, the forecast replaces it. The additions at the
// end apply to a caption that was found, so no bits means an empty text.
std::string HemLayoutCaption(uint32_t m, uint32_t s, bool extractChanged) {
  uint32_t id = 0;
  if ((m & 0x1) && !(m & 0x8)) id = kTextHemCaptionCalc;
  if ((m & 0x4) && !(m & 0x2)) id = kTextHemCaptionEditOpen;
  if ((m & 0x1) && (m & 0x8)) id = kTextHemCaptionCalcView;
  if ((m & 0x4) && (m & 0x2)) id = kTextHemCaptionEditing;
  if (s & 0x40) id = kTextHemCaptionAsoupAlone;
  if ((m & 0x20) && (m & 0x2)) id = kTextHemCaptionForecast;
  std::string text = id ? ResourceText(id).narrow : "";
  if (id == kTextHemCaptionForecast && (s & 0x80)) text += ResourceText(kTextHemCaptionBoundAsoup).narrow;
  if (!text.empty() && extractChanged) text += ResourceText(kTextHemCaptionExtract).narrow;
  return text;
}

// One field that differs from the values tested here is enough; the caption then gets its extract
// addition.
bool HemExtractChanged(const THemGlobal& g) {
  return g.extract.real_mask != 127 || g.extract.real_from != 0 || g.extract.real_to != 0 || g.extract.norm_mask != 117 || g.extract.norm_from != 0 ||
         g.extract.norm_to != 0;
}

void THemLayoutGraph::UpdateCaption() {
  const std::string text = HemLayoutCaption(hem_.options, hem_.options2, HemExtractChanged(hem_));
  // With no caption for the present state the windows keep the title they have.
  if (text.empty()) return;
  SetCaption(text.c_str());
  if (wl::TWindow* frame = GetParent()) frame->SetCaption(text.c_str());
}

// Works on numbers alone and moves no window. From the left come indicator, names, splitter, edit
// column, track column, graph and right names; from the top come tabs, banner, ruler, inner
// account strip, graph, account strip and low banner. At width 1000 with 200 permille, no
// indicator, a splitter of 5 and a column of 133, the names take 0..200, the splitter 200..205 and
// the column 205..338.
HemLayoutRects HemPlaceLayoutPanes(const HemLayoutSizes& s) {
  HemLayoutRects r;
  const int32_t tabBottom = s.tabHeight;
  const int32_t lowTop = s.height - s.lowBannerHeight;
  // Multiplied in 64 bits, so that width times permille cannot overflow.
  const int32_t namesWidth = int32_t(int64_t(s.width) * s.namesPermille / 1000);
  r.lowBanner = {0, lowTop, s.width, s.height};
  r.indicator = {0, tabBottom, s.indicatorWidth, lowTop};
  r.names = {r.indicator.right, tabBottom, r.indicator.right + namesWidth, lowTop};
  r.tabs = {r.names.right, 0, s.width, tabBottom};
  r.splitter = {r.names.right, 0, r.names.right + s.splitterWidth, lowTop};
  r.column = {r.splitter.right, tabBottom, r.splitter.right + s.columnWidth, lowTop};
  // The low banner begins to the right of the edit column, whose edge is known only now.
  r.lowBanner.left = r.column.right;
  r.vertNum = {s.width, 0, s.width, 0};
  r.rightNames = {s.width - s.rightNamesWidth, tabBottom, s.width, 0};
  const int32_t left = r.column.right + s.trackColumnWidth, right = r.rightNames.left;
  // Top and bottom are equal, so the lower ruler takes no height.
  r.bottomRuler = {left, lowTop, right, lowTop};
  r.account = {left, lowTop - s.accountHeight, right, lowTop};
  r.banner = {left, tabBottom, right, tabBottom + s.bannerHeight};
  r.topRuler = {left, r.banner.bottom, right, r.banner.bottom + s.rulerHeight};
  r.innerAccount = {left, r.topRuler.bottom, right, r.topRuler.bottom + s.accountHeight};
  // In a very low window the header can reach below the account strip; the graph then gets height
  // 0 and not a negative one.
  r.graph = {left, r.innerAccount.bottom, right, std::max(r.innerAccount.bottom, r.account.top)};
  r.trackColumn = {r.column.right, r.graph.top, left, r.account.top};
  r.vertNum = {s.width, r.graph.top, s.width, r.account.top};
  r.rightNames.bottom = r.account.top;
  return r;
}

// Creates the panes in an order that matters in places: the graph is given the names pane, and the
// account strips are given the graph. The tabs exist only for two or more visible sheets, so tabs_
// has to be tested wherever it is used.
THemLayoutGraph::THemLayoutGraph(THemGlobal& graph, wl::TWindow* parent, const char* title)
    : wl::TWindow(parent, title), hem_(graph) {
  Attr.Style = wl::WS_CHILD | wl::WS_VISIBLE;
  selectedTab_ = 0;
  if (graph.sheets.VisibleCount() >= 2) tabs_ = new THemTabControl(*this, graph);
  vertNum_ = new HemVertNum(this);
  ways_ = new WaysNumbers(graph, this, ResourceText(kTextHemWaysTitle).narrow);
  ruler_ = new HoursWindow(graph, this);
  bottomRuler_ = new HoursWindow(graph, this);
  // The names pane is the graph's companion: it shows the current row.
  names_ = new THemNames(graph, this, "LNames", true);
  graph_ = new THemGraph(graph, this, names_, ResourceText(kTextHemGraphTitle).narrow);
  banner_ = new HemBanner(graph, this);
  column_ = new THemLayoutEdit(graph, this);
  rightNames_ = new THemNames(graph, this, "RNames", false);
  splitter_ = new THemSplitter(*this, 5);
  splitter_->SetPane(names_);
  lowBanner_ = new HemLowBanner(graph, this);
  runTimes_ = new PVXWindow(graph, this);
  HemAccountCreateStrips(graph, this, graph_);
  // The edit pane finds its way to the names and rectangles through this pointer.
  graph.layoutWindow = this;
}

namespace {

std::vector<std::string> VisibleSheetNames(const HemSheetSet& sheets) {
  std::vector<std::string> names;
  // Tabs count the visible sheets only, so a tab's position is translated into the sheet's own
  // index before the name is read.
  for (int32_t i = 0; i < sheets.VisibleCount(); ++i) names.push_back(sheets.SheetName(sheets.TabAt(i, true).sheet));
  return names;
}

}  // namespace

THemLayoutGraph::~THemLayoutGraph() {
  // Cleared only if it still points here, so that another layout registered in the meantime stays
  // known.
  if (hem_.layoutWindow == this) hem_.layoutWindow = nullptr;
}

int32_t THemLayoutGraph::Scale() const { return graph_ ? graph_->ScalePixels() : 0; }

// The split, the tabs and the track column's width are settled first, because the Relayout at the
// end measures with them.
void THemLayoutGraph::SetupWindow() {
  wl::TWindow::SetupWindow();
  splitPermille_ = HemReadSplitPermille();
  UpdateCaption();
  if (tabs_) {
    tabs_->SetTabs(VisibleSheetNames(hem_.sheets));
    // The first tab is lit, and a tab remembered from an earlier tab window then replaces it.
    tabs_->SelectTab(0);
    if (selectedTab_ != 0) tabs_->SelectTab(selectedTab_);
  }
  trackColumnWidth_ = HemSheetShowsTracks(hem_) ? ways_->PreferredWidth() : 0;
  Relayout();
}

void THemLayoutGraph::ShowSheetNames() {
  if (tabs_) tabs_->RenameTabs(VisibleSheetNames(hem_.sheets));
  RedrawAllViews();
}

// Used when the set of visible sheets changes. Tab 0 is chosen and the sheet set is switched to
// match it; otherwise the rows of the former sheet would stay under the new tab.
void THemLayoutGraph::RebuildSheetTabs() {
  if (!tabs_) return;
  tabs_->SetTabs(VisibleSheetNames(hem_.sheets));
  // No visible sheet: no tab, and no switch moves the graph.
  if (tabs_->Count() == 0) {
    tabs_->Invalidate();
    return;
  }
  tabs_->SelectTab(0);
  const int32_t pages = hem_.sheets.Switch(0, 0);
  if (pages != 0 && !hem_.stationRows.empty()) {
    hem_.FitStationRows(pages, true);
    RedrawAllViews();
  }
}

// The one place where the panes get their positions. It reads the current widths and flags, so a
// caller changes these first and then calls here.
void THemLayoutGraph::Relayout() {
  const wl::TRect c = GetClientRect();
  HemLayoutSizes s;
  s.width = c.Width();
  s.height = c.Height();
  // The print form leaves out what serves only for work on the screen: tabs, splitter, edit column
  // and track column get size 0, and their room goes to the graph.
  const bool screen = !printForm_;
  s.tabHeight = tabs_ && screen ? tabs_->TabHeight() + 5 : 0;
  s.indicatorWidth = runTimes_ && (hem_.options2 & PMT_SHOW) ? runTimes_->PreferredWidth() : 0;
  s.namesPermille = splitPermille_;
  s.splitterWidth = screen && splitter_ ? splitter_->Width() : 0;
  s.columnWidth = screen ? columnWidth_ : 0;
  s.trackColumnWidth = screen ? trackColumnWidth_ : 0;
  // Three lines and 6 pixels of margin: a line height of 14 gives 48.
  s.bannerHeight = banner_ ? 3 * banner_->LineHeight() + 6 : 0;
  s.rulerHeight = ruler_ ? HoursRulerFontSize() + 4 : 0;
  s.lowBannerHeight = lowBanner_ ? lowBanner_->Height() : 0;
  s.accountHeight = HemAccountStripsHeight(hem_);
  rects_ = HemPlaceLayoutPanes(s);
  auto put = [](wl::TWindow* w, const wl::TRect& r) {
    // Panes may be absent or not yet created as windows; they are placed by a later call.
    if (w && w->IsWindow()) w->MoveWindow(r, true);
  };
  put(tabs_, rects_.tabs);
  put(names_, rects_.names);
  put(splitter_, rects_.splitter);
  put(column_, rects_.column);
  put(ways_, rects_.trackColumn);
  put(runTimes_, rects_.indicator);
  if (runTimes_) {
    // The pane's levels follow the station rows below the graph's header.
    runTimes_->SetHeaderHeight(rects_.graph.top - rects_.indicator.top);
    // The entries are built before they are laid out, and both follow the new header height.
    runTimes_->BuildEntries();
    runTimes_->LayoutEntries();
  }
  if (column_) column_->SetHeaderHeight(rects_.graph.top - rects_.column.top);
  put(banner_, rects_.banner);
  put(ruler_, rects_.topRuler);
  put(bottomRuler_, rects_.bottomRuler);
  put(lowBanner_, rects_.lowBanner);
  put(graph_, rects_.graph);
  if (graph_ && graph_->IsWindow()) graph_->SizeChanged(0, {rects_.graph.Width(), rects_.graph.Height()});
  put(rightNames_, rects_.rightNames);
  put(vertNum_, rects_.vertNum);
  HemAccountPlaceStrips(hem_, rects_.innerAccount, rects_.account);
  // The names are offset by the header's height, which can change while the pane keeps its own
  // size; no size message would then ask for a rebuild.
  if (names_) names_->Rebuild();
}

void THemLayoutGraph::ShowIndicatorPanel(bool show) {
  // The pane follows the option word's show flag.
  if (show)
    hem_.options2 |= PMT_SHOW;
  else
    hem_.options2 &= ~PMT_SHOW;
  Relayout();
}

void THemLayoutGraph::ApplySplitPercent() {
  splitPermille_ = HemReadSplitPermille();
  Relayout();
}

// The share counts everything beside the graph except the splitter: 750 pixels of graph out of
// 1000 free give 0.25, which is stored as 250. It measures the graph as placed, so the layout has
// to be up to date.
void THemLayoutGraph::SaveSplitPercent() {
  const int32_t free = GetClientRect().Width() - (splitter_ ? splitter_->Width() : 5);
  if (free <= 0 || !graph_) return;
  const double share = 1.0 - double(graph_->GetClientRect().Width()) / double(free);
  // The pane keeps the width it has now; the stored share is for the
  // next start.
  HemSaveSplitPermille(HemSplitPermilleOfShare(share));
}

// Turns the distance dragged into a new share. Names of 200 pixels moved by 55 in a layout of 1000
// make 25.5, cut to 25 percent or 250 permille. The panes are placed before the share is saved,
// because saving measures the graph.
void THemLayoutGraph::SplitterMoved(int32_t moved) {
  const int32_t width = GetClientRect().Width();
  if (!names_ || !names_->IsWindow() || width <= 0) return;
  // A whole percentage of the layout's width, as it stands (also 0).
  const int32_t percent = int32_t(double(names_->GetClientRect().Width() + moved) * 100.0 / double(width));
  splitPermille_ = percent * 10;
  Relayout();
  RedrawAllViews();
  SaveSplitPercent();
}

// ---- the splitter ----------------------------------------------------------

THemSplitter::THemSplitter(THemLayoutGraph& layout, int32_t w, wl::TModule* module)
    : wl::TWindow(&layout, "HemSplitter", module), layout_(layout), width(w) {
  Attr.Style = wl::WS_CHILD | wl::WS_VISIBLE;
}

void THemSplitter::SetupWindow() {
  wl::TWindow::SetupWindow();
  cursor = wl::TWindow::kSizeWECursor;
  SetCursor(nullptr, cursor);
  // Kept in screen coordinates, as are the track and the confining area, so they can be compared
  // directly.
  rect = GetWindowRect();
}

void THemSplitter::Paint(wl::TDC& dc, bool, wl::TRect&) {
  // A raised border taller than the bar: only its vertical edges show.
  const wl::TRect r = GetClientRect();
  dc.FillRect(r, wl::TBrush(wl::Rgb(192, 192, 192)));
  dc.FillRect({r.left, r.top - 3, r.left + 1, r.bottom + 3}, wl::TBrush(wl::Rgb(255, 255, 255)));
  dc.FillRect({r.right - 1, r.top - 3, r.right, r.bottom + 3}, wl::TBrush(wl::Rgb(128, 128, 128)));
}

void THemSplitter::HemLayoutSetPaneWidth(int32_t w) {
  width = w;
  layout_.Relayout();
}

wl::TRect THemSplitter::LayoutScreenRect() const {
  const wl::TRect c = layout_.GetClientRect();
  return {layout_.ClientToScreen(c.TopLeft()), c.Size()};
}

// The part of the dragged bar inside the layout; inverting more would leave marks on neighbouring
// windows.
wl::TRect THemSplitter::VisibleTrack() const { return track & LayoutScreenRect(); }

wl::TPoint THemSplitter::Confined(wl::TPoint p) const {
  // An empty area means no confinement.
  if (confine_.IsEmpty()) return p;
  // The inner maximum keeps the upper limit from falling below the lower one when the layout is
  // narrower than the bar, which std::clamp does not allow.
  return {std::clamp(p.x, confine_.left, std::max(confine_.left, confine_.right)),
          std::clamp(p.y, confine_.top, std::max(confine_.top, confine_.bottom - 1))};
}

void THemSplitter::StartDrag() {
  dragging = 1;
  rect = GetWindowRect();
  track = rect;
  // The pointer stays over the layout, the bar's right edge at most at the
  // layout's (the pointer is clamped here: the toolkit clips no cursor).
  confine_ = LayoutScreenRect();
  // The pointer sets the bar's left edge. With the layout's right edge at 1000 and a bar of 5 the
  // pointer stops at 995, and the bar still fits.
  confine_.right -= width;
}

void THemSplitter::FollowMouse(wl::TPoint screen) {
  if (!dragging) return;
  const wl::TPoint at = Confined(screen);
  SetCursor(nullptr, cursor);
  // Inverting the same place twice restores it. The old bar is taken away before the track moves,
  // as the rectangle is computed from the track, and the new one is drawn after.
  if (drawn) wl::InvertScreenRect(layout_, VisibleTrack());
  track.MoveTo(at.x, track.top);
  wl::InvertScreenRect(layout_, VisibleTrack());
  drawn = 1;
}

// Ends a drag once; a second call, such as a loss of focus after the release, finds no drag and
// does nothing.
void THemSplitter::EndDrag() {
  if (!dragging) return;
  dragging = 0;
  ReleaseConfinement();
  // A bar that was never drawn is not inverted back (that would leave one).
  if (drawn) wl::InvertScreenRect(layout_, VisibleTrack());
  // The distance needs the start position, so it is taken before rect is overwritten.
  const int32_t moved = track.left - rect.left;
  rect = track;
  drawn = 0;
  if (pane && pane->IsWindow()) layout_.SplitterMoved(moved);
  // The layout rounds to a whole percentage, so the bar may stand a little away from where it was
  // dropped; its real place is read back.
  rect = GetWindowRect();
}

wl::LRESULT THemSplitter::WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  const auto screenPoint = [this, lParam] {
    return ClientToScreen({int16_t(lParam & 0xFFFF), int16_t((lParam >> 16) & 0xFFFF)});
  };
  switch (msg) {
    case wl::WM_SIZE:
    case wl::WM_MOVE: {
      const wl::LRESULT r = wl::TWindow::WindowProc(msg, wParam, lParam);
      // During a drag rect must keep the place where the drag began, or the distance at the end
      // would be wrong.
      if (!dragging) rect = GetWindowRect();
      return r;
    }
    case wl::WM_LBUTTONDOWN:
      StartDrag();
      return 0;
    case wl::WM_MOUSEMOVE:
      FollowMouse(screenPoint());
      return 0;
    case wl::WM_LBUTTONUP:
      // The release may come at a point that no mouse move reported, so the bar follows it there
      // first.
      if (dragging) FollowMouse(screenPoint());
      EndDrag();
      return 0;
    case wl::WM_KILLFOCUS:
      // A drag that loses the mouse ends where the bar is, freeing the
      // pointer.
      EndDrag();
      return wl::TWindow::WindowProc(msg, wParam, lParam);
    default:
      return wl::TWindow::WindowProc(msg, wParam, lParam);
  }
}

// Opens or closes the edit column by its width; nothing happens when the width stays the same.
void THemLayoutGraph::ShowEditColumn(bool show) {
  const int32_t width = show && column_ ? column_->PreferredWidth() : 0;
  if (width == columnWidth_ || !graph_ || !column_) return;
  columnWidth_ = width;
  // The focus leaves the column before it shrinks, so a row under edit gets its loss of focus, and
  // applies its times, while it is still filled.
  if (!show) SetFocus();
  // Placing comes before the refresh because it sets the header height from which the rows'
  // positions are counted.
  Relayout();
  if (show)
    column_->RefreshRows();
  else
    column_->HideRows();
}

void THemLayoutGraph::ShowTrackColumn(bool show) {
  const int32_t width = show && ways_ ? ways_->PreferredWidth() : 0;
  // An unchanged width skips the placing, so callers that changed the rows still have to redraw
  // the views.
  if (width == trackColumnWidth_) return;
  trackColumnWidth_ = width;
  Relayout();
}

// Repaints the views without moving them. The names need a rebuild and not just a repaint, since
// their positions come from the station rows.
void THemLayoutGraph::RedrawAllViews() {
  if (ways_ && ways_->IsWindow()) ways_->Invalidate(true);
  if (names_) names_->Rebuild();
  if (rightNames_) rightNames_->Rebuild();
  if (graph_ && graph_->IsWindow()) graph_->SendMessage(kHemMsgColorsChanged);
  if (banner_ && banner_->IsWindow()) banner_->Invalidate(true);
  for (HoursWindow* ruler : {ruler_, bottomRuler_})
    if (ruler && ruler->IsWindow()) ruler->Invalidate(true);
  if (lowBanner_ && lowBanner_->IsWindow()) lowBanner_->Invalidate(true);
  if (runTimes_ && runTimes_->IsWindow()) runTimes_->Invalidate(true);
}

void THemLayoutGraph::EnterPrintForm(wl::TDC&, const wl::TSize&) {
  if (printForm_) return;
  // Holding a value here is what marks the print form, and Relayout tests it. It keeps the time at
  // the graph's left edge, and a repeated call must not replace that with the page's.
  printForm_ = ScreenForm{graph_ ? graph_->Origin() : 0};
  Relayout();
}

void THemLayoutGraph::LeavePrintForm() {
  if (!printForm_) return;
  const ScreenForm saved = *printForm_;
  // Emptied before Relayout, which would otherwise lay out the page again; the saved form was
  // copied for that reason. The origin is set afterwards, on a graph that has its screen size
  // back.
  printForm_.reset();
  Relayout();
  if (graph_ && graph_->Origin() != saved.origin) graph_->SetTimeOrigin(saved.origin);
}

void THemLayoutGraph::EvSize(unsigned sizeType, const wl::TSize& size) {
  wl::TWindow::EvSize(sizeType, size);
  Relayout();
}

// Moves by one sheet or page. With tabs the sheet set decides how far the rows move, and the
// highlight follows if a tab exists there and the view is not zoomed. Without tabs the step goes
// straight to the rows.
void THemLayoutGraph::PageSheets(int step) {
  if (tabs_ && tabs_->Count() > 0) {
    const int32_t from = tabs_->HighlightedTab();
    const int32_t pages = hem_.sheets.Switch(from, step);
    if (pages != 0) hem_.FitStationRows(pages, true);
    if (!(hem_.options & kHemModeSpecialView)) {
      const int32_t next = from + step;
      if (next >= 0 && next < tabs_->Count()) tabs_->SelectTab(next);
    }
  } else {
    hem_.FitStationRows(step, true);
  }
  // The new sheet may show tracks where the old one did not, so the column's width is checked
  // after the rows are fitted.
  ShowTrackColumn(HemSheetShowsTracks(hem_));
  RedrawAllViews();
}

// Returns true when the key was dealt with, which keeps it from the base window. The codes tested
// run without a gap from Page Up to the down arrow.
bool THemLayoutGraph::KeyDown(unsigned key, wl::LPARAM flags) {
  if (key < kVkPrior || key > kVkDown) return false;
  // Keys of the pad with Num Lock off move a selected item while editing;
  // moving items comes with the editing of the graph.
  if (!(flags & kExtendedKey) && (hem_.options & kHemModeEdit)) return true;
  // The low word counts the repeats gathered in one message; 0 is treated as 1, so that a key
  // press has an effect.
  const int32_t repeat = std::max<int32_t>(1, int32_t(flags & 0xFFFF));
  const bool control = wl::GetAsyncKeyState(wl::VK_CONTROL) & 0x8000;
  switch (key) {
    case kVkLeft:
    case kVkRight: {
      // In seconds: 5 minutes per repeat, or an hour with Control. Three repeats move by 900
      // seconds, or by 3 hours with Control.
      const time_t step = (control ? 60 : 5) * time_t(repeat) * 60;
      if (graph_) graph_->ScrollBy(key == kVkLeft ? step : -step);
      break;
    }
    case kVkUp:
    case kVkDown:
      if (graph_) graph_->Zoom(graph_->ScalePixels() + (key == kVkUp ? repeat : -repeat));
      break;
    case kVkPrior:
    case kVkNext:
      PageSheets(key == kVkPrior ? -1 : 1);
      return true;
    default:
      return true;  // Home and End do nothing here
  }
  // Automatic repeats are left out, so the counter holds the number of arrow keys now down.
  // Paging, Home and End returned above and do not count.
  if (!(flags & kWasDown)) {
    ++keyScrollCount_;
    if (graph_) graph_->SetKeyboardScrolling(true);
  }
  return true;
}

// Accepts the same arrow keys as KeyDown counts, so that the counter comes back to 0. With two
// arrows held, keyboard scrolling ends when the second is let go.
void THemLayoutGraph::KeyUp(unsigned key, wl::LPARAM flags) {
  if (key != kVkLeft && key != kVkUp && key != kVkRight && key != kVkDown) return;
  if (!(flags & kExtendedKey) && (hem_.options & kHemModeEdit)) return;
  if (keyScrollCount_ > 0 && --keyScrollCount_ == 0 && graph_) graph_->SetKeyboardScrolling(false);
}

wl::LRESULT THemLayoutGraph::WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  switch (msg) {
    case wl::WM_KEYDOWN:
      if (KeyDown(unsigned(wParam), lParam)) return 0;
      break;
    case wl::WM_KEYUP:
      KeyUp(unsigned(wParam), lParam);
      break;
    case wl::WM_SYSKEYDOWN:
      // Alt+F3 closes the active window of the main window's client.
      if (wParam == kVkF3) {
        for (wl::TWindow* w = GetParent(); w; w = w->GetParent()) {
          auto* client = dynamic_cast<wl::TMDIClient*>(w);
          if (!client) continue;
          if (wl::TMDIChild* active = client->GetActiveMDIChild()) active->PostMessage(wl::WM_CLOSE);
          break;
        }
        return 0;
      }
      break;
    case wl::WM_CHAR:
      // The space shows the current time.
      if (wParam == ' ' && graph_) graph_->SetTimeOrigin(graph_->NowOrigin());
      break;
    case kHemSumsRecomputed:
      // The indicator bar shows the new speeds.
      ShowIndicatorSpeeds(HemIndicatorBar(), hem_.categories.indicators);
      return 0;
    case kHemMsgColorsChanged:
      // The track numbers pane hears of the new colours and fonts before its preferred width is
      // asked for below; the order lets the layout use the new width.
      if (ways_ && ways_->IsWindow()) ways_->SendMessage(kHemMsgColorsChanged);
      if (runTimes_ && runTimes_->IsWindow()) runTimes_->SendMessage(kHemMsgColorsChanged);
      trackColumnWidth_ = HemSheetShowsTracks(hem_) && ways_ ? ways_->PreferredWidth() : 0;
      Relayout();
      RedrawAllViews();
      return 0;
    default:
      break;
  }
  return wl::TWindow::WindowProc(msg, wParam, lParam);
}
