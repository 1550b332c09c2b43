#include "wl/activation.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

#include "impl.h"
#include "wl/testing.h"

namespace wl {

void SetActiveWindow(TWindow& window) {
  QWidget* w = window.Impl()->widget;
  if (!w) return;
  QWidget* top = w->window();
  top->raise();
  // Taken at once and not through the window system's queue: a request
  // answered later could undo an activation made after it.
  QApplication::setActiveWindow(top);
}

TWindow* GetActiveTopLevel() {
  if (!QApplication::instance()) return nullptr;
  return WindowOfWidget(QApplication::activeWindow());
}

namespace {

void RemoveInputOf(QObject* receiver) {
  static constexpr QEvent::Type kInput[] = {
      QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick, QEvent::MouseMove,
      QEvent::KeyPress,         QEvent::KeyRelease,         QEvent::Wheel,
  };
  for (QEvent::Type type : kInput) QCoreApplication::removePostedEvents(receiver, type);
  for (QObject* child : receiver->children()) RemoveInputOf(child);
}

}  // namespace

void RemovePendingInput(TWindow& window) {
  if (QWidget* w = window.Impl()->widget) RemoveInputOf(w);
}

}  // namespace wl

namespace wl::testing {

void QueueActivatingClick(TWindow& window, TPoint at) {
  QueueMouseClick(window, at);
  QWidget* w = window.Impl()->widget;
  if (!w) return;
  QApplication::setActiveWindow(w->window());
}

}  // namespace wl::testing
