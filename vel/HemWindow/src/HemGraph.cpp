/*
 * Runs the train graph's window: it paints a copy of the model, tests the mouse against that copy
 * and turns presses, menu items and panel answers into edits of the model. RebuildModel takes the
 * copy, the hit regions and the change stamps together. Edits reach the screen through a queue of
 * thread ids, which RedrawQueued works off. The press, move and release handlers share mouseState_
 * and mouseMode_, so a press prepares what its release finishes. Hovering sets
 * graph_.markedThreadId, and the menus and their commands act on that thread, with down_ as the
 * place pressed.
 */
#include "HemWindow/HemGraph.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "Asoup_lang/AsoupStore.h"
#include "Hem/HemAsoupThreads.h"
#include "Hem/HemColors.h"
#include "Hem/HemEvents.h"
#include "Hem/HemWarnings.h"
#include "Hem/VectThread.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemImage.h"
#include "HemWindow/HemAccount.h"
#include "HemWindow/HemGraphCommands.h"
#include "HemWindow/HemEventEdit.h"
#include "HemWindow/HemRubber.h"
#include "HemWindow/HemThreadTips.h"
#include "wl/tooltip.h"
#include "wl/infotip.h"
#include "HemWindow/HemThreadDebugInfo.h"
#include "HemWindow/ThreadHistory.h"
#include "Hem/HemIdentity.h"
#include "Hem/HemRunTimes.h"
#include "platform/process.h"
#include "qzlib/trace.h"
#include "qzlib/profile.h"
#include "qzlib/error.h"
#include "Dspr/ForecastShell.h"
#include "Prd/ForecastServices.h"
#include "wl/timedbox.h"
#include <cstring>
#include <thread>
#include "HemWindow/HemLayout.h"
#include "HemWindow/IdentifyDialog.h"
#include "Prd/ListStDlg.h"
#include "Prd/PredictedThreads.h"
#include "HemWindow/HemWaysNumbers.h"
#include "HemWindow/SpecialInfoDialogs.h"
#include "HemWindow/HemWindows.h"
#include "Se/SeGlobal.h"
#include "Simulate/ModelLock.h"
#include "qzlib/GameClock.h"
#include "vel/CommandIds.h"
#include "HemWindow/HemThreadOperations.h"
#include "HemWindow/HemSpanStop.h"
#include "HemWindow/TrainGraphCommands.h"
#include "Dspr/SpanTable.h"
#include "Dspr/Ap70Exchange.h"
#include "Hem/HemReport.h"
#include "Spy/SpyInfoCentreReports.h"
#include "qzlib/Exchange.h"
#include "Dspr/WarningRecord.h"
#include "WarningInput/WarningEntry.h"
#include "qzlib/WarningRecord.h"
#include "Net/HemNetState.h"
#include "Net/PeerLinkRights.h"
#include "Prd/ForecastServices.h"
#include "wl/lang.h"
#include "wl/mdi.h"
#include "wl/menu.h"
#include "wl/printer.h"
#include "wl/smallctrldlg.h"
#include "Dspr/ForecastShell.h"

namespace {

// Runs `f` on the model under its lock and gives its result.
template <class F>
auto WithModel(F f) {
  // The guard lives until the result of `f` has been built, so the whole call runs under the lock.
  // A pointer into the model would outlive that protection, which is why the callers here return
  // ids, flags or numbers and look threads up again.
  CNetFuncSync inside;
  return f();
}

}  // namespace

namespace {

constexpr int kItemTimeLine = 0;    // "Линия текущего времени"
constexpr int kItemBackground = 15;  // "Фон окна графика"
constexpr int kItemAfterNow = 39;    // "Фон за линией текущего времени"
// Room around a thread's elements for its labels and pen width.
constexpr int kThreadMargin = 24;

// An item the table has no colour for gives 0, so callers can paint with the result without a null
// test.
uint32_t ScreenColor(const HemColorFontTable& c, int item) {
  const uint32_t* v = c.Color(item, HemColorFontTable::Screen);
  return v ? *v : 0;
}

// The graph's present moment is game time, which can jump (see FollowClockJump). Lengths of button
// presses are measured with ProcessMilliseconds instead.
time_t Now() { return GameClock::Instance().CurrentGameTime(); }

// Both halves are cast to signed 16 bits, because a pointer outside the client area has negative
// coordinates: a low word of 0xFFFE is x = -2, not 65534.
wl::TPoint PointOf(wl::LPARAM lParam) {
  return {int16_t(wl::LoWord(uintptr_t(lParam))), int16_t(wl::HiWord(uintptr_t(lParam)))};
}

}  // namespace

// The window enters itself in THemGlobal at once, before it has been created on the screen. Code
// that reaches it through graphWindow therefore has to test IsWindow() before it paints, as the
// methods below do.
THemGraph::THemGraph(THemGlobal& graph, wl::TWindow* parent, wl::TWindow* companion, const char* title)
    : wl::TWindow(parent, title), graph_(graph), companion_(companion) {
  Attr.Style = (Attr.Style & ~wl::WS_BORDER) | wl::WS_CHILD | wl::WS_VISIBLE;
  graph_.graphWindow = this;
}

THemGraph::~THemGraph() {
  FreeCursor();
  infoTip_.reset();
  CloseRubber();
  cursor_ = {-1, HemTimeCursor::kNotPlaced, cursor_.counter - 1};
  // Another graph window may have entered itself since; its pointer must stay.
  if (graph_.graphWindow == this) graph_.graphWindow = nullptr;
}

// With the editing mode on, the command is sent and not posted, so the main window has dealt with
// it before the base class is asked whether the window may close.
bool THemGraph::CanClose() {
  // The thread-editing pane closes first, through the main menu's command.
  if (graph_.options & kHemModeEdit)
    if (wl::TApplication* app = wl::GetApplicationObject())
      if (wl::TWindow* main = app->GetMainWindow()) main->SendMessage(wl::WM_COMMAND, kCmEditThreads, 0);
  return wl::TWindow::CanClose();
}

// The rows are fitted before the view is chosen and the copy taken, since the copy records the
// rows as they then stand. A window created without height skips the fitting, and SizeChanged does
// it when the first real height arrives.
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

// `minutes` is fixed at 1, so pixels_ is the number of pixels per minute: with pixels_ at 2 an
// hour is 120 pixels wide. While the width is not known the geometry keeps its own default width.
HemGraphGeometry THemGraph::Geometry() const {
  HemGraphGeometry g;
  g.origin = origin_;
  g.pixels = pixels_;
  g.minutes = 1;
  if (Width() > 0) g.width = Width();
  return g;
}

int32_t THemGraph::Width() const {
  // The width the last WM_SIZE gave: while it is handled the client
  // rectangle may still be the old one.
  return lastWidth_ > 0 ? lastWidth_ : GetClientRect().Width();
}

// Gives the width of a stretch of time at the present scale, with a lower bound. At 2 pixels a
// minute five minutes are 10 pixels, so MarginPixels(5, 16) gives 16; at 6 pixels a minute it
// gives 30.
int32_t THemGraph::MarginPixels(int32_t minutes, int32_t atLeast) const {
  return std::max(atLeast, minutes * pixels_);
}

// Takes a new copy of the model and derives the hit regions and the stamps from the same moment.
// The three have to change together: hit testing pairs regions with copied threads by index, and
// QueueChangedThreads compares the model with the stamps to learn what the copy lacks. Pointers
// got from DrawnThread or RegionOf are invalid afterwards.
void THemGraph::RebuildModel() {
  const wl::TRect r = GetClientRect();
  // The copy is taken inside the model; the GUI thread owns the lock already
  // and enters nothing.
  CNetFuncSync inside;
  model_ = HemBuildDrawModel(graph_, HemColors(), Geometry(), Width(), lastHeight_ > 0 ? lastHeight_ : r.Height());
  // The hit regions of the threads painted.
  for (const HemVector v : {HemVector::Real, HemVector::Norm, HemVector::Asoup}) {
    std::vector<HemRegion>& regions = regions_[int(v)];
    regions.clear();
    const HemVectorPaint rule = HemPaintRule(model_.options2, v);
    // A thread the paint rule leaves out still gets an empty region. Skipping it would shift the
    // later regions by one, and a hit would then be reported for the wrong thread.
    for (const HemDrawnThread& t : Drawn(v)) regions.push_back(rule.Paints(t.flags) ? HemImageRegion(t.image) : HemRegion{});
  }
  // A stamp holds the number of events, the moment of the last one and the flags, for the executed
  // threads. An edit that changes none of these, such as moving an event in the middle, leaves the
  // stamp equal; it has to be queued by id with QueueThreadRedraw.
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

// Invalidates the bounds of the thread's elements one by one, widened by kThreadMargin, so a long
// slanting thread does not repaint the whole box around it. The elements come from the copy: a
// thread added to the model since the last RebuildModel is not found, and nothing happens.
void THemGraph::InvalidateThread(uint16_t thId) {
  if (!IsWindow()) return;
  const HemDrawnThread* t = DrawnThread(thId);
  if (!t) return;
  for (const HemImageElement& e : t->image) {
    wl::TRect b = HemElementBounds(e);
    b = wl::TRect(b.left - kThreadMargin, b.top - kThreadMargin, b.right + kThreadMargin, b.bottom + kThreadMargin);
    InvalidateRect(b, true);
  }
}

// An id already waiting moves to the end, so the queue holds it once. With `now` the queue has
// been worked off when this returns; otherwise the redraw waits for the message, and further ids
// queued until then share one rebuild.
void THemGraph::QueueThreadRedraw(uint16_t thId, bool now) {
  queue_.erase(std::remove(queue_.begin(), queue_.end(), thId), queue_.end());
  queue_.push_back(thId);
  if (now)
    SendMessage(kHemMsgRedrawQueue);
  else
    PostMessage(kHemMsgRedrawQueue);
}

// Finds the changes by comparing the executed threads with the stamps of the last copy. A thread
// without a stamp is new, one with another stamp was edited, and a stamp without a thread means a
// removal. The redraw is posted, so a caller that needs it at once calls RedrawQueued next.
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
  // Removed threads are queued as well: RedrawQueued still finds their old image in the copy and
  // invalidates it, then finds nothing after the rebuild.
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
  // Several posted messages can stand for one queue. The first works it off and the others end
  // here.
  if (queue_.empty()) return;
  // The old places of the queued threads are painted over, the copy is
  // taken again and the new places are painted.
  for (uint16_t id : queue_) InvalidateThread(id);
  RebuildModel();
  for (uint16_t id : queue_) InvalidateThread(id);
  queue_.clear();
}

// The strip has to cover the clip rectangle that Paint sets for the line, from x - 1 up to but not
// including x + 5, or remains of the old line would stay on the screen.
void THemGraph::InvalidateCursorStrip(int32_t x) {
  if (!IsWindow() || x == HemTimeCursor::kNotPlaced) return;
  const wl::TRect r = GetClientRect();
  InvalidateRect(wl::TRect(x - 1, r.top, x + 5, r.bottom), false);
}

// Makes one step of the current-time line: erase, move, draw. It first looks for changes in the
// model, so the calls that move the line also keep the threads on the screen up to date.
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
  // With a width of 800 and 2 pixels a minute m5 is 16, so the view moves on once the line reaches
  // x = 784, and NowOrigin puts the line back at about 768.
  const int32_t m5 = MarginPixels(5, 16);
  const bool autoScroll = !(graph_.options & kHemModeEdit) && !keyboardScrolling_;
  // A line already beyond the right edge does not move the view, so a user looking at earlier
  // hours keeps them.
  if (cursor_.x >= right - m5 && cursor_.x < right && autoScroll) {
    SetTimeOrigin(NowOrigin());
    cursor_.x = TimeToX(Now());
  } else if (old != cursor_.x && old != HemTimeCursor::kNotPlaced) {
    // The after-now background moves with the column.
    InvalidateRect(wl::TRect(std::min(old, cursor_.x) - 1, r.top, std::max(old, cursor_.x) + 5, r.bottom), false);
  }
  if (cursor_.Step()) InvalidateCursorStrip(cursor_.x);
}

// Also false while the line is not drawn at all, whatever its column would be.
bool THemGraph::TimeCursorInView() const {
  if (!IsWindow() || !cursor_.Drawn()) return false;
  const int32_t x = TimeToX(Now());
  return x >= 0 && x < Width();
}

// DrawTimeCursor follows the line just within the last strip before the right edge. After a jump
// of the clock the line can land anywhere outside the window, so the origin is then set outright,
// even while the user is editing or scrolling with the keys.
void THemGraph::FollowClockJump() {
  DrawTimeCursor();
  if (!IsWindow() || TimeCursorInView()) return;
  SetTimeOrigin(NowOrigin());
  cursor_.x = TimeToX(Now());
}

// Moves the left edge of the view to `t` and tells those that share the time axis: the accounting
// and the two hours rulers. The new origin is stored and passed on even before the window exists;
// just the rebuild and the repaint need the window.
void THemGraph::SetTimeOrigin(time_t t) {
  origin_ = t;
  HemAccountScaleChanged(graph_, Geometry().pixels, Geometry().minutes, t);
  for (int32_t& w : rebuild_) w = 2;
  // The hours rulers follow the left edge.
  if (auto* layout = dynamic_cast<THemLayoutGraph*>(graph_.layoutWindow)) {
    // The rulers get a pointer to this local array, so the message must be sent and not posted.
    // The time is the third word, cut to 32 bits.
    const int32_t words[3] = {0, 0, int32_t(t)};
    for (HoursWindow* ruler : {layout->Ruler(), layout->BottomRuler()})
      if (ruler) ruler->SendMessage(kHemMsgLeftTime, 0, reinterpret_cast<wl::LPARAM>(words));
  }
  if (!IsWindow()) return;
  RebuildModel();
  Invalidate(true);
}

// The scale is a whole number of pixels per minute, and an hour must come out between 10 and 1800
// pixels, so 1 to 30 are accepted. For example 800 pixels for 300 minutes give 2. 800 pixels for
// 900 minutes give 0, which is refused, and the old scale stays.
bool THemGraph::SetScale(int32_t pixels, int32_t minutes) {
  if (minutes == 0) return false;
  const int32_t scale = pixels / minutes;
  const int64_t hourWidth = int64_t(scale) * 60;
  if (hourWidth < 10 || hourWidth > 1800) return false;
  pixels_ = scale;
  HemAccountScaleChanged(graph_, pixels_, 1, origin_);
  for (int32_t& w : rebuild_) w = 2;
  if (IsWindow()) {
    RebuildModel();
    Invalidate(true);
  }
  return true;
}

// Gives the left edge that puts the present moment m10 pixels from the right edge. With a width of
// 800 and 2 pixels a minute m10 is 32, so the origin lies 768 * 60 / 2 = 23040 seconds, or 6 hours
// 24 minutes, before now.
time_t THemGraph::NowOrigin() const {
  const int32_t width = Width();
  const int32_t m10 = MarginPixels(10, 32);
  return Now() - time_t(width - m10) * 60 / std::max(1, pixels_);
}

// Aims at 240 minutes across the window: a width of 960 gives 4 pixels a minute. When that differs
// from the present scale, a remembered scale is tried first, and the computed one is used if there
// is none or SetScale refuses it.
void THemGraph::DefaultView() {
  const int32_t width = Width();
  const int32_t wanted = width <= 240 ? 480 / 240 : width / 240;
  bool changed = false;
  if (wanted != pixels_ && wanted > 0)
    changed = (rememberedScale_ > 0 && SetScale(rememberedScale_, 1)) || SetScale(wanted, 1);
  const int32_t x = TimeToX(Now());
  // The column and the margins are worked out after SetScale, because they depend on pixels_.
  const int32_t m5 = MarginPixels(5, 16), m10 = MarginPixels(10, 32);
  // The origin is left alone just when the scale has changed and the line already stands between
  // the ten-minute and the five-minute margin at the right edge. Otherwise the view is placed
  // afresh around the present moment.
  if (!(changed && x >= width - m10 && x < width - m5)) SetTimeOrigin(NowOrigin());
}

