// Moving and stretching the controls of a resizable dialog.
#include "wl/ctrlresize.h"

#include <algorithm>

namespace wl {

CCtrlResize::~CCtrlResize() = default;

namespace {
// A control's window rectangle in its dialog's client coordinates.
TRect ClientRectOf(const TWindow& dialog, const TWindow& control) {
  // The two corners are converted separately from screen to client coordinates.
  const TRect r = control.GetWindowRect();
  const TPoint tl = dialog.ScreenToClient(r.TopLeft()), br = dialog.ScreenToClient(r.BottomRight());
  return TRect(tl.x, tl.y, br.x, br.y);
}
}  // namespace

// The given rect serves as the control's layout until Remember measures the real one. The same id
// added twice gets two entries.
bool CCtrlResize::AddControl(int id, unsigned rule, const TRect& rect) {
  if (!window_ || !window_->IsWindow()) return false;
  TWindow* control = window_->ChildWithId(id);
  if (!control || !control->IsWindow()) return false;
  auto info = std::make_unique<CControlInfo>();
  info->id = id;
  info->rule = rule;
  info->rect = rect;
  info->window = std::make_unique<TTempWindow>(control->GetHandle());
  controls_.push_back(std::move(info));
  return true;
}

// Returns 0 on success and 1 without a window. Resize measures growth against the size stored
// here, so this must run first.
int CCtrlResize::Remember() {
  if (!window_ || !window_->IsWindow()) return 1;
  remembered_ = window_->GetClientRect();
  for (auto& c : controls_)
    if (TWindow* control = GetWindowPtr(c->window->Wrapped())) c->rect = ClientRectOf(*window_, *control);
  return 0;
}

// Each call starts from the remembered layout, not from the current positions, so repeated
// resizing adds up no errors.
void CCtrlResize::Resize(bool onlyVisible) {
  if (!window_ || !window_->IsWindow()) return;
  if (onlyVisible && !window_->IsWindowVisible()) return;
  const TRect now = window_->GetClientRect();
  const bool visible = window_->IsWindowVisible();
  for (auto& c : controls_) {
    TWindow* control = GetWindowPtr(c->window->Wrapped());
    if (!control) continue;
    const TRect& r = c->rect;
    TRect to = r;
    // With 300 remembered and 340 now, a right edge at 100 moves to 140. If the left side does not
    // stay, an 80 wide control moves from 20 to 60; if it stays, the control stretches to 120.
    if (c->rule & kRightFollows) to.right = r.right + now.right - remembered_.Width();
    if (c->rule & kBottomFollows) to.bottom = r.bottom + now.bottom - remembered_.Height();
    if (!(c->rule & kTopStays)) to.top = to.bottom - r.Height();
    if (!(c->rule & kLeftStays)) to.left = to.right - r.Width();
    // A dialog shrunk below the remembered layout leaves a stretched
    // control empty, never turned inside out.
    to.right = std::max(to.right, to.left);
    to.bottom = std::max(to.bottom, to.top);
    control->MoveWindow(to, true);
    if (visible) control->Invalidate(false);
  }
}

}  // namespace wl
