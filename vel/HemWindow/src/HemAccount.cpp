// The accounting strips: their marks, periods, painting and hover.
#include "HemWindow/HemAccount.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Hem/HemColors.h"
#include "Hem/HemDraw.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemIdentity.h"
#include "Hem/HemRecords.h"
#include "HemWindow/HemGraph.h"
#include "HemWindow/HemLayout.h"
#include "HemWindow/HemWindows.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/printer.h"

namespace {

// Keeps numbered reception and delivery marks on a time axis, in strips linked through next_ from
// graph.accountStrip. HemAccountAddThread picks a thread's events, AddMark finds the strip by key,
// MoveOrAdd and PlaceMark put the mark into a period, and Renumber gives it its number. OnScale
// sets the scale that TimeToX reads, so positions mean nothing before it has run. Paint stores
// each mark's rectangle, and the hover code tests the mouse against those. Highlights start at the
// first strip and are handed down the chain.
constexpr const char* kAccountSection = "Учет";
constexpr const char* kReceptionItem = "Учёт приёма";
constexpr const char* kDeliveryItem = "Учёт сдачи";
constexpr const char* kHighlightItem = "Выделенная нитка";
constexpr const char* kBackgroundItem = "Фон окна графика";
constexpr int32_t kFallbackFontSize = 9;
constexpr int32_t kMarkTop = 2;
constexpr int32_t kArrowDrop = 6;  // an up arrow puts the box this much lower

// In print layout the printer's style is preferred, with the screen's as the substitute. A missing
// style or a size of 0 gives size 9, so height -9; a negative height asks GDI for the character
// height rather than the cell height.
wl::TFont StripFont() {
  wl::TFont f;
  const int item = HemColorFontTable::FindItem(kReceptionItem);
  const HemFontSpec* style = nullptr;
  if (item >= 0) {
    if (wl::PrintLayout()) style = HemColors().Font(item, HemColorFontTable::Printer);
    if (!style) style = HemColors().Font(item, HemColorFontTable::Screen);
  }
  f.height = -(style && style->size > 0 ? style->size : kFallbackFontSize);
  if (style) {
    f.weight = style->bold ? wl::FW_BOLD : wl::FW_NORMAL;
    f.italic = style->italic;
  }
  return f;
}

wl::TColor ItemColour(const char* name, wl::TColor fallback) {
  const int item = HemColorFontTable::FindItem(name);
  if (item < 0) return fallback;
  // The printer's colour applies only when output goes to paper, whereas StripFont already
  // switches for the print layout.
  if (wl::PrintingToPaper())
    if (const uint32_t* c = HemColors().Color(item, HemColorFontTable::Printer)) return *c;
  return HemColors().ColorOf(name, fallback);
}

// The end is exclusive, so a moment on the border of two adjoining periods belongs to the later
// one only.
bool InPeriod(const AccountPeriod& p, time_t t) { return p.start <= t && t < p.end; }

std::string DateTimeText(time_t t) {
  struct tm u {};
  // The time is broken down without a zone shift, so the text shows the stored value as it stands.
  gmtime_r(&t, &u);
  char text[64];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d", u.tm_mday, u.tm_mon + 1, u.tm_year + 1900, u.tm_hour,
                u.tm_min);
  return text;
}

}  // namespace

// ---- a mark ------------------------------------------------------------------

void AccountMark::Paint(wl::TDC& dc, int32_t centreX, const AccountPaintContext& ctx, const wl::TColor* highlight) {
  const wl::TColor colour = highlight ? *highlight : IsReception() ? ctx.reception : ctx.delivery;
  dc.SelectObject(wl::TPen(colour, 1));
  dc.SetTextColor(colour);
  wl::TRect box = ctx.box;
  // The up arrow needs its room above the box: the box then starts at 2 + 6 = 8, grows to 7 below,
  // and the arrow's tip stands at 1.
  box.MoveTo(centreX - width / 2, kMarkTop + ((flags & kAccArrowUp) ? kArrowDrop : 0));
  dc.DrawText(std::to_string(number), box, wl::DT_CENTER | wl::DT_VCENTER | wl::DT_SINGLELINE);
  box = {box.left - 1, box.top - 1, box.right + 1, box.bottom + 1};
  dc.SelectObject(wl::TBrush::Hollow());
  if (IsReception())
    dc.Ellipse(box);
  else
    dc.Rectangle(box);
  const int32_t cx = (box.left + box.right) / 2;
  if (flags & kAccArrowUp) {
    dc.MoveTo(cx, box.top - 6);
    dc.LineTo(cx, box.top);
    dc.MoveTo(cx, box.top - 6);
    dc.LineTo(cx + 3, box.top - 3);
    dc.MoveTo(cx, box.top - 6);
    dc.LineTo(cx - 3, box.top - 3);
  } else {
    dc.MoveTo(cx, box.bottom + 4);
    dc.LineTo(cx, box.bottom - 1);
    dc.MoveTo(cx, box.bottom + 4);
    dc.LineTo(cx - 3, box.bottom + 1);
    dc.MoveTo(cx, box.bottom + 4);
    dc.LineTo(cx + 3, box.bottom + 1);
  }
  // The rectangle excludes the arrow. Hover tests and partial redraws use it, so a mark that was
  // not painted yet cannot be hovered.
  rect = box;
}

