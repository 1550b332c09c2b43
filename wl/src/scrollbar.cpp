// Scroll bars of windows: their values kept per window handle.
#include "wl/scrollbar.h"

#include <QApplication>
#include <QStyle>

#include <map>
#include <utility>

#include "impl.h"

namespace wl {
namespace {
std::map<std::pair<THandle, int>, TScrollInfo>& Bars() {
  static std::map<std::pair<THandle, int>, TScrollInfo> bars;
  return bars;
}
}  // namespace

void SetScrollInfo(TWindow& window, int bar, const TScrollInfo& info) { Bars()[{window.GetHandle(), bar}] = info; }

TScrollInfo GetScrollInfo(const TWindow& window, int bar) {
  auto it = Bars().find({window.GetHandle(), bar});
  return it == Bars().end() ? TScrollInfo{} : it->second;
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

void ScrollWindow(TWindow& window, int dx, int dy) {
  QWidget* w = window.Impl()->widget;
  if (w) w->scroll(dx, dy);
}

}  // namespace wl
