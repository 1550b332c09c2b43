// Where a report happened, read from station elements of a small record
// store: the way, the park after an apostrophe, and refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "Hem/HemGlobal.h"
#include "HemPlaces/HemPlaces.h"
#include "qzlib/GameSlots.h"
#include "qzlib/Packed.h"
#include "Se/StationIdentity.h"
#include "Se/composition/StationLoading.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"
#include "recstore/opening.h"
#include "recstore/schema.h"
#include "testsupport/support.h"

namespace {

// Checks how the place of a report is read from station elements. Each test builds a small record
// store in a temporary folder, creates elements by name, type and nature, and hands their
// addresses to the place parsers or to the event intake. SetUp opens the store and fills a
// one-station table first, so station number 1 reads as code 12340. The identity caches are reset
// whenever the table changes, and TearDown closes the store and empties the table for the next
// test.
class HemPlacesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Install();
    recstore::Close();
    const auto store = folder_ / "store";
    std::filesystem::create_directories(store);
    recstore::PrepareStoreDictionary(store);
    recstore::OpenStoreFiles(store, true);
    StationRecord first{};
    std::strcpy(first.StationName, "Первая");
    first.EsrCode = 12340;
    StationTable() = {first};
    // The error log goes into the test's own folder, where the refusal test reads serious.err
    // back.
    SetErrorFolder(folder_.path().string());
    ASSERT_TRUE(ProfileSetFile(folder_.Write("ambrin.ini", "[настройка]\r\n").c_str()));
    ResetStationIdentityCaches();
  }
  void TearDown() override {
    recstore::Close();
    StationTable().clear();
    ResetStationIdentityCaches();
  }
  // Creates an element of station 1 and returns its address: the station number is the byte
  // appended to the name, so "4П" is stored as "4П" followed by 1. The name is cut at the field's
  // size. The address is read from the current record, so nothing may move that position between
  // the creation and the reading. ASSERT cannot be used here because the function returns a value.
  recstore::DbAddr Element(const std::string& base, int type, int nature) {
    recstore::ObjRec rec{};
    const std::string name = base + static_cast<char>(1);
    std::memcpy(rec.OBJNAME, name.data(), std::min(name.size(), sizeof rec.OBJNAME));
    rec.OBJTYPE = static_cast<char>(type);
    rec.OBJ_NATURE = static_cast<char>(nature);
    EXPECT_EQ(recstore::CreateRecord(rec), recstore::kOk) << base;
    recstore::DbAddr at = 0;
    recstore::GetCurrentRecord(&at);
    return at;
  }
  testsupport::TempFolder folder_{"hemplaces"};
  GameSlots game_;
};

// A name without an apostrophe is in park 1, and "12П'2" is way 12 of park 2. Park 0 reads as park
// 1 for a stop, but the same element is refused for the two occupancy reports.
TEST_F(HemPlacesTest, StationWaysGiveWayAndPark) {
  struct Case {
    const char* name;
    uint32_t action;
    bool ok;
    int32_t park, way;
  } cases[] = {
      {"4П", ha_STOP, true, 1, 4},
      {"12П'2", ha_STOP, true, 2, 12},
      {"3П'0", ha_STOP, true, 1, 3},
      {"3П'0", ha_EMPTY2USED, false, 0, 0},
      {"3П'0", ha_USED2EMPTY, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.action));
    const recstore::DbAddr at = Element(c.name, 3, 1);
    HemPlace place;
    ASSERT_EQ(HemParseWayObject(at, c.action, place), c.ok);
    // A refused report's place is not looked at, so the zeros in those rows expect nothing.
    if (!c.ok) continue;
    EXPECT_EQ(place.esr, 12340);
    EXPECT_EQ(place.park, c.park);
    EXPECT_EQ(place.way, c.way);
    EXPECT_EQ(place.stationNumber, 1);
  }
}

// The highest park counts the station's tracks only: a signal's
// apostrophe or another station's tracks change nothing.
TEST_F(HemPlacesTest, TheHighestParkIsThatOfTheStationsTracks) {
  EXPECT_EQ(StationHighestPark(1), 0) << "no track yet";
  Element("4П", 3, 1);
  EXPECT_EQ(StationHighestPark(1), 1);
  Element("Н'5", 7, 2);
  EXPECT_EQ(StationHighestPark(1), 1) << "a signal is no track";
  Element("12П'3", 4, 1);
  Element("7П'2", 3, 1);
  // Park 3 came before park 2, so the answer is the maximum and not the last park created. Types 3
  // and 4 both count as tracks.
  EXPECT_EQ(StationHighestPark(1), 3);
  EXPECT_EQ(StationHighestPark(2), 0);
  EXPECT_EQ(StationHighestPark(0), 0);
}

