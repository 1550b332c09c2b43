// The span table built over the sample polygon's real track adjacency.
#include <gtest/gtest.h>

#include <filesystem>

#include "../../NetGame/ModelInterface/tests/sample_model.h"
#include "Dspr/LayoutErrors.h"
#include "Dspr/SpanTable.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "qzlib/GameSlots.h"
#include "qzlib/Packed.h"
#include "qzlib/WarningRecord.h"
#include "recstore/engine.h"
#include "testsupport/support.h"

namespace {

class SpanBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Install();
    ASSERT_TRUE(testsupport::CopySample(dir_ / "model"));
    ASSERT_TRUE(LoadSampleModel(dir_ / "model"));
  }
  void TearDown() override {
    SetExchangeMode(Exchange::Field);
    recstore::Close();
    StationTable().clear();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
  }
  static uint32_t Section(const std::string& name) { return o_base(name + '\x01', true).Address(); }
  GameSlots game_;
  testsupport::TempFolder dir_{"span-build"};
};

TEST_F(SpanBuildTest, SampleHaulGivesOneRecordPerWayWithoutLayoutErrors) {
  // The four boundary sections of the haul were collected by the loading.
  ASSERT_EQ(SpanBoundaries().size(), 4u);
  std::filesystem::remove(kLayoutErrorFile);
  int32_t a = 12340, b = 12350;
  EXPECT_FALSE(SpanEndsByStations(a, b));  // no lookup before the build
  BuildSpanTable();
  ASSERT_TRUE(SpanTableLoaded());
  EXPECT_FALSE(TatErrWritten());
  EXPECT_FALSE(std::filesystem::exists(kLayoutErrorFile));

  const std::vector<SpanRecord> spans = SpanRecords();
  ASSERT_EQ(spans.size(), 2u);
  const struct {
    const char* first;
    const char* far;
    uint8_t way;
  } expected[] = {{"Н1П", "Н3П'2", 1}, {"Ч3П", "Ч1П'2", 2}};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(expected[i].first);
    const SpanRecord& r = spans[i];
    EXPECT_EQ(qz::Value(r.stationA), 12340);
    EXPECT_EQ(qz::Value(r.stationB), 12350);
    EXPECT_EQ(r.way, expected[i].way);
    EXPECT_EQ(static_cast<uint32_t>(qz::Value(r.objectA)), Section(expected[i].first));
    EXPECT_EQ(static_cast<uint32_t>(qz::Value(r.objectB)), Section(expected[i].far));
    // Березино's axis lies below the boundary: the coordinates grow along
    // three sections of 1500 m.
    EXPECT_EQ(qz::Value(r.coordinateA), 104000);
    EXPECT_EQ(qz::Value(r.coordinateB), 108500);
    EXPECT_EQ(qz::Value(r.direction), 1);
  }
  EXPECT_EQ(CountSpanRecords(12350, 12340), 2);
  // The build runs once: the boundaries are used up and a second call keeps
  // the table.
  EXPECT_TRUE(SpanBoundaries().empty());
  BuildSpanTable();
  EXPECT_EQ(SpanRecords().size(), 2u);
}

class SpanLookupTest : public SpanBuildTest {
 protected:
  void SetUp() override {
    SpanBuildTest::SetUp();
    BuildSpanTable();
    ASSERT_EQ(SpanRecords().size(), 2u);  // 12340-12350 way 1, then way 2; 104000..108500
  }
  static WarningEntry Entry(int32_t one, int32_t two, int32_t way, int32_t from = 0, int32_t to = 0) {
    WarningRecord r = FreshWarningRecord();
    r.Type = 1;
    r.EsrOne = one;
    r.EsrTwo = two;
    r.Way = way;
    r.DistanceFrom = from;
    r.DistanceTo = to;
    r.Vpas = r.Vgr = r.Vels = 25;
    return MakeWarningEntry(r);
  }
};