// The moment of saving is kept with the origin, so that RestoreSavedView can move the view on by
// the time that has passed.
void THemGraph::SaveView() {
  savedAt_ = Now();
  savedOrigin_ = origin_;
  savedPixels_ = pixels_;
  viewSaved_ = true;
}

// The view keeps its distance from the present moment: one saved at 10:00 with its left edge at
// 08:00 and restored at 10:20 begins at 08:20. Without a saved view or station rows nothing is
// changed.
void THemGraph::RestoreSavedView() {
  if (!viewSaved_ || graph_.stationRows.empty()) return;
  SetScale(savedPixels_, 1);
  SetTimeOrigin(savedOrigin_ + (Now() - savedAt_));
  graph_.FitStationRows(0, true);
}

// Zooms to a rectangle in client coordinates. The rows are chosen by hiding the others of the same
// sheet, the time by a new origin and scale. A zoom inside a zoom is refused, as there is room for
// one saved view and one sheet range; the refusals come before anything is changed.
bool THemGraph::ZoomToRect(const wl::TRect& r) {
  if (graph_.options & kHemModeSpecialView) return false;
  const std::optional<HemZoomRange> rows = HemZoomRows(graph_, r.top, r.bottom);
  if (!rows || r.right <= r.left) return false;
  // Rows of the sheet outside the range get y = -1, which marks them as not shown. LeaveZoom
  // resets y over the same sheet, which is why the sheet's bounds are kept in members.
  for (int32_t i = rows->sheetFirst; i <= rows->sheetLast && i < int32_t(graph_.stationRows.size()); ++i)
    if (i < rows->first || i > rows->last) graph_.stationRows[size_t(i)].y = -1;
  zoomSheetFirst_ = rows->sheetFirst;
  zoomSheetLast_ = rows->sheetLast;
  // The rows zoomed to, in the program's trace: each station's code, a
  // span as its two stations' codes.
  std::string line = "Graph zoom: rows " + std::to_string(rows->first) + ".." + std::to_string(rows->last) + ":";
  for (int32_t i = rows->first; i <= rows->last && i < int32_t(graph_.stationRows.size()); ++i) {
    const HemStationRow& row = graph_.stationRows[size_t(i)];
    line += ' ' + std::to_string(row.FirstESR);
    if (row.SecondESR != 0) line += '-' + std::to_string(row.SecondESR);
  }
  DebugTrace().Print(line.c_str());
  DebugTrace().Flush();
  // Both edges are converted with the geometry from before the zoom; after SetTimeOrigin the same
  // x would mean another time. Five minutes are added on each side, so a band from 10:00 to 11:00
  // becomes 09:55 to 11:05.
  const HemGraphGeometry geometry = Geometry();
  const time_t from = geometry.XToTime(r.left) - 300, to = geometry.XToTime(r.right) + 300;
  // Saved before the origin and the scale change, since LeaveZoom returns to this view.
  SaveView();
  // Without this a new width would make SizeChanged call DefaultView, and the times zoomed to
  // would be lost.
  viewFollowsSize_ = false;
  SetTimeOrigin(from);
  // SetScale divides the width by the minutes: 1400 pixels for 70 minutes give 20 pixels a minute.
  // When it refuses the quotient, the zoom goes on with the old scale and the new origin.
  SetScale(std::max(Width(), 1), int32_t(std::max<time_t>((to - from) / 60, 1)));
  graph_.options |= kHemModeSpecialView;
  graph_.FitStationRows(0, true);
  for (int32_t& w : rebuild_) w = 2;
  RebuildModel();
  if (auto* layout = dynamic_cast<THemLayoutGraph*>(graph_.layoutWindow)) layout->RedrawAllViews();
  Invalidate(true);
  return true;
}

// The mode bit is cleared even when no sheet was zoomed, and the call then ends there. The rows
// are fitted before the saved view comes back, and the copy is rebuilt after both, as it records
// rows, origin and scale.
void THemGraph::LeaveZoom() {
  graph_.options &= ~kHemModeSpecialView;
  if (zoomSheetFirst_ < 0) return;
  // The sheet's rows come back; the layout places them again.
  for (int32_t i = zoomSheetFirst_; i <= zoomSheetLast_ && i < int32_t(graph_.stationRows.size()); ++i)
    graph_.stationRows[size_t(i)].y = 0;
  zoomSheetFirst_ = zoomSheetLast_ = -1;
  graph_.FitStationRows(0, true);
  RestoreSavedView();
  for (int32_t& w : rebuild_) w = 2;
  RebuildModel();
  if (auto* layout = dynamic_cast<THemLayoutGraph*>(graph_.layoutWindow)) layout->RedrawAllViews();
  Invalidate(true);
}

int32_t THemGraph::DrawnThreadCount() const {
  int32_t n = 0;
  for (const HemDrawnThread& t : model_.real)
    if (!(t.flags & TF_NOT_IMAGE) && !t.image.empty()) ++n;
  return n;
}

// Gives one number for each thread that DrawnThreadCount counts, in the copy's order. A thread
// removed from the model since the copy was taken gives 0, so the two results still agree in
// length.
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

// A size equal to the last one is dropped, so a repeated message costs no rebuild. The rows are
// fitted and both sizes stored before DefaultView and RebuildModel run, because these read them.
// Minimizing stores its size but does not fit the rows to it.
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
    // The whole window is repainted further down, which covers the single threads waiting for a
    // redraw.
    queue_.clear();
  }
  lastHeight_ = size.cy;
  // A printout lays the window out for its page and back again: the view
  // stays as the user had it.
  if (newWidth && viewFollowsSize_ && IsWindow() && !wl::PrintLayout()) DefaultView();
  if (IsWindow()) {
    RebuildModel();
    Invalidate(true);
  }
}

// Builds a copy of its own in printing colours and leaves model_ alone, so hit testing and the
// next repaint of the screen are not touched. The lock is held for the copying and is free again
// while the page is painted.
void THemGraph::PaintForPage(wl::TDC& dc, const wl::TRect& rect) {
  HemDrawModel page;
  {
    CNetFuncSync inside;
    const HemPrintState print = HemCurrentPrintState(HemColors());
    page = HemBuildDrawModel(graph_, HemColors().ForPrinting(print.toPaper), Geometry(), Width(),
                             lastHeight_ > 0 ? lastHeight_ : GetClientRect().Height(), print);
  }
  // Neither the time after the current moment nor the cursors have a place
  // on a page.
  HemPaintDrawModel(dc, page, rect);
}

// The layers go from the bottom up: background, after-now background, time grid, station lines,
// threads, event cursors and last the current-time line. A later layer covers an earlier one, so
// the order of the calls is part of the picture.
void THemGraph::Paint(wl::TDC& dc, bool, wl::TRect& rect) {
  if (wl::PrintLayout()) return PaintForPage(dc, rect);
  // A pending redraw makes the copy be taken again before anything is painted, so that all the
  // layers below come from the same copy.
  if (pendingRedraw_ != 0) {
    for (int32_t& w : rebuild_) w = std::max(w, pendingRedraw_);
    pendingRedraw_ = 0;
    RebuildModel();
  }
  const HemColorFontTable& c = model_.colors;
  const uint32_t background = ScreenColor(c, kItemBackground), afterNow = ScreenColor(c, kItemAfterNow);
  dc.FillRect(rect, wl::TBrush(background));
  const int32_t nowX = TimeToX(Now() + 1);
  // With two different colours the boundary between the backgrounds shows the present moment; with
  // equal ones there is none, and the zigzag at the end marks it. The left side is limited to the
  // dirty rectangle, and nothing is filled while the moment lies to the right of it.
  if (background != afterNow && nowX < rect.right)
    dc.FillRect(wl::TRect(std::max(nowX, rect.left), rect.top, rect.right, rect.bottom), wl::TBrush(afterNow));
  HemDrawTimeGrid(dc, model_, rect);
  HemDrawStationLines(dc, model_, rect);
  HemDrawThreads(dc, model_, rect);
  // The event cursors, light green squares on their events.
  for (const auto& [id, index] : cursors_)
    if (const std::optional<wl::TPoint> p = EventPointById(id, index)) dc.FillRect(CursorRect(*p), wl::TBrush(wl::Rgb(0, 255, 0)));
  // The cursor: a zigzag every 8 pixels, shifted down by its phase, in the
  // strip from x - 1 to x + 4; only where the after-now background is the
  // window's own.
  if (!cursor_.Drawn() || background != afterNow) return;
  const wl::TRect client = GetClientRect();
  dc.SaveDC();
  dc.IntersectClipRect(wl::TRect(cursor_.x - 1, client.top, cursor_.x + 5, client.bottom));
  dc.SelectObject(wl::TPen(ScreenColor(c, kItemTimeLine), 1));
  // Each zigzag ends where the next begins: one line through them all
  // sets the same pixels as a line for each.
  const int32_t x = cursor_.x;
  // The line starts and ends up to 16 pixels outside the client area, so that shifting it by its
  // phase leaves no gap at either end; the clip rectangle cuts off the rest. With the client's top
  // at 0 and a phase of 3 it begins at y = -13 and repeats at -5, 3 and 11.
  int32_t y = client.top + cursor_.phase - 16;
  std::vector<wl::TPoint> zigzag{{x, y}};
  for (; y < client.bottom + 16; y += 8)
    zigzag.insert(zigzag.end(), {{x + 3, y + 3}, {x, y + 4}, {x + 3, y + 7}, {x, y + 8}});
  dc.Polyline(zigzag.data(), static_cast<int>(zigzag.size()));
  dc.RestoreDC();
}

namespace {
// The band closed, posted to the window so that the band's own handler has
// returned before it is deleted.
constexpr uint32_t kHemMsgDropRubber = 1299;
}  // namespace

// The band reports its own closing here. Moving it to closedRubber_ empties rubber_ at once, so a
// new band can be opened, while the old object lives on until the posted message arrives. A call
// from a band that is not the current one is ignored.
void THemGraph::RubberClosed(THemRubber* band) {
  if (!band || rubber_.get() != band) return;
  // The press that opened the band confined the pointer for the window.
  FreeCursor();
  closedRubber_ = std::move(rubber_);
  PostMessage(kHemMsgDropRubber);
}

void THemGraph::CloseRubber() {
  if (rubber_) rubber_->CloseBand();
}

// Both the open band and one waiting to be dropped are gone before the new one is made. False
// means that no band could be opened; LeftButtonDown then goes on with an ordinary press.
bool THemGraph::OpenRubber(unsigned keys) {
  CloseRubber();
  closedRubber_.reset();
  constexpr wl::TColor kLtCyan = wl::Rgb(0, 255, 255);
  rubber_ = std::make_unique<THemRubber>(graph_, this, keys, kLtCyan);
  if (!rubber_->Open()) {
    rubber_.reset();
    return false;
  }
  return true;
}

// Button messages end here, while pointer moves go on to the base class after they have been used.
// Several of the window's own messages carry a pointer in a parameter, and the case that receives
// a pick record takes it over and frees it.
wl::LRESULT THemGraph::WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  switch (msg) {
    case kHemMsgDropRubber:
      closedRubber_.reset();
      return 0;
    case wl::kSmallCtrlAnswer:
      return ForecastPanelAnswer(wParam != 0, int(lParam)) ? 1 : 0;
    case kHemMsgRedrawQueue:
      RedrawQueued();
      return 0;
    case kHemMsgCurrentRow:
      CurrentRowChanged(static_cast<int32_t>(lParam));
      return 0;
    case kHemMsgRemoveCursors:
      RemoveCursors(wParam != 0);
      return 0;
    // The record was made with `new` by the sender, as ShowStationEvent does, and belongs to this
    // case. It is freed even when ShowEvent turns it down.
    case kHemMsgShowEvent: {
      const std::unique_ptr<HemPickRecord> record(reinterpret_cast<HemPickRecord*>(lParam));
      if (record) ShowEvent(*record);
      return 0;
    }
    case kHemMsgJoinAsoup: {
      // Both records are the window's, whatever the result.
      const std::unique_ptr<HemPickRecord> real(reinterpret_cast<HemPickRecord*>(wParam));
      const std::unique_ptr<HemAsoupJoinStart> start(reinterpret_cast<HemAsoupJoinStart*>(lParam));
      if (!real || !EditPane()) return 0;
      return HemJoinAsoupIntoReal(graph_, real->thread, start.get(), GameClock::Instance().CurrentGameTime()) ? 1 : 0;
    }
    case kHemMsgColorsChanged:
      for (int32_t& w : rebuild_) w = 2;
      RebuildModel();
      Invalidate(true);
      return 0;
    // The answer is 1 when the copy holds an executed thread of that id, and 0 otherwise, so the
    // sender learns whether there was something to repaint.
    case kHemMsgDrawThread: {
      const auto id = static_cast<uint16_t>(lParam);
      for (const HemDrawnThread& t : model_.real)
        if (t.ThId == id) {
          InvalidateThread(id);
          return 1;
        }
      return 0;
    }
    // A refusal ends the message here; the base class does not see it and the window stays open.
    case wl::WM_CLOSE:
      if (!TrainGraphMayClose(false, false)) return 0;
      FreeCursor();
      break;
    case wl::WM_NOTIFY: {
      auto* request = reinterpret_cast<wl::TWindowTipRequest*>(lParam);
      if (wParam == wl::kWindowTipTool && request && request->hdr.code == wl::TTN_NEEDTEXT) {
        request->text = TipAt(request->point);
        return 0;
      }
      break;
    }
    case wl::WM_MOUSEMOVE: {
      // The point is brought inside the confinement first, so a message with a point beyond it
      // cannot mark a thread in another row.
      const wl::TPoint p = Confined(PointOf(lParam));
      HoverHitTest(p, unsigned(wParam));
      // Asked after HoverHitTest, because the picture depends on the mark set there. A picture
      // already shown is not set again.
      if (const unsigned cursor = CursorFor(); cursor != GetCursorId()) SetCursor(LanguageModule(), cursor);
      if ((graph_.options & kHemModeShowForecast) && !buttonHeld_) ShowProbeTip(p);
      // A held mark follows the pointer.
      if (markHeld_ && mouseState_ == 2) MoveMarkTo(p);
      break;
    }
    case wl::WM_LBUTTONDOWN:
      LeftButtonDown(PointOf(lParam), unsigned(wParam));
      return 0;
    case wl::WM_LBUTTONUP: {
      // The point is clamped while the confinement of the press still holds, and the pointer is
      // freed afterwards. A release just outside the window or the row is thus taken as one at its
      // edge.
      const wl::TPoint p = Confined(PointOf(lParam));
      FreeCursor();
      LeftButtonUp(p);
      return 0;
    }
    case wl::WM_RBUTTONDOWN:
      RightButtonDown(PointOf(lParam), unsigned(wParam));
      return 0;
    case wl::WM_RBUTTONUP: {
      const wl::TPoint p = Confined(PointOf(lParam));
      FreeCursor();
      RightButtonUp(p);
      return 0;
    }
    default:
      break;
  }
  return wl::TWindow::WindowProc(msg, wParam, lParam);
}

// While the edit pane has a thread, the pane and the selected event follow the new row. An event
// already at that station is kept: ShowStationEvent takes the thread's first visit, which would
// otherwise replace a later visit the user had chosen. For a span row its first station counts. A
// row out of range is ignored.
void THemGraph::CurrentRowChanged(int32_t row) {
  if (row < 0 || row >= int32_t(graph_.stationRows.size())) return;
  if (wl::TWindow* pane = EditPane(); pane && graph_.editPaneThreadId != 0) {
    // The column's row of that station takes the focus, and the event
    // chosen moves to the thread's visit of the station.
    if (auto* column = dynamic_cast<THemLayoutEdit*>(pane)) column->FocusRow(row);
    const int32_t station = graph_.stationRows[size_t(row)].FirstESR;
    const int32_t index = graph_.vReal.IndexOf(graph_.editPaneThreadId);
    const std::span<HemEvent> events = index >= 0 ? graph_.vReal.Events(index) : std::span<HemEvent>();
    const bool atRow = selectedEvent_ >= 0 && size_t(selectedEvent_) < events.size() &&
                       events[size_t(selectedEvent_)].ESR == station;
    if (!atRow) ShowStationEvent(station);
  }
  graph_.currentStationRow = row;
  if (companion_ && companion_->IsWindow()) companion_->Invalidate(true);
}

