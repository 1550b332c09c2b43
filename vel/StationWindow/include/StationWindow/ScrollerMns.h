#pragma once
// The scroller of a station window: the scroll positions are the station's
// first shown column and row, and every scroll moves the station picture's
// origin (`CellOffset`, in cells) by the same distance, so that the redraw
// pass and the window agree on what lies where.
#include <cstdint>

struct StationRecord;
namespace wl {
class TWindow;
}

class ScrollerMns {
 public:
  // `window` shows `station`; both outlive the scroller.
  ScrollerMns(wl::TWindow& window, StationRecord& station);
  // The station's scroll extent in cells (its width and height as the
  // window shows it); with both 0 the station never scrolls.
  void SetExtent(int columns, int rows);
  // Scrolls to column `x` and row `y`, each limited to 0 .. range - page
  // of its bar (a bar of range 0 keeps its position). Nothing when neither
  // position changes or the station has no scroll extent; otherwise the
  // origin moves by the old position minus the new one, the picture is
  // moved (or drawn again when it moved by a page or more) and the bars
  // take the new positions. True when it scrolled.
  bool ScrollTo(int x, int y);
  bool HasExtent() const { return columns_ != 0 || rows_ != 0; }

 private:
  wl::TWindow& window_;
  StationRecord& station_;
  int columns_ = 0, rows_ = 0;
};