TEST_F(SpanLookupTest, SpanEndsByStationsGivesEachStationItsOwnEnd) {
  int32_t a = 12350, b = 12340;
  ASSERT_TRUE(SpanEndsByStations(a, b));
  EXPECT_EQ(a, 108500);
  EXPECT_EQ(b, 104000);
  a = 1, b = 2;  // station numbers
  ASSERT_TRUE(SpanEndsByStations(a, b));
  EXPECT_EQ(a, 104000);
  EXPECT_EQ(b, 108500);
  a = 12340, b = 12360;
  EXPECT_FALSE(SpanEndsByStations(a, b));
  EXPECT_EQ(a, 12340);  // left as they were
  EXPECT_EQ(b, 12360);
}

TEST_F(SpanLookupTest, EntryFindsItsSpanByStationsWayOrOverlap) {
  const struct {
    const char* what;
    WarningEntry entry;
    int index;
    int32_t one, two, from, to;  // the entry afterwards
  } cases[] = {
      {"whole span from the far station", Entry(12350, 12340, 0), 1, 12350, 12340, 108500, 104000},
      {"whole span on way 1", Entry(12340, 12350, 1), 0, 12340, 12350, 104000, 108500},
      {"a way no record has", Entry(12340, 12350, 4), -1, 12340, 12350, 0, 0},
      {"a zone on the span", Entry(12340, 12350, 2, 105000, 105500), 1, 12340, 12350, 105000, 105500},
      {"a point zone runs down from the higher axis", Entry(12350, 12340, 0, 105000), 1, 12350, 12340, 105099, 105000},
      {"unknown stations, zone overlapping the end", Entry(0, 0, 0, 108400, 109000), 1, 12340, 12350, 108400, 109000},
      {"unknown stations, zone beyond the span", Entry(0, 0, 0, 108501, 109000), -1, 0, 0, 108501, 109000},
      {"an unknown station without a zone", Entry(99999, 12340, 0), -1, 99999, 12340, 0, 0},
      {"nothing at all", Entry(0, 0, 0), -1, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WarningEntry e = c.entry;
    EXPECT_EQ(FindSpanRecordOfEntry(e), c.index);
    EXPECT_EQ(qz::Value(e.CodeOne), c.one);
    EXPECT_EQ(qz::Value(e.CodeTwo), c.two);
    EXPECT_EQ(qz::Value(e.ZoneFrom), c.from);
    EXPECT_EQ(qz::Value(e.ZoneTo), c.to);
  }
  // A whole-span entry also gets the ends as its distances.
  WarningEntry whole = Entry(12350, 12340, 0);
  ASSERT_EQ(FindSpanRecordOfEntry(whole), 1);
  EXPECT_EQ(qz::Value(whole.record.DistanceFrom), 108500);
  EXPECT_EQ(qz::Value(whole.record.DistanceTo), 104000);
}

TEST_F(SpanLookupTest, SpanZoneEndsStartAtTheFirstStation) {
  int32_t out[2] = {};
  ASSERT_TRUE(SpanZoneEnds(Entry(12350, 12340, 1, 105000, 105100).record, out));
  EXPECT_EQ(out[0], 108500);
  EXPECT_EQ(out[1], 104000);
  ASSERT_TRUE(SpanZoneEnds(Entry(12340, 12350, 0).record, out));
  EXPECT_EQ(out[0], 104000);
  EXPECT_EQ(out[1], 108500);
  EXPECT_FALSE(SpanZoneEnds(Entry(12340, 12350, 4).record, out));
  // A closure in the simulator stops short of Н3П'2, the track end object
  // at Озёрная's end: that end moves inwards by its 1500 m.
  ASSERT_TRUE(IsSimulatorMode());
  WarningRecord closure = Entry(12340, 12350, 1).record;
  closure.Vpas = closure.Vgr = closure.Vels = 0;
  ASSERT_TRUE(SpanZoneEnds(closure, out));
  EXPECT_EQ(out[0], 104000);
  EXPECT_EQ(out[1], 107000);
  EXPECT_FALSE(SpanZoneEnds(Entry(12340, 12360, 0).record, out));
}

}  // namespace