// Looks the event up in the drawn segments: word1 is the index of the event at p1 and word2 that
// of the event at p2. The first segment that names the event gives the point. There is none when
// the thread is not in the copy or no segment carries the event.
std::optional<wl::TPoint> THemGraph::EventPointById(uint16_t thId, int32_t index) const {
  const HemDrawnThread* t = DrawnThread(thId);
  if (!t || index < 0) return std::nullopt;
  for (const HemImageElement& e : t->image) {
    if (e.kind != HemElementKind::Segment) continue;
    if (e.word1 == index) return e.p1;
    if (e.word2 == index) return e.p2;
  }
  return std::nullopt;
}

// Takes the edited thread's first station event at `station`. If that event is not drawn, the
// search ends there and later visits are not tried.
void THemGraph::ShowStationEvent(int32_t station) {
  if (!EditPane() || graph_.editPaneThreadId == 0) return;
  const uint16_t id = graph_.editPaneThreadId;
  const int32_t index = graph_.vReal.IndexOf(id);
  if (index < 0) return;
  const std::span<HemEvent> events = graph_.vReal.Events(index);
  for (size_t i = 0; i < events.size(); ++i) {
    if (!events[i].IsStationEvent() || events[i].ESR != station) continue;
    if (!EventPointById(id, int32_t(i))) return;
    // The order of the two posts matters: the old cursors are removed first, or the removal would
    // take the new one as well. The record belongs to the receiving case of WindowProc.
    PostMessage(kHemMsgRemoveCursors, 0, 0);
    PostMessage(kHemMsgShowEvent, 0, reinterpret_cast<wl::LPARAM>(new HemPickRecord{id, int32_t(i), -1, -1}));
    return;
  }
}

// The cursor is kept as a thread id and an event index, not as a point, so it stays on its event
// when the view is scrolled or rebuilt. The same event is entered once. An event outside the
// window scrolls the time just far enough to centre it; the rows do not move.
void THemGraph::ShowEvent(const HemPickRecord& record) {
  const HemThread* t = graph_.vReal.FindById(record.thread);
  if (!t || !t->IsUnitBound() || !t->IsEventIndex(record.index)) return;
  const std::pair<uint16_t, int32_t> cursor{record.thread, record.index};
  if (std::find(cursors_.begin(), cursors_.end(), cursor) == cursors_.end()) cursors_.push_back(cursor);
  const std::optional<wl::TPoint> p = EventPointById(record.thread, record.index);
  if (!p) return;
  const wl::TRect client = GetClientRect();
  if (p->x < client.left || p->x >= client.right || p->y < client.top || p->y >= client.bottom) {
    // The event comes to the middle of the time shown.
    const HemGraphGeometry g = Geometry();
    // With six hours shown and the event at 12:00, the left edge becomes 09:00. The point's x may
    // lie outside the window, as XToTime is used for the conversion and not for a test.
    const time_t span = g.XToTime(client.right) - origin_;
    SetTimeOrigin(g.XToTime(p->x) - span / 2);
    return;
  }
  if (IsWindow()) InvalidateRect(CursorRect(*p), true);
}

// The squares are invalidated before the list is cleared, since their points come from it. With
// `releaseEditPane` the edited thread loses its highlight, and its mark if it has one, but stays
// the edit pane's thread; RightButtonUp calls SelectThread(0) afterwards for that.
void THemGraph::RemoveCursors(bool releaseEditPane) {
  for (const auto& [id, index] : cursors_)
    if (const std::optional<wl::TPoint> p = EventPointById(id, index); p && IsWindow()) InvalidateRect(CursorRect(*p), true);
  cursors_.clear();
  if (releaseEditPane && graph_.editPaneThreadId != 0) {
    if (graph_.markedThreadId == graph_.editPaneThreadId) {
      graph_.markedThreadId = 0;
      graph_.markedThreadRegion = 0;
    }
    Highlight(graph_.editPaneThreadId, false);
  }
}

uint16_t THemGraph::TipThreadAt(wl::TPoint p) const {
  // The marked thread while the pointer is on it, else the first thread of
  // the graphs shown there.
  if (const HemRegion* marked = RegionOf(graph_.markedThreadId); marked && HemRegionContains(*marked, p))
    return graph_.markedThreadId;
  for (const HemVector v : {HemVector::Real, HemVector::Norm, HemVector::Asoup})
    if (const uint16_t id = ThreadAt(p, v)) return id;
  return 0;
}

// The text is composed when the pointer comes to another thread and is then handed out unchanged
// while it rests there, so a change to the thread shows after the pointer has left it. An empty
// text is composed anew at the next request.
std::string THemGraph::TipAt(wl::TPoint p) {
  const uint16_t id = TipThreadAt(p);
  if (id != tipThread_ || tip_.text.empty()) {
    // A thread left: the tip's colour and text go with it.
    tipThread_ = id;
    tip_ = HemThreadTip{};
    if (id != 0 && ComposeThreadTip(graph_, id, tip_)) {
      std::string line = tip_.text;
      for (size_t at; (at = line.find("\r\n")) != std::string::npos;) line.replace(at, 2, " | ");
      DebugTrace().Print(("Graph tip: " + line).c_str());
      DebugTrace().Flush();
    }
  }
  return tip_.text;
}

// `fact` counts the executed events at the front of a thread, and predicted ones follow, so
// events[fact - 1] is the last executed event. The tip is the train number, or "-" without one,
// and that event on a second line if it exists.
std::string THemGraph::ThreadTipText(uint16_t thId) const {
  const int32_t index = graph_.vReal.IndexOf(thId);
  HemThread* t = index >= 0 ? graph_.vReal.At(index) : nullptr;
  if (!t) return {};
  std::string text = t->TrainNumber() ? std::to_string(t->TrainNumber()) : std::string("-");
  const std::span<HemEvent> events = graph_.vReal.Events(index);
  if (t->fact > 0 && size_t(t->fact) <= events.size()) text += "\r\n" + HemDescribeEvent(events[size_t(t->fact) - 1]);
  return text;
}

// ---- the mouse ----------------------------------------------------------

const std::vector<HemDrawnThread>& THemGraph::Drawn(HemVector v) const {
  return v == HemVector::Norm ? model_.norm : v == HemVector::Asoup ? model_.asoup : model_.real;
}

// Searches the executed, the normative and then the ASOUP threads, and the first match wins. The
// pointer leads into model_, so it must not be kept across a RebuildModel.
const HemDrawnThread* THemGraph::DrawnThread(uint16_t thId) const {
  if (thId == 0) return nullptr;
  for (const HemVector v : {HemVector::Real, HemVector::Norm, HemVector::Asoup})
    for (const HemDrawnThread& t : Drawn(v))
      if (t.ThId == thId) return &t;
  return nullptr;
}

// Searches in the same order as DrawnThread and pairs threads with regions by index, as
// RebuildModel filled them. The pointer is good until the next rebuild.
const HemRegion* THemGraph::RegionOf(uint16_t thId) const {
  if (thId == 0) return nullptr;
  for (const HemVector v : {HemVector::Real, HemVector::Norm, HemVector::Asoup}) {
    const std::vector<HemDrawnThread>& drawn = Drawn(v);
    const std::vector<HemRegion>& regions = regions_[int(v)];
    for (size_t i = 0; i < drawn.size() && i < regions.size(); ++i)
      if (drawn[i].ThId == thId) return &regions[i];
  }
  return nullptr;
}

// Where threads overlap, the first one in the copy's order wins. 0 means that no thread is there,
// which is why the lookups by id refuse 0 at once.
uint16_t THemGraph::ThreadAt(wl::TPoint p, HemVector v) const {
  const std::vector<HemDrawnThread>& drawn = Drawn(v);
  const std::vector<HemRegion>& regions = regions_[int(v)];
  for (size_t i = 0; i < drawn.size() && i < regions.size(); ++i)
    if (HemRegionContains(regions[i], p)) return drawn[i].ThId;
  return 0;
}

int32_t THemGraph::EventAt(uint16_t thId, wl::TPoint p) const {
  const HemDrawnThread* t = DrawnThread(thId);
  return t ? HemImagePickEvent(t->image, p) : -1;
}

// Gives the column just when the editing mode is on and its window exists, so callers use a null
// result as the sign that nothing is being edited in a pane.
wl::TWindow* THemGraph::EditPane() const {
  if (!(graph_.options & kHemModeEdit)) return nullptr;
  auto* layout = dynamic_cast<THemLayoutGraph*>(graph_.layoutWindow);
  THemLayoutEdit* column = layout ? layout->Column() : nullptr;
  return column && column->IsWindow() ? column : nullptr;
}

void THemGraph::PostToPane(uint32_t msg, uint16_t thread, int32_t index, wl::TPoint p) {
  wl::TWindow* pane = EditPane();
  if (!pane) return;
  // The pane owns a record it was given; one not posted, or dropped with
  // the queue, is freed here.
  auto record = std::make_unique<HemPickRecord>(HemPickRecord{thread, index, p.x, p.y});
  if (wl::PostMessage(pane->GetHandle(), msg, 0, reinterpret_cast<wl::LPARAM>(record.get()),
                      [](wl::LPARAM l) { delete reinterpret_cast<HemPickRecord*>(l); }))
    record.release();
}

// Changes the highlight in the copy and repaints the one thread, which spares a full rebuild.
// Switching off has an effect on the highlight just when this thread holds it, so a late call for
// an old thread does not clear a newer one.
void THemGraph::Highlight(uint16_t thId, bool on) {
  if (thId == 0) return;
  // The copy is drawn with the graph's selections of the moment.
  if (on || model_.highlighted == thId) model_.highlighted = on ? thId : 0;
  model_.editPane = graph_.editPaneThreadId;
  InvalidateThread(thId);
}

// Gives up the mark in one of two ways. If the marked thread is also the edit pane's and no left
// press is being handled, the mark goes but the editing goes on. Otherwise the kind bits are
// cleared too, and a pane that was editing the thread is told that the edit has ended.
void THemGraph::ReleaseMarked() {
  const uint16_t marked = graph_.markedThreadId;
  if (marked == 0) return;
  const bool editPane = marked == graph_.editPaneThreadId;
  if (editPane && mouseState_ != 1) {
    // The edit pane's thread stays drawn as selected.
    graph_.markedThreadId = 0;
    graph_.markedThreadRegion = 0;
    model_.highlighted = 0;
    return;
  }
  graph_.markedThreadId = 0;
  graph_.markedThreadRegion = 0;
  Highlight(marked, false);
  if (editPane)
    if (wl::TWindow* pane = EditPane()) pane->PostMessage(kHemMsgEndThreadEdit, marked, 0);
  mouseMode_ &= ~(kMouseTrain | kMouseMark | kMouseAsoupFree | kMouseForecast);
}

// Decides which thread is marked under the pointer. As long as the pointer stays in the region of
// the marked thread nothing changes, so crossing threads do not take the mark from each other. A
// dispatcher's mark being dragged keeps its mark even when the pointer has left it.
void THemGraph::HoverHitTest(wl::TPoint p, unsigned keys) {
  if (const HemRegion* marked = RegionOf(graph_.markedThreadId)) {
    if (HemRegionContains(*marked, p)) return;
    if ((mouseMode_ & kMouseMark) && mouseState_ == 2) return;
  }
  // The graphs tried, by the kinds shown and the one leading.
  const uint32_t s = graph_.options2;
  // The order is a priority, as the first graph with a thread at the point wins. Outside the drag
  // and station modes, with the executed, normative and ASOUP graphs shown together, NORM_MASTER
  // and kShowAsoupAlone clear, the order is Real, Norm, Asoup. With NORM_MASTER and NORM_SHOW set
  // and GID_SHOW clear just the normative graph is tried.
  std::vector<HemVector> order;
  if ((s & GID_SHOW) && ((mouseMode_ & (kMouseAsoupDrag | kMousePointPick)) || (graph_.options & kHemModeStations))) {
    order = {HemVector::Real, HemVector::Asoup};
  } else if ((s & GID_MASTER) && !(s & NORM_SHOW) && !(s & kShowAsoup)) {
    order = {HemVector::Real};
  } else if (!(s & NORM_MASTER) || (s & GID_SHOW)) {
    if (s & kShowAsoupAlone) {
      order = {HemVector::Asoup};
    } else {
      if (s & GID_SHOW) order.push_back(HemVector::Real);
      if (s & NORM_SHOW) order.push_back(HemVector::Norm);
      if (s & kShowAsoup) order.push_back(HemVector::Asoup);
    }
  } else {
    order = {HemVector::Norm};
  }
  // The old mark goes before the search, so moving off a thread onto an empty place unmarks it.
  ReleaseMarked();
  uint16_t hit = 0;
  const HemThread* t = nullptr;
  for (const HemVector v : order) {
    hit = ThreadAt(p, v);
    if (hit == 0) continue;
    Vect_thread& vector = v == HemVector::Norm ? graph_.vNorm : v == HemVector::Asoup ? graph_.vASOUP : graph_.vReal;
    t = vector.FindById(hit);
    break;
  }
  if (!t) return;
  const bool mark = !t->IsUnitBound();
  const bool asoupFree = !mark && t->PeDBA == 0 && (t->flags_data & TF_ASOUP);
  mouseMode_ &= ~(kMouseTrain | kMouseMark | kMouseAsoupFree | kMouseForecast);
  // Exactly one kind bit is set after the four have been cleared. The tests go from special to
  // general: no bound unit makes a mark, then comes an ASOUP thread without a unit, then a
  // forecast, and what remains is a train. PressOnThread and LeftButtonUp branch on this bit.
  mouseMode_ |= mark ? kMouseMark : asoupFree ? kMouseAsoupFree : (t->flags_data & TF_PREDICT) ? kMouseForecast : kMouseTrain;
  const bool shift = (keys & wl::MK_SHIFT) != 0;
  // A train is marked unless Shift is held. A dispatcher's mark is not marked in the editing mode
  // or during a drag (state 2), and during a left press (state 1) it needs Shift. Shift thus
  // passes over trains and reaches a mark lying among them.
  const bool becomes = mark ? mouseState_ != 2 && !(graph_.options & kHemModeEdit) && (mouseState_ != 1 || shift)
                            : !shift;
  if (!becomes) return;
  // While an event is picked only a train's thread is marked.
  if ((mouseMode_ & kMousePointPick) && !(mouseMode_ & kMouseTrain)) return;
  graph_.markedThreadId = hit;
  Highlight(hit, true);
}

// Makes the marked thread the edit pane's thread and sets the mode bit that tells LeftButtonUp how
// to finish: an event pick in point-edit mode, the drag of an ASOUP thread, or a plain press. The
// thread and event from before are remembered first, since the pane is told about changes. Marks,
// and threads in a view led by the normative graph alone, are not taken.
void THemGraph::PressOnThread(wl::TPoint p) {
  if (mouseMode_ & kMouseMark) return;
  if ((graph_.options2 & NORM_MASTER) && !(graph_.options2 & GID_SHOW)) return;
  const uint16_t before = graph_.editPaneThreadId;
  const int32_t eventBefore = selectedEvent_;
  const uint16_t marked = graph_.markedThreadId;
  // SelectThread may refuse the marked thread. The selection is then emptied and the mark given
  // up, so the thread edited before is not left selected after a press elsewhere.
  if (marked != 0 && graph_.SelectThread(marked)) {
    graph_.editPaneThreadRegion = graph_.markedThreadRegion;
  } else {
    graph_.SelectThread(0);
    graph_.editPaneThreadRegion = 0;
    ReleaseMarked();
  }
  const uint16_t now = graph_.editPaneThreadId;
  if (before != now) {
    // The column forgets its pick of the old thread, which is drawn plainly.
    if (auto* layout = dynamic_cast<THemLayoutGraph*>(graph_.layoutWindow); layout && layout->Column())
      layout->Column()->ClearPick();
    Highlight(before, false);
    Highlight(now, now == graph_.markedThreadId);
  }
  if ((graph_.options & kHemModeStations) && !(mouseMode_ & kMouseAsoupFree) && now != 0) {
    // Point-edit: the press picks the event under it for the drag.
    mouseMode_ |= kMousePointPick;
    const int32_t picked = EventAt(now, p);
    // A press that hits no event clears the pick, so no event is dragged. Pressing the event that
    // is already picked on the same thread sends the pane no second message.
    if (picked < 0) {
      selectedEvent_ = -1;
    } else if (picked != eventBefore || now != before) {
      selectedEvent_ = picked;
      PostToPane(kHemMsgPickedEvent, now, picked, p);
    }
  } else if (mouseMode_ & kMouseAsoupFree) {
    mouseMode_ |= kMouseAsoupDrag;
  } else if (!(mouseMode_ & kMouseForecast)) {
    mouseMode_ |= kMousePress;
    if (now != 0 && now != before) {
      PostToPane(kHemMsgNewThreadPoint, before, -1, {-1, -1});
    } else if (now == 0) {
      if (!(graph_.options & kHemModeEditOpen)) PostToPane(kHemMsgNewThreadPoint, 0, -1, p);
    }
    const HemRegion* region = RegionOf(now);
    selectedEvent_ = region && HemRegionContains(*region, p) ? EventAt(now, p) : -1;
    if (now != 0 && selectedEvent_ >= 0 && (selectedEvent_ != eventBefore || now != before))
      PostToPane(kHemMsgPickedEvent, now, selectedEvent_, p);
  }
  // The drag state begins when a thread is selected. Otherwise the press ends here with the state
  // and the mode bits cleared, and the release finds nothing to finish.
  if (now != 0) {
    mouseState_ = 2;
  } else {
    mouseState_ = 0;
    mouseMode_ = 0;
  }
}

