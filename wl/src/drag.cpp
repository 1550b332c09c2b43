// Dragging windows that have no caption bar.
#include "wl/drag.h"

#include <QMouseEvent>

#include "impl.h"

namespace wl {

namespace {

// Moves a whole window when the left button drags the widget that fills it. EnableMouseDrag puts
// the filter on the window's widget; a left press stores the grab point, each move repositions the
// top-level window, and a release ends the drag. These events stop here and don't reach the
// widget's own handlers.
class DragFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* obj, QEvent* e) override {
    auto* w = qobject_cast<QWidget*>(obj);
    if (!w) return false;
    switch (e->type()) {
      case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() != Qt::LeftButton) return false;
        dragging_ = true;
        // Pointer at (510, 320) and window at (500, 300) store (10, 20); a move to (600, 400) then
        // puts the window at (590, 380).
        offset_ = me->globalPosition().toPoint() - w->window()->pos();
        return true;
      }
      case QEvent::MouseMove: {
        if (!dragging_) return false;
        auto* me = static_cast<QMouseEvent*>(e);
        w->window()->move(me->globalPosition().toPoint() - offset_);
        return true;
      }
      case QEvent::MouseButtonRelease:
        if (!dragging_) return false;
        dragging_ = false;
        return true;
      default:
        return false;
    }
  }

 private:
  bool dragging_ = false;
  QPoint offset_;
};

}  // namespace

void EnableMouseDrag(TWindow& window) {
  QWidget* w = window.Impl()->widget;
  // The property marks a widget that already has its filter, so a second call doesn't install
  // another.
  if (!w || w->property(WL_TAG("Drag")).isValid()) return;
  w->setProperty(WL_TAG("Drag"), true);
  w->installEventFilter(new DragFilter(w));
}

}  // namespace wl
