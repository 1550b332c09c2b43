// The progress dialog (wl/vectdialog.h).
#include "wl/vectdialog.h"

#include <climits>
#include <cstdio>

#include <QGuiApplication>
#include <QWidget>

#include "impl.h"
#include "platform/tick.h"
#include "wl/geometry.h"
#include "wl/lang.h"

namespace {
// The time of the last update shown, shared by every instance.
uint32_t g_lastUpdate = 0;
// Tells the very first update from later ones, as 0 is also a possible tick count.
bool g_updated = false;
}  // namespace

TVectDialog::TVectDialog(wl::TWindow* parent, const wl::TResId& resId, wl::TModule* module)
    : TRpcDialog(parent, resId, module) {
  Attr.Style |= 0x40000;  // thick frame
  Gauge = new wl::TGauge(this, "0%", 201, 20, 20, 240, 34, true, 1);
  Gauge->SetRange(0, 1000);
  Gauge->SetNativeUse(false);
  Placeholder = new wl::TStatic(this, 201);
}

DEFINE_RESPONSE_TABLE1(TVectDialog, TRpcDialog,
  wl::EvCommand(wl::IDCANCEL, &TVectDialog::CmCancelGauge),
  wl::EvMessage(wl::WM_CLOSE, &TVectDialog::EvCloseGauge))

void TVectDialog::SetupWindow() {
  TRpcDialog::SetupWindow();
  const wl::TSize screen = ScreenFacts().ScreenSize();
  const wl::TRect frame(0, 0, screen.cx, screen.cy);
  const wl::TRect mine = GetWindowRect();
  SetWindowPos(frame.left + (frame.Width() - mine.Width()) / 2, frame.top + (frame.Height() - mine.Height()) / 2, 0, 0,
               wl::SWP_NOSIZE | wl::SWP_NOZORDER | wl::SWP_NOREDRAW);
  // The static of the template only marks a place: its screen rectangle is turned into client
  // coordinates, which MoveWindow takes for a child, and the gauge is put there.
  if (Placeholder->IsWindow() && Gauge->IsWindow()) {
    const wl::TRect r = Placeholder->GetWindowRect();
    const wl::TPoint tl = ScreenToClient(r.TopLeft());
    Gauge->MoveWindow(wl::TRect(tl, r.Size()), true);
  }
  Gauge->SetRange(0, 1000);
  Gauge->SetValue(0);
  Gauge->SetLed(0, 90);
  Gauge->SetColor(0x800000);
}

void TVectDialog::SetProgress(int value, const char* text) {
  if (!IsWindow() || !Gauge || !Gauge->IsWindow()) return;
  const uint32_t now = plat::GetTickCount();
  // Updates that come too soon are dropped, not kept for later. After one at tick 1000, tick 1500
  // is skipped and 1501 is shown. The unsigned difference stays right when the tick count wraps.
  if (g_updated && now - g_lastUpdate < 501) return;
  g_updated = true;
  g_lastUpdate = now;
  wl::TWindow* top = GetParent() ? GetParent() : this;
  // Without a window system (offscreen) there is no z-order to change.
  QWidget* w = top->Impl() ? top->Impl()->widget.data() : nullptr;
  if (w && QGuiApplication::platformName() != QLatin1String("offscreen")) w->window()->raise();
  Gauge->SetValue(value);
  std::string caption;
  // INT_MAX with a text shows the text alone. Otherwise the value counts tenths of a percent, in
  // line with the gauge's range of 0 to 1000: 455 is formatted as 45.5.
  if (!(value == INT_MAX && text)) {
    char percent[64];
    std::snprintf(percent, sizeof percent, ResourceText(12948).narrow, value / 10.0);
    caption = percent;
  }
  if (text) caption += text;
  Gauge->SetCaption(caption.c_str());
  Gauge->Invalidate(true);
  Gauge->UpdateWindow();
}

void TVectDialog::CmCancelGauge() {
  if (Gauge) Gauge->Invalidate(true);
}

// The message ends here and does not reach DefaultProcessing, so closing the frame leaves the
// dialog open.
wl::LRESULT TVectDialog::EvCloseGauge(wl::WPARAM, wl::LPARAM) {
  if (Gauge) Gauge->Invalidate(true);
  return 0;
}