void THemGraph::LeftButtonDown(wl::TPoint p, unsigned keys) {
  if (keys & wl::MK_RBUTTON) return;
  // RightButtonUp sets this bit when it shows a menu. It is used up by the next left press, left
  // release or command, so the click that closes the menu selects nothing.
  if (mouseMode_ & kMouseSwallow) {
    mouseMode_ &= ~kMouseSwallow;
    return;
  }
  // A locked graph is not edited with the mouse.
  constexpr int32_t kProgramLocked = 0x8;
  if (graph_.programMode & kProgramLocked) return;
  // The states used here are 0 for idle, 1 for a left press being handled, 2 for a thread or mark
  // being held, 3 for a left release being handled and 4 for a right press.
  mouseState_ = 1;
  down_ = p;
  pressTime_ = ProcessMilliseconds();
  // A band still open goes first (it frees the pointer as it closes).
  CloseRubber();
  // The pointer stays inside the window while the button is held.
  const wl::TRect client = GetClientRect();
  // One pixel is left free on each side. The maximums keep the right and bottom edges from falling
  // before the left and top ones in a window a pixel or two across.
  ConfineCursor({client.left + 1, client.top + 1, std::max(client.left + 1, client.right - 1),
                 std::max(client.top + 1, client.bottom - 1)});
  buttonHeld_ = true;
  // In point-edit mode the thread is taken before BandWanted is asked, because that looks at the
  // edit pane's thread, which PressOnThread selects. In the other cases the thread is taken after
  // it, when no band has claimed the press.
  const bool pointEdit = (graph_.options & kHemModeStations) != 0;
  if (pointEdit && graph_.markedThreadId != 0) PressOnThread(p);
  // A press off every thread drags no event.
  if (pointEdit && graph_.markedThreadId == 0) selectedEvent_ = -1;
  // With the scale command checked the press draws the zoom's band; in
  // point-edit mode it drags an event of the edit pane's thread.
  if (BandWanted()) {
    if (pointEdit && graph_.markedThreadId != 0) ConfineToRowAt(p);
    if (OpenRubber(keys | wl::MK_LBUTTON)) return;
  }
  if (!pointEdit || graph_.markedThreadId == 0) PressOnThread(p);
  // The note of a span stop opens the stop's sheet.
  if (mouseMode_ & kMouseMark)
    if (HemThread* note = graph_.vReal.FindById(graph_.markedThreadId);
        note && note->IsContextInfoMark() && (note->flags_data & TF_CHILD_THREAD)) {
      WarningRecord record{};
      if (HemThread::GetPassInfo(*note, record, 1) == 0) {
        // The hold is ended and the pointer freed before the sheet opens, so that neither stays in
        // force while the sheet is in use.
        buttonHeld_ = false;
        mouseState_ = 0;
        FreeCursor();
        RunSpanStopSheet(this, graph_, &record);
        QueueChangedThreads();
        RedrawQueued();
      }
      return;
    }
  // A dispatcher's mark is held until the release and follows the pointer.
  if ((mouseMode_ & kMouseMark) && MarkedContextMark()) {
    markHeld_ = true;
    mouseState_ = 2;
  }
  // Comes last because it replaces the confinement to the whole client area set above. On the path
  // that opens a band the same call is made before the band.
  if (pointEdit && graph_.markedThreadId != 0) ConfineToRowAt(p);
}

bool THemGraph::BandWanted() const {
  if (TrainGraphScaleChecked() && !(graph_.options & kHemModeSpecialView)) return true;
  return (graph_.options & kHemModeStations) && !(mouseMode_ & kMouseAsoupFree) && graph_.editPaneThreadId != 0 &&
         graph_.vReal.FindById(graph_.editPaneThreadId) != nullptr;
}

void THemGraph::ConfineToRowAt(wl::TPoint p) {
  // Editing points of a marked thread, the pointer keeps to the station
  // row it was pressed in (a station's line counts a pixel high at least).
  const wl::TRect client = GetClientRect();
  {
    // A station's line is taken before the span it borders.
    int32_t row = -1;
    for (size_t i = 0; i < graph_.stationRows.size() && row < 0; ++i) {
      const HemStationRow& r = graph_.stationRows[i];
      if (r.SecondESR == 0 && r.FirstESR != 0 && r.y >= 0 && p.y >= r.y && p.y < r.y + std::max(r.height, 1))
        row = int32_t(i);
    }
    if (row < 0) row = graph_.StationRowAt(p.y);
    if (row >= 0 && row < int32_t(graph_.stationRows.size())) {
      const HemStationRow& r = graph_.stationRows[size_t(row)];
      // The rectangle begins a pixel below the row's y and its bottom is exclusive. A station line
      // at y = 100 with no height gives 101 to 102, a single line of pixels; a span at 100 with a
      // height of 40 gives 101 to 141.
      const int32_t height = r.SecondESR == 0 ? std::max(r.height, 1) : std::max(r.height, 0);
      ConfineCursor({client.left, r.y + 1, client.right, r.y + height + 1});
    }
  }
}

// Shows the time under the pointer, with a station's name where the forecast's list has one. Off
// the rows the tip is hidden and not destroyed; its window is created at the first need and used
// again.
void THemGraph::ShowProbeTip(wl::TPoint p) {
  HemEvent place;
  if (!PlaceAtPoint(p, place)) {
    if (infoTip_ && infoTip_->IsWindow()) infoTip_->Show(wl::SW_HIDE);
    return;
  }
  if (!infoTip_) infoTip_ = std::make_unique<wl::TInfoTip>(this);
  if (!infoTip_->IsWindow() && !infoTip_->Create()) return;
  // The time to the nearest minute.
  const time_t t = place.Moment + 30;
  // Adding 30 seconds and cutting to minutes rounds to the nearest one: 10:14:29 shows 10:14 and
  // 10:14:30 shows 10:15. The second remainder keeps hours and minutes from becoming negative for
  // a moment before the epoch.
  const int hours = int(((t / 3600) % 24 + 24) % 24), minutes = int(((t / 60) % 60 + 60) % 60);
  // A station of the forecast's list is named (the pack's text, when it
  // takes just the name).
  std::string head = ResourceText(kTextHemProbeTip).narrow;
  if (place.IsStationEvent() && ForecastStationListed(place.ESR))
    for (const ForecastStationEntry& e : ForecastStationList())
      if (e.station == place.ESR) {
        const std::string format = HemPackFormat(kTextHemProbeStationTip, "s", "");
        if (!format.empty()) {
          char text[256];
          std::snprintf(text, sizeof text, format.c_str(), e.name.c_str());
          head = text;
        }
        break;
      }
  wl::SetTipText(infoTip_.get(), "%s%02d:%02d", head.c_str(), hours, minutes);
  const wl::TPoint screen = ClientToScreen(p);
  wl::MoveWindowWithinDesktop(infoTip_.get(), {screen.x + 23, screen.y + 23});
  infoTip_->Show(wl::SW_SHOWNA);
}

// The right and bottom edges are exclusive, hence the - 1. The maximums matter for an empty
// rectangle: std::clamp is undefined when its upper bound lies below the lower one.
wl::TPoint THemGraph::Confined(wl::TPoint p) const {
  if (!confine_) return p;
  const wl::TRect& r = *confine_;
  p.x = std::clamp<int>(p.x, r.left, std::max(r.left, r.right - 1));
  p.y = std::clamp<int>(p.y, r.top, std::max(r.top, r.bottom - 1));
  return p;
}

// Leaves out the note of a span stop, which carries TF_CHILD_THREAD and opens its sheet in
// LeftButtonDown instead of being dragged.
HemThread* THemGraph::MarkedContextMark() const {
  if (graph_.markedThreadId == 0) return nullptr;
  HemThread* t = graph_.vReal.FindById(graph_.markedThreadId);
  return t && t->IsContextInfoMark() && !(t->flags_data & TF_CHILD_THREAD) ? t : nullptr;
}

// Moves the mark's first event to the time under `p` and, if the point is on the mark's own
// station or span, to the place there. It runs for pointer moves and once more at the release. The
// result is true just when the mark has a warning record; `moved`, if given, then receives the
// changed record for StoreMovedMark.
bool THemGraph::MoveMarkTo(wl::TPoint p, HemWarningRecord* moved) {
  HemThread* t = MarkedContextMark();
  if (!t || t->UsedEvents() < 1) return false;
  HemWarningRecord record;
  const bool hasRecord = HemMarkWarning(graph_, *t, record);
  HemEvent place;
  const bool placed = PlaceAtPoint(p, place);
  {
    CNetFuncSync inside;
    HemEvent& first = t->ArrayBody[0];
    first.Moment = place.Moment;
    record.start = int32_t(place.Moment);
    // Along its own station or span the mark takes the new place too.
    if (placed && HemEventsAtSamePlace(first, place, false)) {
      first.Waynum = place.Waynum;
      if (!place.IsStationEvent()) {
        first.Park = place.Park;
        // The record counts its distance from its own first station.
        const int32_t row = graph_.SpanRowIndex(place.ESR, place.Park);
        const int32_t length = row >= 0 ? graph_.stationRows[size_t(row)].Data : 0;
        // Waynum runs from the row's first station. A record that begins at the other station
        // needs the distance from the far end, less its own part: a length of 10000, Waynum 3000
        // and distanceTo 500 give 6500. The result is kept from falling below 0.
        record.distanceFrom =
            place.ESR == record.firstPlace ? place.Waynum : std::max(0, length - place.Waynum - record.distanceTo);
      }
    }
    // A record only the graph's own list holds (a restored one the table
    // did not take) moves there; the table's goes on the road at the
    // release (StoreMovedMark).
    if (hasRecord) HemReplaceWarningRecord(graph_, record);
    first.Ops |= kTeNewForExport;
    t->flags_data |= TF_MUSNTTRANSFER;
    HemRefreshThread(*t, TF_NEED_BUILD_IMAGE);
  }
  QueueThreadRedraw(t->ThId, true);
  if (hasRecord && moved) *moved = record;
  return hasRecord;
}

void THemGraph::StoreMovedMark(const HemWarningRecord& moved) {
  // The table's whole record (its text, object and index) takes the
  // graph's fields of the moved one.
  WarningRecord whole{};
  // A negative index means that the table does not hold the record. The change MoveMarkTo made in
  // the graph's own list is then all that happens.
  if (FindWarningById(whole, static_cast<uint16_t>(moved.number)) < 0) return;
  uint8_t bytes[kHemWarningRecordSize];
  // The two record types are joined through raw bytes, so WarningRecord has to be at least
  // kHemWarningRecordSize bytes long and keep the layout HemWriteWarningRecord writes. What that
  // call does not write keeps the table's values.
  std::memcpy(bytes, &whole, sizeof bytes);
  HemWriteWarningRecord(moved, bytes);
  std::memcpy(&whole, bytes, sizeof bytes);
  RoadChangeWarning(whole, 0);
}

// Finishes what the press set up, according to the mode bits: first a held mark, then an ASOUP
// thread that needs an executed one, then a plain press, the ASOUP drag and last an event pick.
// The bits are cleared as they are dealt with, and the state ends at 0.
void THemGraph::LeftButtonUp(wl::TPoint p) {
  if (mouseMode_ & kMouseSwallow) {
    mouseMode_ &= ~kMouseSwallow;
    return;
  }
  buttonHeld_ = false;
  if (markHeld_) {
    markHeld_ = false;
    const uint16_t mark = graph_.markedThreadId;
    HemWarningRecord moved;
    const bool wasMoved = mouseState_ == 2 && MoveMarkTo(p, &moved);
    mouseState_ = 0;
    // The table takes the time and place the mark was let go at.
    if (wasMoved) StoreMovedMark(moved);
    // The peers learn of the mark's place (its warning's number names it);
    // a short press edits its text.
    if (HemThread* t = MarkedContextMark(); t && t->ThId == mark) {
      HemWarningRecord record;
      if (HemMarkWarning(graph_, *t, record)) HemWarningsTransmit(10, static_cast<uint16_t>(record.number));
      if (ProcessMilliseconds() - pressTime_ < kShortPress) MarkCommand(kCmGraphMarkEditText);
    }
    return;
  }
  mouseState_ = 3;
  const uint16_t edited = graph_.editPaneThreadId;
  // An ASOUP thread let go where no executed thread is marked: its own
  // executed thread is made (or found) and picked, and the release goes on
  // as a drag of that thread.
  if ((mouseMode_ & kMouseAsoupDrag) && edited != 0 && !graph_.vReal.FindById(edited) &&
      !graph_.vReal.FindById(graph_.markedThreadId)) {
    if (const uint16_t real = WithModel([&] { return HemRealThreadFromAsoup(graph_, edited); }); real != 0) {
      // The drag now counts as a plain press, so the next block takes over. `edited` still names
      // the ASOUP thread, as it was read before.
      mouseMode_ = (mouseMode_ & ~kMouseAsoupDrag) | kMousePress;
      PostToPane(kHemMsgPickedEvent, real, 0, {-1, -1});
    }
  }
  if ((mouseMode_ & kMousePress) && edited != 0) {
    // What the press was dragged to: a thread with its event there, or
    // the point.
    uint16_t taken = ThreadAt(p);
    int32_t index = taken ? EventAt(taken, p) : -1;
    if (taken == 0) {
      // A bound ASOUP thread let go off every train may be unbound; its own
      // executed thread is then taken.
      const HemThread* a = graph_.vASOUP.FindById(graph_.markedThreadId);
      if (a && (a->flags_data & TF_ASOUP_BINDED)) {
        // A refusal drops the press altogether: the pane is refreshed but gets no join message,
        // and the binding stays.
        if (!AskAsoupBinding(kTextHemAskUnbindAsoup)) {
          mouseMode_ &= ~kMousePress;
          RefreshEditPane();
          mouseState_ = 0;
          return;
        }
        // Just the id goes into the call under the lock. The thread is looked up again there,
        // because it may have gone while the question stood open.
        const uint16_t asoup = a->ThId;
        taken = WithModel([&]() -> uint16_t {
          HemThread* again = graph_.vASOUP.FindById(asoup);
          if (!again) return 0;
          // Read before the unbinding, which ends the relation that idBinded names; RebindAsoup
          // needs the old train's id.
          const uint16_t was = again->idBinded;
          graph_.UnbindAsoupFromTrain(*again);
          graph_.RebindAsoup(0, 0, was, 0);
          return HemRealThreadFromAsoup(graph_, asoup);
        });
        index = 0;
        QueueChangedThreads();
        RedrawQueued();
      }
    }
    // The pane gets one of two messages: the point with thread 0 and index -1 for a release on
    // nothing or with a mark, or the thread and its event with the point set to (-1, -1).
    if (taken == 0 || (mouseMode_ & kMouseMark))
      PostToPane(kHemMsgJoinPick, 0, -1, p);
    else
      PostToPane(kHemMsgJoinPick, taken, index, {-1, -1});
    mouseMode_ &= ~kMousePress;
  }
  if ((mouseMode_ & kMouseAsoupDrag) && edited != 0) DropAsoupOnTrain();
  mouseMode_ &= ~kMouseAsoupDrag;
  if ((mouseMode_ & kMousePointPick) && edited != 0) {
    RefreshEditPane();
    RemoveCursors(false);
  }
  mouseMode_ &= ~kMousePointPick;
  mouseState_ = 0;
}