// ---- the strip -----------------------------------------------------------------

HemAccount::HemAccount(wl::TWindow* parent, HemAccount* next, THemGlobal& graph, bool upper, int32_t key,
                       const char* title)
    : wl::TWindow(parent, title), graph_(graph), next_(next), upper_(upper), key_(key) {
  MeasureBox();
}

HemAccount::~HemAccount() {
  // The strip leaves the chain the graph keeps.
  if (graph_.accountStrip == this) graph_.accountStrip = next_;
  // The head was dealt with above; this covers a strip further down, whose predecessor must skip
  // it.
  for (HemAccount* s = HemAccountChain(graph_); s; s = s->next_)
    if (s->next_ == this) s->next_ = next_;
}

HemAccount* HemAccountChain(const THemGlobal& graph) { return dynamic_cast<HemAccount*>(graph.accountStrip); }

// With an empty chain the strip itself is returned, so callers need no null test.
HemAccount* HemAccount::First() const {
  HemAccount* first = HemAccountChain(graph_);
  return first ? first : const_cast<HemAccount*>(this);
}

// Makes a box for two digits that is close to square, rounding the growth up. A text of 14 by 16
// grows by 1 on each side to 16 by 16; one of 13 by 16 grows by 2 and becomes 17 by 16.
void HemAccount::MeasureBox() {
  wl::TMemoryDC dc(1, 1);
  dc.SelectObject(StripFont());
  const wl::TSize text = dc.GetTextExtent("88");
  const int32_t w = std::max(text.cx, 1), h = std::max(text.cy, 1);
  const int32_t side = std::max(w, h);
  const int32_t growX = (side - w + 1) / 2, growY = (side - h + 1) / 2;
  box_ = {-growX, -growY, w + growX, h + growY};
  box_.MoveTo(0, 0);
}

// The 10 extra pixels hold the top margin, the frame and either arrow. For a box 16 high the down
// arrow's tip is at 23 and the up arrow's box ends at 25, both within 26.
int32_t HemAccount::StripHeight() const { return std::max(box_.Width(), box_.Height()) + 2 + 8; }

// Rounds to the nearest pixel, halves away from zero on both sides of the origin. With 600 pixels
// for 60 minutes, 93 seconds is 15.5 pixels and gives 16, and -93 gives -16. The clamp comes
// before the narrowing to 32 bits, and the lower limit of 1 keeps the divisor above zero.
int32_t HemAccount::TimeToX(time_t t) const {
  const int64_t span = int64_t(std::max(minutes_, 1)) * 60;
  const int64_t num = (int64_t(t) - int64_t(origin_)) * std::max(pixels_, 1);
  const int64_t x = num >= 0 ? (num + span / 2) / span : -((-num + span / 2) / span);
  return static_cast<int32_t>(std::clamp<int64_t>(x, -1000000000, 1000000000));
}

void HemAccount::PlaceMark(AccountPeriod& p, AccountMark m) {
  // wantedX keeps the place the time asks for, while x may be pushed aside by the period's edges
  // or by the layout.
  m.x = m.wantedX = TimeToX(m.time);
  m.width = box_.Width() + 2;
  const int32_t w = m.width;
  // The mark must lie wholly inside its period. With width 18 and xEnd 100 the centre goes no
  // further than 92. The left edge is applied last, so it wins in a period narrower than the mark.
  if (m.x + w / 2 + w % 2 > p.xEnd + 1) m.x = p.xEnd + 1 - w / 2 - w % 2;
  if (m.x - w / 2 < p.xStart) m.x = p.xStart + w / 2;
  AccountLayout layout(p.marks, p.xStart, p.xEnd + 1);
  layout.Place(layout.Insert(m));
  // A mark put between others changes the numbers after it; Renumber does the counting later.
  p.renumber = true;
  const bool found = std::any_of(p.marks.begin(), p.marks.end(), [&](const AccountMark& k) {
    return k.ThId == m.ThId && k.flags == m.flags && k.time == m.time;
  });
  if (!found) {
    // The layout lost the mark it was given: the strip goes on with the
    // others.
    LogError("Учёт: отметка нитки %d не найдена после вставки", int(m.ThId));
    Invalidate();
  }
}

