#include "HemWindow/HemGraph.h"

#include <algorithm>

#include "Hem/HemColors.h"
#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemImage.h"
#include "HemWindow/HemLayout.h"
#include "Simulate/ModelLock.h"
#include "qzlib/GameClock.h"
#include "vel/CommandIds.h"

namespace {

constexpr int kItemTimeLine = 0;    // "Линия текущего времени"
constexpr int kItemBackground = 15;  // "Фон окна графика"
constexpr int kItemAfterNow = 39;    // "Фон за линией текущего времени"
// Room around a thread's elements for its labels and pen width.
constexpr int kThreadMargin = 24;

uint32_t ScreenColor(const HemColorFontTable& c, int item) {
  const uint32_t* v = c.Color(item, HemColorFontTable::Screen);
  return v ? *v : 0;
}

time_t Now() { return GameClock::Instance().CurrentGameTime(); }

}  // namespace

THemGraph::THemGraph(THemGlobal& graph, wl::TWindow* parent, wl::TWindow* companion, const char* title)
    : wl::TWindow(parent, title), graph_(graph), companion_(companion) {
  Attr.Style = (Attr.Style & ~wl::WS_BORDER) | wl::WS_CHILD | wl::WS_VISIBLE;
  graph_.graphWindow = this;
}

THemGraph::~THemGraph() {
  cursor_ = {-1, HemTimeCursor::kNotPlaced, cursor_.counter - 1};
  if (graph_.graphWindow == this) graph_.graphWindow = nullptr;
}

bool THemGraph::CanClose() {
  // The thread-editing pane closes first, through the main menu's command.
  if (graph_.options & kHemModeEdit)
    if (wl::TApplication* app = wl::GetApplicationObject())
      if (wl::TWindow* main = app->GetMainWindow()) main->SendMessage(wl::WM_COMMAND, kCmEditThreads, 0);
  return wl::TWindow::CanClose();
}

void THemGraph::SetupWindow() {
  wl::TWindow::SetupWindow();
  const wl::TRect r = GetClientRect();
  lastWidth_ = r.Width();
  lastHeight_ = r.Height();
  if (lastHeight_ > 0) {
    graph_.rowAreaHeight = lastHeight_;
    graph_.FitStationRows(0, false);
  }
  DefaultView();
  cursor_.Init();
  RebuildModel();
}

HemGraphGeometry THemGraph::Geometry() const {
  HemGraphGeometry g;
  g.origin = origin_;
  g.pixels = pixels_;
  g.minutes = 1;
  return g;
}

int32_t THemGraph::Width() const {
  // The width the last WM_SIZE gave: while it is handled the client
  // rectangle may still be the old one.
  return lastWidth_ > 0 ? lastWidth_ : GetClientRect().Width();
}

int32_t THemGraph::MarginPixels(int32_t minutes, int32_t atLeast) const {
  return std::max(atLeast, minutes * pixels_);
}

void THemGraph::RebuildModel() {
  const wl::TRect r = GetClientRect();
  // The copy is taken inside the model; the GUI thread owns the lock already
  // and enters nothing.
  CNetFuncSync inside;
  model_ = HemBuildDrawModel(graph_, HemColors(), Geometry(), Width(), lastHeight_ > 0 ? lastHeight_ : r.Height());
  stamps_.clear();
  Vect_thread& real = graph_.vReal;
  for (int32_t i = 0; i < real.Count(); ++i) {
    const HemThread* t = real.At(i);
    if (!t) continue;
    const int32_t n = t->UsedEvents();
    stamps_[t->ThId] = {n, n > 0 ? time_t(t->ArrayBody[n - 1].Moment) : 0, t->flags_data};
  }
  for (int32_t& w : rebuild_) w = 0;
}

void THemGraph::InvalidateThread(uint16_t thId) {
  if (!IsWindow()) return;
  for (const HemDrawnThread& t : model_.real) {
    if (t.ThId != thId) continue;
    for (const HemImageElement& e : t.image) {
      wl::TRect b = HemElementBounds(e);
      b = wl::TRect(b.left - kThreadMargin, b.top - kThreadMargin, b.right + kThreadMargin, b.bottom + kThreadMargin);
      InvalidateRect(b, true);
    }
  }
}

void THemGraph::QueueThreadRedraw(uint16_t thId, bool now) {
  queue_.erase(std::remove(queue_.begin(), queue_.end(), thId), queue_.end());
  queue_.push_back(thId);
  if (now)
    SendMessage(kHemMsgRedrawQueue);
  else
    PostMessage(kHemMsgRedrawQueue);
}

