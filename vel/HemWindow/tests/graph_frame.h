#pragma once
// The graph layout over the station axis of the settings in use, as the
// program's graph window holds it: in a frame of 800 x 400 pixels.
#include <memory>
#include <span>
#include <vector>

#include "Hem/HemGlobal.h"
#include "hem_support.h"
#include "qzlib/GameClock.h"
#include "wl/lang.h"
#include "wl/testing.h"
#include "HemWindow/HemGraph.h"
#include "HemWindow/HemLayout.h"
#include "wl/window.h"

// Builds the axis and sheets, makes `frame` and the layout in it and
// creates them; the layout belongs to the frame. Null when the frame could
// not be created. `rememberedScale` is the graph's scale kept by the window
// state (0 none).
inline THemLayoutGraph* OpenGraphFrame(std::unique_ptr<wl::TWindow>& frame, int32_t rememberedScale = 0,
                                       const std::vector<HemWayRecord>& ways = {}) {
  THemGlobal& g = HEM_global();
  g.SetupStationAxis(ways);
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

// The graph of the stations 12340-12350 in its frame, shown at 10:00, with
// the registry of the test's own (the layout reads its split share there).
class HemGraphColumnTest : public HemRegistryGameTest {
 protected:
  void SetUp() override {
    HemRegistryGameTest::SetUp();
    LoadLanguage(25);
    GameClock::Instance().Set(10 * 3600, 0);
    UseSettings("[ГИД]\r\nлист=12340-12350\r\n");
    layout_ = OpenGraphFrame(frame_);
    ASSERT_NE(layout_, nullptr);
    frame_->Show(wl::SW_SHOW);
    wl::testing::Pump();
  }
  void TearDown() override {
    frame_.reset();
    HemRegistryGameTest::TearDown();
  }
  // Train 2 stands at 12340 from 09:30 to 09:40 and leaves for 12350.
  uint16_t AddTrain() {
    constexpr time_t kNine = 9 * 3600;
    HemEvent events[3] = {Event(ha_STOP, kNine + 1800, 12340), Event(ha_START, kNine + 2400, 12340),
                          Event(ha_MOVE, kNine + 2500, 12340, 12350)};
    HemThread t = Thread(events, 3, 2);
    const int32_t i = HEM_global().vReal.Append(t);
    return i < 0 ? 0 : HEM_global().vReal.At(i)->ThId;
  }
  std::vector<HemEvent> EventsOf(uint16_t id) {
    THemGlobal& g = HEM_global();
    const std::span<HemEvent> e = g.vReal.Events(g.vReal.IndexOf(id));
    return {e.begin(), e.end()};
  }
  // The edit pane's thread in the shown column; its row at 12340 (train 2's
  // stay from 09:30 to 09:40).
  THemLayoutTime* EditRowOfA(uint16_t id) {
    THemGlobal& g = HEM_global();
    layout_->Graph()->QueueChangedThreads();
    wl::testing::Pump();
    g.editPaneThreadId = id;
    g.options |= kHemModeEdit;
    layout_->ShowEditColumn(true);
    wl::testing::Pump();
    const auto& rows = layout_->Column()->Rows();
    return rows.empty() ? nullptr : rows[0];
  }
  std::unique_ptr<wl::TWindow> frame_;
  THemLayoutGraph* layout_ = nullptr;
};
