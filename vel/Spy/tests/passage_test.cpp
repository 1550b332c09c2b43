// A train run over the sample's track against the field, as the redraw
// pass reports it: each section ahead starts showing occupied, then the
// section the tail left shows free. The observers follow the train, show
// its number on the boards and report its movements to the train graph,
// which hands them to the observer log of the watched sections.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/HemReport.h"
#include "Se/Adjacency.h"
#include "Se/ModelMemory.h"
#include "Spy/SpyLog.h"
#include "Spy/SpyInnerTracks.h"
#include "Spy/SpyUnit.h"
#include "frame/ModelHooks.h"
#include "qzlib/Packed.h"
#include "qzlib/profile.h"
#include "shell/ExchangeMode.h"
#include "spy_sample.h"

namespace {

class SpyPassageTest : public SpySampleTest {
 protected:
  void SetUp() override {
    SpySampleTest::SetUp();
    InstallModelHooks();
    SetExchangeMode(Exchange::Field);
    // The graph's start-up pass builds its station axis from the sample's
    // [ГИД] list; the graph takes reports from then on.
    const HemIntakeServices& services = HemServices();
    HEM_global().SetupStationAxis(services.wayRecords ? services.wayRecords() : std::vector<HemWayRecord>{});
    ASSERT_TRUE(HEM_global().graphOn);
    ASSERT_TRUE(std::filesystem::exists("ambrin.ini"));
  }
  static void Shows(recstore::DbAddr section, uint8_t state) {
    ModelMemory::Instance().StateView()[static_cast<size_t>(Index(section))] = state;
  }
  // The redraw pass reports one changed section.
  static void Report(recstore::DbAddr section, uint8_t state) {
    const uint8_t old = ModelMemory::Instance().StateOf(static_cast<uint32_t>(Index(section)));
    Shows(section, state);
    SpyObjectChanged(0, 0, 0, 0, 0, 0);
    SpyObjectChanged(section, state, old, o_base(section).OBJTYPE, 0, Index(section));
    SpyObjectChanged(0, 0, 0, 0, 0, 0);
  }
  void PlaceOn(recstore::DbAddr section, recstore::DbAddr ahead) {
    SpyUnitRecord u;
    ASSERT_TRUE(u.Read(unit_));
    u.SetPosition(section, ahead, section, ahead);
    u.Edit().LAST_CHANGE_TIME_PE = static_cast<uint32_t>(kTen);
    ASSERT_TRUE(u.WriteBack());
    Shows(section, 1);
    SpyStatusAt(static_cast<uint32_t>(Index(section)))->status = kSpyZn;
  }

  // Haul -> station -> haul: from the block section Ч2П over Ч3П,
  // Березино's 4СП, IIП and 2СП out onto Ч4П'3. The train enters each
  // section ahead with its head and leaves each behind with its tail, is
  // never frozen nor forgotten, and shows "2" on №2 while it stands on IIП.
  void RunFromTheHaulThroughTheStation() {
    const recstore::DbAddr start = Section("Ч2П");
    const std::vector<recstore::DbAddr> path = {Section("Ч3П"), Section("4СП"), Section("IIП"), Section("2СП"),
                                                Section("Ч4П'3")};
    for (const recstore::DbAddr s : path) ASSERT_NE(s, 0u);
    PlaceOn(start, path[0]);
    for (const recstore::DbAddr s : path) SpyWatchObject(static_cast<uint32_t>(Index(s)));
    BoardTextTable::Instance().Clear();

    recstore::DbAddr tail = start;
    int32_t now = kTen;
    std::string shownOnIIП;
    for (const recstore::DbAddr head : path) {
      GameClock::Instance().Set(now += 20, 0);
      Report(head, 1);
      SpyUnitRecord u;
      ASSERT_TRUE(u.Read(unit_));
      EXPECT_EQ(u.Head(), head) << o_base(head).BaseName();
      EXPECT_EQ(u.Tail(), tail) << o_base(head).BaseName();
      EXPECT_EQ(SpyStatusAt(static_cast<uint32_t>(Index(head)))->status, kSpyZn) << o_base(head).BaseName();
      GameClock::Instance().Set(now += 20, 0);
      Report(tail, 0);
      ASSERT_TRUE(u.Read(unit_)) << o_base(tail).BaseName();
      EXPECT_EQ(u.Tail(), head) << o_base(tail).BaseName();
      EXPECT_EQ(u.Image().PO_PE, 0u);  // never frozen
      EXPECT_EQ(SpyStatusAt(static_cast<uint32_t>(Index(tail)))->status, kSpySw) << o_base(tail).BaseName();
      if (head == Section("IIП")) shownOnIIП = ShownBoards()["№2"];
      tail = head;
    }
    EXPECT_EQ(shownOnIIП, "2");
    EXPECT_EQ(ShownBoards().count("№2"), 0u);
  }
};

// The train's moves, the entry and the leaving reach the graph in that
// order.
TEST_F(SpyPassageTest, ATrainRunFromTheHaulThroughTheStationOntoTheHaulIsFollowedAndReported) {
  RunFromTheHaulThroughTheStation();
  std::vector<std::string> expected = {"ha_MOVE", "ha_ENTER", "ha_LEAVE", "ha_MOVE"};
  EXPECT_EQ(LoggedActions(), expected);
}

// With 4СП and 2СП as reception-departure sections the entry from the haul
// is followed by the shifted stop at 4СП, and the shifted start at 2СП
// comes before the leaving.
TEST_F(SpyPassageTest, AtReceptionDepartureSectionsTheEntryAndTheLeavingAreReportedShifted) {
  ASSERT_TRUE(ProfileWriteString("спец_станция", "прием_отправление", "4СП:1(120),2СП:1(120)"));
  SpyReadSpecialStations();
  ASSERT_EQ(SpyTable().receptions.size(), 2u);
  RunFromTheHaulThroughTheStation();
  std::vector<std::string> expected = {"ha_MOVE", "ha_ENTER", "ha_STOP", "ha_START", "ha_LEAVE", "ha_MOVE"};
  EXPECT_EQ(LoggedActions(), expected);
}

}  // namespace
