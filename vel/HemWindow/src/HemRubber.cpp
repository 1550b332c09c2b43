#include "HemWindow/HemRubber.h"

#include <algorithm>

#include "Hem/HemAxis.h"
#include "Hem/HemGlobal.h"
#include "HemWindow/HemGraph.h"
#include "HemWindow/TrainGraphCommands.h"
#include "vel/CommandIds.h"
#include "wl/capture.h"
#include "wl/dc.h"

namespace {

bool IsSpan(const THemGlobal& g, int32_t row) {
  return row >= 0 && row < int32_t(g.stationRows.size()) && g.stationRows[size_t(row)].SecondESR != 0;
}
bool IsStation(const THemGlobal& g, int32_t row) {
  return row >= 0 && row < int32_t(g.stationRows.size()) && g.stationRows[size_t(row)].SecondESR == 0;
}

}  // namespace

std::optional<HemZoomRange> HemZoomRows(const THemGlobal& g, int32_t top, int32_t bottom) {
  if (bottom <= top) return std::nullopt;
  int32_t b = g.StationRowAt(top), d = g.StationRowAt(bottom);
  if (b < 0 || d < 0) return std::nullopt;
  if (b > d) std::swap(b, d);
  const int32_t count = int32_t(g.stationRows.size());
  if (d - b < 2) {
    if (IsSpan(g, b)) {
      --b;
      ++d;
    } else if (IsSpan(g, b + 1) && IsStation(g, b + 2)) {
      d = b + 2;
    } else if (b >= 2 && IsSpan(g, b - 1) && IsStation(g, b - 2)) {
      b -= 2;
    } else {
      return std::nullopt;
    }
  }
  if (IsSpan(g, b)) {
    if (b == 0) return std::nullopt;
    --b;
  }
  if (IsSpan(g, d)) {
    if (d == count - 1) return std::nullopt;
    ++d;
  }
  if (b < 0 || d >= count) return std::nullopt;
  // The sheet: from the first shown separator row up to the row before the
  // next separator.
  HemZoomRange range{b, d, 0, count - 1};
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

wl::TPoint PointOf(wl::LPARAM lParam) {
  return {int16_t(uint16_t(lParam & 0xFFFF)), int16_t(uint16_t((lParam >> 16) & 0xFFFF))};
}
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
  // In zoom mode the band is anchored from its creation.
  if (TrainGraphScaleChecked()) anchored_ = 1;
}

THemRubber::~THemRubber() { CloseBand(); }

void THemRubber::SetupWindow() {
  wl::TWindow::SetupWindow();
  wl::SetWindowAlpha(*this, kHemRubberAlpha);
}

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
  if (graphWindow_ && !(graph_.options & kHemModeSpecialView)) graphWindow_->SaveView();
  wl::SetMouseCapture(*this);
}

void THemRubber::Move(wl::TPoint p) {
  if (closed_) return;
  const wl::TRect client = graphWindow_ && graphWindow_->IsWindow() ? graphWindow_->GetClientRect() : GetClientRect();
  p.x = std::clamp<int>(p.x, client.left, std::max(client.left, client.right - 1));
  p.y = std::clamp<int>(p.y, client.top, std::max(client.top, client.bottom - 1));
  if (!wl::HasMouseCapture(*this) || !anchored_) return;
  if (anchor_.x == 0 && anchor_.y == 0 && end_.x == 0 && end_.y == 0) {
    anchor_ = end_ = p;
    return;
  }
  if (p.x == end_.x && p.y == end_.y) return;
  end_ = p;
  Invalidate(true);
}

void THemRubber::Finish(wl::TPoint p, unsigned keys) {
  if (closed_) return;
  Move(p);
  const bool zoom = TrainGraphScaleChecked() && !(graph_.options & kHemModeSpecialView) && anchored_;
  if (zoom) {
    anchored_ = 0;
    const wl::TRect r = BandRect();
    anchor_ = end_ = {0, 0};
    THemGraph* graph = graphWindow_;
    CloseBand();
    if (graph && graph->IsWindow()) graph->ZoomToRect(r);
    return;
  }
  THemGraph* graph = graphWindow_;
  CloseBand();
  // Not a zoom: the release is the graph window's.
  if (graph && graph->IsWindow()) graph->PostMessage(wl::WM_LBUTTONUP, keys, LParamOf(p));
}

void THemRubber::CloseBand() {
  if (closed_) return;
  closed_ = true;
  wl::ReleaseMouseCapture(*this);
  THemGraph* graph = graphWindow_;
  graphWindow_ = nullptr;
  if (graph) graph->RubberClosed(this);
  if (IsWindow()) Destroy();
}

wl::LRESULT THemRubber::WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  switch (msg) {
    case wl::WM_LBUTTONDOWN:
      if (keys_ & wl::MK_LBUTTON) Anchor(PointOf(lParam));
      return 0;
    case wl::WM_RBUTTONDOWN:
      if ((keys_ & wl::MK_LBUTTON) && (keys_ & wl::MK_RBUTTON)) Anchor(PointOf(lParam));
      return 0;
    case wl::WM_MOUSEMOVE:
      Move(PointOf(lParam));
      return 0;
    case wl::WM_LBUTTONUP:
      if (keys_ & wl::MK_LBUTTON) Finish(PointOf(lParam), unsigned(wParam));
      return 0;
    case wl::WM_RBUTTONUP:
      if (keys_ & wl::MK_RBUTTON) Finish(PointOf(lParam), unsigned(wParam) | wl::MK_RBUTTON | wl::MK_CONTROL);
      return 0;
    case wl::WM_COMMAND:
      if ((wParam & 0xFFFF) == kCmScale && !(graph_.options & kHemModeSpecialView)) {
        CloseBand();
        return 0;
      }
      break;
    case wl::WM_CLOSE:
      CloseBand();
      return 0;
    default:
      break;
  }
  return wl::TWindow::WindowProc(msg, wParam, lParam);
}

// ---- the pop-up menu ----------------------------------------------------------

THemPopupMenu::THemPopupMenu(THemGraph* graph) : THemPopupMenu(graph, std::vector<wl::TMenuItem>{}) {}

THemPopupMenu::THemPopupMenu(THemGraph* graph, std::vector<wl::TMenuItem> items)
    : graph_(graph), items_(std::move(items)) {
  if (graph_) graph_->SetTrackedMenu(this);
}

THemPopupMenu::THemPopupMenu(THemGraph* graph, const wl::TMenu& menu)
    : THemPopupMenu(graph, std::vector<wl::TMenuItem>(menu.Items())) {}

THemPopupMenu::~THemPopupMenu() {
  if (graph_ && graph_->TrackedMenu() == this) graph_->SetTrackedMenu(nullptr);
}

unsigned THemPopupMenu::TrackPopupMenu(wl::TWindow& owner, wl::TPoint screen) {
  return wl::TrackPopupMenu(items_, owner, screen);
}