// Ensures that the thread has a mark of this kind at time t: one in the right period is moved, one
// in another period is removed and made anew.
void HemAccount::MoveOrAdd(int kind, uint16_t thId, time_t t) {
  const uint32_t kindFlag = kind ? kAccReception : kAccDelivery;
  bool kept = false;
  for (AccountPeriod& p : periods_) {
    for (size_t i = 0; i < p.marks.size();) {
      // A copy is taken because the removal below changes the vector the mark lives in.
      AccountMark m = p.marks[i];
      if (m.ThId != int16_t(thId) || !(m.flags & kindFlag)) {
        ++i;
        continue;
      }
      AccountLayout layout(p.marks, p.xStart, p.xEnd + 1);
      if (!InPeriod(p, t)) {
        layout.Remove(m);
        p.renumber = true;
        // The index stays, since the next mark has moved into the removed one's place.
        continue;
      }
      kept = true;
      // An unchanged mark is left alone, so its period is not flagged and nothing is renumbered.
      if (TimeToX(t) != m.wantedX || m.time != t) {
        layout.Remove(m);
        m.time = static_cast<int32_t>(t);
        PlaceMark(p, m);
      }
      break;
    }
    if (kept) return;
  }
  AccountMark m;
  m.ThId = int16_t(thId);
  m.time = static_cast<int32_t>(t);
  // In the upper strip receptions point down and deliveries up; in the lower strip it is the other
  // way round.
  m.flags = kindFlag | (((kind && !upper_) || (!kind && upper_)) ? kAccArrowUp : kAccArrowDown);
  auto p = std::find_if(periods_.begin(), periods_.end(), [&](const AccountPeriod& q) { return InPeriod(q, t); });
  if (p == periods_.end()) {
    AccountPeriod fresh;
    AccountPeriodOf(t, fresh.start, fresh.end);
    fresh.xStart = TimeToX(fresh.start);
    fresh.xEnd = TimeToX(fresh.end);
    periods_.push_back(std::move(fresh));
    // push_back may move the storage, so the iterator is taken afresh.
    p = periods_.end() - 1;
  }
  PlaceMark(*p, m);
}

// Returns the key of the strip that took the mark, or 0 when no strip from here on has that key;
// HemAccountAddThread relies on this.
int32_t HemAccount::AddMark(int32_t key, int kind, uint16_t thId, time_t t) {
  if (key != key_) return next_ ? next_->AddMark(key, kind, thId, t) : 0;
  MoveOrAdd(kind, thId, t);
  Rebuild(false);
  return key_;
}

void HemAccount::RemoveThread(uint16_t thId) {
  if (next_) next_->RemoveThread(thId);
  for (AccountPeriod& p : periods_) {
    AccountLayout layout(p.marks, p.xStart, p.xEnd + 1);
    // Going backwards keeps the indices still to be visited valid when a mark is removed.
    for (size_t i = p.marks.size(); i-- > 0;)
      if (p.marks[i].ThId == int16_t(thId) && layout.Remove(p.marks[i])) p.renumber = true;
  }
  // A rectangle left behind would make OnMouseMove return early over a mark that is gone.
  if (hoveredId_ == thId) hoveredId_ = 0, hoveredRect_ = {};
  Renumber(false);
}

void HemAccount::Renumber(bool all) {
  bool any = false;
  for (AccountPeriod& p : periods_) {
    if (!all && !p.renumber) continue;
    int32_t receptions = 0, deliveries = 0;
    // Receptions and deliveries are counted apart, from 1 in each period and in the order of the
    // vector: reception, delivery, reception become 1, 1, 2.
    for (AccountMark& m : p.marks) m.number = m.IsReception() ? ++receptions : ++deliveries;
    p.renumber = false;
    any = true;
  }
  if (any && IsWindow()) Invalidate();
}

