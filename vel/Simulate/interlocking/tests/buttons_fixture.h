/*
 * Every test starts from its own record store, station table, settings file and cleared model
 * memory. Element creates a record and ties its address to a memory index, Slave links two such
 * addresses, and Live reads or sets the state cell that a command works on. The store, the table
 * and the memory outlive the test object, so TearDown closes or empties them.
 */
#pragma once
// A small station model for the interlocking's tests: an empty record store
// in the test's folder, two stations, and elements created by name with
// their model-memory index.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "frame/ModelHooks.h"
#include "Se/ModelMemory.h"
#include "Se/SeGlobal.h"
#include "Se/StationIdentity.h"
#include "Se/composition/StationLoading.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"
#include "recstore/opening.h"
#include "recstore/schema.h"
#include "testsupport/support.h"

class StationModelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallModelHooks();
    recstore::Close();
    const auto store = folder_ / "store";
    std::filesystem::create_directories(store);
    recstore::PrepareStoreDictionary(store);
    recstore::OpenStoreFiles(store, true);
    StationRecord first{}, second{};
    std::strcpy(first.StationName, "Первая");
    first.EsrCode = 12340;
    first.RouteButtonMode = 2;
    first.RoleFlags = 3;
    std::strcpy(second.StationName, "Вторая");
    second.EsrCode = 12350;
    second.RouteButtonMode = 1;
    second.RoleFlags = 3;
    // Stations are numbered from 1: index 0 here is the station 1 given to Element.
    StationTable() = {first, second};
    SetErrorFolder(folder_.path().string());
    // The text is written here, so a derived fixture must change settings_ before it calls this
    // SetUp.
    ASSERT_TRUE(ProfileSetFile(folder_.Write("ambrin.ini", settings_).c_str()));
    // Identity answers are cached, so this follows the new table and settings.
    ResetStationIdentityCaches();
    ModelMemory::Instance().Clear();
    // Valid indexes end at 63.
    ModelMemory::Instance().SetCount(64);
  }
  void TearDown() override {
    recstore::Close();
    StationTable().clear();
    ModelMemory::Instance().Clear();
    SetExchangeMode(Exchange::Field);
    SeGlobal().SetModelCommandSink(false);
  }

  // A new element `base` + station suffix at index `index` (0: none).
  recstore::DbAddr Element(const std::string& base, int station, int type, int nature, int index,
                           int extentWay = 0) {
    recstore::ObjRec rec{};
    // The suffix is one raw byte, not a digit: "k1" at station 2 becomes "k1\x02".
    const std::string name = base + static_cast<char>(station);
    // A longer name is cut to the field; a shorter one keeps the record's zeros behind it.
    std::memcpy(rec.OBJNAME, name.data(), std::min(name.size(), sizeof rec.OBJNAME));
    rec.OBJTYPE = static_cast<char>(type);
    rec.OBJ_NATURE = static_cast<char>(nature);
    rec.HARD_POS = static_cast<int16_t>(index);
    rec.EXTENT_WAY = static_cast<int16_t>(extentWay);
    EXPECT_EQ(recstore::CreateRecord(rec), recstore::kOk) << base;
    recstore::DbAddr at = 0;
    // The record just created is the current one, which gives its address.
    recstore::GetCurrentRecord(&at);
    if (index > 0) ModelMemory::Instance().RecordAddresses()[static_cast<size_t>(index)] = at;
    return at;
  }
  // Connects `member` to `owner` in SLAVE_SET.
  void Slave(recstore::DbAddr owner, recstore::DbAddr member) {
    // Connect works on the current owner and member, so both are set first.
    ASSERT_EQ(recstore::SetCurrentOwner(recstore::SLAVE_SET, owner), recstore::kOk);
    ASSERT_EQ(recstore::SetCurrentRecord(member), recstore::kOk);
    ASSERT_EQ(recstore::Connect(recstore::SLAVE_SET), recstore::kOk);
  }
  uint8_t& Live(int index) { return ModelMemory::Instance().Live()[static_cast<size_t>(index)]; }
  // What serious.err holds now.
  std::string SeriousErrors() const {
    // A file that was never written reads as an empty string.
    std::ifstream in(folder_ / "serious.err", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::string Named(const std::string& base, int station) { return base + static_cast<char>(station); }

  std::string settings_ = "[настройка]\r\n";
  testsupport::TempFolder folder_{"vel-buttons"};
};
