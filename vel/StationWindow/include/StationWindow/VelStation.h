#pragma once
// The station window: one station of the polygon, its cell grid of icons and
// over it the station objects in their current states. At most one window
// per station: the station record names it (`Window`). The window keeps its
// view in the station record (scale, cell size, view origin) so that the
// redraw pass and the print preview reach the same values.
//
// Coordinates: a cell is 8 logical units; the window maps logical units to
// pixels with the station's scale; the view origin (`CellOffset`, in cells)
// is where grid cell (0, 0) lies in the window.
#include <cstdint>
#include <utility>

#include "vel/WindowStateIdentity.h"
#include "wl/rpcdialog.h"

struct StationRecord;
struct IconSet;

class TVelStation : public TRpcWindow, public WindowStateIdentity {
 public:
  // The window of station index 0..count-1. An index outside, a station
  // that has a live window already, a station without icon set: fatal
  // stops of the program's own model.
  TVelStation(wl::TWindow* parent, int stationIndex, const char* title, wl::TModule* module = nullptr);
  ~TVelStation() override;

  const char* GetClassName() const { return "TVelStation"; }
  void SetupWindow() override;
  void CleanupWindow() override;
  void Paint(wl::TDC& dc, bool erase, wl::TRect& rect) override;
  void EvSize(unsigned sizeType, const wl::TSize& size) override;
  wl::LRESULT WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) override;

  StationRecord& Station() const { return *station_; }
  int StationIndex() const { return index_; }
  // The station's size in cells, set by SetupWindow.
  int WidthInCells() const { return width_; }
  int HeightInCells() const { return height_; }

  // Zoom in and out in steps of 25 %, from 50 % to 1000 %.
  void ZoomIn();
  void ZoomOut();
  // The zoom dialog; true when it ended with OK (the view recomputed).
  bool ZoomDialog();
  // Print preview: the picture size in pixels, and the scale set as a
  // ratio (the previous scale as (percent, 100)).
  wl::TSize PictureSize() const;
  std::pair<int, int> SetScaleRatio(int numerator, int denominator);
  void ScrollToColumn(int position);
  void ScrollToRow(int position);
  // Pages, positions and origin after a change of size or scale.
  void UpdateScrollRanges();

  // WindowStateIdentity.
  int32_t WindowStateKind() const override;
  int32_t StationCode() const override;
  int32_t StationNumber() const override { return index_ + 1; }
  wl::TSize NaturalSize() const override { return PictureSize(); }

 private:
  void SetScalePercent(int percent);
  void PaintCells(wl::TDC& dc, const wl::TRect& cells);
  void ScrollAxis(int bar, int position);

  StationRecord* station_;
  int index_;
  int iconSet_ = -1;
  int width_ = 0, height_ = 0;
  bool resizeGuard_ = false;
};

// Draws the icon of a cell code over a run of `count` cells from the logical
// point (x, y), as the vector icon of the code and then those of its
// overlay codes, each once for the whole run, so that the picture keeps
// its edges at any zoom. False when the set has no icon for the code (an
// icon all of background has none).
bool DrawIconRun(wl::TDC& dc, const IconSet& icons, uint8_t code, int x, int y, int count);
