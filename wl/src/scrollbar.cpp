// Scroll bars of windows: their values kept per window handle, shown as
// bars of the toolkit along the right and bottom edges of a window whose
// style asks for them, while their page is smaller than their range. The
// client rectangle leaves the shown bars out, as the window system's does.
#include "wl/scrollbar.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>
#include <map>

#include "impl.h"

namespace wl {
namespace {

struct WindowBars {
  TScrollInfo info[2];
  QPointer<QScrollBar> bar[2];
  bool filtered = false;
};

std::map<THandle, WindowBars>& AllBars() {
  static std::map<THandle, WindowBars> bars;
  return bars;
}

bool Wants(const TWindow& window, int bar) {
  return (window.Attr.Style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
}

bool Visible(const WindowBars& b, int bar) { return b.bar[bar] && !b.bar[bar]->isHidden(); }

void Place(THandle handle) {
  auto it = AllBars().find(handle);
  TWindow* w = GetWindowPtr(handle);
  if (it == AllBars().end() || !w || !w->Impl()->widget) return;
  WindowBars& b = it->second;
  QWidget* widget = w->Impl()->widget;
  const int e = ScrollBarExtent();
  const bool h = Visible(b, SB_HORZ), v = Visible(b, SB_VERT);
  if (h) b.bar[SB_HORZ]->setGeometry(0, widget->height() - e, widget->width() - (v ? e : 0), e);
  if (v) b.bar[SB_VERT]->setGeometry(widget->width() - e, 0, e, widget->height() - (h ? e : 0));
}

// Places the bars again whenever the window's widget changes its size
// (before the window hears WM_SIZE).
class ResizeWatch : public QObject {
 public:
  explicit ResizeWatch(THandle handle, QObject* parent) : QObject(parent), handle_(handle) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Resize) Place(handle_);
    return false;
  }

 private:
  THandle handle_;
};

QScrollBar* MakeBar(TWindow& window, int bar) {
  QWidget* widget = window.Impl()->widget;
  auto* s = new QScrollBar(bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, widget);
  const THandle handle = window.GetHandle();
  const uint32_t msg = bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
  QObject::connect(s, &QScrollBar::valueChanged, s, [handle, msg](int value) {
    wl::SendMessage(handle, msg, MakeWParam(SB_THUMBPOSITION, static_cast<uint16_t>(value)), 0);
  });
  return s;
}

}  // namespace

void SetScrollInfo(TWindow& window, int bar, const TScrollInfo& info) {
  if (bar != SB_HORZ && bar != SB_VERT) return;
  WindowBars& b = AllBars()[window.GetHandle()];
  b.info[bar] = info;
  QWidget* widget = window.Impl()->widget;
  if (!widget || !Wants(window, bar)) return;
  if (!b.filtered) {
    widget->installEventFilter(new ResizeWatch(window.GetHandle(), widget));
    b.filtered = true;
  }
  if (!b.bar[bar]) b.bar[bar] = MakeBar(window, bar);
  QScrollBar* s = b.bar[bar];
  {
    const QSignalBlocker quiet(s);
    s->setRange(info.min, std::max(info.min, info.max - static_cast<int>(info.page) + 1));
    s->setPageStep(static_cast<int>(info.page));
    s->setValue(info.pos);
  }
  s->setVisible(info.Shown());
  Place(window.GetHandle());
}

TScrollInfo GetScrollInfo(const TWindow& window, int bar) {
  auto it = AllBars().find(window.GetHandle());
  if (it == AllBars().end() || (bar != SB_HORZ && bar != SB_VERT)) return TScrollInfo{};
  return it->second.info[bar];
}

void SetScrollRange(TWindow& window, int bar, int min, int max) {
  TScrollInfo i = GetScrollInfo(window, bar);
  i.min = min;
  i.max = max;
  SetScrollInfo(window, bar, i);
}

void SetScrollPos(TWindow& window, int bar, int pos) {
  TScrollInfo i = GetScrollInfo(window, bar);
  i.pos = pos;
  SetScrollInfo(window, bar, i);
}

int ScrollBarExtent() {
  EnsureToolkit();
  return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

TSize ShownScrollBars(const TWindow& window) {
  auto it = AllBars().find(window.GetHandle());
  if (it == AllBars().end()) return {};
  const int e = ScrollBarExtent();
  return {Visible(it->second, SB_VERT) ? e : 0, Visible(it->second, SB_HORZ) ? e : 0};
}

void ScrollWindow(TWindow& window, int dx, int dy) {
  QWidget* w = window.Impl()->widget;
  if (!w) return;
  // Only the client area's pixels move; the bars stay where they are.
  const TRect client = window.GetClientRect();
  w->scroll(dx, dy, ToQRect(client));
}

}  // namespace wl
