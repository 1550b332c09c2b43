// The station window (see VelStation.h).
#include "StationWindow/VelStation.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "Lgk/KtsController.h"
#include "Se/RedrawPass.h"
#include "Se/SeGlobal.h"
#include "Se/composition/IconFont.h"
#include "Se/StationIdentity.h"
#include "Se/composition/StationLoading.h"
#include "Station/StationShell.h"
#include "Se/composition/VectorIcon.h"
#include "StationWindow/StationServices.h"
#include "StationWindow/StationText.h"
#include "interlocking/RedCaps.h"
#include "movement/InitialState.h"
#include "qzlib/error.h"
#include "qzlib/text_utils.h"
#include "wl/dc.h"
#include "wl/mdi.h"
#include "wl/scrollbar.h"
#include "wl/tooltip.h"
#include "wl/zoomdialog.h"

namespace {

// Runs the window of one station: it draws the picture, scales and scrolls it, and fits it to a
// printed page. The constructor ties the window to its StationRecord and to an icon set found by
// upper-cased file name, and SetupWindow then measures the picture. Scale, cell size and origin
// live in the StationRecord, where painting and scrolling both read them. A change of scale or
// window size goes through UpdateScrollRanges, which sets the origin and the scroll bars. Paint
// lays down the background, cells, objects, texts and alarm rings in that order.
std::string Upper(const char* text) {
  std::string s = text;
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Does not return, so the code after a failed check can rely on the condition.
[[noreturn]] void Stop(const char* text) { SystemFailureAt((std::string("\"") + text + "\"").c_str(), "velstatn", 0); }

wl::TColor Palette(int index) { return static_cast<wl::TColor>(PaletteRgb(index & 0x0F)); }

}  // namespace

// Draws the icon and then its overlays at the same place, `count` times side by side. If icon 5
// has overlay 9 and icon 9 has 255, two icons are drawn. False means that the code has no icon,
// and nothing is drawn.
bool DrawIconRun(wl::TDC& dc, const IconSet& icons, uint8_t code, int x, int y, int count) {
  const VectorIconDescriptor* d = icons.Vectors.Find(code);
  if (!d) return false;
  // The overlay chain comes from the icon file: a chain that runs longer
  // than there are codes goes round in a circle and is cut there.
  for (int drawn = 0; d && drawn < 256; ++drawn) {
    DrawVectorIcon(icons.Vectors, dc, wl::TPoint(x, y), *d, count);
    d = d->Overlay == 255 ? nullptr : icons.Vectors.Find(d->Overlay);
  }
  return true;
}

TVelStation::TVelStation(wl::TWindow* parent, int stationIndex, const char* title, CommandRoad& road,
                         wl::TModule* module)
    : TRpcWindow(parent, title, module), station_(nullptr), index_(stationIndex), road_(road) {
  std::vector<StationRecord>& table = StationTable();
  if (stationIndex < 0 || stationIndex >= static_cast<int>(table.size())) Stop("Нет такой станции");
  Attr.Style |= wl::WS_HSCROLL | wl::WS_VSCROLL;
  // station_ keeps a pointer into the table, so the table must not be reallocated while the window
  // lives.
  StationRecord& s = table[static_cast<size_t>(stationIndex)];
  // One window per station: a second one would share the scale and origin in the record. A
  // leftover pointer whose window is gone may be replaced.
  if (s.Window && s.Window->IsWindow()) Stop("У станции уже существует окно");
  s.Window = this;
  station_ = &s;
  scroller_ = std::make_unique<ScrollerMns>(*this, s);

  const std::string file = Upper(s.IconFile);
  std::snprintf(s.IconFile, sizeof s.IconFile, "%s", file.c_str());
  std::vector<IconSet>& sets = IconSetTable();
  for (size_t i = 0; i < sets.size(); ++i)
    if (Upper(sets[i].Name.c_str()) == file) {
      iconSet_ = static_cast<int>(i);
      break;
    }
  if (iconSet_ < 0) Stop("Нет икон  для станции");
  // Balanced by the destructor, which lowers the same count.
  sets[static_cast<size_t>(iconSet_)].UseCount++;

  s.BackgroundColorIndex = sets[static_cast<size_t>(iconSet_)].Attribute;
  // Scale, ratio and cell size describe one thing and must agree: a cell is 8 pixels times the
  // scale.
  s.Scale = 1.0;
  s.ScaleNumerator = s.ScaleDenominator = 1;
  s.CellWidth = s.CellHeight = 8;
  s.ScaleMode = 1;
  // In Win32 the caption style contains the border bit, so the clearing has to come before the
  // setting, or the caption would lose part of its style.
  Attr.Style &= ~(wl::WS_DISABLED | wl::WS_BORDER | wl::WS_SYSMENU);
  Attr.Style |= wl::WS_CHILD | wl::WS_VISIBLE | wl::WS_CAPTION;
}

TVelStation::~TVelStation() {
  DestroyScreenObject();
  // The record is released only if it still names this window; another may have taken the station
  // since CleanupWindow.
  if (station_ && station_->Window == this) station_->Window = nullptr;
  std::vector<IconSet>& sets = IconSetTable();
  if (iconSet_ >= 0 && iconSet_ < static_cast<int>(sets.size())) sets[static_cast<size_t>(iconSet_)].UseCount--;
}

void TVelStation::CleanupWindow() {
  // Frees the station as soon as the window closes, so that a new window can be made before this
  // object is deleted.
  if (station_ && station_->Window == this) station_->Window = nullptr;
  TRpcWindow::CleanupWindow();
}

int32_t TVelStation::WindowStateKind() const {
  const int32_t code = station_->EsrCode;
  return code >= 700 && code <= 799 ? kWsStation700 : kWsStation;
}

int32_t TVelStation::StationCode() const { return station_->EsrCode; }

void TVelStation::SetupWindow() {
  TRpcWindow::SetupWindow();
  // The station's size: the visible area when set, widened to the texts.
  StationRecord& s = *station_;
  wl::TRect cells(0, 0, s.Columns, s.Rows);
  if (s.ViewTopLeft.x >= 0 && s.ViewTopLeft.y >= 0 && s.ViewBottomRight.x >= 0 && s.ViewBottomRight.y >= 0)
    cells = wl::TRect(s.ViewTopLeft.x, s.ViewTopLeft.y, s.ViewBottomRight.x, s.ViewBottomRight.y);
  ExtendByTexts(s, cells);
  // The right and bottom edges serve as the size, so empty cells left of or above a visible area
  // still count.
  width_ = cells.right;
  height_ = cells.bottom;
  scroller_->SetExtent(width_, height_);
  // Scroll positions are cell indexes from 0: a picture 100 cells wide gets the range 0 to 99.
  wl::SetScrollRange(*this, wl::SB_HORZ, 0, std::max(0, width_ - 1));
  wl::SetScrollRange(*this, wl::SB_VERT, 0, std::max(0, height_ - 1));
  UpdateScrollRanges();
  AttachSetunPanels();
}

void TVelStation::Paint(wl::TDC& dc, bool erase, wl::TRect& rect) {
  TRpcWindow::Paint(dc, erase, rect);
  StationRecord& s = *station_;
  // Filled before CellToWindow changes the mapping, because `rect` is in window pixels.
  dc.FillRect(rect, wl::TBrush(Palette(s.BackgroundColorIndex)));
  dc.SaveDC();
  // Only the update rectangle is drawn again: the cells and objects below
  // are chosen by the clip.
  wl::TRect clipTo = rect;
  wl::TRect shown;
  if (ShownRect(s, shown)) {
    // The visible area is in cells of 8 pixels; at another scale its pixels
    // grow with the cells, or a zoomed window would draw only the part of
    // its picture that the unscaled rectangle covers.
    const double k = s.Scale;
    // Rounded outwards so that no edge pixel is lost. Pixels 16 to 48 at scale 1.25 become 20 to
    // 60.
    const wl::TRect scaled(static_cast<int>(std::floor(shown.left * k)), static_cast<int>(std::floor(shown.top * k)),
                           static_cast<int>(std::ceil(shown.right * k)), static_cast<int>(std::ceil(shown.bottom * k)));
    clipTo = rect & scaled;
  }
  // The clip is set in window pixels, before the mapping changes. Read back after CellToWindow,
  // the clip box is in picture units of 8 to a cell, which the divisions below expect.
  dc.IntersectClipRect(clipTo);
  CellToWindow(s, dc, 0, 0);
  const wl::TRect clip = dc.GetClipBox();
  auto floorDiv = [](int v) { return static_cast<int>(std::floor(v / 8.0)); };
  auto ceilDiv = [](int v) { return static_cast<int>(std::ceil(v / 8.0)); };
  // One more cell is taken on the left and above, and the clip cuts what sticks out. The limits
  // keep the indexes inside the grid.
  wl::TRect cells(std::max(0, floorDiv(clip.left) - 1), std::max(0, floorDiv(clip.top) - 1),
                  std::min<int>(s.Columns - 1, ceilDiv(clip.right)), std::min<int>(s.Rows - 1, ceilDiv(clip.bottom)));
  PaintCells(dc, cells);

  // The objects: the paint rectangle in logical units within the visible
  // area (the whole grid when none is set).
  wl::TPoint a = dc.DPtoLP(rect.TopLeft()), b = dc.DPtoLP(rect.BottomRight());
  wl::TRect logical(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
  wl::TRect area(0, 0, s.Columns * 8 + 8, s.Rows * 8 + 8);
  if (s.ViewTopLeft.x >= 0 && s.ViewTopLeft.y >= 0 && s.ViewBottomRight.x >= 0 && s.ViewBottomRight.y >= 0 &&
      !(s.ViewTopLeft.x == 0 && s.ViewTopLeft.y == 0 && s.ViewBottomRight.x == s.Columns &&
        s.ViewBottomRight.y == s.Rows))
    area = wl::TRect(s.ViewTopLeft.x * 8, s.ViewTopLeft.y * 8, s.ViewBottomRight.x * 8 + 8, s.ViewBottomRight.y * 8 + 8);
  logical = logical & area;
  const wl::TRect objectCells(std::max(0, floorDiv(logical.left)), std::max(0, floorDiv(logical.top)),
                              std::min<int>(s.Columns - 1, ceilDiv(logical.right)),
                              std::min<int>(s.Rows - 1, ceilDiv(logical.bottom)));
  // PaintTexts needs no such test, as it returns by itself when its rectangle is empty.
  if (!logical.IsEmpty()) PaintStationRect(this, dc, objectCells, logical);
  PaintTexts(s, dc, logical);
  // The logic-fault alarms' rings over the picture.
  LgkMarkersPaint(dc, index_ + 1, logical);
  // Takes back the clip and the mapping set above.
  dc.RestoreDC();
}

// The leading colons pick the free function; without them the method would call itself.
void TVelStation::DrawRedCap(wl::TDC& dc, int station, const wl::TRect& rect) { ::DrawRedCap(dc, station, rect); }

// False means that the station has no panel extension. Otherwise only the extension's rectangle is
// marked for repainting, or the whole window when the entry gives no usable size.
bool TVelStation::RefreshPanelExtension() {
  PultExtEntry entry;
  const int32_t number = index_ + 1;
  if (!FindPultExtForStation(entry, number, StationRoleFlags(number))) return false;
  const PultExtNode& n = entry.node;
  // Written as a negated comparison so that a NaN size also takes this branch.
  if (!(n.width > 0) || !(n.height > 0)) {
    Invalidate(false);
    return true;
  }
  wl::TWindowDC dc(*this);
  CellToWindow(*station_, dc, 0, 0);
  const wl::TPoint a = dc.LPtoDP(wl::TPoint(static_cast<int>(std::floor(n.left)), static_cast<int>(std::floor(n.top))));
  const wl::TPoint b = dc.LPtoDP(
      wl::TPoint(static_cast<int>(std::ceil(n.left + n.width)), static_cast<int>(std::ceil(n.top + n.height))));
  // The right and bottom edges of a rectangle are exclusive, so one pixel is added to cover the
  // last ones.
  InvalidateRect(wl::TRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1),
                 false);
  return true;
}

void TVelStation::PaintCells(wl::TDC& dc, const wl::TRect& cells) {
  StationRecord& s = *station_;
  // The grid is indexed below without further checks, so its size is proved here first.
  if (s.Grid.size() < static_cast<size_t>(s.Columns) * static_cast<size_t>(s.Rows)) Stop("Не фиксируется матрица.");
  const IconSet& icons = IconSetTable()[static_cast<size_t>(iconSet_)];
  for (int y = cells.top; y <= cells.bottom; ++y) {
    for (int x = cells.left; x <= cells.right;) {
      const uint8_t code = s.Grid[static_cast<size_t>(y) * s.Columns + x];
      if (code == 255) {
        ++x;
        continue;
      }
      // Equal neighbours are drawn in one call. The codes 7 7 7 255 4 give a run of three at pixel
      // 0 and a run of one at 32; 255 is an empty cell.
      int run = 1;
      while (x + run <= cells.right && s.Grid[static_cast<size_t>(y) * s.Columns + x + run] == code) ++run;
      DrawIconRun(dc, icons, code, x * 8, y * 8, run);
      x += run;
    }
  }
}

void TVelStation::SetScalePercent(int percent) {
  StationRecord& s = *station_;
  s.ScaleNumerator = percent;
  s.ScaleDenominator = 100;
  s.Scale = percent * 0.01;
  // The fraction is cut off: 125 percent gives cells of 10 pixels, 90 percent gives 7.
  s.CellWidth = s.CellHeight = static_cast<int32_t>(s.Scale * 8);
  s.ScaleMode = 1;
  // Must follow the new cell size, which it divides by.
  UpdateScrollRanges();
  Invalidate(true);
}

void TVelStation::ZoomIn() {
  const int percent = static_cast<int>(station_->Scale * 100);
  // Steps of 25 from 100 end at 1000; from another start the largest result is 1024.
  if (percent > 999) return;
  SetScalePercent(percent + 25);
}

void TVelStation::ZoomOut() {
  const int percent = static_cast<int>(station_->Scale * 100);
  // 50 percent is not reduced further; the smallest scale this can set is 26, from 51.
  if (percent < 51) return;
  SetScalePercent(percent - 25);
}

bool TVelStation::ZoomDialog() {
  StationRecord& s = *station_;
  // The dialog works on a copy, so cancelling leaves the record as it was.
  TZoomScale scale{s.ScaleMode, s.ScaleNumerator, s.ScaleDenominator, s.Scale, s.CellWidth, s.CellHeight};
  TZoomDialog dialog(this, scale);
  zoomDialogOpen_ = true;
  const int result = dialog.Execute();
  zoomDialogOpen_ = false;
  if (result == wl::IDCANCEL) return false;
  s.ScaleMode = scale.fitMode;
  s.ScaleNumerator = scale.numerator;
  s.ScaleDenominator = scale.denominator;
  s.Scale = scale.factor;
  s.CellWidth = scale.cellWidth;
  s.CellHeight = scale.cellHeight;
  // Fit to the window: a size of 0 x 0, which the window's own sizing
  // ignores, lets the base's handling run.
  if (s.ScaleMode == 0) SendMessage(wl::WM_SIZE, 0, 0);
  UpdateScrollRanges();
  Invalidate(true);
  return true;
}

// Measured from the grid at the current scale; texts that reach beyond the grid are not counted.
wl::TSize TVelStation::PictureSize() const {
  const StationRecord& s = *station_;
  return {static_cast<int>(s.Columns * 8 * s.Scale), static_cast<int>(s.Rows * 8 * s.Scale)};
}

// Returns the earlier scale as a ratio over 100, cut to whole percent. A zero denominator changes
// nothing. Scroll bars and repainting are left to the caller.
std::pair<int, int> TVelStation::SetScaleRatio(int numerator, int denominator) {
  StationRecord& s = *station_;
  const int previous = static_cast<int>(s.Scale * 100);
  if (denominator == 0) return {previous, 100};
  s.ScaleNumerator = numerator;
  s.ScaleDenominator = denominator;
  s.Scale = static_cast<double>(numerator) / denominator;
  s.CellWidth = s.CellHeight = static_cast<int32_t>(s.Scale * 8);
  return {previous, 100};
}

void TVelStation::EnterPrintForm(wl::TDC& dc, const wl::TSize&) {
  StationRecord& s = *station_;
  // A zero numerator means that nothing is saved. A second call before LeavePrintForm therefore
  // keeps the first saved scale and does not overwrite it with the print scale.
  if (printNumerator_ == 0) {
    printNumerator_ = s.ScaleNumerator;
    printDenominator_ = s.ScaleDenominator;
  }
  // PictureSize depends on the scale, so it must be 1 while the picture is measured.
  SetScaleRatio(1, 1);
  // The window paints into the context's window extent (its printed size
  // in screen pixels), which the context maps onto the printed area; a
  // scale measured in printer pixels would overflow it on a printer of
  // more pixels per inch. A picture without size, or larger than the
  // window, stays at scale 1.
  const wl::TSize picture = PictureSize(), room = dc.GetWindowExt();
  int scale = 1;
  // Whole multiples only: a picture of 800 x 400 in a room of 1700 x 1200 fits 2 times across and
  // 3 times down, so it is printed at 200 percent.
  if (picture.cx > 0 && picture.cy > 0) scale = std::max(1, std::min(room.cx / picture.cx, room.cy / picture.cy));
  SetScaleRatio(scale * 100, 100);
  UpdateScrollRanges();
}

void TVelStation::LeavePrintForm() {
  if (printNumerator_ == 0) return;  // nothing saved: nothing to give back
  SetScaleRatio(printNumerator_, printDenominator_);
  // Marks the saved scale as used, so that the next print saves afresh.
  printNumerator_ = printDenominator_ = 0;
  UpdateScrollRanges();
  Invalidate(true);
}

void TVelStation::UpdateScrollRanges() {
  StationRecord& s = *station_;
  // Guards the divisions below.
  if (s.CellWidth <= 0 || s.CellHeight <= 0) return;
  wl::TRect area = GetClientRect();
  // A quarter of a cell is forgiven: with cells of 8 pixels, a width of 798 still counts as 100
  // columns.
  area.right += s.CellWidth / 4;
  area.bottom += s.CellHeight / 4;
  const int w = area.Width(), h = area.Height();
  const int bar = wl::ScrollBarExtent();
  wl::TScrollInfo hi = wl::GetScrollInfo(*this, wl::SB_HORZ), vi = wl::GetScrollInfo(*this, wl::SB_VERT);
  // The client area already excludes a bar that is shown. Its width is therefore added back to get
  // the room without a bar, and taken off only when the bar is not there yet. The vertical bar
  // costs columns, the horizontal one rows.
  const int colsNoBar = (w + (vi.Shown() ? bar : 0)) / s.CellWidth;
  const int rowsNoBar = (h + (hi.Shown() ? bar : 0)) / s.CellHeight;
  const int colsBar = (w - (vi.Shown() ? 0 : bar)) / s.CellWidth;
  const int rowsBar = (h - (hi.Shown() ? 0 : bar)) / s.CellHeight;
  int16_t& ox = s.CellOffset[0];
  int16_t& oy = s.CellOffset[1];
  // An origin kept, but moved so that the picture's far edge is not short of
  // the window's, and never above 0.
  auto clamp = [](int origin, int fitting, int size) { return std::min(0, std::max(origin, fitting - size)); };
  // Four cases follow: no bar, only the horizontal one, only the vertical one, or both. An axis
  // that fits is centred, so 100 columns of room for 60 give an origin of 20; one that does not
  // fit keeps its origin within the limits.
  if (colsNoBar >= width_ && rowsNoBar >= height_) {
    hi.page = static_cast<unsigned>(colsNoBar);
    vi.page = static_cast<unsigned>(rowsNoBar);
    hi.pos = vi.pos = 0;
    ox = static_cast<int16_t>((colsNoBar - width_) / 2);
    oy = static_cast<int16_t>((rowsNoBar - height_) / 2);
  } else if (colsNoBar < width_ && rowsBar >= height_) {
    hi.page = static_cast<unsigned>(colsNoBar);
    vi.page = static_cast<unsigned>(rowsBar);
    ox = static_cast<int16_t>(clamp(ox, colsNoBar, width_));
    hi.pos = -ox;
    oy = static_cast<int16_t>((rowsBar - height_) / 2);
    vi.pos = 0;
  } else if (colsBar >= width_) {
    hi.page = static_cast<unsigned>(colsBar);
    vi.page = static_cast<unsigned>(rowsNoBar);
    ox = static_cast<int16_t>((colsBar - width_) / 2);
    hi.pos = 0;
    oy = static_cast<int16_t>(clamp(oy, rowsNoBar, height_));
    vi.pos = -oy;
  } else {
    hi.page = static_cast<unsigned>(colsBar);
    vi.page = static_cast<unsigned>(rowsBar);
    ox = static_cast<int16_t>(clamp(ox, colsBar, width_));
    oy = static_cast<int16_t>(clamp(oy, rowsBar, height_));
    hi.pos = -ox;
    vi.pos = -oy;
  }
  // Showing or hiding a bar changes the client area and can bring a size message at once. The flag
  // makes EvSize ignore it, which would otherwise come back into this function.
  resizeGuard_ = true;
  wl::SetScrollInfo(*this, wl::SB_HORZ, hi);
  wl::SetScrollInfo(*this, wl::SB_VERT, vi);
  resizeGuard_ = false;
}

void TVelStation::ScrollAxis(int bar, int position) {
  // ScrollTo takes both positions, so the axis that is not moved gets its present one.
  const int column = wl::GetScrollInfo(*this, wl::SB_HORZ).pos, row = wl::GetScrollInfo(*this, wl::SB_VERT).pos;
  scroller_->ScrollTo(bar == wl::SB_HORZ ? position : column, bar == wl::SB_VERT ? position : row);
}

void TVelStation::ScrollToColumn(int position) { ScrollAxis(wl::SB_HORZ, position); }
void TVelStation::ScrollToRow(int position) { ScrollAxis(wl::SB_VERT, position); }

void TVelStation::EvSize(unsigned sizeType, const wl::TSize& size) {
  TRpcWindow::EvSize(sizeType, size);
  if (sizeType == 1 /* minimised */ || size.cx == 0 || size.cy == 0 || resizeGuard_) return;
  StationRecord& s = *station_;
  // Kept from before UpdateScrollRanges, which may move the origin; the difference tells how far
  // to shift the picture.
  const int16_t ox = s.CellOffset[0], oy = s.CellOffset[1];
  UpdateScrollRanges();
  DockSetunPanels();
  if (ox != s.CellOffset[0] || oy != s.CellOffset[1]) {
    // The origin is in cells, the scrolling in pixels: two columns at 10 pixels a cell move it by
    // 20.
    wl::ScrollWindow(*this, (s.CellOffset[0] - ox) * s.CellWidth, (s.CellOffset[1] - oy) * s.CellHeight);
    Invalidate(true);
  }
}

wl::LRESULT TVelStation::WindowProc(uint32_t msg, wl::WPARAM wParam, wl::LPARAM lParam) {
  // Mouse handling comes first; what it takes does not reach the base window.
  if (MouseMessage(msg, wParam, lParam)) return 0;
  if (msg == wl::WM_NOTIFY && wParam == wl::kWindowTipTool && lParam) {
    auto* request = reinterpret_cast<wl::TWindowTipRequest*>(lParam);
    if (request->hdr.code == wl::TTN_NEEDTEXT) {
      // While an object menu is open the cell under the pointer is not updated, so the menu's
      // object stays the current one.
      if (!ObjectMenuOpen()) MouseToCell(request->point, 0);
      request->text = TooltipText();
      return 0;
    }
  }
  if (msg == wl::WM_KEYDOWN && KeyDown(static_cast<unsigned>(wParam))) return 0;
  if (msg == wl::WM_CHAR && Character(static_cast<unsigned>(wParam))) return 0;
  if (msg == wl::WM_HSCROLL || msg == wl::WM_VSCROLL) {
    const unsigned code = wl::LoWord(wParam);
    // Only dragging the thumb moves the picture. Other scroll codes are answered with 0 and do not
    // reach the base window.
    if (code == wl::SB_THUMBPOSITION || code == wl::SB_THUMBTRACK) {
      if (msg == wl::WM_HSCROLL) ScrollToColumn(wl::HiWord(wParam));
      else ScrollToRow(wl::HiWord(wParam));
    }
    return 0;
  }
  return TRpcWindow::WindowProc(msg, wParam, lParam);
}

// `index` counts from 0, unlike station numbers. An index outside the table ends in Stop within
// the constructor.
wl::TWindow* NewStationWindow(int32_t index, const char* title, CommandRoad& road) {
  return new TVelStation(nullptr, index, title, road);
}
