#pragma once
// A game of its own for each observers' test: a record store holding the
// elements of one station, the model memory with their indices, the
// model's hooks as the program installs them, and a settings file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "Se/ModelMemory.h"
#include "Se/StationIdentity.h"
#include "Se/composition/StationLoading.h"
#include "Spy/Observers.h"
#include "Spy/SpyBase.h"
#include "Tu/ActiveStations.h"
#include "frame/ModelHooks.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"
#include "recstore/opening.h"
#include "recstore/schema.h"
#include "spy_units.h"
#include "testsupport/support.h"

class SpyGameTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kIndices = 32;
  static constexpr int32_t kTen = 1725271200;  // 02.09.2024 10:00:00 game time (RUS0)

  void SetUp() override {
    game_.Install();
    InstallModelHooks();
    recstore::Close();
    const auto store = folder_ / "store";
    std::filesystem::create_directories(store);
    recstore::PrepareStoreDictionary(store);
    recstore::OpenStoreFiles(store, true);
    StationRecord first{};
    std::strcpy(first.StationName, "Первая");
    first.EsrCode = 12340;
    first.Number = 1;
    first.FirstIndex = 1;
    first.LastIndex = kIndices - 1;
    StationTable() = {first};
    ResetStationIdentityCaches();
    SetErrorFolder(folder_.path().string());
    UseSettings("[настройка]\r\nотслеживание=вкл\r\n");
    ModelMemory::Instance().SetCount(kIndices);
    ModelMemory::Instance().RecordAddresses().assign(kIndices, 0);
    SetAllStationsActive();
    GameClock::Instance().Set(kTen, 0);
  }
  void TearDown() override {
    recstore::Close();
    StationTable().clear();
    ResetStationIdentityCaches();
  }
  void UseSettings(const std::string& bytes) {
    ASSERT_TRUE(ProfileSetFile(folder_.Write("ambrin.ini", bytes).c_str()));
  }
  // An element of station 1 at a model-memory index.
  recstore::DbAddr Element(const std::string& base, int type, int nature, int16_t index, int bits = 0) {
    recstore::ObjRec rec{};
    const std::string name = base + static_cast<char>(1);
    std::memcpy(rec.OBJNAME, name.data(), std::min(name.size(), sizeof rec.OBJNAME));
    rec.OBJTYPE = static_cast<char>(type);
    rec.OBJ_NATURE = static_cast<char>(nature);
    rec.HARD_BITS = static_cast<char>(bits);
    rec.HARD_POS = index;
    EXPECT_EQ(recstore::CreateRecord(rec), recstore::kOk) << base;
    recstore::DbAddr at = 0;
    recstore::GetCurrentRecord(&at);
    ModelMemory::Instance().RecordAddresses()[static_cast<size_t>(index)] = at;
    return at;
  }
  // The processing call the redraw pass makes before and after its scan.
  static void Process() { SpyObjectChanged(0, 0, 0, 0, 0, 0); }
  static void Change(recstore::DbAddr at, int type, uint8_t newState, uint8_t oldState, int index,
                     int nameKind = 0) {
    SpyObjectChanged(at, newState, oldState, type, nameKind, index);
  }
  std::string SeriousErr() const { return folder_.Read("serious.err"); }

  testsupport::TempFolder folder_{"spy"};
  GameSlots game_;
};
