/*
 * Holds and releases the mouse for a window and sets its opacity, working on the toolkit widget
 * behind it. A window without a widget is skipped, or reported as not holding the mouse.
 */
#include "wl/capture.h"

#include <QGuiApplication>
#include <QWidget>

#include "impl.h"

namespace wl {

void SetMouseCapture(TWindow& window) {
  if (QWidget* w = window.Impl() ? window.Impl()->widget.data() : nullptr) w->grabMouse();
}

// Releases only a grab that this window's widget holds, so another's is left alone.
void ReleaseMouseCapture(TWindow& window) {
  QWidget* w = window.Impl() ? window.Impl()->widget.data() : nullptr;
  if (w && QWidget::mouseGrabber() == w) w->releaseMouse();
}

bool HasMouseCapture(const TWindow& window) {
  const QWidget* w = window.Impl() ? window.Impl()->widget.data() : nullptr;
  return w && QWidget::mouseGrabber() == w;
}

void SetWindowAlpha(TWindow& window, uint8_t alpha) {
  QWidget* w = window.Impl() ? window.Impl()->widget.data() : nullptr;
  // The offscreen platform draws no translucency (and says so each time).
  if (w && w->isWindow() && QGuiApplication::platformName() != QLatin1String("offscreen"))
    w->setWindowOpacity(alpha / 255.0);
}

}  // namespace wl
