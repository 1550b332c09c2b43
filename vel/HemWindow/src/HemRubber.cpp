/*
 * Lays a translucent top-most window over the graph window and takes the mouse for it, either to
 * draw a band to zoom to or to drag one event of a thread. The constructor picks the mode, Open
 * places the window and takes the capture, and WindowProc turns mouse messages into Anchor, Move
 * and Finish. A drag changes only the copy working_; Finish hands the result to the graph window
 * as a zoom, an edit or a posted button release. Closing goes through CloseBand, which runs once
 * and drops graphWindow_. HemZoomRows turns two heights into station rows, and the pop-up menu
 * keeps itself registered with the graph while it lives.
 */
#include "HemWindow/HemRubber.h"

#include <algorithm>

#include "Hem/HemAxis.h"
#include "Hem/HemGlobal.h"
#include "Hem/VectThread.h"
#include "HemWindow/HemThreadTips.h"
#include "Net/HemNetState.h"
#include "Prd/ForecastServices.h"
#include "wl/infotip.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "HemWindow/HemGraph.h"
#include "HemWindow/TrainGraphCommands.h"
#include "vel/CommandIds.h"
#include "wl/capture.h"
#include "wl/dc.h"

namespace {

// A row with a second station code is a span, one without is a station. Both tests answer false
// for a row outside the table, so callers may probe b - 1 or b + 2 unchecked.
bool IsSpan(const THemGlobal& g, int32_t row) {
  return row >= 0 && row < int32_t(g.stationRows.size()) && g.stationRows[size_t(row)].SecondESR != 0;
}
bool IsStation(const THemGlobal& g, int32_t row) {
  return row >= 0 && row < int32_t(g.stationRows.size()) && g.stationRows[size_t(row)].SecondESR == 0;
}

}  // namespace

// Finds the rows under the two heights and widens them until both ends are station rows. With rows
// 0 station, 1 span, 2 station and both heights in row 1, b = d = 1 becomes 0..2. There is no
// range when the bottom is not below the top or a height meets no row.
std::optional<HemZoomRange> HemZoomRows(const THemGlobal& g, int32_t top, int32_t bottom) {
  if (bottom <= top) return std::nullopt;
  int32_t b = g.StationRowAt(top), d = g.StationRowAt(bottom);
  if (b < 0 || d < 0) return std::nullopt;
  if (b > d) std::swap(b, d);
  const int32_t count = int32_t(g.stationRows.size());
  // A range needs at least station, span, station, so anything shorter is widened here. Starting
  // on a span it grows by one row each way: b = 1, d = 2 becomes 0..3, and if row 3 is a span the
  // step further down makes it 0..4.
  if (d - b < 2) {
    if (IsSpan(g, b)) {
      --b;
      ++d;
    } else if (IsSpan(g, b + 1) && IsStation(g, b + 2)) {
      // From a station row the span below is tried first, and the one above only when that fails.
      d = b + 2;
    } else if (b >= 2 && IsSpan(g, b - 1) && IsStation(g, b - 2)) {
      b -= 2;
    } else {
      return std::nullopt;
    }
  }
  // An end that falls on a span takes in the station beyond it; a span at the edge of the table
  // has none, so there is no range.
  if (IsSpan(g, b)) {
    if (b == 0) return std::nullopt;
    --b;
  }
  if (IsSpan(g, d)) {
    if (d == count - 1) return std::nullopt;
    ++d;
  }
  // The widening may have stepped off the table, to b = -1 from a span in row 0 or to d = count,
  // and IsSpan lets such rows pass.
  if (b < 0 || d >= count) return std::nullopt;
  // The sheet: from the first shown separator row up to the row before the
  // next separator.
  HemZoomRange range{b, d, 0, count - 1};
  // Separators with a negative y are skipped until a shown one is found; the closing one counts
  // whether shown or not. Separators in rows 0 (y = -1), 5 (y = 10) and 12 give 5..11. Without a
  // closing one the sheet runs to the last row.
  int32_t start = -1;
  for (int32_t i = 0; i < count; ++i) {
    const HemStationRow& r = g.stationRows[size_t(i)];
    if (!(r.flags & kRowGroupStart)) continue;
    if (start < 0) {
      if (r.y >= 0) start = i;
      continue;
    }
    range.sheetLast = i - 1;
    break;
  }
  range.sheetFirst = std::max(start, 0);
  return range;
}