// The first match wins. While something is held the mode bits decide, with the ASOUP drag before
// the plain press; otherwise the forecast mode comes before the station mode. 0 stands for no
// picture of this window's own.
unsigned THemGraph::CursorFor() const {
  // The pictures of the language pack.
  constexpr unsigned kCursorThreadMoved = 24001, kCursorThreadHeld = 24002, kCursorAsoupToTrain = 24008,
                     kCursorMarkMoved = 24009, kCursorJoin = 24010, kCursorEventDrag = 24011, kCursorProbe = 5;
  constexpr uint32_t kMouseJoin = 0x100;  // set by the edit pane
  if (mouseState_ == 2) {
    if (graph_.markedThreadId == 0) return kCursorThreadHeld;
    if (mouseMode_ & kMouseAsoupDrag) return kCursorAsoupToTrain;
    if (mouseMode_ & kMousePress) return kCursorThreadMoved;
    if (mouseMode_ & kMouseMark) return kCursorMarkMoved;
    if (mouseMode_ & kMouseJoin) return kCursorJoin;
    return kCursorThreadHeld;
  }
  if (graph_.options & kHemModeShowForecast) return kCursorProbe;
  if (graph_.options & kHemModeStations) return kCursorEventDrag;
  return 0;
}

// The steady clock does not jump, so a change of the system time or the game time cannot turn a
// short press into a long one.
int64_t THemGraph::ProcessMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The option alone is not enough: without run times the forecast counts as off, and
// SetupForecastSection takes its section out of the menu.
bool THemGraph::ForecastOn() const { return (graph_.options & PREDICT) && !graph_.runTimes.empty(); }

// The panel is created at the first need and kept. Null means that its window could not be
// created, so callers test the result.
wl::TSmallCtrlDlg* THemGraph::Panel() {
  if (!panel_) {
    panel_ = std::make_unique<wl::TSmallCtrlDlg>(this, 1, wl::TResId(kHemForecastPanelTemplate), LanguageModule());
    panel_->SetModeCaptions(ResourceText(kTextHemPanelNumber).narrow, ResourceText(kTextHemPanelStation).narrow);
  }
  if (!panel_->IsWindow() && !panel_->Create()) return nullptr;
  return panel_.get();
}

// panelThread_ ties the panel to its thread. The answer arrives later, when the mark may be on
// another thread, so ForecastPanelAnswer goes by this id and not by the mark.
void THemGraph::FillForecastPanel(const HemThread& t) {
  wl::TSmallCtrlDlg* pane = Panel();
  if (!pane) return;
  panelThread_ = t.ThId;
  ForecastFillDestinations(&t, pane->List());
}

// Recognizes a forecast thread that has just been made at one station: two events, both there.
// When the panel is refused such a thread is removed, while one already forecast further is left
// as it is.
bool THemGraph::FreshForecastThread(const HemThread& t) {
  if (!(t.flags_data & TF_PREDICT) || t.UsedEvents() != 2 || !t.ArrayBody) return false;
  const HemEvent a = t.ArrayBody[0], b = t.ArrayBody[1];
  return a.IsStationEvent() && b.IsStationEvent() && a.ESR == b.ESR;
}

// Clears the ids that name the thread, the mark, the edit pane's selection and the panel's thread,
// together with removing it; one left behind would name a thread that no longer exists. The mark
// and the selection go first, while the thread can still be looked up. An unknown id changes
// nothing.
void THemGraph::RemoveThread(uint16_t thId) {
  {
    CNetFuncSync inside;
    const int32_t i = graph_.vReal.IndexOf(thId);
    if (i < 0) return;
    if (graph_.markedThreadId == thId) {
      graph_.markedThreadId = 0;
      graph_.markedThreadRegion = 0;
    }
    if (graph_.editPaneThreadId == thId) graph_.SelectThread(0);
    graph_.vReal.RemoveAt(i);
  }
  if (panelThread_ == thId) panelThread_ = 0;
  QueueChangedThreads();
  RedrawQueued();
}

// Control 0 is the number typed and control 1 the station list. The result is false for an
// accepted answer from another control. It is true when the panel's thread has gone in the
// meantime, since nothing is left to do then.
bool THemGraph::ForecastPanelAnswer(bool accepted, int control) {
  HemThread* t = graph_.vReal.FindById(panelThread_);
  if (!t) return true;
  if (!accepted) {
    if (FreshForecastThread(*t)) RemoveThread(t->ThId);
    return true;
  }
  if (control == 0) {
    // The number: the edit's first nine characters read as a decimal
    // number with its sign (the panel writes "+15"), 0 for none.
    char text[10] = {};
    if (wl::TEditEx* edit = panel_ ? panel_->ValueEdit() : nullptr) {
      const std::string typed = edit->GetText();
      std::strncpy(text, typed.c_str(), sizeof text - 1);
    }
    // strtol takes a sign and stops at the first character that is no digit: "+15" gives 15, "12a"
    // gives 12 and an empty text gives 0. The buffer is filled with zeros and at most nine
    // characters are copied, so the text is terminated.
    const int32_t length = int32_t(std::strtol(text, nullptr, 10));
    {
      CNetFuncSync inside;
      t->forecastStopLength = length;
      HemRefreshThread(*t);
    }
    QueueThreadRedraw(t->ThId, true);
    return true;
  }
  if (control != 1) return false;
  wl::TListBox* list = panel_ ? panel_->List() : nullptr;
  const int at = list ? list->GetSelIndex() : -1;
  const int32_t station = at >= 0 ? int32_t(list->GetItemData(at)) : 0;
  // Accepting without a station chosen is treated like a refusal: a thread just made is removed,
  // another one stays unchanged.
  if (station <= 0) {
    if (FreshForecastThread(*t)) RemoveThread(t->ThId);
    return true;
  }
  const uint16_t id = t->ThId;
  {
    CNetFuncSync inside;
    t->MarkStopAtStation(station);
  }
  if (FreshForecastThread(*t)) {
    // A thread made at one station is forecast from there only; one whose
    // station is another stays unplanned and goes.
    if (t->ArrayBody[0].ESR != station) {
      RemoveThread(id);
      return true;
    }
  } else {
    // The forecast after the chosen station is dropped (it is the stop).
    CNetFuncSync inside;
    // The search starts at `fact`, the first predicted event, and leaves out the last one, as
    // nothing follows it. The number kept counts from `fact`: with fact = 4 and the station at i =
    // 6, three predicted events stay.
    for (int32_t i = t->fact; i + 1 < t->UsedEvents(); ++i)
      if (t->ArrayBody[i].IsStationEvent() && t->ArrayBody[i].ESR == station) {
        ForecastTruncatePredicted(*t, i + 1 - t->fact);
        HemRefreshThread(*t, TF_NEED_BUILD_IMAGE);
        break;
      }
  }
  QueueThreadRedraw(id, true);
  if (graph_.options & kHemModeForecastExchange) StartForecast();
  return true;
}

void THemGraph::SetupForecastSection(wl::TMenu& menu, const HemThread& t) {
  const char* title = ResourceText(kTextPopupForecast).narrow;
  wl::TMenuItem* section = menu.FindPopup(title);
  if (!section) return;
  if (!ForecastOn()) {
    menu.RemovePopup(title);
    return;
  }
  // The stations the thread may still be forecast to: the forecast to a station names the one
  // offered first.
  FillForecastPanel(t);
  wl::TListBox* list = panel_ ? panel_->List() : nullptr;
  const int at = list ? list->GetSelIndex() : -1;
  section = menu.FindPopup(title);
  if (!section) return;
  for (wl::TMenuItem& item : section->popup) {
    if (item.id == kCmGraphForecastStop) {
      std::string text = ResourceText(kTextHemForecastTo).narrow;
      if (at >= 0) text += list->GetString(at);
      // MakeCommand gives a new item, so the grey state the old one had is carried over by hand.
      // Without a station selected in the panel's list the item is greyed in either case.
      const bool grayed = item.grayed;
      item = wl::TMenu::MakeCommand(kCmGraphForecastStop, text.c_str());
      item.grayed = grayed || at < 0;
    } else if (item.id == kCmGraphForecastOff) {
      // The item is checked when the forecast is off for an executed train, which a negative
      // stopStation expresses. A forecast thread does not show the check.
      item.checked = !(t.flags_data & TF_PREDICT) && t.forecast.stopStation < 0;
    }
  }
}

// Moves one event of an executed thread and, once that has worked, repaints the thread and the
// pane. On failure the screen is left alone. After HemMoveEvent the thread is looked up by id
// again, so no pointer from before the move is used. `control` takes the interactive flag off the
// move.
bool THemGraph::EditDraggedEvent(uint16_t thId, int32_t index, const HemEvent& e, bool control) {
  const bool done = WithModel([&] {
    const int32_t at = graph_.vReal.IndexOf(thId);
    HemThread* t = at < 0 ? nullptr : graph_.vReal.At(at);
    if (!t || !t->IsEventIndex(index)) return false;
    // Decided before the move, on the thread as the user saw it when dragging.
    const bool predicted = index >= t->fact;
    if (!HemMoveEvent(graph_, thId, index, e, control ? 0 : kHemMoveInteractive,
                      GameClock::Instance().CurrentGameTime()))
      return false;
    // The dispatcher planned the forecast up to the moved event: the next
    // forecast keeps it and the events before it.
    if (predicted)
      if (HemThread* again = graph_.vReal.FindById(thId)) {
        // The smaller of the two keeps the loop inside the thread if the move has left it with
        // fewer events.
        const int32_t last = std::min(index, again->UsedEvents() - 1);
        for (int32_t i = again->fact; i <= last; ++i) again->ArrayBody[i].Ops |= kTeFixedPrediction;
      }
    if (HemThread* again = graph_.vReal.FindById(thId)) HemRefreshThread(*again, TF_NEED_BUILD_IMAGE);
    return true;
  });
  if (!done) return false;
  graph_.options |= kHemModeEditOpen;
  QueueThreadRedraw(thId, true);
  RefreshEditPane();
  return true;
}

// Just an explicit Yes counts as consent, so the binding is left alone for another answer.
bool THemGraph::AskAsoupBinding(uint32_t textId) {
  const std::string text = ResourceText(textId).narrow;
  const std::string caption = ResourceText(kTextHemAsoupBindCaption).narrow;
  return TimedMessageBox(GetHandle(), text.c_str(), caption.c_str(), wl::MB_YESNO | wl::MB_ICONQUESTION | wl::MB_TOPMOST,
                         -1, wl::IDNO, 0) == wl::IDYES;
}

void THemGraph::RefreshEditPane() {
  if (auto* column = dynamic_cast<THemLayoutEdit*>(EditPane())) column->RefreshRows();
}

void THemGraph::DropAsoupOnTrain() {
  // The train is the marked executed thread, or the one made for a marked
  // thread the executed graph does not hold; the ASOUP thread is the
  // edited one.
  const uint16_t marked = graph_.markedThreadId, edited = graph_.editPaneThreadId;
  uint16_t real = graph_.vReal.FindById(marked) ? marked : 0;
  if (real == 0 && marked != 0 && marked != edited)
    real = WithModel([&] { return HemRealThreadFromAsoup(graph_, marked); });
  const HemThread* r = graph_.vReal.FindById(real);
  const HemThread* a = graph_.vASOUP.FindById(edited);
  if (r && a) {
    // A train counts as known when its number, conditional length and gross weight are all set;
    // the user is then asked before that identification is replaced. A second question follows if
    // the ASOUP thread is bound already. One refusal is enough to stop.
    const bool known = r->TrainNumber() != 0 && r->ident.CondLen != 0 && r->ident.WeightBrutto != 0;
    const bool bound = (a->flags_data & TF_ASOUP_BINDED) != 0;
    bool go = !known || AskAsoupBinding(kTextHemAskBindAsoupToKnownTrain);
    if (go && bound) go = AskAsoupBinding(kTextHemAskUnbindAsoup);
    if (go) {
      // Both looked up again: the questions let the model run.
      WithModel([&] {
        HemThread* train = graph_.vReal.FindById(marked);
        HemThread* asoup = graph_.vASOUP.FindById(edited);
        if (!train || !asoup) return 0;
        graph_.UnbindAsoupFromTrain(*asoup);
        // A copy, because the ASOUP thread's own data stays in the model that the next calls
        // change.
        const HemTrainIdent ident = asoup->ident;
        if (graph_.SetIdentificationRebinding(*train, ident)) {
          const HemEvent none{};
          graph_.CopyIdentification(*train, ident, asoup->ThId, none);
        }
        return 1;
      });
      QueueChangedThreads();
      RedrawQueued();
    }
  }
  RefreshEditPane();
}

// When no track is found at that height the place keeps the Park and Waynum it had.
void THemGraph::PlaceTrack(int32_t row, int32_t y, HemEvent& place) const {
  // An expanded station gives the track at that height.
  int32_t park = 0, way = 0;
  if (!HemWayAtPosition(graph_, row, y, park, way)) return;
  place.Park = park;
  place.Waynum = way;
}

// Turns a point of the window into an event: the time from x, the station or span from y. The
// moment is filled in before the rows are searched, so it can be used even when the result is
// false; MoveMarkTo relies on that to move a mark in time alone.
bool THemGraph::PlaceAtPoint(wl::TPoint p, HemEvent& place) const {
  time_t t = Geometry().XToTime(p.x);
  if (graph_.markedThreadId == 0) {
    const time_t second = ((t % 60) + 60) % 60;
    // With nothing marked, the seconds from 25 to 35 become 24: 10:05:30 turns into 10:05:24.
    // ShowProbeTip then adds 30 seconds and is still within 10:05, so the minute shown does not
    // flicker around the half.
    if (second >= 25 && second <= 35) t += 24 - second;
  }
  place = HemEvent{};
  place.Moment = t;
  // A station's line, as its name stands in the names pane; else the span
  // row under the point.
  auto* layout = dynamic_cast<THemLayoutGraph*>(graph_.layoutWindow);
  if (layout && layout->Names()) {
    // The two panes may start at different heights, so the point is converted to the names pane's
    // coordinates. With the graph's top at 40 and the names' top at 10, y = 100 becomes 130. A
    // span row found here is not used; the search below handles it.
    const int32_t offset = layout->Rects().graph.top - layout->Rects().names.top;
    const int32_t row = layout->Names()->RowAtY(p.y + offset);
    if (row >= 0 && row < int32_t(graph_.stationRows.size()) && graph_.stationRows[size_t(row)].SecondESR == 0) {
      place.Cat = ha_THROUGH;
      place.ESR = graph_.stationRows[size_t(row)].FirstESR;
      PlaceTrack(row, p.y, place);
      return place.ESR != 0;
    }
  }
  const int32_t row = graph_.StationRowAt(p.y);
  if (row < 0 || row >= int32_t(graph_.stationRows.size())) return false;
  const HemStationRow& r = graph_.stationRows[size_t(row)];
  if (r.FirstESR == 0) return false;
  if (r.SecondESR == 0) {
    place.Cat = ha_THROUGH;
    place.ESR = r.FirstESR;
    PlaceTrack(row, p.y, place);
    return true;
  }
  place.Cat = ha_MOVE;
  place.ESR = r.FirstESR;
  place.Park = r.SecondESR;
  // Waynum is the distance from the first station, in proportion to the height: with Data = 8000
  // and a row 40 pixels high, a point 10 pixels down gives 2000. The clamp keeps it between 0 and
  // Data, and the lower bound of 1 prevents a division by zero. The product is taken in 64 bits.
  const int64_t within = std::clamp<int64_t>(p.y - r.y, 0, std::max(r.height, 1));
  place.Waynum = int32_t(int64_t(r.Data) * within / std::max(r.height, 1));
  return true;
}

