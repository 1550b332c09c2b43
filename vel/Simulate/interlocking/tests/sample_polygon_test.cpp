// The sample polygon loaded in this process as the program loads it: its
// hump yard placed from the settings' file, and the route records of its
// stations against the route search of its topology.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/ModelHooks.h"
#include "movement/Hump.h"
#include "Se/ObjectTable.h"
#include "Se/StationIdentity.h"
#include "Se/composition/StationLoading.h"
#include "interlocking/Topology.h"
#include "platform/codepage.h"
#include "platform/process.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"
#include "recstore/schema.h"
#include "testsupport/support.h"
#include "wl/testing.h"

int32_t rpcisHillStation(int32_t code);

namespace {

namespace fs = std::filesystem;

class SamplePolygon : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallModelHooks();
    ASSERT_TRUE(testsupport::CopySample(sample_));
    SetErrorFolder(temp_.path().string());
    ASSERT_TRUE(ProfileSetFile((sample_ / "ambrin.ini").c_str()));
    ResetStationIdentityCaches();
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return 1; });
    wl::testing::BoxLog().clear();
    fs::current_path(sample_);
    ReadStationComposition((sample_ / "sample.mnc").string(), false);
    BuildEventTextTable(RecordStoreInitialisedEmpty());
    LoadObjectTable(false);
  }
  void TearDown() override {
    recstore::Close();
    StationTable().clear();
    wl::testing::SetMessageBoxHook(nullptr);
    fs::current_path(fs::temp_directory_path());
  }

  // The record address of a named object of a station.
  static int32_t Object(const std::string& name, int station) {
    const std::string key = name + static_cast<char>(station);
    if (recstore::FindKey(recstore::OBJNAME, key) != recstore::kOk) return 0;
    recstore::DbAddr address = 0;
    recstore::GetCurrentRecord(&address);
    return static_cast<int32_t>(address);
  }

  testsupport::TempFolder temp_{"sample-polygon"};
  const fs::path sample_ = temp_.path() / "sample";
};

TEST_F(SamplePolygon, TheHumpYardOfBerezinoIsPlacedWithoutAMessage) {
  LoadHumpYard();
  EXPECT_TRUE(wl::testing::BoxLog().empty()) << wl::testing::BoxLog().front().text;
  ASSERT_TRUE(StationTable().at(0).HumpList);
  ASSERT_EQ(StationTable()[0].HumpList->Yards.size(), 1u);
  EXPECT_EQ(StationTable()[1].HumpList, nullptr);
  const CHill& yard = StationTable()[0].HumpList->Yards[0];
  EXPECT_STREQ(yard.Name, "Горка Березино");
  ASSERT_EQ(yard.SortingTracks.size(), 4u);
  for (const SortingTrack& track : yard.SortingTracks) EXPECT_TRUE(IsHumpSortingTrack(track.Object)) << track.Name;
  // The destinations given by name got their codes.
  EXPECT_EQ(+yard.SortingTracks[0].DestinationCode, 12350);
  EXPECT_EQ(+yard.SortingTracks[2].DestinationCode, 12360);
  ASSERT_EQ(yard.ApproachTracks.size(), 2u);
  EXPECT_EQ(yard.ApproachTracks[0].Object, Object("3П", 1));
  EXPECT_EQ(yard.ApproachTracks[1].Object, Object("ГП", 1));
  EXPECT_EQ(yard.ApproachTracks[1].Refs.size(), 4u);
  ASSERT_EQ(yard.ExitTracks.size(), 1u);
  EXPECT_EQ(yard.ExitTracks[0].Object, Object("4П", 1));
  EXPECT_EQ(yard.ExitTracks[0].Refs.size(), 3u);
  EXPECT_EQ(rpcisHillStation(12340), 1);
  EXPECT_EQ(rpcisHillStation(12350), 0);

  // The yard's state survives the saved game.
  const std::string block = HumpYardsSaveBlock();
  StationTable()[0].HumpList = nullptr;
  std::string error;
  ASSERT_TRUE(HumpYardsRestoreBlock(block, error)) << plat::ToUtf8(error);
  ASSERT_EQ(StationTable()[0].HumpList->Yards.size(), 1u);
  const CHill& restored = StationTable()[0].HumpList->Yards[0];
  EXPECT_STREQ(restored.Name, yard.Name);
  EXPECT_EQ(restored.SortingTracks.size(), 4u);
  EXPECT_EQ(restored.ExitTracks.at(0).Refs.size(), 3u);
  EXPECT_EQ(restored.Members, yard.Members);
}

// The stations that a route record's track sections belong to, in the
// route's order, each once where it follows itself (the switches at the
// route's end lie in its sections).
std::vector<int32_t> RouteStations(recstore::DbAddr route) {
  std::vector<int32_t> codes;
  EXPECT_EQ(recstore::SetCurrentOwner(recstore::ROUTE_OR_SET, route), recstore::kOk);
  for (int s = recstore::FirstMember(recstore::ROUTE_OR_SET); s == recstore::kOk;
       s = recstore::NextMember(recstore::ROUTE_OR_SET)) {
    recstore::ObjRec object{};
    if (recstore::FindOwner(recstore::OBJ_OR_SET) != recstore::kOk || recstore::ReadRecord(object) != recstore::kOk) {
      ADD_FAILURE() << "a route object without its object";
      continue;
    }
    if (object.OBJ_NATURE == 4) continue;
    const size_t n = strnlen(object.OBJNAME, sizeof object.OBJNAME);
    const auto station = static_cast<uint8_t>(n ? object.OBJNAME[n - 1] : 0);
    EXPECT_TRUE(station >= 1 && station <= StationTable().size()) << plat::ToUtf8(object.OBJNAME);
    if (station < 1 || station > StationTable().size()) continue;
    const int32_t code = StationTable()[station - 1].EsrCode;
    if (codes.empty() || codes.back() != code) codes.push_back(code);
  }
  return codes;
}