void THemGraph::QueueChangedThreads() {
  std::vector<uint16_t> changed;
  std::map<uint16_t, bool> seen;
  {
    CNetFuncSync inside;
    Vect_thread& real = graph_.vReal;
    for (int32_t i = 0; i < real.Count(); ++i) {
      const HemThread* t = real.At(i);
      if (!t) continue;
      seen[t->ThId] = true;
      const int32_t n = t->UsedEvents();
      const Stamp s{n, n > 0 ? time_t(t->ArrayBody[n - 1].Moment) : 0, t->flags_data};
      auto it = stamps_.find(t->ThId);
      if (it == stamps_.end() || it->second.events != s.events || it->second.lastMoment != s.lastMoment ||
          it->second.flags != s.flags)
        changed.push_back(t->ThId);
    }
  }
  for (const auto& [id, stamp] : stamps_)
    if (!seen.count(id)) changed.push_back(id);
  if (changed.empty()) return;
  for (uint16_t id : changed) {
    queue_.erase(std::remove(queue_.begin(), queue_.end(), id), queue_.end());
    queue_.push_back(id);
  }
  PostMessage(kHemMsgRedrawQueue);
}

void THemGraph::RedrawQueued() {
  if (queue_.empty()) return;
  // The old places of the queued threads are painted over, the copy is
  // taken again and the new places are painted.
  for (uint16_t id : queue_) InvalidateThread(id);
  RebuildModel();
  for (uint16_t id : queue_) InvalidateThread(id);
  queue_.clear();
}

void THemGraph::InvalidateCursorStrip(int32_t x) {
  if (!IsWindow() || x == HemTimeCursor::kNotPlaced) return;
  const wl::TRect r = GetClientRect();
  InvalidateRect(wl::TRect(x - 1, r.top, x + 5, r.bottom), false);
}

void THemGraph::DrawTimeCursor() {
  if (!IsWindow()) return;
  QueueChangedThreads();
  if (cursor_.Erase()) InvalidateCursorStrip(cursor_.x);
  // Move: the current moment's column; near the right edge the view follows
  // it unless the user is editing or scrolling with the keys.
  const wl::TRect r = GetClientRect();
  const int32_t right = Width();
  const int32_t old = cursor_.x;
  cursor_.x = TimeToX(Now());
  const int32_t m5 = MarginPixels(5, 16);
  const bool autoScroll = !(graph_.options & kHemModeEdit) && !keyboardScrolling_;
  if (cursor_.x >= right - m5 && cursor_.x < right && autoScroll) {
    SetTimeOrigin(NowOrigin());
    cursor_.x = TimeToX(Now());
  } else if (old != cursor_.x && old != HemTimeCursor::kNotPlaced) {
    // The after-now background moves with the column.
    InvalidateRect(wl::TRect(std::min(old, cursor_.x) - 1, r.top, std::max(old, cursor_.x) + 5, r.bottom), false);
  }
  if (cursor_.Step()) InvalidateCursorStrip(cursor_.x);
}

void THemGraph::SetTimeOrigin(time_t t) {
  origin_ = t;
  for (int32_t& w : rebuild_) w = 2;
  // The hours ruler follows the left edge.
  if (auto* layout = dynamic_cast<THemLayoutGraph*>(graph_.layoutWindow); layout && layout->Ruler()) {
    const int32_t words[3] = {0, 0, int32_t(t)};
    layout->Ruler()->SendMessage(kHemMsgLeftTime, 0, reinterpret_cast<wl::LPARAM>(words));
  }
  if (!IsWindow()) return;
  RebuildModel();
  Invalidate(true);
}

bool THemGraph::SetScale(int32_t pixels, int32_t minutes) {
  if (minutes == 0) return false;
  const int32_t scale = pixels / minutes;
  const int64_t hourWidth = int64_t(scale) * 60;
  if (hourWidth < 10 || hourWidth > 1800) return false;
  pixels_ = scale;
  for (int32_t& w : rebuild_) w = 2;
  if (IsWindow()) {
    RebuildModel();
    Invalidate(true);
  }
  return true;
}

time_t THemGraph::NowOrigin() const {
  const int32_t width = Width();
  const int32_t m10 = MarginPixels(10, 32);
  return Now() - time_t(width - m10) * 60 / std::max(1, pixels_);
}

void THemGraph::DefaultView() {
  const int32_t width = Width();
  const int32_t wanted = width <= 240 ? 480 / 240 : width / 240;
  bool changed = false;
  if (wanted != pixels_ && wanted > 0) changed = SetScale(wanted, 1);
  const int32_t x = TimeToX(Now());
  const int32_t m5 = MarginPixels(5, 16), m10 = MarginPixels(10, 32);
  if (!(changed && x >= width - m10 && x < width - m5)) SetTimeOrigin(NowOrigin());
}

void THemGraph::SaveView() {
  savedAt_ = Now();
  savedOrigin_ = origin_;
  savedPixels_ = pixels_;
  viewSaved_ = true;
}

void THemGraph::RestoreSavedView() {
  if (!viewSaved_ || graph_.stationRows.empty()) return;
  SetScale(savedPixels_, 1);
  SetTimeOrigin(savedOrigin_ + (Now() - savedAt_));
  graph_.FitStationRows(0, true);
}

int32_t THemGraph::DrawnThreadCount() const {
  int32_t n = 0;
  for (const HemDrawnThread& t : model_.real)
    if (!(t.flags & TF_NOT_IMAGE) && !t.image.empty()) ++n;
  return n;
}