// Makes an executed thread of two events at a point and returns its id, or 0 if there is no names
// pane, no place under the point or no room in the vector. The redraw is posted, so the thread is
// not in the copy yet when this returns.
uint16_t THemGraph::NewPointThread(int32_t x, int32_t y) {
  auto* layout = dynamic_cast<THemLayoutGraph*>(graph_.layoutWindow);
  if (!layout || !layout->Names()) return 0;
  HemEvent place;
  if (!PlaceAtPoint({x, y}, place)) return 0;
  HemEvent events[2] = {place, place};
  if (place.IsStationEvent()) {
    events[0].Cat = ha_FORMED;
    // At a station the first event is set five seconds before the second, so the two differ in
    // time. On a span both events are the same.
    events[0].Moment = place.Moment - 5;
    events[1].Cat = ha_DISFORM;
  }
  HemThread t;
  t.Init(2, 0, events);
  int32_t index;
  {
    CNetFuncSync inside;
    index = graph_.vReal.Add(t);
  }
  if (index < 0) return 0;
  const uint16_t id = graph_.vReal.At(index)->ThId;
  QueueThreadRedraw(id, false);
  return id;
}

// ---- the pop-up menus and their commands --------------------------------

namespace {

wl::TMDIFrame* MainFrame() {
  wl::TApplication* app = wl::GetApplicationObject();
  return app ? dynamic_cast<wl::TMDIFrame*>(app->GetMainWindow()) : nullptr;
}

wl::TMenu* MainMenu() {
  wl::TMDIFrame* frame = MainFrame();
  return frame ? frame->GetMenu() : nullptr;
}

// The main menu's commands and enablers are the MDI client's.
wl::TMDIClient* MainClient() {
  wl::TMDIFrame* frame = MainFrame();
  wl::TMDIClient* client = frame ? frame->GetClientWindow() : nullptr;
  return client && client->IsWindow() ? client : nullptr;
}

// Sent and not posted: the callers that open the editing pane this way go on to use it in their
// next lines.
void SendToMain(unsigned id) {
  if (wl::TApplication* app = wl::GetApplicationObject())
    if (wl::TWindow* main = app->GetMainWindow()) main->SendMessage(wl::WM_COMMAND, id, 0);
}

}  // namespace

// Marks have no bound unit and are left out, and so are forecasts. Commands that need a running
// train can therefore go by a null test alone.
HemThread* THemGraph::MarkedTrainThread() const {
  HemThread* t = graph_.vReal.FindById(graph_.markedThreadId);
  if (!t || !t->IsUnitBound() || (t->flags_data & TF_PREDICT)) return nullptr;
  return t;
}

// Needs the forecast option, a unit address from 0 to kHighestUnitAddress and a train number from
// 1 to 999 or from 6001 to 6999; 1000 and 7000 are refused.
HemThread* THemGraph::MarkedForecastNorm() const {
  HemThread* t = graph_.vNorm.FindById(graph_.markedThreadId);
  // A normative thread of the timetable has no unit (0); one bound to a
  // unit keeps it within the record addresses.
  if (!t || !(graph_.options & PREDICT) || t->PeDBA < 0 || t->PeDBA > kHighestUnitAddress) return nullptr;
  const int32_t n = t->TrainNumber();
  return (n >= 1 && n <= 999) || (n >= 6001 && n <= 6999) ? t : nullptr;
}

namespace {

// A static inside the function is built at the first call, so the opener can be set even during
// the start-up of another file. It is empty until then, and the users test it before calling.
HemAsoupWindowOpener& AsoupWindowOpener() {
  static HemAsoupWindowOpener opener;
  return opener;
}

// The thread's train index as the ASOUP store keys it: 13 characters.
std::string AsoupIndexOf(const HemThread& t) {
  // The index need not end with a zero, so its length is measured with strnlen and stops at 13
  // characters.
  constexpr size_t kIndexLength = 13;
  return std::string(t.ident.index, strnlen(t.ident.index, kIndexLength));
}

}  // namespace

void SetHemAsoupWindowOpener(HemAsoupWindowOpener opener) { AsoupWindowOpener() = std::move(opener); }

// The executed threads are searched before the ASOUP ones. A train without a positive number, or
// whose index has no entry in the store, gives null, and the menu item stays disabled.
HemThread* THemGraph::MarkedAsoupTrain() const {
  HemThread* t = graph_.vReal.FindById(graph_.markedThreadId);
  if (!t) t = graph_.vASOUP.FindById(graph_.markedThreadId);
  if (!t || t->TrainNumber() <= 0) return nullptr;
  return AsoupStoreGet(AsoupStore(), 0, AsoupIndexOf(*t)).empty() ? nullptr : t;
}

// Gives the items of the menu's first pop-up. A menu that cannot be loaded or is empty gives an
// empty list.
std::vector<wl::TMenuItem> HemPackMenu(unsigned id) {
  const std::unique_ptr<wl::TMenu> loaded = wl::TMenu::Load(LanguageModule(), id);
  if (!loaded || loaded->Items().empty()) return {};
  return loaded->Items().front().popup;
}

namespace {

constexpr int32_t kProgramGraphOnly = 0x2;
// Item texts are the pack's, in the interface code page.
wl::TMenuItem PackCommand(unsigned id, uint32_t text) { return wl::TMenu::MakeCommand(id, ResourceText(text).narrow); }

// Read from the profile at each call and not kept, so a changed setting takes effect with the next
// menu.
bool DebugMode() { return ProfileReadBool("настройка", "отладка", false); }

// The debug items: a separator, the thread's debug information and, unless
// `debugInfoOnly`, the trace of its unit.
void AddDebugItems(wl::TMenu& menu, bool debugInfoOnly) {
  if (!DebugMode()) return;
  menu.Items().push_back(wl::TMenu::MakeSeparator());
  menu.Items().push_back(PackCommand(kCmGraphThreadDebug, kTextItemThreadDebug));
  if (!debugInfoOnly) menu.Items().push_back(PackCommand(kCmGraphTraceUnit, kTextItemTraceUnit));
}

std::vector<wl::TMenuItem> FirstPopup(wl::TMenu& menu) {
  if (menu.Items().empty()) return {};
  // A pack's menu is one pop-up; items added after it join it.
  std::vector<wl::TMenuItem> items = menu.Items().front().popup;
  for (size_t i = 1; i < menu.Items().size(); ++i) items.push_back(menu.Items()[i]);
  return items;
}

std::unique_ptr<wl::TMenu> LoadPackMenu(unsigned id) {
  std::unique_ptr<wl::TMenu> menu = wl::TMenu::Load(LanguageModule(), id);
  if (menu && menu->Items().empty()) menu.reset();
  return menu;
}

}  // namespace

// Chooses the menu by the kind of the marked thread. The executed graph is asked first and
// distinguishes marks, forecasts and trains; then come the normative and the ASOUP threads. An
// empty list makes RightButtonUp show no menu.
std::vector<wl::TMenuItem> THemGraph::ContextMenu() {
  const uint16_t marked = graph_.markedThreadId;
  if (marked == 0) {
    // An empty place: a mark and a speed warning put there, then the main
    // menu's train-graph modes.
    std::vector<wl::TMenuItem> items{PackCommand(kCmGraphMarkPut, kTextItemMarkPut)};
    // A speed warning needs the spans: the built span table, or at least
    // two span records.
    if (SpanTableLoaded() || SpanRecords().size() >= 2)
      items.push_back(PackCommand(kCmGraphWarningAtPoint, kTextItemWarningAtPoint));
    if (wl::TMenu* menu = MainMenu())
      if (wl::TMenuItem* modes = menu->FindPopup(ResourceText(kTextPopupGraphModes).narrow); modes && !modes->popup.empty()) {
        items.push_back(wl::TMenu::MakeSeparator());
        items.insert(items.end(), modes->popup.begin(), modes->popup.end());
      }
    return items;
  }
  std::unique_ptr<wl::TMenu> menu;
  if (HemThread* t = graph_.vReal.FindById(marked)) {
    // Tested before the kinds of thread are told apart, so in this mode marks, forecasts and
    // trains get the same short menu.
    if (graph_.programMode & kProgramGraphOnly) {
      // Graph-only mode: the train's references alone.
      menu = std::make_unique<wl::TMenu>();
      menu->Items().push_back(PackCommand(kCmGraphAsoupReference, kTextItemAsoupReference));
      menu->Items().push_back(PackCommand(kCmGraphTrainInfo, kTextItemTrainInfo));
      AddDebugItems(*menu, false);
      return menu->Items();
    }
    if (!t->IsUnitBound()) return MarkMenu(*t);
    if (t->flags_data & TF_PREDICT) {
      menu = LoadPackMenu(kHemForecastMenuId);
      if (!menu) return {};
      SetupForecastSection(*menu, *t);
      AddDebugItems(*menu, false);
      return FirstPopup(*menu);
    }
    menu = LoadPackMenu(kHemThreadMenuId);
    if (!menu) return {};
    BuildThreadMenu(*menu, *t);
    SetupForecastSection(*menu, *t);
    return FirstPopup(*menu);
  }
  if (graph_.vNorm.FindById(marked)) menu = LoadPackMenu(kHemNormMenuId);
  else if (graph_.vASOUP.FindById(marked)) menu = LoadPackMenu(kHemAsoupMenuId);
  if (!menu) return {};
  AddDebugItems(*menu, false);
  return FirstPopup(*menu);
}

// Cuts the pack's menu down to what suits this thread and fills in the candidates and the
// categories. The candidates stay in candidates_ after the menu has closed, because the command
// ids count from kCmGraphCandidate0 and ApplyCandidate uses the difference as an index into it.
void THemGraph::BuildThreadMenu(wl::TMenu& menu, const HemThread& t) {
  // The candidates of the thread's identification, searched anew for each
  // menu; the proposed category goes with them.
  candidates_.assign(kCandidateCount, HemIdentCandidate{});
  // The vector was given its full size first because the search writes straight into it. It is
  // then cut to the number found, and a negative answer counts as none.
  candidates_.resize(size_t(std::max(0, HemIdentCandidates(graph_, t.ThId, candidates_.data(), kCandidateCount))));
  proposedCategory_ = 0;
  // The thread's edits only while edits are allowed and the thread ends
  // at a station.
  const bool edits = HemEditClosed();
  // Goes by the last executed event, at fact - 1; predicted events after it do not count.
  const bool lastIsStation = t.fact > 0 && t.ArrayBody && t.ArrayBody[t.fact - 1].IsStationEvent();
  if (!edits || !lastIsStation)
    for (const uint32_t text : {kTextPopupThreadEdits, kTextPopupSpanStop}) menu.RemovePopup(ResourceText(text).narrow);
  // The span stop sheet: not in a simulation, nor on a span whose stations
  // no span record joins.
  if (IsSimulatorMode() || !SpanRowUnderDownPoint(true)) menu.RemoveCommandEverywhere(kCmGraphSpanStop);
  if (wl::TMenuItem* list = menu.FindPopup(ResourceText(kTextPopupCandidates).narrow)) {
    std::vector<wl::TMenuItem> items;
    for (size_t i = 0; i < candidates_.size(); ++i) {
      // The candidate's text may fill its field without a closing zero. The buffer is one
      // character longer and starts as zeros, so the copy is terminated.
      char text[sizeof candidates_[i].text + 1] = {};
      std::memcpy(text, candidates_[i].text, sizeof candidates_[i].text);
      items.push_back(wl::TMenu::MakeCommand(kCmGraphCandidate0 + unsigned(i), text));
    }
    list->popup = std::move(items);
    list->popupHolder = true;
    list->grayed = list->popup.empty();
  }
  // The categories follow the candidates; a train without a number has
  // them greyed.
  if (std::vector<wl::TMenuItem> categories = CategoryItems(); !categories.empty() && !menu.Items().empty()) {
    wl::TMenuItem category = wl::TMenu::MakePopup(ResourceText(kTextPopupCategory).narrow, std::move(categories));
    category.grayed = t.TrainNumber() == 0;
    std::vector<wl::TMenuItem>& top = menu.Items().front().popup;
    const std::string candidates = ResourceText(kTextPopupCandidates).narrow;
    auto at = std::find_if(top.begin(), top.end(),
                           [&](const wl::TMenuItem& it) { return it.IsPopup() && wl::TMenu::ItemText(it) == candidates; });
    // The categories go right after the candidates, or to the end if the pack has no such pop-up.
    // The end is tested first, as stepping past it would be undefined.
    top.insert(at == top.end() ? top.end() : at + 1, std::move(category));
  }
  if (!InfoCentreRequestAllowed()) menu.RemoveCommandEverywhere(kCmGraphInfoCentreRequest);
  if (wl::TMenuItem* accounting = menu.FindPopup(ResourceText(kTextPopupAccounting).narrow))
    accounting->grayed = t.TrainNumber() == 0;
  AddDebugItems(menu, false);
  if (t.TrainNumber() == 0 && !(t.flags_data & TF_WARNED)) menu.RemovePopup(ResourceText(kTextPopupTrainWarnings).narrow);
  // The split by number is not a simulation's, nor a pupil's.
  if (IsSimulatorMode() || ExchangeMode() == Exchange::Pupil) menu.RemoveCommandEverywhere(kCmGraphSplitByNumber);
}

std::vector<wl::TMenuItem> THemGraph::CategoryItems() const {
  std::vector<wl::TMenuItem> items;
  const std::vector<TrainCategoryRow>& rows = graph_.categories.names.rows;
  for (size_t i = 0; i < rows.size(); ++i) {
    // The command id is the index in the category table with kCategoryCommandBit added, and
    // CategoryCommand gets the index back by clearing the bit. Rows left out of the menu still
    // count, so an id means the same row whatever is shown. Ids end before kLastCategoryCommand.
    const unsigned id = kCategoryCommandBit | unsigned(i);
    if (id >= kLastCategoryCommand) break;
    // A sub-category, or a row whose ranges are its sub-categories', is no
    // choice of its own.
    if (rows[i].parentKey != 0 || (rows[i].flags & kCategoryHasSubs)) continue;
    const std::string name = rows[i].name.empty() ? std::string(ResourceText(kTextCategoryNoName).narrow) : rows[i].name;
    items.push_back(wl::TMenu::MakeCommand(id, name.c_str()));
  }
  return items;
}

// The index must be complete, with exactly 13 characters in use, before the link and the catalogue
// are asked.
bool THemGraph::InfoCentreRequestAllowed() const {
  const HemThread* t = MarkedAnyThread();
  if (!t || strnlen(t->ident.index, sizeof t->ident.index) != 13) return false;
  return SpyInfoCentreLinkOn() && Ap70CheckCatalogue();
}

bool THemGraph::SplitMarkedByNumber() {
  HemThread* t = MarkedTrainThread();
  if (!t) return false;
  bool split = false;
  {
    CNetFuncSync inside;
    const int32_t index = graph_.vReal.IndexOf(t->ThId);
    int32_t fresh = -1;
    // The thread is split at its last executed event. One that has none, with fact at 0, is not
    // split.
    if (index >= 0 && t->fact > 0) split = HemSplitThreadAt(graph_.vReal, index, t->fact - 1, fresh, Now());
  }
  if (!split) return false;
  QueueChangedThreads();
  RedrawQueued();
  return true;
}
// The event is the one under the last press, down_, and not under the pointer, which is on the
// menu by the time the command runs.
SpecInfoGraphView THemGraph::SpecInfoView() {
  SpecInfoGraphView view;
  view.parent = GetParent() ? GetParent() : this;
  view.graph = &graph_;
  view.thId = graph_.markedThreadId;
  view.cursorEvent = EventAt(view.thId, down_);
  return view;
}

