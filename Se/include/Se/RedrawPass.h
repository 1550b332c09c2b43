#pragma once
// The redraw pass: carries every change of the live states in the model
// memory to the station elements (their StateChanged), the event protocol,
// the observers, the outside links, the layout hardware and the station
// windows. The cycle step runs it after every exchange step; code that
// changes live states directly runs it afterwards.
//
// The pass keeps only the blink clock between calls: a base tick set at the
// first pass, advanced in steps of kBlinkPeriodMs so that every blinking
// element changes phase together. GUI thread, with the model lock held.
#include <cstdint>
#include <vector>

struct StationRecord;
namespace wl {
class TDC;
class TWindow;
struct TRect;
}

inline constexpr uint32_t kBlinkPeriodMs = 549;

// One pass at the system tick count.
void DrawObjectsPass();
// One pass at the tick `now` (milliseconds); DrawObjectsPass gives it the
// system tick count.
void DrawObjectsPassAt(uint32_t now);
// Forgets the blink base: the next pass sets it again (a model loaded anew).
void ResetBlinkClock();

// What a station window draws over its painted elements: the paint pass
// calls it after the elements with the station number and the rectangle in
// logical units.
class StationOverlayPainter {
 public:
  virtual void DrawRedCap(wl::TDC& dc, int station, const wl::TRect& rect) = 0;

 protected:
  ~StationOverlayPainter() = default;
};

// A station window that shows a control-panel extension of its station:
// the redraw pass has it refresh the extension when the station's route
// objects changed. False when the window shows none.
class StationPanelHost {
 public:
  virtual bool RefreshPanelExtension() = 0;

 protected:
  ~StationPanelHost() = default;
};

// Paints the elements of a station that meet a rectangle (cells, relative to
// the station; pixels in logical units): the switches first, then the
// elements crossing its border, then those anchored inside; then the
// window's red caps when it is a StationOverlayPainter.
void PaintStationRect(wl::TWindow* window, wl::TDC& dc, const wl::TRect& cells, const wl::TRect& pixels);
// Shows (on) or hides the switches of a station that stand without position:
// every switch-kind element (nature 4) anchored in the station whose master
// has more than one bit and a zero state shows 2 and sends 2 to its layout
// element; off marks the master for redraw and sends 0.
void ShowPositionlessSwitches(bool on, const StationRecord& station);
// The record addresses of the elements anchored in a rectangle of cells of
// the common cell space (inclusive), column by column, each from the top.
std::vector<uint32_t> ObjectsInCellRect(const wl::TRect& cells);
// The start-up pass of the station objects, once after the stations are
// loaded: the application's preparation of the station records, then every
// counter takes its start count and is marked for redraw, the switch-lock
// lamps are recorded in their stations, and the approach zones are built.
void BindCountersAndSwitchLocks();