std::vector<int32_t> THemGraph::DrawnTrainNumbers() const {
  std::vector<int32_t> numbers;
  for (const HemDrawnThread& t : model_.real) {
    if ((t.flags & TF_NOT_IMAGE) || t.image.empty()) continue;
    const int32_t i = graph_.vReal.IndexOf(t.ThId);
    const HemThread* thread = i >= 0 ? graph_.vReal.At(i) : nullptr;
    numbers.push_back(thread ? thread->ident.numberTrain : 0);
  }
  return numbers;
}

void THemGraph::EvSize(unsigned sizeType, const wl::TSize& size) {
  wl::TWindow::EvSize(sizeType, size);
  SizeChanged(sizeType, size);
}

void THemGraph::SizeChanged(unsigned sizeType, const wl::TSize& size) {
  constexpr unsigned kMinimized = 1;
  if (size.cx == lastWidth_ && size.cy == lastHeight_) return;
  const bool newWidth = size.cx != lastWidth_ && size.cx > 0;
  if (sizeType != kMinimized && size.cx > lastWidth_ && size.cx != 0)
    for (int32_t& w : rebuild_) w = 2;
  lastWidth_ = size.cx;
  if (sizeType != kMinimized && size.cy != lastHeight_ && size.cy != 0) {
    graph_.rowAreaHeight = size.cy;
    graph_.FitStationRows(0, false);
    queue_.clear();
  }
  lastHeight_ = size.cy;
  if (newWidth && viewFollowsSize_ && IsWindow()) DefaultView();
  if (IsWindow()) {
    RebuildModel();
    Invalidate(true);
  }
}

void THemGraph::Paint(wl::TDC& dc, bool, wl::TRect& rect) {
  const HemColorFontTable& c = model_.colors;
  const uint32_t background = ScreenColor(c, kItemBackground), afterNow = ScreenColor(c, kItemAfterNow);
  dc.FillRect(rect, wl::TBrush(background));
  const int32_t nowX = TimeToX(Now() + 1);
  if (background != afterNow && nowX < rect.right)
    dc.FillRect(wl::TRect(std::max(nowX, rect.left), rect.top, rect.right, rect.bottom), wl::TBrush(afterNow));
  HemDrawTimeGrid(dc, model_, rect);
  HemDrawStationLines(dc, model_, rect);
  HemDrawThreads(dc, model_, rect);
  // The cursor: a zigzag every 8 pixels, shifted down by its phase, in the
  // strip from x - 1 to x + 4; only where the after-now background is the
  // window's own.
  if (!cursor_.Drawn() || background != afterNow) return;
  const wl::TRect client = GetClientRect();
  dc.SaveDC();
  dc.IntersectClipRect(wl::TRect(cursor_.x - 1, client.top, cursor_.x + 5, client.bottom));
  dc.SelectObject(wl::TPen(ScreenColor(c, kItemTimeLine), 1));
  const int32_t x = cursor_.x;
  for (int32_t y = client.top + cursor_.phase - 16; y < client.bottom + 16; y += 8) {
    const wl::TPoint zig[] = {{x, y}, {x + 3, y + 3}, {x, y + 4}, {x + 3, y + 7}, {x, y + 8}};
    dc.Polyline(zig, 5);
  }
  dc.RestoreDC();
}

wl::LRESULT THemGraph::WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  switch (msg) {
    case kHemMsgRedrawQueue:
      RedrawQueued();
      return 0;
    case kHemMsgCurrentRow: {
      const auto row = static_cast<int32_t>(lParam);
      if (row < 0 || row >= int32_t(graph_.stationRows.size())) return 0;
      graph_.currentStationRow = row;
      if (companion_ && companion_->IsWindow()) companion_->Invalidate(true);
      return 0;
    }
    case kHemMsgColorsChanged:
      for (int32_t& w : rebuild_) w = 2;
      RebuildModel();
      Invalidate(true);
      return 0;
    case kHemMsgDrawThread: {
      const auto id = static_cast<uint16_t>(lParam);
      for (const HemDrawnThread& t : model_.real)
        if (t.ThId == id) {
          InvalidateThread(id);
          return 1;
        }
      return 0;
    }
    case wl::WM_CLOSE:
      if (!TrainGraphMayClose(false, false)) return 0;
      break;
    default:
      break;
  }
  return wl::TWindow::WindowProc(msg, wParam, lParam);
}

std::string THemGraph::ThreadTipText(uint16_t thId) const {
  const int32_t index = graph_.vReal.IndexOf(thId);
  HemThread* t = index >= 0 ? graph_.vReal.At(index) : nullptr;
  if (!t) return {};
  std::string text = t->TrainNumber() ? std::to_string(t->TrainNumber()) : std::string("-");
  const std::span<HemEvent> events = graph_.vReal.Events(index);
  if (t->fact > 0 && size_t(t->fact) <= events.size()) text += "\r\n" + HemDescribeEvent(events[size_t(t->fact) - 1]);
  return text;
}