void THemGraph::RightButtonDown(wl::TPoint p, unsigned keys) {
  if (keys & wl::MK_LBUTTON) return;
  constexpr int32_t kProgramLocked = 0x8;
  if (graph_.programMode & kProgramLocked) return;
  // The hit test runs again for the press itself, so the menu belongs to the thread under this
  // point even if no pointer move came before it.
  HoverHitTest(p, keys);
  mouseState_ = 4;
  down_ = p;
  // While the forecast is shown the button does not count as held, so ShowProbeTip goes on
  // following the pointer.
  if (!(graph_.options & kHemModeShowForecast)) buttonHeld_ = true;
  if ((graph_.options & kHemModeStations) && graph_.markedThreadId != 0) PressOnThread(p);
  if ((graph_.options & kHemModeStations) && graph_.markedThreadId == 0) selectedEvent_ = -1;
  if (BandWanted()) OpenRubber(keys | wl::MK_RBUTTON);
}

// Ends a point-edit pick, if there is one, and opens the menu for a release close to its press.
// The state is back at 0 before the early returns for a drag or an empty menu, so neither leaves
// the press standing.
void THemGraph::RightButtonUp(wl::TPoint p) {
  buttonHeld_ = false;
  constexpr int32_t kProgramLocked = 0x8;
  if (graph_.programMode & kProgramLocked) return;
  // Read before the state is cleared. It is false for a release whose press was not taken here,
  // for example one made while the left button was down.
  const bool pressed = mouseState_ == 4;
  mouseState_ = 0;
  // A point-edit pick ends with the release: the edit pane's thread is let
  // go and the event cursors removed.
  if ((mouseMode_ & kMousePointPick) && graph_.editPaneThreadId != 0) {
    RemoveCursors(true);
    graph_.SelectThread(0);
    RefreshEditPane();
  }
  mouseMode_ &= ~kMousePointPick;
  // A release dragged farther than a double click's reach opens nothing.
  // (the window system's double-click rectangle is 4 pixels each way).
  constexpr int32_t kDoubleClickReach = 4;
  // From a press at (100, 100) a release at (104, 100) opens the menu and one at (105, 100) does
  // not.
  if (!pressed || std::abs(p.x - down_.x) > kDoubleClickReach || std::abs(p.y - down_.y) > kDoubleClickReach) return;
  RemoveCursors(false);
  mouseMode_ = 0;
  const std::vector<wl::TMenuItem> items = ContextMenu();
  if (items.empty()) return;
  TraceMenuState(items);
  // The click that closes the menu is not the graph's.
  mouseMode_ |= kMouseSwallow;
  THemPopupMenu menu(this, items);
  menu.TrackPopupMenu(*this, ClientToScreen(p));
}

namespace {

// "id+" for an enabled item, "id-" for a greyed one, "v" after a checked
// one, the sub-menus' items in their place.
void MenuStateWords(const std::vector<wl::TMenuItem>& items, wl::TWindow& target, std::string& out) {
  for (const wl::TMenuItem& it : items) {
    if (it.IsPopup()) {
      MenuStateWords(it.popup, target, out);
      continue;
    }
    if (it.separator) continue;
    // Asks the window the question a menu asks before it is shown, so the trace and the menu
    // agree. An id that nobody answers counts as enabled unless the item is greyed. An enabled and
    // checked item 501 is written as " 501+v".
    wl::TCommandEnabler ce(it.id);
    target.EvCommandEnable(ce);
    const bool enabled = !it.grayed && (!ce.WasHandled() || ce.Enabled());
    out += ' ' + std::to_string(it.id) + (enabled ? '+' : '-');
    if (ce.Check() == wl::TCommandEnabler::Checked) out += 'v';
  }
}

}  // namespace

void THemGraph::TraceMenuState(const std::vector<wl::TMenuItem>& items) {
  // The menu of a thread in the program's trace, with the state of each
  // item as the menu shows it.
  const HemThread* t = MarkedAnyThread();
  std::string line = "Graph menu: thread " + std::to_string(graph_.markedThreadId) + " train " +
                     std::to_string(t ? t->TrainNumber() : 0) + ":";
  MenuStateWords(items, *this, line);
  DebugTrace().Print(line.c_str());
  DebugTrace().Flush();
}

// Answers in stages, and the first stage that knows the id ends the call: categories, commands at
// a place, the MDI client when nothing is marked, marks and train warnings, then the switch.
// EvCommand asks the same question before it reaches its own switch, so a condition changed here
// changes both what the menu offers and what a command does.
void THemGraph::EvCommandEnable(wl::TCommandEnabler& ce) {
  const unsigned id = ce.GetId();
  const uint16_t marked = graph_.markedThreadId;
  if (id <= kLastCategoryCommand) {
    if (const HemThread* r = graph_.vReal.FindById(marked)) {
      // The check stands at the thread's own category and also at a proposed one; 0 in
      // proposedCategory_ means that there is no proposal.
      const bool checked = id == (r->uCategory | kCategoryCommandBit) || (proposedCategory_ != 0 && id == proposedCategory_);
      ce.SetCheck(checked ? wl::TCommandEnabler::Checked : wl::TCommandEnabler::Unchecked);
      ce.Enable(true);
      return;
    }
  }
  // The commands at the press's place need no thread.
  if (PlaceCommandEnable(ce)) return;
  // The forecast list is let through without a marked thread, since ForecastListCommand can make
  // one at the point pressed.
  if (marked == 0 && id != kCmGraphForecastList) {
    if (wl::TMDIClient* client = MainClient())
      client->EvCommandEnable(ce);
    else
      wl::TWindow::EvCommandEnable(ce);
    return;
  }
  if (MarkCommandEnable(ce) || TrainWarningCommandEnable(ce)) return;
  const HemThread* t = MarkedTrainThread();
  const HemThread* real = graph_.vReal.FindById(marked);
  // A true answer lets edits through; the items that change a thread are disabled while it is
  // false.
  const bool edits = HemEditClosed();
  const bool sim = IsSimulatorMode();
  const auto check = [&ce](bool on) { ce.SetCheck(on ? wl::TCommandEnabler::Checked : wl::TCommandEnabler::Unchecked); };
  switch (id) {
    case kCmGraphStartThreadEdit:
      ce.Enable(t && edits && !sim && !(graph_.options & kHemModeEdit));
      break;
    case kCmGraphEditEvent:
      ce.Enable(real && edits && !sim);
      break;
    case kCmGraphDeleteThread:
      if (!edits || !real)
        ce.Enable(false);
      else if (!sim)
        ce.Enable(real->IsUnitBound());
      else
        ce.Enable(real->PeDBA == 0 || real->PeDBA < 1 || real->PeDBA > kHighestUnitAddress);
      break;
    case kCmGraphDeleteSpanStop:
      ce.Enable(real && real->IsUnitBound() && SpanStopAtDownPoint() >= 0);
      break;
    case kCmGraphSpanStop:
      ce.Enable(edits && real && real->IsUnitBound() && SpanRowUnderDownPoint(false));
      break;
    // Inclusion is offered to a train whose number does not count in the accounting or which
    // already carries TF_ACCOUNT, and exclusion, below, to one whose number does count. The check
    // marks show the thread's flags and not the result for the number.
    case kCmGraphIncludeAccount:
      ce.Enable(real && HemIsTrainThread(*real) &&
                ((real->flags_data & TF_ACCOUNT) || !HemIsAccountingNumber(graph_, real->ident.numberTrain)));
      check(real && (real->flags_data & TF_ACCOUNT));
      break;
    case kCmGraphExcludeAccount:
      ce.Enable(real && HemIsTrainThread(*real) && HemIsAccountingNumber(graph_, real->ident.numberTrain) &&
                ((real->flags_data & TF_NOTACCOUNT) || !(real->flags_data & TF_ACCOUNT)));
      check(real && (real->flags_data & TF_NOTACCOUNT));
      break;
    case kCmGraphDeviations:
      ce.Enable(real && HemIsTrainThread(*real));
      check(real && (real->flags_data & TF_DEVATIONSHOW));
      break;
    case kCmGraphAsoupReference: {
      const HemThread* any = MarkedAnyThread();
      ce.Enable(any && any->TrainNumber() != 0 && any->ident.index[0] != 0 && !AsoupReferenceFormat().empty());
      break;
    }
    case kCmGraphThreadDebug:
    case kCmGraphTraceUnit:
      ce.Enable(true);
      break;
    case kCmGraphTrainInfo: {
      const HemThread* any = MarkedAnyThread();
      ce.Enable(any && !any->IsStationPseudoPe() && HemIsTrainThread(*any));
      break;
    }
    case kCmGraphForecastList:
      ce.Enable((graph_.options & PREDICT) != 0);
      break;
    case kCmGraphForecastPanel:
      ce.Enable(ForecastOn() && real);
      break;
    // The panel's thread comes before the marked one, as it does in EvCommand, so the enabler
    // judges the thread the command will change.
    case kCmGraphForecastStop: {
      const HemThread* p = graph_.vReal.FindById(panelThread_ ? panelThread_ : marked);
      ce.Enable(ForecastOn() && p && (p->predict > 0 || (panel_ && panel_->List() && panel_->List()->GetCount() > 0)));
      break;
    }
    case kCmGraphForecastOff:
      ce.Enable((graph_.options & PREDICT) && real);
      check(real && !(real->flags_data & TF_PREDICT) && real->forecast.stopStation < 0);
      break;
    case kCmGraphReleasePlanned:
      ce.Enable(ForecastOn() && real && ForecastFirstPredictedPlanned(*real));
      break;
    case kCmGraphShowSchedule:
      ce.Enable(t && t->TrainNumber() != 0);
      check(t && (t->flags_data & TF_DISPRASP));
      break;
    case kCmGraphClearAll:
      ce.Enable(graph_.vReal.Count() > 0);
      break;
    case kCmGraphAsoupTrainInfo:
      ce.Enable(AsoupWindowOpener() && MarkedAsoupTrain());
      break;
    case kCmObjectIdentify:
    case kCmGraphSplitByNumber:
      ce.Enable(t != nullptr);
      break;
    case kCmGraphInfoCentreRequest:
      ce.Enable(InfoCentreRequestAllowed());
      break;
    case kCmSpecInfoDelay:
    case kCmSpecInfoCoupling:
      ce.Enable(t && edits && SpecialInfoMayAdd(graph_, t->ThId));
      break;
    case kCmSpecInfoList:
    case kCmSpecInfoEditDelay:
    case kCmSpecInfoEditCoupling:
      ce.Enable(t && SpecialInfoStations(graph_, t->ThId));
      break;
    case kCmGraphNormForecast: {
      const HemThread* norm = MarkedForecastNorm();
      ce.Enable(norm != nullptr);
      check(norm && (norm->flags_data & TF_PREDICT));
      break;
    }
    default:
      // Enabled without a look at the list: ApplyCandidate compares the index with the number of
      // candidates and ignores one beyond it.
      if (id >= kCmGraphCandidate0 && id <= kCmGraphCandidate9) {
        ce.Enable(true);
        break;
      }
      wl::TWindow::EvCommandEnable(ce);
  }
}

std::optional<HemEvent> THemGraph::PaneEvent() const {
  auto* layout = dynamic_cast<THemLayoutGraph*>(graph_.layoutWindow);
  THemLayoutEdit* column = layout ? layout->Column() : nullptr;
  return column ? column->PickedEvent() : std::nullopt;
}

// Edits the event picked in the pane or, without one, the event under the last press. The event is
// held as a copy, so its index in the thread is looked up just before the dialog. Nothing opens
// for an event on a span or one whose edit status is not 0.
void THemGraph::EditPaneEvent() {
  if (IsSimulatorMode()) return;
  // The editing pane's event, else the one under the last press.
  std::optional<HemEvent> event = PaneEvent();
  if (!event) {
    PressOnThread(down_);
    // PressOnThread may leave the drag state behind, but no release follows this call, so the
    // state is set back by hand.
    mouseState_ = 0;
  }
  const uint16_t id = graph_.editPaneThreadId;
  if (id == 0) return;
  if (!(graph_.options & kHemModeEdit)) SendToMain(kCmEditThreads);
  if (!event) {
    const int32_t index = EventAt(id, down_);
    HemThread* t = graph_.vReal.FindById(id);
    if (t && t->IsEventIndex(index) && t->ArrayBody) event = t->ArrayBody[index];
  }
  if (!event) return;
  HemThread* t = graph_.vReal.FindById(id);
  const int32_t index = t ? t->IndexOfEvent(*event) : -1;
  if (!t || index < 0 || !event->IsStationEvent() || HemEventEditStatus(graph_, id, index) != 0) return;
  {
    CNetFuncSync inside;
    t->flags_data |= TF_MUSNT_CHANGE;
  }
  TEditEventDialog dialog(this, graph_, id, *event, kDialogEventEdit);
  if (dialog.Execute() == wl::IDOK) PostToPane(kHemMsgNewThreadPoint, graph_.editPaneThreadId, -1, {-1, -1});
}

// Puts the menu's own question to EvCommandEnable. An id that no one answers counts as enabled.
bool THemGraph::CommandEnabled(unsigned id) {
  wl::TCommandEnabler ce(id);
  EvCommandEnable(ce);
  return !ce.WasHandled() || ce.Enabled();
}

// An id found in several graphs is resolved in favour of the executed thread, then the normative
// and last the ASOUP one.
const HemThread* THemGraph::MarkedAnyThread() const {
  const uint16_t marked = graph_.markedThreadId;
  if (marked == 0) return nullptr;
  if (const HemThread* t = graph_.vReal.FindById(marked)) return t;
  if (const HemThread* t = graph_.vNorm.FindById(marked)) return t;
  return graph_.vASOUP.FindById(marked);
}

int32_t THemGraph::SpanStopAtDownPoint() const {
  HemThread* t = graph_.vReal.FindById(graph_.markedThreadId);
  if (!t || !t->ArrayBody) return -1;
  // The down point lies in a span row, on an event of the thread's span stop
  // there that this workstation may edit.
  const int32_t row = graph_.StationRowAt(down_.y);
  if (row < 0 || row >= int32_t(graph_.stationRows.size()) || graph_.stationRows[size_t(row)].SecondESR == 0)
    return -1;
  // Whichever event of the stop was pressed, the result is the index where the stop begins. A
  // status other than 0 means that the event may not be edited here, and the result is -1 as for
  // no stop.
  const int32_t start = HemSpanStopStart(*t, EventAt(t->ThId, down_));
  if (start < 0 || HemEventEditStatus(graph_, t->ThId, start) != 0) return -1;
  return start;
}

// `joined` chooses the test for the span pressed. With it the span must have a span record, which
// BuildThreadMenu asks before it keeps the item; without it HemNetAllowed decides, which is what
// the enabler asks.
bool THemGraph::SpanRowUnderDownPoint(bool joined) const {
  const int32_t row = graph_.StationRowAt(down_.y);
  if (row < 0 || row >= int32_t(graph_.stationRows.size())) return false;
  const HemStationRow& r = graph_.stationRows[size_t(row)];
  if (r.SecondESR == 0) return false;
  return joined ? CountSpanRecords(r.FirstESR, r.SecondESR) > 0 : HemNetAllowed(r.FirstESR, r.SecondESR);
}

std::string THemGraph::AsoupReferenceFormat() {
  char format[512] = {};
  ProfileReadString("настройка", "поездная_справка_АСОУП", "", format, sizeof format);
  return format;
}

void THemGraph::CategoryCommand(HemThread& t, unsigned id) {
  {
    CNetFuncSync inside;
    t.uCategory = id & ~kCategoryCommandBit;
    HemRefreshThread(t);
  }
  QueueThreadRedraw(t.ThId, true);
}

// Gives the marked thread the identification of a candidate from the last menu. The model is
// changed inside the inner block, so the lock is free again when the changed threads are queued
// and redrawn.
void THemGraph::ApplyCandidate(unsigned i) {
  HemThread* t = graph_.vReal.FindById(graph_.markedThreadId);
  if (t && i < candidates_.size()) {
    // A copy, so the candidate does not depend on candidates_ while the identification is applied.
    const HemIdentCandidate candidate = candidates_[i];
    CNetFuncSync inside;
    // The ASOUP threads of the train that match the thread give up their
    // binding before the thread takes the candidate's identification.
    const int32_t number = t->IsUnitBound() ? t->ident.numberTrain : 0;
    for (int32_t k = 0; k < graph_.vASOUP.Count(); ++k) {
      HemThread* q = graph_.vASOUP.At(k);
      if (q && q->ident.numberTrain == number && q->idBinded == t->ThId) q->UnbindAsoup();
    }
    if (graph_.SetIdentificationRebinding(*t, candidate.ident)) {
      HemEvent none{};
      graph_.CopyIdentification(*t, candidate.ident, candidate.ThId, none);
    }
    HemRefreshThread(*t);
  }
  // The candidates belong to one menu. They are dropped even if none was applied, so a later
  // command cannot use an index into an old list.
  candidates_.clear();
  proposedCategory_ = 0;
  QueueChangedThreads();
  RedrawQueued();
}