// Drops marks whose thread has left vReal, then renumbers. The result is true when a checked
// period was already flagged or lost a mark, here or further down the chain.
bool HemAccount::Rebuild(bool force) {
  bool changed = false;
  for (AccountPeriod& p : periods_) {
    if (!force && !p.renumber) continue;
    AccountLayout layout(p.marks, p.xStart, p.xEnd + 1);
    for (size_t i = p.marks.size(); i-- > 0;)
      if (!graph_.vReal.FindById(uint16_t(p.marks[i].ThId)) && layout.Remove(p.marks[i])) {
        p.renumber = true;
        changed = true;
      }
    // This has to be read before Renumber, which clears the flags.
    if (p.renumber) changed = true;
  }
  Renumber(force);
  // The call stands left of the || so that the next strip is rebuilt even when this one has
  // changed.
  if (next_) changed = next_->Rebuild(force) || changed;
  return changed;
}

// Places every mark again from its time, because the old x values contain shifts made for the old
// scale.
void HemAccount::Recompute() {
  for (AccountPeriod& p : periods_) {
    p.xStart = TimeToX(p.start);
    p.xEnd = TimeToX(p.end);
    std::vector<AccountMark> marks = std::move(p.marks);
    // A moved-from vector has no guaranteed content, so it is emptied before the marks go back in.
    p.marks.clear();
    std::sort(marks.begin(), marks.end(), [](const AccountMark& a, const AccountMark& b) { return a.time < b.time; });
    for (const AccountMark& m : marks) PlaceMark(p, m);
  }
  Renumber(true);
}

void HemAccount::OnScale(int32_t pixels, int32_t minutes, time_t origin) {
  const time_t oldOrigin = origin_;
  const bool rescaled = pixels != pixels_ || minutes != minutes_;
  origin_ = origin;
  pixels_ = pixels;
  minutes_ = minutes;
  if (rescaled) {
    // With the new origin already set, the old origin's x is the distance everything has to move.
    Recompute();
  } else if (const int32_t d = TimeToX(oldOrigin); d != 0) {
    const AccountMark* first = nullptr;
    for (const AccountPeriod& p : periods_)
      if (!p.marks.empty()) {
        first = &p.marks.front();
        break;
      }
    // Rounding the shift can differ from rounding the new place, so the first mark serves as a
    // sample. At 6 seconds a pixel, an origin 4 seconds later gives a shift of -1, yet a mark 2
    // seconds after the old origin stays at 0; everything is then placed again.
    if (first && first->wantedX + d != TimeToX(first->time)) {
      Recompute();
    } else {
      for (AccountPeriod& p : periods_) {
        p.xStart += d;
        p.xEnd += d;
        for (AccountMark& m : p.marks) {
          m.wantedX += d;
          m.x += d;
          // The rectangles move too, so that hovering works before the next paint.
          m.rect.Offset(d, 0);
        }
      }
    }
  }
  if (next_) next_->OnScale(pixels, minutes, origin);
  if (IsWindow()) Invalidate();
}

AccountPaintContext HemAccount::Context() const {
  AccountPaintContext ctx;
  ctx.box = box_;
  ctx.reception = ItemColour(kReceptionItem, wl::Rgb(0, 0, 255));
  ctx.delivery = ItemColour(kDeliveryItem, wl::Rgb(255, 0, 0));
  return ctx;
}

void HemAccount::Paint(wl::TDC& dc, bool erase, wl::TRect& rect) {
  wl::TWindow::Paint(dc, erase, rect);
  dc.FillRect(GetClientRect(), wl::TBrush(ItemColour(kBackgroundItem, wl::Rgb(255, 255, 255))));
  dc.SelectObject(StripFont());
  dc.SetBkMode(wl::TRANSPARENT);
  const AccountPaintContext ctx = Context();
  const wl::TColor lit = ItemColour(kHighlightItem, wl::Rgb(255, 0, 255));
  for (AccountPeriod& p : periods_) {
    if (p.xEnd < rect.left || p.xStart > rect.right) continue;
    // A highlightId_ of 0 stands for no highlight.
    for (AccountMark& m : p.marks) m.Paint(dc, m.x, ctx, highlightId_ && m.ThId == int16_t(highlightId_) ? &lit : nullptr);
  }
}

// Starts at the first strip so that the whole chain hears of it. Strips are told at once, while
// the graph window gets a posted message and handles it later.
void HemAccount::TellHighlight(bool on, uint16_t thId) {
  HemAccount* first = First();
  if (first->IsWindow())
    first->SendMessage(kHemMsgAccountHighlight, on ? 1 : 0, thId);
  else
    first->OnHighlight(on, thId);
  if (graph_.graphWindow && graph_.graphWindow->IsWindow())
    graph_.graphWindow->PostMessage(kHemMsgAccountHighlight, on ? 1 : 0, thId);
}

