#pragma once
// A station window of the sample polygon's first station, offscreen, with
// the local simulation's command sink and mouse control: clicks are queued
// to the window's widget as the system queues input, so they take the road
// a real click takes (the toolkit's event, the window's message, the sink,
// the interpreter, whose trace lines show what arrived).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Se/ObjectTable.h"
#include "Se/o_base.h"
#include "Se/SeGlobal.h"
#include "Simulate/SimulationStep.h"
#include "Se/composition/IconFont.h"
#include "Se/composition/StationLoading.h"
#include "StationWindow/StationMouse.h"
#include "StationWindow/VelStation.h"
#include "interlocking/Buttons.h"
#include "interlocking/ControlModes.h"
#include "interlocking/HeldButtons.h"
#include "qzlib/trace.h"
#include "recstore/engine.h"
#include "shell/ExchangeMode.h"
#include "wl/lang.h"
#include "wl/testing.h"
// after the headers it uses
#include "sample_fixture.h"

// Buttons of the first station and their cells.
inline const std::string kPlus1 = std::string("+1") + '\x01';     // switch 1, kind 6, at (2, 0)
inline const std::string kRu = std::string("РУ_") + '\x01';       // at (12, 12)
inline const std::string kSu = std::string("___СУ_") + '\x01';    // at (2, 12)
inline const std::string kRoute = std::string("=Н1") + '\x01';    // at (27, 3)
inline const std::string kInvitation = std::string("#Ч") + '\x01';

class StationWindowFixture : public SampleFixture {
 protected:
  void SetUp() override {
    IconSetTable().clear();
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings() + "[настройка]\r\nУправлениеПрямое=да\r\n"));
    LoadObjectTable(false);
    LoadLanguage(25);
    SetExchangeMode(Exchange::Local);
    SetShellCommandRoad(road_);
    SetMouseControl(true);
    HeldButtonList::Instance().Clear();
    frame_ = std::make_unique<wl::TWindow>(nullptr, "станция");
    frame_->Attr.W = 600;
    frame_->Attr.H = 200;
    window_ = new TVelStation(frame_.get(), 0, "станция", road_);
    window_->Attr.X = window_->Attr.Y = 0;
    window_->Attr.W = 600;
    window_->Attr.H = 200;
    ASSERT_TRUE(frame_->Create());
    wl::testing::Pump();
    // The starting modes, as the loading pass sets them (dispatcher
    // control); the window's title follows.
    InitStationControlModes(true);
    // A box of a dialog this build does not have is answered, not left
    // open (a right release on an empty place opens the train radio).
    wl::testing::SetMessageBoxHook([this](const wl::testing::BoxRecord& box) {
      boxes_.push_back(box.text);
      return wl::IDOK;
    });
  }
  void TearDown() override {
    wl::testing::SetMessageBoxHook(nullptr);
    frame_.reset();
    HeldButtonList::Instance().Clear();
    SetMouseControl(false);
    SetShellCommandRoad(CommandRoad());
    SetExchangeMode(Exchange::Field);
    recstore::Close();
    SampleFixture::TearDown();
  }
  // The client point in the middle of a cell of the station (scale 1).
  wl::TPoint At(int column, int row) const {
    const StationRecord& s = window_->Station();
    return {(column + s.CellOffset[0]) * 8 + 4, (row + s.CellOffset[1]) * 8 + 4};
  }
  void Click(int column, int row) {
    wl::testing::QueueMouseClick(*window_, At(column, row));
    wl::testing::Pump();
  }
  // The debug trace, where the interpreter writes its lines ("кнопка ...").
  std::string Trace() {
    FlushTraces();
    return dir_.Read("system.dbg");
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  // The window's command road: the local model.
  CommandRoad road_{RoadMode::LocalModel, &SimExecuteCommand};
  std::unique_ptr<wl::TWindow> frame_;
  TVelStation* window_ = nullptr;
  std::vector<std::string> boxes_;
};