void THemGraph::OpenAsoupReference() {
  const HemThread* t = MarkedAnyThread();
  if (!t) return;
  const std::string format = AsoupReferenceFormat();
  const std::string index(t->ident.index, strnlen(t->ident.index, sizeof t->ident.index));
  const std::optional<std::vector<std::string>> argv = HemAsoupReferenceCommand(format, index);
  if (!argv) {
    LogError("Справка АСОУП: настройка \"поездная_справка_АСОУП\" или индекс поезда не подходят");
    return;
  }
  const plat::StartedProcess started = plat::StartProcess(*argv);
  if (!started) {
    LogError("Справка АСОУП: браузер не запущен");
    return;
  }
  // The browser runs on by itself; its end is collected so that it leaves
  // no defunct process behind.
  std::thread([pid = started.pid] { plat::WaitProcess(pid); }).detach();
}

// Works on the edit pane's executed thread or, without one, on a new forecast thread made at the
// point pressed. A stop station chosen in the list then extends the new thread or cuts the
// predicted part of the existing one.
void THemGraph::ForecastListCommand() {
  uint16_t id = 0;
  if (const HemThread* pane = graph_.vReal.FindById(graph_.editPaneThreadId)) id = pane->ThId;
  // Remembers whose thread it is: one made here is removed again if the list is cancelled or the
  // forecast cannot reach the stop, while an existing thread is kept in both cases.
  const bool made = id == 0;
  if (made) {
    // A predicted thread from the down point, on a station's line only;
    // the identification dialog names its train.
    HemEvent first;
    if (!PlaceAtPoint(down_, first) || !first.IsStationEvent()) return;
    id = CreatePredictedThread(graph_, first, [this](uint16_t thId) {
      TIdentifyDialog dialog(this, thId, &graph_);
      return dialog.Execute() == kIdentifyStored;
    });
    if (id == 0) return;
    graph_.SelectThread(id);
    QueueThreadRedraw(id, true);
    const HemThread* t = graph_.vReal.FindById(id);
    // The stop may already be known after the identification. With the exchange on, the forecast
    // is then started at once and the list is not shown.
    if (t && t->forecast.stopStation > 0 && (graph_.options & kHemModeForecastExchange)) {
      StartForecast();
      return;
    }
  }
  if (RunListStDialog(this, ClientToScreen(down_), id, graph_) != kListStOk) {
    if (made) graph_.vReal.RemoveById(id);
    RedrawQueued();
    return;
  }
  HemThread* t = graph_.vReal.FindById(id);
  if (!t) return;
  const int32_t stop = t->forecast.stopStation;
  if (made) {
    // A new thread that cannot go there is not kept.
    if (!ExtendPredicted(graph_, id, stop)) graph_.vReal.RemoveById(id);
  } else if (t->predict > 0 && t->ArrayBody) {
    // The stop station among the predicted events before the last: what
    // follows it goes.
    for (int32_t k = 0; k + 1 < t->predict; ++k)
      if (t->ArrayBody[t->fact + k].ESR == stop) {
        // k counts the predicted events from `fact`, so a stop found at k = 2 keeps three of them,
        // the stop being the last.
        ForecastTruncatePredicted(*t, k + 1);
        HemRefreshThread(*t, TF_NEED_BUILD_IMAGE);
        break;
      }
  }
  QueueThreadRedraw(id, true);
  RedrawQueued();
}

// The order decides who gets the command: the commands at a place, the categories, the MDI client
// when there is no thread to act on, and then the thread's own commands after the enabler has
// agreed. Commands of the first two stages do not pass through CommandEnabled here.
wl::LRESULT THemGraph::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  // A control's notification is not a menu command.
  if (control != wl::kNoHandle) return wl::TWindow::EvCommand(id, control, notifyCode);
  mouseMode_ &= ~kMouseSwallow;
  // A command ends any drag: the pointer goes free.
  FreeCursor();
  const uint16_t marked = graph_.markedThreadId;
  if (PlaceCommand(id)) return 0;
  if (id <= kLastCategoryCommand)
    if (HemThread* r = graph_.vReal.FindById(marked)) {
      CategoryCommand(*r, id);
      return 0;
    }
  const bool known = MarkedAnyThread() != nullptr;
  // A mark whose thread has been removed since counts as no mark, so the command goes to the main
  // window's client.
  if ((marked == 0 || !known) && id != kCmGraphForecastList) {
    if (wl::TMDIClient* client = MainClient()) client->SendMessage(wl::WM_COMMAND, id, 0);
    return 0;
  }
  // A command whose enabler refuses it (the thread changed since the menu
  // was shown, or the edits wait for a peer) does nothing.
  if (!CommandEnabled(id)) return 0;
  // `t` is null for marks and forecasts, `real` for normative and ASOUP threads. Some cases below
  // use `real` without a test; they rely on the enabler having refused the command for a null one,
  // so that condition must stay in EvCommandEnable.
  HemThread* t = MarkedTrainThread();
  HemThread* real = graph_.vReal.FindById(marked);
  if (id >= kCmGraphCandidate0 && id <= kCmGraphCandidate9) {
    ApplyCandidate(id - kCmGraphCandidate0);
    return 0;
  }
  if (MarkCommand(id) || TrainWarningCommand(id)) return 0;
  switch (id) {
    case kCmGraphAsoupTrainInfo:
      if (const HemThread* train = MarkedAsoupTrain(); train && AsoupWindowOpener())
        AsoupWindowOpener()(this, AsoupIndexOf(*train), train->TrainNumber());
      return 0;
    case kCmGraphForecastList:
      ForecastListCommand();
      return 0;
    case kCmGraphDeleteThread:
      if (HemDeleteThread(graph_, Now())) {
        QueueChangedThreads();
        RedrawQueued();
      }
      return 0;
    case kCmGraphDeleteSpanStop: {
      const int32_t start = SpanStopAtDownPoint();
      if (start < 0) return 0;
      const std::string text = ResourceText(kTextHemAskDeleteSpanStop).narrow;
      const std::string caption = ResourceText(kTextHemSpanStopCaption).narrow;
      const int answer = TimedMessageBox(GetHandle(), text.c_str(), caption.c_str(),
                                         wl::MB_YESNO | wl::MB_ICONQUESTION | wl::MB_TOPMOST, -1, wl::IDNO, 0);
      if (answer != wl::IDYES) return 0;
      // Looked up by id after the question has been answered. If the thread was removed in the
      // meantime, nothing is taken from the model.
      if (HemThread* again = graph_.vReal.FindById(marked)) {
        CNetFuncSync inside;
        if (HemRemoveSpanStop(*again, start) > 0) HemRefreshThread(*again, TF_NEED_BUILD_IMAGE);
      }
      QueueThreadRedraw(marked, true);
      return 0;
    }
    case kCmGraphSpanStop:
      RunSpanStopSheet(this, graph_, nullptr);
      QueueChangedThreads();
      RedrawQueued();
      return 0;
    case kCmGraphIncludeAccount:
    case kCmGraphExcludeAccount: {
      CNetFuncSync inside;
      if (id == kCmGraphIncludeAccount)
        HemIncludeInAccounting(graph_, *real);
      else
        HemExcludeFromAccounting(graph_, *real);
      return 0;
    }
    case kCmGraphDeviations: {
      {
        CNetFuncSync inside;
        // Switches the display over. When it comes on, the deviations are computed just if no
        // executed event has one yet, so values already present are shown as they are and not
        // worked out again.
        real->flags_data ^= TF_DEVATIONSHOW;
        if (real->flags_data & TF_DEVATIONSHOW) {
          const std::span<HemEvent> events = graph_.vReal.Events(graph_.vReal.IndexOf(marked));
          const bool none = std::none_of(events.begin(), events.begin() + std::min<size_t>(events.size(), size_t(real->fact)),
                                         [](const HemEvent& e) { return e.Deviation != 0; });
          if (real->fact > 0 && none) HemComputeDeviations(*real, graph_);
        }
        HemRefreshThread(*real, TF_NEED_BUILD_IMAGE);
      }
      QueueThreadRedraw(marked, true);
      return 0;
    }
    case kCmGraphAsoupReference:
      OpenAsoupReference();
      return 0;
    case kCmGraphSplitByNumber:
      SplitMarkedByNumber();
      return 0;
    case kCmGraphInfoCentreRequest:
      if (const HemThread* any = MarkedAnyThread())
        SpyInfoCentreIndexQuery(std::string_view(any->ident.index, strnlen(any->ident.index, sizeof any->ident.index)));
      return 0;
    case kCmGraphEditEvent:
      EditPaneEvent();
      return 0;
    case kCmGraphTrainInfo:
      // The history of the marked train (or the one open for it, switched).
      if (real) OpenThreadHistory(this, graph_, real->ThId);
      return 0;
    case kCmGraphThreadDebug:
      OpenThreadDebugInfo(this, graph_);
      return 0;
    case kCmGraphTraceUnit:
      if (const HemThread* any = MarkedAnyThread(); any && any->PeDBA >= 1 && any->PeDBA <= kHighestUnitAddress)
        DebugTrace().PrintFmt("Трассировка ПЕ %d", int(any->PeDBA));
      return 0;
    case kCmGraphStartThreadEdit:
      if (!t || IsSimulatorMode()) return 0;
      // The editing pane opens through the main menu's command; then the
      // thread is taken as a left click at the point of the right one.
      if (!(graph_.options & kHemModeEdit)) SendToMain(kCmEditThreads);
      LeftButtonDown(down_, 0);
      LeftButtonUp(down_);
      mouseState_ = 0;
      return 0;
    case kCmObjectIdentify: {
      if (!t) return 0;
      TIdentifyDialog dialog(this, &graph_, t->ThId, 1, kDialogTrainIdentify);
      if (dialog.Execute() == kIdentifyStored) {
        QueueChangedThreads();
        RedrawQueued();
      }
      return 0;
    }
    case kCmSpecInfoDelay:
    case kCmSpecInfoCoupling:
    case kCmSpecInfoList:
      if (!t) return 0;
      OpenSpecialInfo(SpecInfoView(), id == kCmSpecInfoDelay ? kSpecInfoDelay : id == kCmSpecInfoCoupling ? kSpecInfoCoupling : 1);
      return 0;
    case kCmSpecInfoEditDelay:
    case kCmSpecInfoEditCoupling:
      if (!t) return 0;
      EditSpecialInfoAt(SpecInfoView(), id == kCmSpecInfoEditDelay ? kSpecInfoDelay : kSpecInfoCoupling);
      return 0;
    case kCmGraphShowSchedule:
      if (!t || t->TrainNumber() == 0) return 0;
      {
        CNetFuncSync inside;
        t->flags_data ^= TF_DISPRASP;
      }
      return 0;
    case kCmGraphClearAll: {
      {
        CNetFuncSync inside;
        // Each vector is emptied from its end, so the indices still to come stay valid. The
        // normative graph is kept. The copy is rebuilt directly and not through the queue of ids,
        // since the whole picture changes.
        for (Vect_thread* v : {&graph_.vReal, &graph_.vASOUP})
          for (int32_t i = v->Count() - 1; i >= 0; --i) v->RemoveAt(i);
        graph_.markedThreadId = 0;
        graph_.markedThreadRegion = 0;
      }
      for (int32_t& w : rebuild_) w = 2;
      RebuildModel();
      Invalidate(true);
      return 0;
    }
    case kCmGraphForecastPanel:
      if (HemThread* r = graph_.vReal.FindById(marked); r && ForecastOn())
        if (wl::TSmallCtrlDlg* pane = Panel()) {
          FillForecastPanel(*r);
          pane->SetMode(1);
          pane->MoveTo(down_);
          pane->ShowDialog();
        }
      return 0;
    case kCmGraphForecastStop: {
      // The station the panel's list offers for the panel's thread.
      HemThread* r = graph_.vReal.FindById(panelThread_ ? panelThread_ : marked);
      if (!r || !ForecastOn()) return 0;
      // Happens when the panel has not been filled yet and the marked thread stands in. The
      // station is read from the panel's list, so the list has to be filled for this thread first.
      if (panelThread_ != r->ThId) FillForecastPanel(*r);
      wl::TListBox* list = panel_ ? panel_->List() : nullptr;
      const int at = list ? list->GetSelIndex() : -1;
      const int32_t station = at >= 0 ? int32_t(list->GetItemData(at)) : 0;
      if (station <= 0) return 0;
      {
        CNetFuncSync inside;
        r->MarkStopAtStation(station);
      }
      if (graph_.options & kHemModeForecastExchange) StartForecast();
      return 0;
    }
    case kCmGraphForecastOff: {
      HemThread* r = graph_.vReal.FindById(marked);
      if (!r) return 0;
      if (r->flags_data & TF_PREDICT) {
        // A forecast thread goes, and its normative thread is no longer
        // forecast.
        const int32_t number = r->TrainNumber();
        {
          CNetFuncSync inside;
          for (int32_t i = 0; i < graph_.vNorm.Count(); ++i)
            if (HemThread* n = graph_.vNorm.At(i); n->TrainNumber() == number && (n->flags_data & TF_PREDICT)) {
              n->flags_data &= ~uint32_t(TF_PREDICT);
              HemRefreshThread(*n, TF_NEED_BUILD_IMAGE);
            }
        }
        RemoveThread(r->ThId);
        return 0;
      }
      {
        CNetFuncSync inside;
        // A negative stopStation means off, 0 means on with no station chosen yet, and a positive
        // value is the station. Switching off also cuts the predicted part down to nothing.
        if (r->forecast.stopStation >= 0) {
          // Off: no stop, no predicted part.
          r->forecast.stopStation = -1;
          ForecastTruncatePredicted(*r, 0);
          r->forecast.work201[0] = 0;
        } else {
          r->forecast.stopStation = 0;
        }
        HemRefreshThread(*r, TF_NEED_BUILD_IMAGE);
      }
      QueueThreadRedraw(r->ThId, true);
      return 0;
    }
    case kCmGraphReleasePlanned: {
      HemThread* r = graph_.vReal.FindById(marked);
      if (!r) return 0;
      bool any = false;
      {
        CNetFuncSync inside;
        // Planned events stand together at the front of the predicted part, as EditDraggedEvent
        // marks them from `fact` on. The loop can therefore stop at the first event without the
        // mark.
        for (int32_t i = r->fact; i < r->UsedEvents() && (r->ArrayBody[i].Ops & kTeFixedPrediction); ++i) {
          r->ArrayBody[i].Ops &= ~uint32_t(kTeFixedPrediction);
          any = true;
        }
        if (any) HemRefreshThread(*r, TF_NEED_BUILD_IMAGE);
      }
      if (any) QueueThreadRedraw(r->ThId, true);
      return 0;
    }
    case kCmGraphNormForecast: {
      HemThread* norm = MarkedForecastNorm();
      if (!norm) return 0;
      {
        CNetFuncSync inside;
        norm->flags_data ^= TF_PREDICT;
        // Without it the train's forecast threads go.
        if (!(norm->flags_data & TF_PREDICT))
          for (int32_t i = graph_.vReal.Count() - 1; i >= 0; --i) {
            // The loop runs from the end down, so a removal shifts just the threads that have been
            // looked at already.
            const HemThread* r = graph_.vReal.At(i);
            if ((r->flags_data & TF_PREDICT) && r->TrainNumber() == norm->TrainNumber()) graph_.vReal.RemoveAt(i);
          }
      }
      QueueChangedThreads();
      RedrawQueued();
      return 0;
    }
    default:
      return wl::TWindow::EvCommand(id, control, notifyCode);
  }
}
