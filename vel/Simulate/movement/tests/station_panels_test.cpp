// The refresh flags of the stations' control-panel extensions on the sample
// polygon: built from the extension table, marked by the objects the redraw
// pass draws again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Se/StationIdentity.h"
#include "movement/InitialState.h"
#include "movement/StationPanels.h"
#include "qzlib/ByteImage.h"
#include "track_fixture.h"

namespace {

class StationPanelsTest : public TrackFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TrackFixture::SetUp());
    StationPanelFlags().clear();
  }
  void TearDown() override {
    StationPanelFlags().clear();
    LoadPultExtTable({});
    TrackFixture::TearDown();
  }
  // A table of one entry whose node is named for the station at the index
  // (1 ..) with its own roles.
  static void TableForStation(int32_t index) {
    PultExtEntry entry;
    entry.header = "P";
    entry.node.name = std::to_string(StationCodeByIndex(index));
    qz::ByteWriter out;
    out.U32(1);
    WritePultExtEntry(out, entry);
    const std::string bytes = out.Take();
    LoadPultExtTable(bytes);
    ASSERT_TRUE(IsStationWithPultExt(index));
  }
  static std::vector<int32_t> Words() {
    std::vector<int32_t> words;
    for (const StationPanelFlag& f : StationPanelFlags()) words.push_back(f.flags);
    return words;
  }
};

TEST_F(StationPanelsTest, TheFlagsAreBuiltOnceFromTheExtensionTable) {
  ASSERT_EQ(StationTable().size(), 2u);
  BuildStationPanelFlags();
  EXPECT_TRUE(StationPanelFlags().empty()) << "no extension table";

  TableForStation(1);
  BuildStationPanelFlags();
  EXPECT_EQ(Words(), (std::vector<int32_t>{5, 1})) << "Березино has an extension";
  ASSERT_EQ(StationPanelFlags().size(), 2u);
  EXPECT_EQ(StationPanelFlags()[1].index, 1);
  StationPanelFlags()[0].flags = 4;
  BuildStationPanelFlags();
  EXPECT_EQ(Words(), (std::vector<int32_t>{4, 1})) << "built once";

  // Against the field equipment no station's extension counts.
  StationPanelFlags().clear();
  SetExchangeMode(Exchange::Field);
  SeGlobal().SetModelCommandSink(false);
  BuildStationPanelFlags();
  EXPECT_EQ(Words(), (std::vector<int32_t>{1, 1}));
}

// Each object marks its own station (by its name's suffix, the last station
// included); an object of a route, or a route's control lamp, marks the
// route bit as well.
TEST_F(StationPanelsTest, AnObjectMarksItsStationAndARoutesObjectTheRouteBit) {
  TableForStation(1);
  BuildStationPanelFlags();
  struct Case {
    std::string object;
    std::vector<int32_t> words;
  } cases[] = {
      {"IIП\x01", {7, 0}},     // a section of route Ч
      {"___СУ_\x01", {7, 0}},  // control lamps in no route
      {"РУ_\x01", {7, 0}},
      {"1СП\x02", {4, 3}},     // the last station's
      {"Ч\x01", {5, 0}},       // the entry signal: no route's member
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object);
    for (StationPanelFlag& f : StationPanelFlags()) f.flags &= kPanelHasExtension;
    const DbAddr at = o_base(c.object, true).Address();
    ASSERT_NE(at, 0u);
    MarkStationPanelFlags(at);
    EXPECT_EQ(Words(), c.words);
  }
  for (StationPanelFlag& f : StationPanelFlags()) f.flags &= kPanelHasExtension;
  MarkStationPanelFlags(0);
  SetExchangeMode(Exchange::Field);
  SeGlobal().SetModelCommandSink(false);
  MarkStationPanelFlags(A("IIП"));
  EXPECT_EQ(Words(), (std::vector<int32_t>{4, 0})) << "nothing against the field equipment";
}

// Without an open station window nothing is refreshed: the bits stay.
TEST_F(StationPanelsTest, NoWindowNoRefresh) {
  TableForStation(1);
  BuildStationPanelFlags();
  MarkStationPanelFlags(A("IIП"));
  RefreshStationPanels();
  EXPECT_EQ(Words(), (std::vector<int32_t>{7, 1}));
}

}  // namespace