// ---- the band ------------------------------------------------------------------

namespace {

// Each half goes through int16_t because, under the mouse capture, points left of or above the
// client area arrive as negative numbers: 0xFFFF must become -1, not 65535.
wl::TPoint PointOf(wl::LPARAM lParam) {
  return {int16_t(uint16_t(lParam & 0xFFFF)), int16_t(uint16_t((lParam >> 16) & 0xFFFF))};
}
// The inverse of PointOf. The uint16_t cast keeps the sign bits of a negative x out of the half
// that holds y.
wl::LPARAM LParamOf(wl::TPoint p) { return wl::LPARAM(uint16_t(p.x)) | (wl::LPARAM(uint16_t(p.y)) << 16); }

}  // namespace

THemRubber::THemRubber(THemGlobal& graph, THemGraph* graphWindow, unsigned keys, wl::TColor colour, const char* title,
                       wl::TModule* module)
    : wl::TWindow(graphWindow, title && *title ? title : "Hide window", module),
      graph_(graph),
      graphWindow_(graphWindow),
      colour_(colour),
      keys_(keys) {
  // A frameless pop-up (no caption) above everything, so that its client
  // area lies exactly over the graph window's.
  Attr.Style = wl::WS_POPUP | wl::WS_VISIBLE;
  Attr.ExStyle = wl::WS_EX_TOPMOST;
  // In point-edit mode the band drags an event of the edit pane's thread.
  dragMode_ = (graph_.options & kHemModeStations) != 0;
  // A thread number of 0 means there is nothing to drag; Move then anchors at the pointer and
  // Finish may still zoom.
  if (dragMode_) dragThread_ = graph_.editPaneThreadId;
  // In zoom and dragging mode the band is anchored from its creation.
  if (dragMode_ || TrainGraphScaleChecked()) {
    // Anchored without a position yet: Move reads anchor_ and end_ both at (0, 0) as not placed
    // and sets them on the first move.
    anchored_ = 1;
    tip_ = std::make_unique<wl::TInfoTip>(graphWindow_);
  }
}

// Covers a band deleted without a Finish; after an earlier close this does nothing.
THemRubber::~THemRubber() { CloseBand(); }

void THemRubber::SetupWindow() {
  wl::TWindow::SetupWindow();
  wl::SetWindowAlpha(*this, kHemRubberAlpha);
  if (dragMode_) {
    SetCursor(LanguageModule(), kHemDragCursor);
    HideTip();
  }
}

void THemRubber::HideTip() {
  // The tip's window is made only with its first text, so tip_ can exist without a window.
  if (tip_ && tip_->IsWindow()) tip_->Show(wl::SW_HIDE);
}

// True while the held event lies on a span and its thread is the selected one. Move and
// UpdateWorkingEvent then ignore the pointer, so the event stays where it is.
bool THemRubber::HeldRunningEvent() const {
  return dragMode_ && dragThread_ != 0 && working_.Cat != 0 && !working_.IsStationEvent() &&
         graph_.IsSelectedThread(dragThread_);
}

