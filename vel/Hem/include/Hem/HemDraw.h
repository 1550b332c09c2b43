#pragma once
// The drawing of the train graph: the mapping between game time and x, the
// image of each thread (its events turned into drawing elements on the
// station rows), and the painting of the time grid, the station lines and
// the images into any device context (a window, an image, a printer page).
//
// `HemBuildDrawModel` reads the graph and makes a copy of all that a paint
// needs; the caller holds the model lock for it. `HemPaintDrawModel` then
// works on that copy alone, so a repaint never waits for the simulation.
#include <cstdint>
#include <ctime>
#include <span>
#include <utility>
#include <vector>

#include "Hem/HemAxis.h"
#include "Hem/HemColors.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemImage.h"
#include "Hem/HemRecords.h"
#include "wl/dc.h"

class THemGlobal;
struct HemStationRow;

// Every x handed to the drawing stays inside this range.
inline constexpr int32_t kHemMaxX = 10000;

struct HemGraphGeometry {
  time_t origin = 0;    // the time at x = 0
  int32_t pixels = 60;  // that many pixels ...
  int32_t minutes = 60;  // ... for that many minutes
  int32_t width = kHemMaxX;  // the graph's width; marks are cut one pixel beyond it

  // Rounded to the nearest pixel, in 64 bits, clamped to ±kHemMaxX.
  int32_t TimeToX(time_t t) const;
  time_t XToTime(int32_t x) const;
};

// Whether a list of station pairs holds the span {a, b} in either order
// (the graph's lists of the spans that carry the train numbers).
bool SpanListContains(std::span<const std::pair<int32_t, int32_t>> list, int32_t a, int32_t b);

// The last digit of the minute of `t`, rounded to the nearest minute.
int32_t HemMinuteDigit(time_t t);
// The distance in pixels of a span event from the span row's top, for a row
// of height `h`; a span without length or a coordinate beyond it is logged
// and drawn at distance 1.
int32_t HemSpaceFromFirst(const HemEvent& e, const HemStationRow& row, int32_t h);

struct HemDrawnThread {
  uint16_t ThId = 0;
  uint32_t flags = 0;
  HemImage image;
};

// How the graph is drawn for a page; all off on the screen.
struct HemPrintState {
  bool layout = false;   // for a printout or its preview
  bool toPaper = false;  // for a printout that goes to a printer or a file
  int32_t widthFactor = 1;  // every element's pen width is multiplied by it
};
// The state while the window layer lays a window onto a page; the factor
// is the printer variant of "Масштабирование толшины нитей" (1 on the
// screen).
HemPrintState HemCurrentPrintState(const HemColorFontTable& colors);
// Under print layout every colour is drawn so that it shows on the paper:
// one equal to the paper's becomes its inverse.
uint32_t HemContrastColor(uint32_t color, uint32_t paper);
inline constexpr uint32_t kHemPaper = 0xFFFFFF;

struct HemDrawModel {
  HemPrintState print;
  HemGraphGeometry geometry;
  int32_t width = 0, height = 0;
  uint32_t options = 0, options2 = 0;
  int32_t trackSpacing = 12;
  uint16_t highlighted = 0;  // the marked thread
  uint16_t editPane = 0;     // the edit pane's thread, drawn as the marked one
  std::vector<HemStationRow> rows;
  std::vector<HemRowGroup> groups;
  std::vector<HemRowLine> lines;
  HemColorFontTable colors{HemColorFontTable::DefaultsOnly{}};
  std::vector<HemDrawnThread> real;  // the executed graph, in vector order
  std::vector<HemDrawnThread> norm;  // the normative graph
  std::vector<HemDrawnThread> asoup;  // the threads of the ASOUP messages
};

// The image of one thread of the executed graph; marks take their colours
// from `colors`.
HemImage HemBuildThreadImage(const THemGlobal& graph, const HemGraphGeometry& geometry, const HemThread& thread,
                             const HemColorFontTable& colors = HemColors());
// For paper, `colors` is the printer's (HemColorFontTable::ForPrinting)
// and forecast threads get no image.
HemDrawModel HemBuildDrawModel(const THemGlobal& graph, const HemColorFontTable& colors,
                               const HemGraphGeometry& geometry, int32_t width, int32_t height,
                               const HemPrintState& print = {});

// Background (on a page, the paper), time grid, station lines and the
// threads, inside `update`.
void HemPaintDrawModel(wl::TDC& dc, const HemDrawModel& model, const wl::TRect& update);
void HemDrawTimeGrid(wl::TDC& dc, const HemDrawModel& model, const wl::TRect& update);
void HemDrawStationLines(wl::TDC& dc, const HemDrawModel& model, const wl::TRect& update);
// Which threads of a vector are painted and in which colours.
enum class HemVector { Real, Norm, Asoup };
struct HemVectorPaint {
  bool shown = false;
  uint32_t mustHave = 0;  // 0: any
  uint32_t mustNotHave = TF_NOT_IMAGE;
  uint32_t ownColours = 0;  // ~0u: all
  uint32_t forceDim = 0;
  bool Paints(uint32_t flags) const {
    return shown && (!mustHave || (flags & mustHave)) && !(flags & mustNotHave);
  }
};
HemVectorPaint HemPaintRule(uint32_t shown, HemVector v);

// The normative threads, then the executed ones, then the ASOUP ones, as
// the second option word shows them: normative threads only forecast ones
// unless the normative graph leads (then forecast ones in their own
// colours), executed ones in their own colours while the executed graph
// leads, ASOUP ones in their own colours, those bound to a train only on
// request and dim.
void HemDrawThreads(wl::TDC& dc, const HemDrawModel& model, const wl::TRect& update);
