// The span table's boundaries and order.
#include <gtest/gtest.h>

#include "Dspr/SpanRecords.h"
#include "Dspr/SpanTable.h"
#include "Hem/HemGlobal.h"
#include "qzlib/GameSlots.h"
#include "qzlib/Packed.h"

namespace {

class SpanTableTest : public ::testing::Test {
 protected:
  void SetUp() override { game_.Install(); }
  GameSlots game_;
};

TEST_F(SpanTableTest, ApproachSectionsWithACoordinateBecomeBoundariesOfTheirGame) {
  const auto approach = [](uint32_t address, uint32_t coordinate, char stageEnd) {
    recstore::ObjRec image{};
    image.OBJTYPE = 1;
    image.OBJ_NATURE = 1;
    image.OBJ_IN_ROUTE = coordinate;
    image.STAGE_END = stageEnd;
    AddSpanBoundary(address, image);
  };
  approach(0x100, 10000, static_cast<char>(0x81));
  approach(0x104, 0, 1);  // no coordinate: no boundary
  approach(0x108, static_cast<uint32_t>(-15000), 2);
  const std::vector<BoundaryRecord> b = SpanBoundaries();
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(qz::Value(b[0].object), 0x100);
  EXPECT_EQ(qz::Value(b[0].coordinate), 10000);
  EXPECT_EQ(qz::Value(b[0].station), 0);
  EXPECT_EQ(b[0].way, 0x81);
  EXPECT_EQ(qz::Value(b[1].coordinate), -15000);  // signed metres
  // Nothing is built from them yet: every count is 0.
  EXPECT_FALSE(SpanTableLoaded());
  EXPECT_EQ(CountSpanRecords(12340, 12350), 0);
  EXPECT_EQ(CountSpanRecordsOfObject(0x100), 0);
  {
    GameSlots other;
    other.Install();
    EXPECT_TRUE(SpanBoundaries().empty());
  }
}

TEST_F(SpanTableTest, SpanRecordsSortByStationsWayAndWhereALineEnds) {
  const auto rec = [](int32_t stationA, int32_t stationB, uint8_t way, int32_t a = 0, int32_t b = 0) {
    SpanRecord r{};
    r.stationA = stationA;
    r.stationB = stationB;
    r.way = way;
    r.coordinateA = a;
    r.coordinateB = b;
    return r;
  };
  const struct {
    SpanRecord a, b;
    int order;
  } cases[] = {
      {rec(12340, 12350, 2), rec(12350, 12340, 1), -1},  // first station first
      {rec(12340, 12350, 2), rec(12340, 12360, 1), -1},  // then the second
      {rec(12340, 12350, 1), rec(12340, 12350, 2), -1},  // then the way
      {rec(12340, 12350, 1), rec(12340, 12350, 1), 0},
      {rec(12340, 0, 1, 9000, 9500), rec(12340, 0, 1, 9600, 9900), -1},  // a line without its far station
      {rec(12340, 0, 1, 9600, 9900), rec(12340, 0, 1, 9000, 9500), 1},
      {rec(12340, 0, 1, 9000, 9700), rec(12340, 0, 1, 9600, 9900), 0},  // overlapping
  };
  for (const auto& c : cases) {
    const int got = CompareSpanRecords(c.a, c.b);
    EXPECT_EQ((got > 0) - (got < 0), c.order) << qz::Value(c.a.stationA) << "/" << qz::Value(c.a.stationB) << " "
                                              << qz::Value(c.b.stationA) << "/" << qz::Value(c.b.stationB);
  }
}

// Three spans one after the other on a line whose coordinates grow in the
// odd direction, and a fourth whose direction the graph has not learned.
TEST_F(SpanTableTest, FindSpanRecordPrefersTheSpanHoldingTheCoordinateElseTheNearestEndBehindIt) {
  int32_t a = -1, b = -1;
  EXPECT_FALSE(FindSpanRecord(12'000, 1, a, b)) << "no table";
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);

  const auto span = [](int32_t stationA, int32_t coordinateA, int32_t stationB, int32_t coordinateB) {
    SpanRecord r{};
    r.stationA = stationA;
    r.coordinateA = coordinateA;
    r.stationB = stationB;
    r.coordinateB = coordinateB;
    r.way = 1;
    r.direction = coordinateB > coordinateA ? 1 : -1;
    return r;
  };
  const SpanRecord records[] = {
      span(12340, 10'000, 12350, 15'000),
      span(12350, 15'000, 12360, 22'000),
      span(12370, 30'000, 12360, 22'000),  // written from its far end
      span(12370, 30'000, 12380, 38'000),  // no direction known
      span(12390, 45'000, 12391, 45'000),  // no length
  };
  std::string block(reinterpret_cast<const char*>(records), sizeof records);
  std::string error;
  ASSERT_TRUE(SpanTableRestoreBlock(block, error)) << error;
  // An odd movement runs from the lower codes to the higher ones.
  THemGlobal& graph = HEM_global();
  graph.AddSpanDirection(12340, 12350, 1);
  graph.AddSpanDirection(12360, 12350, 2);
  graph.AddSpanDirection(12370, 12360, 2);
  graph.AddSpanDirection(12390, 12391, 1);

  const struct {
    int32_t coordinate, direction, a, b;
    const char* what;
  } cases[] = {
      {12'000, 1, 12340, 12350, "inside the first span"},
      {15'000, 1, 12340, 12350, "on the joint: the first span in table order holds it"},
      {16'000, 1, 12350, 12360, "inside the second"},
      {25'000, 1, 12360, 12370, "a record written from its far end is turned"},
      {33'000, 1, 12360, 12370, "past the last known span: the nearest end behind"},
      {45'000, 1, 12360, 12370, "a span without length holds nothing"},
      {12'000, 0, 12350, 12340, "even: the same span, entered from its other end"},
      {5'000, 0, 12350, 12340, "even, before the line: the nearest end behind, 5 km"},
      {20'000, 0, 12360, 12350, "even, inside the second"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(FindSpanRecord(c.coordinate, c.direction, a, b));
    EXPECT_EQ(a, c.a);
    EXPECT_EQ(b, c.b);
  }
  // Nothing behind the coordinate in the direction of movement.
  EXPECT_FALSE(FindSpanRecord(5'000, 1, a, b));
  EXPECT_FALSE(FindSpanRecord(50'000, 0, a, b));
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
}

}  // namespace
