#pragma once
// The sample's model loaded for an observers' test, with the observers'
// settings read and unit 2 standing alone on Березино's IIП heading for
// the section beyond its first neighbour.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../../NetGame/ModelInterface/tests/sample_model.h"
#include "Se/Adjacency.h"
#include "Se/Boards.h"
#include "Se/o_base.h"
#include "Spy/Observers.h"
#include "Spy/SpyBase.h"
#include "Tu/ActiveStations.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "recstore/engine.h"
#include "spy_units.h"
#include "testsupport/support.h"

class SpySampleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Install();
    ASSERT_TRUE(testsupport::CopySample(dir_ / "model"));
    ASSERT_TRUE(LoadSampleModel(dir_ / "model"));
    GameClock::Instance().Set(kTen, 0);
    SetAllStationsActive();  // as the loading pass does
    SpyObjectChanged(0, 0, 0, 0, 0, 0);  // the observers read their settings
    ASSERT_FALSE(SpyTable().status.empty());
    track_ = Section("IIП");
    const NeighbourPair n = AdjacencyNeighbours(track_);
    ahead_ = n.first;
    behind_ = n.second;
    ASSERT_NE(ahead_, 0u);
    ASSERT_NE(behind_, 0u);
    unit_ = PlaceUnit({.number = 2, .on = track_, .ahead = ahead_});
    ASSERT_NE(unit_, 0u);
  }
  void TearDown() override {
    SetExchangeMode(Exchange::Field);
    recstore::Close();
    StationTable().clear();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
  }
  static recstore::DbAddr Section(const std::string& name) {
    return o_base(name + '\x01', true).Address();
  }
  static int32_t Index(recstore::DbAddr section) { return static_cast<int16_t>(o_base(section).HARD_POS); }
  // The boards that show a number, by name: "№2" -> "2".
  static std::map<std::string, std::string> ShownBoards() {
    std::map<std::string, std::string> shown;
    for (const BoardTextEntry& e : BoardTextTable::Instance().Entries()) {
      std::string text = e.display.text;
      for (const HaulSubEntry& sub : e.subEntries)
        if (sub.trainKey != 0) text += sub.display.text;
      if (!text.empty()) shown[o_base(e.display.board).BaseName()] = text;
    }
    return shown;
  }

  // The action names of the observer log's lines ("_spy.dbg" in the
  // working folder), in order.
  static std::vector<std::string> LoggedActions() {
    std::vector<std::string> names;
    FILE* f = std::fopen("_spy.dbg", "rb");
    if (f == nullptr) return names;
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    for (size_t at = text.find("ha_"); at != std::string::npos; at = text.find("ha_", at + 1)) {
      const size_t end = text.find_first_of(" |\n", at);
      names.push_back(text.substr(at, end - at));
    }
    return names;
  }

  static constexpr int32_t kTen = 1725271200;
  testsupport::TempFolder dir_{"spy-unit"};
  GameSlots game_;
  recstore::DbAddr track_ = 0, ahead_ = 0, behind_ = 0, unit_ = 0;
};
