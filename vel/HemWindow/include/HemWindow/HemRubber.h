#pragma once
// The zoom of the train graph to a rectangle drawn with the rubber band:
// the station rows it keeps shown.
#include <cstdint>
#include <optional>

class THemGlobal;

struct HemZoomRange {
  int32_t first = 0, last = 0;  // the rows kept, inclusive
  // The current sheet: its other rows are hidden by the zoom.
  int32_t sheetFirst = 0, sheetLast = 0;
};

// The rows of a zoom to the rectangle between graph heights `top` and
// `bottom`: at least a station, its span and the next station; a span at
// either end brings its station with it. None for an empty rectangle, a
// height on no row, or a rectangle that cannot be widened (a lone span at
// the very top or bottom, a station with no span beside it).
std::optional<HemZoomRange> HemZoomRows(const THemGlobal& g, int32_t top, int32_t bottom);

// The rubber band: a translucent (alpha kHemRubberAlpha of 255), top-most
// pop-up laid exactly over the graph window that holds the mouse capture
// from the creating press to the matching release. In zoom mode (the main
// menu's scale command checked) the rectangle drawn from the first move to
// the release zooms the graph to the rows and times under it; a band that
// closes otherwise hands the release to the graph window as a click. Every
// close (release, the scale command unchecked, WM_CLOSE, the graph window
// going) frees the capture and tells the graph window, which then keeps no
// pointer to the band.
//
// In point-edit mode (kHemModeStations) the band drags one event of the
// edit pane's thread instead: the first move takes the event the press
// picked, checks that this workstation may move it (an executed event by
// the peer link's rights on its places, a predicted one by the forecast's
// ForecastEventMovable), keeps it between its neighbours (60 s short of
// them unless Control or the right button is held) and within its station
// row, and from then on a tip beside the pointer describes where the event
// would go (DragTipText). The release moves the event there through the
// graph window's event edit; one left in its minute and within 60 s is a
// click at the anchor instead.
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "Hem/HemRecords.h"
#include "wl/window.h"

class THemGraph;
namespace wl {
class TInfoTip;
}

inline constexpr uint8_t kHemRubberAlpha = 63;
// The cursor of an event being dragged.
inline constexpr unsigned kHemDragCursor = 24011;
// The latest moment of an event with no later neighbour.
inline constexpr time_t kHemDragOpenEnd = 0x7FFFFFFF;

class THemRubber : public wl::TWindow {
 public:
  // `keys`: the creating button's flags (wl::MK_LBUTTON, MK_RBUTTON,
  // MK_CONTROL). Title "Hide window" when none is given.
  THemRubber(THemGlobal& graph, THemGraph* graphWindow, unsigned keys, wl::TColor colour, const char* title = nullptr,
             wl::TModule* module = nullptr);
  ~THemRubber() override;

  void SetupWindow() override;
  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;

  // The band over its graph window's client area, shown with the capture.
  bool Open();
  // A press on the band.
  void Anchor(wl::TPoint p);
  // The pointer at p (graph client coordinates) with the button flags
  // `keys`, clamped into the drag's clip, else the client area (the
  // emulated cursor clip).
  void Move(wl::TPoint p, unsigned keys = 0);
  // The release with the button flags `keys`.
  void Finish(wl::TPoint p, unsigned keys);
  // Frees the capture, tells the graph window and destroys the screen
  // window; further calls do nothing.
  void CloseBand();

  bool Anchored() const { return anchored_ != 0; }
  wl::TPoint AnchorPoint() const { return anchor_; }
  wl::TPoint EndPoint() const { return end_; }
  bool Closed() const { return closed_; }
  // The event drag (point-edit mode at the band's creation): the thread and
  // the index of the event (-1 none or refused), where it would go now, and
  // the moments it is kept between.
  bool DraggingMode() const { return dragMode_; }
  uint16_t DraggedThread() const { return dragThread_; }
  int32_t DraggedIndex() const { return dragIndex_; }
  const HemEvent& WorkingEvent() const { return working_; }
  time_t Earliest() const { return earliest_; }
  time_t Latest() const { return latest_; }
  const std::optional<wl::TRect>& Clip() const { return clip_; }
  wl::TColor Colour() const { return colour_; }
  // The tip beside the pointer while an event is dragged (none in zoom
  // mode); its text the last one composed.
  const wl::TInfoTip* Tip() const { return tip_.get(); }
  const std::string& TipText() const { return tipText_; }

 private:
  wl::TRect BandRect() const;
  // The first move of a drag: the event taken, checked and bounded; false
  // when this workstation may not move it (the refusal shown).
  bool StartDrag(wl::TPoint p, unsigned keys);
  // The working event for the pointer at p, and the tip's text.
  void UpdateWorkingEvent(wl::TPoint p, unsigned keys);
  // A running event of one of the graph's two selected threads stays put.
  bool HeldRunningEvent() const;
  void HideTip();
  THemGlobal& graph_;
  THemGraph* graphWindow_;
  wl::TColor colour_;
  unsigned keys_;
  wl::TPoint anchor_{0, 0}, end_{0, 0};
  int32_t anchored_ = 0;
  bool closed_ = false;
  bool dragMode_ = false;
  uint16_t dragThread_ = 0;
  int32_t dragIndex_ = -1;
  HemEvent working_{};
  time_t earliest_ = 0, latest_ = kHemDragOpenEnd;
  std::optional<wl::TRect> clip_;
  std::unique_ptr<wl::TInfoTip> tip_;
  std::string tipText_;
};

// The graph window's pop-up menu: while one exists the graph window knows
// it as the menu it tracks, and forgets it when the menu goes.
#include <vector>

#include "wl/menu.h"

class THemPopupMenu {
 public:
  explicit THemPopupMenu(THemGraph* graph);
  THemPopupMenu(THemGraph* graph, std::vector<wl::TMenuItem> items);
  THemPopupMenu(THemGraph* graph, const wl::TMenu& menu);
  ~THemPopupMenu();
  THemPopupMenu(const THemPopupMenu&) = delete;
  THemPopupMenu& operator=(const THemPopupMenu&) = delete;

  std::vector<wl::TMenuItem>& Items() { return items_; }
  // Shown at the screen point; the chosen command goes to `owner` as
  // WM_COMMAND. The command chosen, 0 for none.
  unsigned TrackPopupMenu(wl::TWindow& owner, wl::TPoint screen);

 private:
  THemGraph* graph_;
  std::vector<wl::TMenuItem> items_;
};
