// The screen's inversion over a window: Qt draws no window's pixels from
// outside its painting, so an inverted rectangle is a band laid over the
// window that shows the window's picture there inverted. Inverting the
// same rectangle again takes the band away.
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include "impl.h"
#include "wl/dc.h"
#include "wl/window.h"

namespace wl {

namespace {

constexpr const char* kInvertBand = "wlInvertBand";

QLabel* AsBand(QObject* child) {
  auto* band = qobject_cast<QLabel*>(child);
  return band && band->property(kInvertBand).toBool() ? band : nullptr;
}

}  // namespace

void InvertScreenRect(const TWindow& over, const TRect& screenRect) {
  QWidget* w = over.Impl() ? over.Impl()->widget.data() : nullptr;
  if (!w || screenRect.Width() <= 0 || screenRect.Height() <= 0) return;
  const QPoint topLeft = w->mapFromGlobal(QPoint(screenRect.left, screenRect.top));
  const QRect local = QRect(topLeft, QSize(screenRect.Width(), screenRect.Height())).intersected(w->rect());
  if (local.isEmpty()) return;
  for (QObject* child : w->children())
    if (QLabel* band = AsBand(child); band && band->geometry() == local) {
      delete band;
      return;
    }
  QImage picture = w->grab(local).toImage();
  picture.invertPixels();
  auto* band = new QLabel(w);
  band->setProperty(kInvertBand, true);
  band->setAttribute(Qt::WA_TransparentForMouseEvents);
  band->setPixmap(QPixmap::fromImage(picture));
  band->setGeometry(local);
  band->raise();
  band->show();
}

std::vector<TRect> InvertedScreenRects(const TWindow& over) {
  std::vector<TRect> rects;
  QWidget* w = over.Impl() ? over.Impl()->widget.data() : nullptr;
  if (!w) return rects;
  for (QObject* child : w->children())
    if (const QLabel* band = AsBand(child)) {
      const QPoint g = w->mapToGlobal(band->geometry().topLeft());
      rects.push_back({g.x(), g.y(), g.x() + band->width(), g.y() + band->height()});
    }
  return rects;
}

}  // namespace wl
