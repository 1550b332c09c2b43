/*
 * Shows the report in a top-level window: it places the tool bar, has view_ lay out rows, bars and
 * axis for the current client area, and paints them through a memory bitmap. Setup, resizing and
 * key presses lead to Refresh, which measures the texts, updates the layout and invalidates the
 * window; Paint only draws what the last Refresh left in view_. The report is held by reference
 * and read again on each Refresh, and tips look faults up in that same layout.
 */
#include "ReportWnd.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <utility>

#include "platform/codepage.h"
#include "wl/dc.h"
#include "wl/gadget.h"
#include "wl/statusbar.h"
#include "wl/tooltip.h"

namespace tallyhold {

namespace {

// A plain item of a box and a colour (row areas, bars, the time axis).
void DrawBox(wl::TDC& dc, const ReportBox& b, uint32_t colour) {
  ReportItem item;
  item.box = b;
  item.colour = colour;
  item.Draw(dc);
}

int SeededRandom() {
  // The initialiser runs once, at the first call; seeding on each call would repeat the same
  // number within one second.
  static const bool seeded = (std::srand(static_cast<unsigned>(std::time(nullptr))), true);
  (void)seeded;
  return std::rand();
}

}  // namespace

CReportWnd::CReportWnd(const ReportInformator& report, std::function<void()> closed)
    : wl::TWindow(nullptr, kTitle), report_(report), closed_(std::move(closed)), view_(report, SeededRandom) {
  Attr.Style = wl::WS_POPUP | wl::WS_VISIBLE | wl::WS_CAPTION | wl::WS_SYSMENU | wl::WS_THICKFRAME | wl::WS_MAXIMIZEBOX;
  Attr.X = 50;
  Attr.Y = 50;
  Attr.W = 950;
  Attr.H = 550;
  bar_ = new wl::TControlBar(this);
  bar_->Insert(std::make_unique<wl::TButtonGadget>(0, kCmToolFirst, wl::TButtonGadget::NonExclusive, true));
  bar_->Insert(std::make_unique<wl::TButtonGadget>(0, kCmToolSecond, wl::TButtonGadget::Command, true));
}

int32_t CReportWnd::DrawingTop() const {
  // Below the bar's first button, 3 pixels apart.
  return bar_ ? bar_->GadgetBounds(kCmToolFirst).bottom + 3 : 3;
}

CReportWnd::~CReportWnd() = default;

void CReportWnd::SetupWindow() {
  wl::TWindow::SetupWindow();
  if (bar_ && bar_->IsWindow()) {
    // The bar is settled before Refresh, because DrawingTop reads the bounds of its first button.
    bar_->LayoutSession();
    bar_->MoveWindow(wl::TRect(0, 0, GetClientRect().Width(), bar_->GetClientRect().Height()));
  }
  Refresh();
}

void CReportWnd::EvSize(unsigned sizeType, const wl::TSize& size) {
  wl::TWindow::EvSize(sizeType, size);
  if (bar_ && bar_->IsWindow()) bar_->MoveWindow(wl::TRect(0, 0, size.cx, bar_->GetClientRect().Height()));
  Refresh();
}

void CReportWnd::Refresh() {
  if (!IsWindow()) return;
  const wl::TRect c = GetClientRect();
  // Nothing is drawn on this one-pixel context; it only serves to measure texts.
  wl::TMemoryDC measure(1, 1);
  view_.Refresh(report_, ReportBox{c.left, c.top + DrawingTop(), c.right, c.bottom},
                [&](const std::string& text) { return ReportTextItem::Measure(measure, text); });
  // No background erase: Paint copies a bitmap of the whole client area, and erasing first could
  // flicker.
  Invalidate(false);
}

void CReportWnd::Paint(wl::TDC& dc, bool, wl::TRect&) {
  const wl::TRect c = GetClientRect();
  // The client area can be empty, for instance when minimised, so each side of the bitmap is at
  // least 1 pixel.
  wl::TMemoryDC mem(std::max(1, c.Width()), std::max(1, c.Height()));
  mem.SetBkMode(wl::TRANSPARENT);
  mem.SelectObject(wl::TPen(0, 1));
  view_.HeaderItem().Draw(mem);
  for (const ReportRow& r : view_.Sections()) r.Draw(mem);
  for (const ReportRow& r : view_.Stations()) r.Draw(mem);
  for (const ReportRowArea& a : view_.Areas()) {
    // The area's background goes first, or it would cover its own fault bars.
    DrawBox(mem, a.Area(), a.Colour());
    for (const ReportRowArea::Fault& f : a.Faults())
      for (const ReportBar& b : f.bars) DrawBox(mem, b.box, b.colour);
  }
  DrawBox(mem, view_.Axis(), 0xFFFFFF);
  const ReportBox& axis = view_.Axis();
  const int32_t headerHeight = view_.Header().bottom - view_.Header().top;
  for (const ReportHourMark& m : view_.Marks()) {
    // The label starts 3 pixels right of its hour line and is one hour wide: a mark at x 200 with
    // 60 pixels per hour gives 203 to 263.
    wl::TRect label(m.x + 3, axis.top, m.x + 3 + view_.Scale().pixelsPerHour, axis.top + headerHeight);
    mem.DrawText(m.label, label, wl::DT_SINGLELINE | wl::DT_VCENTER | wl::DT_LEFT | wl::DT_NOPREFIX);
    mem.SelectObject(wl::TPen(0, 1));
    mem.MoveTo(m.x, axis.top);
    mem.LineTo(m.x, c.bottom);
  }
  if (view_.NowX() >= 0) {
    mem.SelectObject(wl::TPen(0, 1, wl::PS_DOT));
    mem.MoveTo(view_.NowX(), axis.top);
    mem.LineTo(view_.NowX(), c.bottom);
  }
  wl::TDib picture;
  mem.CopyTo(picture);
  dc.DrawDib(wl::TPoint(0, 0), picture);
}

void CReportWnd::CleanupWindow() {
  if (closed_) {
    // Moved out and cleared before the call, so the callback runs at most once even if it leads
    // back here.
    auto closed = std::move(closed_);
    closed_ = nullptr;
    closed();
  }
  wl::TWindow::CleanupWindow();
}

std::string CReportWnd::TipText(int32_t x, int32_t y) const {
  constexpr size_t kMaxTip = 1023;
  for (const ReportRowArea& area : view_.Areas()) {
    const ReportInformator::FaultEntry* f = area.FaultAt(x, y);
    if (!f) continue;
    const BSTR name = f->fault.Fault_name;
    // A null name has SysStringLen 0 and gives an empty text.
    std::string text = plat::FromUtf16(std::u16string_view(name ? name : u"", SysStringLen(name)));
    if (text.size() > kMaxTip) text.resize(kMaxTip);
    return text;
  }
  return std::string();
}

wl::LRESULT CReportWnd::WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  switch (msg) {
    case wl::WM_NOTIFY: {
      auto* request = reinterpret_cast<wl::TWindowTipRequest*>(lParam);
      if (wParam == wl::kWindowTipTool && request && request->hdr.code == wl::TTN_NEEDTEXT) {
        request->text = TipText(request->point.x, request->point.y);
        return 0;
      }
      break;
    }
    case wl::WM_KEYDOWN:
      view_.Key(static_cast<unsigned>(wParam), report_);
      // Runs whatever Key returned, and the message still goes on to the base class.
      Refresh();
      break;
    default:
      break;
  }
  return wl::TWindow::WindowProc(msg, wParam, lParam);
}

}  // namespace tallyhold
