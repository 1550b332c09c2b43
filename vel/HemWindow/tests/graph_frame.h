#pragma once
// The graph layout over the station axis of the settings in use, as the
// program's graph window holds it: in a frame of 800 x 400 pixels.
#include <memory>

#include "Hem/HemGlobal.h"
#include "HemWindow/HemGraph.h"
#include "HemWindow/HemLayout.h"
#include "wl/window.h"

// Builds the axis and sheets, makes `frame` and the layout in it and
// creates them; the layout belongs to the frame. Null when the frame could
// not be created. `rememberedScale` is the graph's scale kept by the window
// state (0 none).
inline THemLayoutGraph* OpenGraphFrame(std::unique_ptr<wl::TWindow>& frame, int32_t rememberedScale = 0) {
  THemGlobal& g = HEM_global();
  g.SetupStationAxis({});
  g.sheets.Build(g.stationRows);
  g.options2 |= GID_SHOW | GID_MASTER;
  frame = std::make_unique<wl::TWindow>(nullptr, "граф");
  frame->Attr.W = 800;
  frame->Attr.H = 400;
  auto* layout = new THemLayoutGraph(g, frame.get(), "граф");
  layout->Attr.W = 800;
  layout->Attr.H = 400;
  layout->Graph()->SetRememberedScale(rememberedScale);
  if (!frame->Create()) return nullptr;
  return layout;
}