void HemAccount::OnMouseMove(wl::TPoint at) {
  if (!hoveredRect_.IsEmpty() && hoveredRect_.Contains(at)) return;
  if (hoveredId_ != 0) {
    // The hover state is cleared before the others are told, because OnHighlight runs inside that
    // call and writes the same fields.
    const uint16_t was = hoveredId_;
    tracking_ = false;
    hoveredId_ = 0;
    hoveredRect_ = {};
    TellHighlight(false, was);
  }
  for (const AccountPeriod& p : periods_)
    for (const AccountMark& m : p.marks)
      if (!m.rect.IsEmpty() && m.rect.Contains(at)) {
        hoveredId_ = uint16_t(m.ThId);
        hoveredRect_ = m.rect;
        tracking_ = true;
        TellHighlight(true, hoveredId_);
        return;
      }
}

void HemAccount::OnMouseLeave() {
  tracking_ = false;
  if (hoveredId_ != 0) TellHighlight(false, hoveredId_);
  hoveredId_ = 0;
  hoveredRect_ = {};
}

void HemAccount::OnHighlight(bool on, uint16_t thId) {
  highlightId_ = on ? thId : 0;
  for (const AccountPeriod& p : periods_)
    for (const AccountMark& m : p.marks)
      if (m.ThId == int16_t(thId)) {
        if (on) {
          // The thread's mark in the other strip also counts as hovered there, so moving the mouse
          // onto it does not announce the thread again.
          hoveredRect_ = m.rect;
          hoveredId_ = thId;
        }
        if (IsWindow()) InvalidateRect(m.rect);
      }
  if (!on) hoveredRect_ = {};
  if (next_) {
    if (next_->IsWindow())
      next_->SendMessage(kHemMsgAccountHighlight, on ? 1 : 0, thId);
    else
      next_->OnHighlight(on, thId);
  }
}

void HemAccount::OnColoursChanged() {
  // The table holds fonts as well as colours, so the box is measured again. Unlike OnScale, this
  // is not passed to the next strip.
  MeasureBox();
  if (IsWindow()) Invalidate();
}

wl::LRESULT HemAccount::WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  switch (msg) {
    case wl::WM_MOUSEMOVE:
      // The coordinates are signed 16-bit halves; without the casts a point left of or above the
      // window would become a large positive number.
      OnMouseMove({int16_t(wl::LoWord(uintptr_t(lParam))), int16_t(wl::LoWord(uintptr_t(lParam) >> 16))});
      break;
    case kHemMsgMouseLeave:
      OnMouseLeave();
      return 0;
    case kHemMsgAccountHighlight:
      OnHighlight(wParam != 0, uint16_t(lParam));
      return 0;
    case kHemMsgAccountScale:
      // lParam points to three 32-bit values, pixels, minutes and origin, which must stay alive
      // during the call. Null is ignored.
      if (lParam) {
        const auto* words = reinterpret_cast<const int32_t*>(lParam);
        OnScale(words[0], words[1], words[2]);
      }
      return 0;
    case kHemMsgAccountColours:
      OnColoursChanged();
      return 0;
    default:
      break;
  }
  return wl::TWindow::WindowProc(msg, wParam, lParam);
}

std::vector<std::string> HemAccount::Describe() const {
  std::vector<std::string> out;
  for (const AccountPeriod& p : periods_)
    for (const AccountMark& m : p.marks) {
      // A thread no longer in vReal is listed with train number 0.
      const HemThread* t = graph_.vReal.FindById(uint16_t(m.ThId));
      char line[160];
      std::snprintf(line, sizeof line, "%s %d: %s of train %d, period from %s, number %d", upper_ ? "upper" : "lower",
                    int(key_), m.IsReception() ? "reception" : "delivery", t ? int(t->TrainNumber()) : 0,
                    DateTimeText(p.start).c_str(), int(m.number));
      out.push_back(line);
    }
  if (next_)
    for (std::string& s : next_->Describe()) out.push_back(std::move(s));
  return out;
}

// ---- the marks of a thread -------------------------------------------------------

namespace {

// Whether the event lies at one of the chain's stations: its own station,
// or for a span event its second station.
HemAccount* StripOf(HemAccount* first, const HemEvent& e, int32_t& station) {
  for (HemAccount* s = first; s; s = s->Next()) {
    if (e.ESR == s->Key()) {
      station = e.ESR;
      return s;
    }
    if (!e.IsStationEvent() && e.Park == s->Key()) {
      station = e.Park;
      return s;
    }
  }
  return nullptr;
}

}  // namespace

