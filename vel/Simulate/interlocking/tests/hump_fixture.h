#pragma once
// Shared by the hump-yard tests: a record store of one station (code 12340,
// number 1) that holds the hump tracks Н1, М1 and О1, the settings the
// station identity reads, and the parsing of a description text.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "movement/Hump.h"
#include "Se/StationIdentity.h"
#include "Se/composition/StationLoading.h"
#include "platform/codepage.h"
#include "qzlib/TextFileReader.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"
#include "recstore/opening.h"
#include "recstore/schema.h"
#include "testsupport/support.h"
#include "wl/testing.h"

// The tracks of one hump description at station 12340 (station 1).
inline const std::string kTracks =
    "; the hump of Березино\n"
    "путь_сорт_парка: 1С, 40, 12350\n"
    "путь_сорт_парка: 2С, 0, Ходовой\n"
    "путь_сорт_парка: 3С, 255, Озёрная\n"
    "путь_надвига: Н1\n"
    "{1С, 2С,3С}\n"
    "путь_маневр: М1\n"
    "{3С}\n"
    "путь_обхода: О1\n"
    "{2С}\n";
inline const std::string kDestinations =
    "Станции_назначения\n"
    "{\n"
    "  Озёрная (12350)\n"
    "Северная\n"
    "}\n";

class HumpYard : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshStore();
    StationRecord station{};
    station.EsrCode = 12340;
    station.Number = 1;
    StationTable() = {station};
    // Station codes are looked up through the identity services, which read
    // the settings and cache their answers for the run.
    ASSERT_TRUE(ProfileSetFile(folder_.Write("ambrin.ini", "[настройка]\r\n").c_str()));
    ResetStationIdentityCaches();
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return 1; });
    wl::testing::BoxLog().clear();
  }
  void TearDown() override {
    recstore::Close();
    StationTable().clear();
    wl::testing::SetMessageBoxHook(nullptr);
  }

  // An empty store with the objects Н1, М1 and О1 of station 1.
  void FreshStore() {
    recstore::Close();
    objects_.clear();
    const auto store = folder_ / ("store" + std::to_string(++stores_));
    std::filesystem::create_directories(store);
    recstore::PrepareStoreDictionary(store);
    recstore::OpenStoreFiles(store, true);
    for (const char* name : {"Н1", "М1", "О1"}) {
      recstore::ObjRec rec{};
      std::string key = name;
      key += '\x01';
      std::memcpy(rec.OBJNAME, key.data(), key.size());
      rec.OBJTYPE = 3;
      ASSERT_EQ(recstore::CreateRecord(rec), recstore::kOk);
      recstore::DbAddr address = 0;
      recstore::GetCurrentRecord(&address);
      objects_.push_back(static_cast<int32_t>(address));
    }
  }

  // Parses the text: the yard when it was read, else the message.
  bool Parse(const std::string& text, CHill_with_ESR& yard, std::string& error) {
    TextFileReader reader;
    reader.Open(folder_.Write("hill_def.qzm", text).c_str(), "r", "горка");
    return yard.Parse(reader, error);
  }

  testsupport::TempFolder folder_;
  std::vector<int32_t> objects_;  // Н1, М1, О1
  int stores_ = 0;
};
