#pragma once
// Two panes side by side with a bar between them that the mouse drags
// (`TPaneSplitter`): the first pane ends at the bar, the second begins
// after it. The panes are child windows of the splitter that the program
// names; the splitter only places them, when the bar moves and when its
// own size changes. A bar at the right edge leaves the second pane no
// width. GUI thread only.
#include "wl/window.h"

namespace wl {

class TPaneSplitter : public TWindow {
 public:
  static constexpr int kBarWidth = 5;

  // A child of the parent at that place of its client area.
  TPaneSplitter(TWindow* parent, int id, const TRect& place);

  void SetPanes(TWindow* first, TWindow* second);
  // The bar's left edge in client pixels, kept within 0 … width − bar;
  // the panes follow.
  void MoveSplitter(int position);
  int SplitterPosition() const { return position_; }
  int BarWidth() const { return kBarWidth; }
  // Places the panes by the bar.
  void LayoutPanes();

  void EvSize(unsigned sizeType, const TSize& size) override;
  // A press on the bar starts a drag; moves carry the bar; the release
  // ends it.
  LRESULT WindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam) override;

 private:
  TWindow* first_ = nullptr;
  TWindow* second_ = nullptr;
  int position_ = 0;
  bool dragging_ = false;
  int grab_ = 0;  // where on the bar the drag took it
};

}  // namespace wl
