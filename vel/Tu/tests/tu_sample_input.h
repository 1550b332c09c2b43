#pragma once
// The sample polygon with telecontrol started as the program starts it,
// and Березино's window as the telecontrol input sees it: the button
// presses that the commands send are recorded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Se/ObjectTable.h"
#include "Se/SeGlobal.h"
#include "Tu/TuExecute.h"
#include "Tu/TuLoading.h"
#include "Tu/TuStationInput.h"
#include "engine/CommandRoad.h"
#include "interlocking/ControlModes.h"
#include "sample_fixture.h"
#include "wl/testing.h"

namespace tutest {

inline std::vector<std::string> g_pressed;
inline const char* RecordingSink(uint8_t*, uint32_t, const char* text, int press, int, int extra, int source) {
  std::string base(text);
  base.pop_back();  // the station byte
  g_pressed.push_back(base + ":" + std::to_string(press) + "/" + std::to_string(extra) + "@" + std::to_string(source));
  return nullptr;
}

// Березино's window as the input sees it: the cell under the mouse.
class Window : public TuStationView {
 public:
  explicit Window(CommandRoad& road) : road_(road) {}
  int TuStationNumber() const override { return 1; }
  wl::TPoint TuMouseCell() const override { return cell; }
  wl::TPoint TuMouseScreenPoint() const override { return {}; }
  CommandRoad& TuRoad() override { return road_; }
  TuCodeKeyState& TuKeys() override { return keys; }
  void TuSetCursor(int id) override { cursor = id; }
  void TuRefresh() override { ++refreshes; }
  wl::TWindow* TuWindow() override { return nullptr; }

  void Click(int x, int y) {
    cell = {x, y};
    TuStationClick(*this, 1);
  }

  wl::TPoint cell{};
  TuCodeKeyState keys;
  int cursor = -1, refreshes = 0;

 private:
  CommandRoad& road_;
};

// The sample's options: telecontrol by mouse, switch commands by a click,
// nothing confirmed in a window.
inline constexpr char kSampleOptions[] = "0000001000000000000000000000100";

class TuInputTest : public SampleFixture {
 protected:
  void Start(const std::string& options, const std::string& modes = "1,2", const std::string& more = "") {
    g_pressed.clear();
    // Commands towards field equipment are recorded in "protocols/tu.pro".
    std::filesystem::create_directories(dir_ / "protocols");
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings() + "Протоколы=" + (dir_ / "protocols").string() + "\r\n[настройка]\r\nТУ=вкл\r\n[управление]\r\nДЦ=НЕВА\r\nРежим=" +
                                       modes + "\r\n[НастройкаТУ]\r\nНастройкаТУ=" + options + "\r\n" + more));
    LoadObjectTable(false);
    InitTelecontrol();
    ASSERT_TRUE(TheTuSystem().ready);
    // A simulating workstation: the stations get their control modes.
    SetExchangeMode(Exchange::Local);
    SeGlobal().SetModelCommandSink(false);
    InitStationControlModes(true);
    SelectTuStation(TheTuSystem(), 1);
  }
  void TearDown() override {
    wl::testing::SetMessageBoxHook(nullptr);
    SampleFixture::TearDown();
  }
  CommandRoad road_{RoadMode::LocalModel, &RecordingSink};
  Window window_{road_};
};

}  // namespace tutest