// The station of a route record: its first button's.
int32_t RouteStation(recstore::DbAddr route) {
  recstore::ButtonRec button{};
  if (recstore::SetCurrentOwner(recstore::ROUTE_BR_SET, route) != recstore::kOk ||
      recstore::FirstMember(recstore::ROUTE_BR_SET) != recstore::kOk ||
      recstore::FindOwner(recstore::BUTN_BR_SET) != recstore::kOk || recstore::ReadRecord(button) != recstore::kOk)
    return 0;
  const size_t n = strnlen(button.BUTTON_NAME, sizeof button.BUTTON_NAME);
  const auto station = static_cast<uint8_t>(n ? button.BUTTON_NAME[n - 1] : 0);
  return station >= 1 && station <= StationTable().size() ? StationTable()[station - 1].EsrCode : 0;
}

TEST_F(SamplePolygon, TheRouteSearchFindsEveryRouteThatTheRouteRecordsHold) {
  TopologyFault fault;
  const auto topology = ReadTopologyFile((sample_ / "topology.stn").string(), {}, fault);
  ASSERT_TRUE(topology) << plat::ToUtf8(fault.message);

  std::vector<recstore::DbAddr> routes;
  for (int s = recstore::FirstRecord(recstore::ROUTE_REC); s == recstore::kOk;
       s = recstore::NextRecord(recstore::ROUTE_REC)) {
    recstore::DbAddr address = 0;
    recstore::GetCurrentRecord(&address);
    routes.push_back(address);
  }
  ASSERT_FALSE(routes.empty());
  int ofBerezino = 0, acrossStations = 0;
  for (recstore::DbAddr route : routes) {
    const std::vector<int32_t> stations = RouteStations(route);
    ASSERT_FALSE(stations.empty());
    if (RouteStation(route) == 12340) ++ofBerezino;
    // Every station of the route is on the topology, and a route that
    // leaves its station is one the search finds, through the same stations
    // in the same order.
    for (int32_t code : stations)
      EXPECT_TRUE(topology->FindSectionContaining(code)) << code << " is not on the topology";
    if (stations.size() < 2) continue;
    ++acrossStations;
    const CodeList path = TopologyFindPath(*topology, stations.front(), stations.back());
    auto at = path.begin();
    for (int32_t code : stations) {
      at = std::find(at, path.end(), code);
      EXPECT_NE(at, path.end()) << "the route search from " << stations.front() << " to " << stations.back()
                                << " does not pass " << code << " in the route's order";
    }
  }
  // Березино's fourteen routes (the mark list of "~Ч" and the two-button
  // entry route among them); routes of Озёрная lead into Березино's haul.
  EXPECT_EQ(ofBerezino, 14);
  EXPECT_GE(acrossStations, 1);
}

TEST(SampleHumpDescription, MkcompositionRefusesADamagedOne) {
  // The sample's description with one statement changed; the error names
  // the line of hump.txt.
  struct Case {
    std::string from, to, message;
  } cases[] = {
      {"approach 3П", "approach 9П", "hump.txt:10: '9П' is no object of the station"},
      {"exit 4П 1С 2С 4С", "exit 4П 1С 7С", "hump.txt:11: '7С' is no sorting track described before"},
      {"sorting 2С 15", "sorting 2С 300", "hump.txt:7: '300' is not a number from 0 to 255"},
      {"sorting 3С 10", "sorting 1С 10", "hump.txt:8: a sorting track is named once"},
      {"sorting 4С 8 Ходовой", "sorting 3П 8 Ходовой", "hump.txt:9: '3П' is an object of the station"},
      {"yard \"Горка Березино\" Березино", "yard \"Горка Березино\" Кедровая", "hump.txt:5: 'Кедровая' is no station"},
      {"destination Озёрная", "yard Второй Березино", "hump.txt:12: one hump yard a polygon"},
  };
  testsupport::TempFolder temp{"sample-hump"};
  fs::copy(VEL_SAMPLE_POLYGON, temp.path() / "polygon");
  const std::string sound = testsupport::ReadFile(temp.path() / "polygon" / "hump.txt");
  // The description and the tool's messages are UTF-8.
  for (const Case& c : cases) {
    std::string text = sound;
    const std::string from = plat::ToUtf8(c.from), to = plat::ToUtf8(c.to), message = plat::ToUtf8(c.message);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    testsupport::WriteFile(temp.path() / "polygon" / "hump.txt", text);
    const plat::CapturedRun run = testsupport::RunTool(
        {VEL_MKCOMPOSITION, (temp.path() / "polygon" / "polygon.txt").string(), (temp.path() / "out").string()});
    EXPECT_EQ(run.end.exitCode, 2) << to;
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
  }
}

}  // namespace