namespace {

// The moment of the nearest event before `index` (from `from` on) and of
// the nearest after it (below `to`), information entries skipped; 0 when
// there is none.
time_t NeighbourBefore(const HemThread& t, int32_t index, int32_t from) {
  for (int32_t i = index - 1; i >= from; --i)
    if (!HemEvent::IsInformationKind(t.ArrayBody[i].Cat)) return time_t(t.ArrayBody[i].Moment);
  return 0;
}
time_t NeighbourAfter(const HemThread& t, int32_t index, int32_t to) {
  for (int32_t i = index + 1; i < to; ++i)
    if (!HemEvent::IsInformationKind(t.ArrayBody[i].Cat)) return time_t(t.ArrayBody[i].Moment);
  return 0;
}

// The row of event `e` of the graph: among the shown rows of its station
// (or of its span) the one holding height y, else the nearest to it; -1
// when none is shown.
int32_t RowOfEvent(const THemGlobal& g, const HemEvent& e, int32_t y) {
  int32_t best = -1;
  int64_t bestDistance = 0;
  for (size_t i = 0; i < g.stationRows.size(); ++i) {
    const HemStationRow& r = g.stationRows[i];
    if (r.y < 0) continue;
    // The two ends of a span are compared both ways round, because the event may name them in the
    // opposite order to the row.
    const bool mine = e.IsStationEvent() ? r.SecondESR == 0 && r.FirstESR == e.ESR
                                         : (r.FirstESR == e.ESR && r.SecondESR == e.Park) ||
                                               (r.FirstESR == e.Park && r.SecondESR == e.ESR);
    if (!mine) continue;
    const int32_t bottom = r.y + std::max(r.height, 1);
    if (y >= r.y && y < bottom) return int32_t(i);
    // Pixels to the nearest edge of the row: for y = 100 and height 20, a point at 95 is 5 away
    // and one at 125 is 6 away. On a tie the earlier row stays.
    const int64_t d = y < r.y ? int64_t(r.y) - y : int64_t(y) - bottom + 1;
    if (best < 0 || d < bestDistance) {
      best = int32_t(i);
      bestDistance = d;
    }
  }
  return best;
}

// The colour of a thread's line: its category's, or the forecast's for
// its predicted part.
wl::TColor DragColour(const THemGlobal& g, const HemThread& t, bool predicted) {
  // The category number decides only for the executed part and only when it is set; otherwise the
  // train number is looked up. White is used when no row fits.
  const TrainCategoryTable& table = predicted ? g.categories.forecast : g.categories.display;
  const int32_t row = !predicted && t.uCategory != 0 ? table.Find(t.uCategory) : table.FindByNumber(t.ident.numberTrain);
  if (row < 0) return wl::Rgb(255, 255, 255);
  const uint32_t c = table.rows[size_t(row)].colour1;
  return wl::Rgb(uint8_t(c & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t((c >> 16) & 0xFF));
}

}  // namespace

// Takes hold of the graph's selected event for the drag. False means only that the event was
// refused; with no event or no point on the graph it returns true and the band simply follows the
// pointer.
bool THemRubber::StartDrag(wl::TPoint p, unsigned keys) {
  anchor_ = end_ = p;
  const HemThread* t = graph_.vReal.FindById(dragThread_);
  const int32_t index = graphWindow_->SelectedEvent();
  const std::optional<wl::TPoint> centre =
      t && t->IsEventIndex(index) ? graphWindow_->EventPointById(dragThread_, index) : std::nullopt;
  if (!centre) return true;
  dragIndex_ = index;
  // A copy: the thread itself stays untouched until Finish passes the result to the graph window.
  working_ = t->ArrayBody[index];
  const bool predicted = index >= t->fact;
  // Between its neighbours: an executed event among the executed events, a
  // predicted one after the events before it (the forecast after it moves
  // with it).
  const time_t moment = time_t(working_.Moment);
  earliest_ = NeighbourBefore(*t, index, 0);
  latest_ = predicted ? 0 : NeighbourAfter(*t, index, t->fact);
  if (latest_ == 0) latest_ = kHemDragOpenEnd;
  // Without Control (or the right button) the event keeps a minute from
  // them.
  if (!(keys & (wl::MK_RBUTTON | wl::MK_CONTROL))) {
    // With the event at 1000, a later neighbour at 1100 gives the limit 1040. One at 1050 is
    // within the minute, so the limit becomes 1000 and the event cannot move later at all. The
    // earlier side works the same way.
    latest_ = latest_ - moment > 60 ? latest_ - 60 : moment;
    earliest_ = moment - earliest_ > 60 ? earliest_ + 60 : moment;
  }
  // This workstation may move it.
  const bool allowed = predicted ? ForecastEventMovable(*t, index)
                                 : HemNetAllowed(working_.ESR, working_.IsStationEvent() ? 0 : working_.Park);
  if (!allowed) {
    // The drag is dropped before the message box opens, because its modal loop goes on dispatching
    // messages.
    dragIndex_ = -1;
    clip_.reset();
    SetCursor(nullptr, 0);
    const std::string text = ResourceText(predicted ? kTextHemForecastNotMovable : kTextHemNotEditableHere).narrow;
    const std::string caption = ResourceText(kTextHemLinkRepeatCaption).narrow;
    wl::MessageBox(graphWindow_->GetHandle(), text.c_str(), caption.c_str(),
                   wl::MB_TOPMOST | wl::MB_SETFOREGROUND | wl::MB_ICONEXCLAMATION);
    return false;
  }
  wl::TRect clip = graphWindow_->GetClientRect();
  if (graphWindow_->CursorConfinement()) {
    if (earliest_ != 0) clip.left = std::max<int>(clip.left, graphWindow_->TimeToX(earliest_));
    // The right edge is exclusive, as Move clamps to right - 1; the extra pixel lets the pointer
    // reach the limit itself.
    if (latest_ != 0 && latest_ != kHemDragOpenEnd) clip.right = std::min<int>(clip.right, graphWindow_->TimeToX(latest_) + 1);
    const int32_t row = working_.IsStationEvent() ? RowOfEvent(graph_, working_, centre->y) : -1;
    if (row >= 0) {
      const HemStationRow& r = graph_.stationRows[size_t(row)];
      clip.top = r.y + (r.Data != 0 ? 1 : 0);
      clip.bottom = r.y + std::max(r.height, 1) + 1;
    } else {
      // A run, or a station event whose row is not shown, may leave its height by one pixel up or
      // down.
      clip.top = centre->y - 1;
      clip.bottom = centre->y + 2;
    }
    // Limits outside the visible part can turn the box inside out; it keeps at least one pixel.
    if (clip.right <= clip.left) clip.right = clip.left + 1;
    if (clip.bottom <= clip.top) clip.bottom = clip.top + 1;
  }
  clip_ = clip;
  // The band starts at the event's own point, not at the pointer. Finish uses this anchor as the
  // click position when the event was not moved.
  anchor_ = end_ = *centre;
  colour_ = DragColour(graph_, *t, predicted);
  return true;
}

// Works out from the place under the pointer where the dragged event would go, and shows it in the
// tip. It returns at once while no event is held.
void THemRubber::UpdateWorkingEvent(wl::TPoint p, unsigned keys) {
  if (dragThread_ == 0 || dragIndex_ < 0 || HeldRunningEvent()) return;
  const HemThread* t = graph_.vReal.FindById(dragThread_);
  if (!t || !t->IsEventIndex(dragIndex_)) return;
  const HemEvent dragged = t->ArrayBody[dragIndex_];
  // A stop's start (or a start's stop) at the same place is its pair.
  int32_t pairIndex = dragIndex_;
  if (dragged.IsStationEvent() && dragged.Cat != ha_THROUGH) {
    const int32_t n = dragIndex_ + 1 < t->UsedEvents() ? dragIndex_ + 1 : dragIndex_ - 1;
    if (t->IsEventIndex(n)) {
      const HemEvent q = t->ArrayBody[n];
      if (q.IsStationEvent() && q.ESR == dragged.ESR && q.Park == dragged.Park && q.Waynum == dragged.Waynum)
        pairIndex = n;
    }
  }
  HemEvent place;
  if (!graphWindow_ || !graphWindow_->PlaceAtPoint(p, place)) return;
  HemEvent next = working_;
  // Within the moments it is kept between (a pixel spans several seconds).
  time_t moment = time_t(place.Moment);
  if (earliest_ != 0) moment = std::max(moment, earliest_);
  if (latest_ != 0) moment = std::min(moment, latest_);
  next.Moment = decltype(next.Moment)(moment);
  // A station event may go to another station line or track; a run keeps
  // its place.
  if (working_.IsStationEvent() && place.IsStationEvent()) {
    next.ESR = place.ESR;
    next.Park = place.Park;
    next.Waynum = place.Waynum;
  }
  // The tip is built from the moved event and a reference: the event's pair if one was found, else
  // the place under the pointer. Without Control a pass is replaced by the moved event itself.
  HemEvent reference = pairIndex != dragIndex_ ? t->ArrayBody[pairIndex] : place;
  if (!(keys & wl::MK_CONTROL) && reference.Cat == ha_THROUGH) reference = next;
  working_ = next;
  char buffer[200];
  DragTipText(next, reference, buffer, sizeof buffer);
  if (buffer[0] != 0) {
    tipText_ = buffer;
    // The "%s" keeps a percent sign in the text from being read as a conversion.
    if (tip_ && (tip_->IsWindow() || tip_->Create())) wl::SetTipText(tip_.get(), "%s", buffer);
  }
}

// Puts the window in screen coordinates exactly over the graph's client area, at least one pixel
// each way. The capture comes last because it needs a created window, and Move does nothing
// without it.
bool THemRubber::Open() {
  if (!graphWindow_ || !graphWindow_->IsWindow()) return false;
  const wl::TRect client = graphWindow_->GetClientRect();
  const wl::TPoint origin = graphWindow_->ClientToScreen({0, 0});
  Attr.X = origin.x;
  Attr.Y = origin.y;
  Attr.W = std::max(client.Width(), 1);
  Attr.H = std::max(client.Height(), 1);
  if (!Create()) return false;
  Show(wl::SW_SHOW);
  wl::SetMouseCapture(*this);
  return true;
}

// Sorts the corners, so a band drawn up or to the left is the same rectangle: anchor (50, 40) and
// end (10, 90) give 10, 40, 50, 90.
wl::TRect THemRubber::BandRect() const {
  return {std::min(anchor_.x, end_.x), std::min(anchor_.y, end_.y), std::max(anchor_.x, end_.x),
          std::max(anchor_.y, end_.y)};
}

void THemRubber::Paint(wl::TDC& dc, bool, wl::TRect&) {
  // The band's shape over the translucent window: a line when anchor and
  // end share an x or a y, else a rectangle.
  if (!anchored_ || (anchor_.x == end_.x && anchor_.y == end_.y)) return;
  dc.SelectObject(wl::TPen(colour_, 1));
  dc.SelectObject(wl::TBrush::Hollow());
  if (anchor_.x == end_.x || anchor_.y == end_.y) {
    dc.MoveTo(anchor_.x, anchor_.y);
    dc.LineTo(end_.x, end_.y);
  } else {
    dc.Rectangle(BandRect());
  }
  dc.RestorePen();
  dc.RestoreBrush();
}

void THemRubber::Anchor(wl::TPoint p) {
  anchored_ = 1;
  anchor_ = end_ = p;
  // The view is saved at the press, before a zoom can replace it.
  if (graphWindow_ && !(graph_.options & kHemModeSpecialView)) graphWindow_->SaveView();
  wl::SetMouseCapture(*this);
}

void THemRubber::Move(wl::TPoint p, unsigned keys) {
  if (closed_) return;
  const wl::TRect client = graphWindow_ && graphWindow_->IsWindow() ? graphWindow_->GetClientRect() : GetClientRect();
  const wl::TRect box = clip_ ? *clip_ : client;
  // The point is clamped before anything uses it, so the dragged event, the band and the tip all
  // stay inside the box.
  p.x = std::clamp<int>(p.x, box.left, std::max(box.left, box.right - 1));
  p.y = std::clamp<int>(p.y, box.top, std::max(box.top, box.bottom - 1));
  if (!wl::HasMouseCapture(*this)) return;
  if (HeldRunningEvent()) return;
  if (dragMode_) UpdateWorkingEvent(p, keys);
  if (!anchored_) {
    clip_.reset();
    return;
  }
  if (anchor_.x == 0 && anchor_.y == 0 && end_.x == 0 && end_.y == 0) {
    if (dragMode_ && dragThread_ != 0 && graphWindow_ && graphWindow_->IsWindow()) {
      // A refused event ends the move here.
      if (!StartDrag(p, keys)) return;
    } else {
      anchor_ = end_ = p;
      return;
    }
  }
  if (p.x != end_.x || p.y != end_.y) {
    // After a successful StartDrag end_ is still the event's point, so this draws the band from
    // the event to the pointer at once.
    end_ = p;
    Invalidate(true);
  }
  // The tip beside the pointer, inside the desktop.
  if (dragMode_ && tip_ && tip_->IsWindow() && !tipText_.empty()) {
    const wl::TPoint screen = graphWindow_ ? graphWindow_->ClientToScreen(p) : ClientToScreen(p);
    wl::MoveWindowWithinDesktop(tip_.get(), {screen.x + 23, screen.y + 23});
    // Shown without activation, so the tip does not take the focus.
    tip_->Show(wl::SW_SHOWNA);
  }
}

void THemRubber::Finish(wl::TPoint p, unsigned keys) {
  if (closed_) return;
  // One last move brings end_ and working_ to the point of release before they are judged.
  Move(p, keys);
  clip_.reset();
  const bool zoom = TrainGraphScaleChecked() && !(graph_.options & kHemModeSpecialView) && anchored_ && dragThread_ == 0;
  if (zoom) {
    anchored_ = 0;
    const wl::TRect r = BandRect();
    anchor_ = end_ = {0, 0};
    // CloseBand clears graphWindow_, so the pointer and the rectangle are kept in locals first.
    // The band and its capture are gone before the graph zooms.
    THemGraph* graph = graphWindow_;
    CloseBand();
    if (graph && graph->IsWindow()) graph->ZoomToRect(r);
    return;
  }
  THemGraph* graph = graphWindow_;
  if (graph && graph->IsWindow()) {
    // Not a zoom: the release is the graph window's; a dragged event moved
    // into another minute or place (or by more than a minute) is edited
    // there first, one left where it was is a click at the anchor.
    uint32_t release = wl::WM_LBUTTONUP;
    wl::TPoint at = p;
    const uint16_t thId = dragThread_;
    const int32_t index = dragIndex_;
    if (dragMode_ && thId != 0 && !graph_.IsSelectedThread(thId)) {
      if (anchored_) HideTip();
      const HemThread* t = graph_.vReal.FindById(thId);
      if (t && t->IsEventIndex(index)) {
        const HemEvent was = t->ArrayBody[index];
        const HemEvent now = working_;
        const bool placeDiffers = was.ESR != now.ESR || was.Park != now.Park || was.Waynum != now.Waynum;
        // Moments are compared as rounded minutes: 12:00:20 to 12:00:35 counts as moved (12:00 to
        // 12:01), while 12:00:35 to 12:01:25 does not, as both round to 12:01.
        const int64_t shift = int64_t(now.Moment) - int64_t(was.Moment);
        const bool moved = placeDiffers || shift > 60 || shift < -60 ||
                           (int64_t(now.Moment) + 30) / 60 != (int64_t(was.Moment) + 30) / 60;
        if (moved) {
          graph->EditDraggedEvent(thId, index, now, (keys & (wl::MK_RBUTTON | wl::MK_CONTROL)) != 0);
        } else {
          // Press and release are put on the same point, so that the graph sees a plain click on
          // the event.
          graph->SetDownPoint(anchor_);
          at = anchor_;
          if (keys & wl::MK_RBUTTON) release = wl::WM_RBUTTONUP;
        }
      }
    }
    // Posted, not sent: the graph handles the release only after this function has closed the
    // band.
    graph->PostMessage(release, keys, LParamOf(at));
  }
  dragThread_ = 0;
  dragIndex_ = -1;
  CloseBand();
}

// closed_ is set first and graphWindow_ cleared before the graph is told, so a call that comes
// back from RubberClosed or Destroy finds the work done. The window goes last, after its capture
// is released.
void THemRubber::CloseBand() {
  if (closed_) return;
  closed_ = true;
  clip_.reset();
  if (tip_) tip_.reset();
  wl::ReleaseMouseCapture(*this);
  THemGraph* graph = graphWindow_;
  graphWindow_ = nullptr;
  if (graph) graph->RubberClosed(this);
  if (IsWindow()) Destroy();
}

wl::LRESULT THemRubber::WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  switch (msg) {
    case wl::WM_LBUTTONDOWN:
      // keys_ names the buttons this band answers to; presses and releases of other buttons are
      // swallowed.
      if (keys_ & wl::MK_LBUTTON) Anchor(PointOf(lParam));
      return 0;
    case wl::WM_RBUTTONDOWN:
      if ((keys_ & wl::MK_LBUTTON) && (keys_ & wl::MK_RBUTTON)) Anchor(PointOf(lParam));
      return 0;
    case wl::WM_MOUSEMOVE:
      Move(PointOf(lParam), unsigned(wParam));
      return 0;
    case wl::WM_LBUTTONUP:
      if (keys_ & wl::MK_LBUTTON) Finish(PointOf(lParam), unsigned(wParam));
      return 0;
    case wl::WM_RBUTTONUP:
      // The key state of a release no longer holds the released button, so it is added back.
      // Together with Control it marks the free move, without the minute kept from the neighbours.
      if (keys_ & wl::MK_RBUTTON) Finish(PointOf(lParam), unsigned(wParam) | wl::MK_RBUTTON | wl::MK_CONTROL);
      return 0;
    case wl::WM_COMMAND:
      if ((wParam & 0xFFFF) == kCmScale && !(graph_.options & kHemModeSpecialView)) {
        CloseBand();
        return 0;
      }
      break;
    case wl::WM_CLOSE:
      // Handled here and not by the base class, so that the graph window learns of the closing.
      CloseBand();
      return 0;
    default:
      break;
  }
  return wl::TWindow::WindowProc(msg, wParam, lParam);
}

// ---- the pop-up menu ----------------------------------------------------------

THemPopupMenu::THemPopupMenu(THemGraph* graph) : THemPopupMenu(graph, std::vector<wl::TMenuItem>{}) {}

// The other constructors delegate to this one, so the menu is registered once.
THemPopupMenu::THemPopupMenu(THemGraph* graph, std::vector<wl::TMenuItem> items)
    : graph_(graph), items_(std::move(items)) {
  if (graph_) graph_->SetTrackedMenu(this);
}

THemPopupMenu::THemPopupMenu(THemGraph* graph, const wl::TMenu& menu)
    : THemPopupMenu(graph, std::vector<wl::TMenuItem>(menu.Items())) {}

THemPopupMenu::~THemPopupMenu() {
  // Only its own registration is taken back; a menu that replaced it stays registered.
  if (graph_ && graph_->TrackedMenu() == this) graph_->SetTrackedMenu(nullptr);
}

unsigned THemPopupMenu::TrackPopupMenu(wl::TWindow& owner, wl::TPoint screen) {
  return wl::TrackPopupMenu(items_, owner, screen);
}