TEST_F(HemPlacesTest, AnythingButATrackElementIsRefusedAndLogged) {
  const recstore::DbAddr signal = Element("Ч", 7, 2);
  HemPlace place;
  EXPECT_FALSE(HemParseWayObject(signal, ha_STOP, place));
  EXPECT_FALSE(HemParseMoveObject(signal, ha_MOVE, 0, place));
  const std::string log = folder_.Read("serious.err");
  EXPECT_NE(log.find("Не ИУ! ?"), std::string::npos) << log;
  EXPECT_NE(log.find("parse_move_iu - Неверный тип Ч"), std::string::npos) << log;
}

TEST_F(HemPlacesTest, StationWayStartsOrContinuesThreadsThroughTheIntake) {
  InstallHemPlaces();
  HEM_global().graphOn = true;
  const recstore::DbAddr way = Element("4П", 3, 1);
  EXPECT_EQ(HemEventIntake(ha_EMPTY2USED, 0, way, 1000, 0), 0);
  // The lines below index thread 0, so the test must stop here if there is none.
  ASSERT_EQ(HEM_global().vReal.Count(), 1);
  const auto events = HEM_global().vReal.Events(0);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].Cat, ha_EMPTY2USED);
  EXPECT_EQ(events[0].ESR, 12340);
  EXPECT_EQ(events[0].Waynum, 4);
  EXPECT_EQ(events[1].Cat, ha_USED2EMPTY);
  EXPECT_TRUE(HEM_global().vReal.At(0)->IsStationPseudoPe());
}

TEST_F(HemPlacesTest, SheetTabsAreNamedByTheirStations) {
  InstallHemPlaces();
  StationRecord second{};
  std::strcpy(second.StationName, "Вторая");
  second.EsrCode = 12350;
  StationTable().push_back(second);
  ResetStationIdentityCaches();
  std::vector<HemStationRow> rows(3);
  rows[0].FirstESR = 12340;
  rows[0].flags = kRowGroupStart;
  rows[1].FirstESR = 12340;
  rows[1].SecondESR = 12350;
  rows[2].FirstESR = 12350;
  HemSheetSet set;
  set.Build(rows);
  EXPECT_EQ(set.SheetName(0), "Первая - Вторая");
  // The setting replaces the default name: each %s takes the next station's name, and the code
  // 12340 in the text becomes "Первая".
  ASSERT_TRUE(ProfileSetFile(folder_.Write("ambrin.ini", "[ГИД]\r\nлист1=%s, %s и 12340\r\n").c_str()));
  set.Build(rows);
  EXPECT_EQ(set.SheetName(0), "Первая, Вторая и Первая");
}

// A unit's thread takes the unit's train number; a unit held for its signal
// carries a marker bit in that number, which the thread does not show and
// the thread's identification, written back to the unit, does not clear.
TEST_F(HemPlacesTest, AUnitsThreadShowsItsTrainNumberWithoutTheHeldMarker) {
  InstallHemPlaces();
  HEM_global().graphOn = true;
  const recstore::DbAddr way = Element("5П", 3, 1);
  struct Case {
    // The second number is stored as 1048583, which is 0x100000 + 7, and must be shown as 7.
    int32_t stored, shown;
  } cases[] = {{2001, 2001}, {7 | 0x100000, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    recstore::PeRec unit{};
    unit.NOMER_PE = c.stored;
    unit.TIP_PE = 8;
    ASSERT_EQ(recstore::CreateRecord(unit), recstore::kOk);
    recstore::DbAddr at = 0;
    recstore::GetCurrentRecord(&at);
    // Threads of earlier cases stay in the list, so the new one is expected at the index equal to
    // the old count.
    const int count = HEM_global().vReal.Count();
    HemEventIntake(ha_FORMED, static_cast<int32_t>(at), way, 1000, 0);
    ASSERT_EQ(HEM_global().vReal.Count(), count + 1);
    EXPECT_EQ(qz::Value(HEM_global().vReal.At(count)->ident.numberTrain), c.shown);
    recstore::PeRec after{};
    // The intake may have moved the current record, so the unit is selected again before it is
    // read.
    ASSERT_EQ(recstore::SetCurrentRecord(at), recstore::kOk);
    ASSERT_EQ(recstore::ReadRecord(after), recstore::kOk);
    EXPECT_EQ(qz::Value(after.NOMER_PE), c.stored) << "the unit keeps its number";
  }
}

}  // namespace
