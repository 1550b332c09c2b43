// The span table's boundaries and order.
#include <gtest/gtest.h>

#include "Dspr/SpanRecords.h"
#include "Dspr/SpanTable.h"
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

}  // namespace