void HemAccountAddThread(THemGlobal& graph, HemThread& thread) {
  HemAccount* first = HemAccountChain(graph);
  if (!first) return;
  const int32_t n = thread.fact;
  int32_t receptionStation = 0;
  // The reception: the first event of the first half at a strip's station.
  for (int32_t k = 0; k < (n + 1) / 2; ++k) {
    const HemEvent& e = thread.ArrayBody[k];
    int32_t station = 0;
    if (StripOf(first, e, station)) {
      if (first->AddMark(station, 1, thread.ThId, e.Moment)) receptionStation = station;
      break;
    }
  }
  // The delivery: the last event of the second half at another one.
  for (int32_t k = n; k-- > n / 2;) {
    const HemEvent& e = thread.ArrayBody[k];
    int32_t station = 0;
    if (StripOf(first, e, station)) {
      // A thread whose last match is the reception's own station gets no delivery mark.
      if (station != receptionStation) first->AddMark(station, 0, thread.ThId, e.Moment);
      break;
    }
  }
  // Clearing the flag keeps HemAccountTakeMarkedThreads from taking the thread again. Without
  // strips the function has returned earlier, so the flag survives until they exist.
  thread.flags_data &= ~uint32_t(TF_NEED_ACCMARK);
}

void HemAccountTakeMarkedThreads(THemGlobal& graph) {
  if (!HemAccountChain(graph)) return;
  for (int32_t i = 0; i < graph.vReal.Count(); ++i) {
    HemThread& t = *graph.vReal.At(i);
    if ((t.flags_data & TF_NEED_ACCMARK) && t.IsUnitBound() && HemIsAccountable(t, graph)) HemAccountAddThread(graph, t);
  }
}

void HemAccountScaleChanged(THemGlobal& graph, int32_t pixels, int32_t minutes, time_t origin) {
  if (HemAccount* first = HemAccountChain(graph)) first->OnScale(pixels, minutes, origin);
}

// ---- the strips in the layout ----------------------------------------------------

void HemAccountCreateStrips(THemGlobal& graph, wl::TWindow* layout, const THemGraph* graphWindow) {
  const int32_t upperKey = ProfileReadInt(kAccountSection, "Станция1", 0);
  const int32_t lowerKey = ProfileReadInt(kAccountSection, "Станция2", 0);
  // The upper strip is made first because the lower one takes it as its next; the lower one heads
  // the chain.
  auto* upper = new HemAccount(layout, nullptr, graph, true, upperKey, ResourceText(kTextHemAccountUpper).narrow);
  auto* lower = new HemAccount(layout, upper, graph, false, lowerKey, ResourceText(kTextHemAccountLower).narrow);
  graph.accountStrip = lower;
  if (graphWindow) {
    const HemGraphGeometry g = graphWindow->Geometry();
    // The scale is set through the head and reaches both strips, ready for the first marks.
    lower->OnScale(g.pixels, g.minutes, g.origin);
  }
}

// Zero means that no room is needed: no strips, strips switched off, or either option bit missing.
int32_t HemAccountStripsHeight(const THemGlobal& graph) {
  const HemAccount* first = HemAccountChain(graph);
  if (!first || !first->Shown() || !(graph.options2 & GID_SHOW) || !(graph.options2 & ACCOUNT_SHOW)) return 0;
  return first->StripHeight();
}

void HemAccountPlaceStrips(const THemGlobal& graph, const wl::TRect& upper, const wl::TRect& lower) {
  for (HemAccount* s = HemAccountChain(graph); s; s = s->Next()) {
    if (!s->IsWindow()) continue;
    const wl::TRect& r = s->Upper() ? upper : lower;
    s->MoveWindow(r, true);
    // An empty rectangle is how the caller hides a strip.
    s->Show(r.IsEmpty() ? wl::SW_HIDE : wl::SW_SHOW);
  }
}

void HemLayoutShowAccountPane(bool show) {
  THemGlobal& graph = HEM_global();
  // The shown state is set first, since HemAccountStripsHeight reads it.
  for (HemAccount* s = HemAccountChain(graph); s; s = s->Next()) s->SetShown(show);
  if (auto* layout = dynamic_cast<THemLayoutGraph*>(graph.layoutWindow)) layout->Relayout();
}
