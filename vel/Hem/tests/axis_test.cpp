/*
 * Checks how text settings become the station axis of the graph. The first tests parse station
 * lists, way names and direction pairs and build the way table by calling free functions, with
 * Code standing in as the station lookup. The later ones write settings with UseSettings and then
 * run SetupStationAxis, in that order, because the axis is built from the settings in force at the
 * call. They then look at the game's rows, at their placing within a height, and at the stations a
 * route service adds to a span.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Hem/HemAxis.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemReport.h"
#include "hem_support.h"
#include "qzlib/Packed.h"

namespace {

// Station numbers 1..9 have codes 1001..1009; codes stay codes.
int32_t Code(int32_t n) { return n > 255 ? n : n >= 1 && n <= 9 ? 1000 + n : 0; }

// Holds only what the parser fills in, so the placing and group fields of a station row play no
// part in a comparison.
struct Row {
  int32_t first, second;
  uint16_t flags;
  int32_t data;
  friend bool operator==(const Row&, const Row&) = default;
};
// The parser's return value is the number of groups it left out. It is checked here, so a list
// expected to be clean fails with its text if a group is dropped.
std::vector<Row> Parse(const char* text, int expectedSkipped = 0) {
  std::vector<HemStationRow> rows;
  EXPECT_EQ(HemParseStationList(text, Code, rows), expectedSkipped) << text;
  std::vector<Row> out;
  for (const HemStationRow& r : rows) out.push_back({r.FirstESR, r.SecondESR, r.flags, r.Data});
  return out;
}
// GoogleTest finds this by the argument's type and uses it in failure messages. The stream goes
// back to decimal before data is written.
void PrintTo(const Row& r, std::ostream* os) {
  *os << "{" << r.first << "," << r.second << ",0x" << std::hex << r.flags << std::dec << "," << r.data << "}";
}

class HemAxis : public HemGameTest {};

TEST_F(HemAxis, TheStationListGivesStationAndSpanRows) {
  // Stations and the spans between them alternate, and a row without stations closes the list. In
  // the lists below 0x20 stands on the first row and on a group after ';', 0x01 on the first row
  // of each later group, and 0x02 on the station before '..'. So 5* after ';' gets 0x21 and 4..6
  // after ',' gets 0x03. A '*' puts 1 into Data.
  EXPECT_EQ(Parse("1..3"), (std::vector<Row>{{1001, 0, 0x22, 0}, {1001, 1003, 0, 0}, {1003, 0, 0, 0}, {0, 0, 0x02, 0}}));
  EXPECT_EQ(Parse("1-2-3;5*"),
            (std::vector<Row>{{1001, 0, 0x20, 0},
                              {1001, 1002, 0, 0},
                              {1002, 0, 0, 0},
                              {1002, 1003, 0, 0},
                              {1003, 0, 0, 0},
                              {1005, 0, 0x21, 1},
                              {0, 0, 0x02, 0}}));
  // A ',' continues the group; codes stand as they are; a closing "..".
  EXPECT_EQ(Parse(" 12340 - 12350* , 4..6"), (std::vector<Row>{{12340, 0, 0x20, 0},
                                                                {12340, 12350, 0, 0},
                                                                {12350, 0, 0, 1},
                                                                {1004, 0, 0x03, 0},
                                                                {1004, 1006, 0, 0},
                                                                {1006, 0, 0, 0},
                                                                {0, 0, 0x02, 0}}));
  // When '..' follows a '-' pair, 0x02 moves to the last station instead of the one before the
  // dots.
  EXPECT_EQ(Parse("1-2..3"), (std::vector<Row>{{1001, 0, 0x20, 0},
                                               {1001, 1002, 0, 0},
                                               {1002, 0, 0, 0},
                                               {1002, 1003, 0, 0},
                                               {1003, 0, 0x02, 0},
                                               {0, 0, 0x02, 0}}));
  // Empty text gives no rows at all, not even the closing one.
  EXPECT_TRUE(Parse("").empty());
}

TEST_F(HemAxis, AFaultyGroupIsLoggedAndLeftOut) {
  struct Case {
    const char* text;
    const char* logged;
    size_t rows;  // rows kept, the closing row included
  };
  // Positions count from 0: in "1-2;x;3*" the x is at 4. That list keeps three rows for 1-2, one
  // for 3 and the closing row, five in all. "1-2 7" loses its only group and so has no closing row
  // either.
  const Case cases[] = {
      {"1-2;x;3*", "[ГИД] Пар. \"лист\" поз=4 Ожидался НОМЕР", 5},
      {"1-2;4;3*", "поз=5 Ожидалось '..'/'-'/'*'", 5},
      {"1-2 7", "поз=4 Ожидалось ','/';'", 0},
      {"1-2;88-3", "Нет кода ЕСР для станции 88", 4},
  };
  for (const Case& c : cases) {
    UseSettings("[настройка]\r\n");
    std::vector<HemStationRow> rows;
    EXPECT_EQ(HemParseStationList(c.text, Code, rows), 1) << c.text;
    EXPECT_EQ(rows.size(), c.rows) << c.text;
    EXPECT_NE(SeriousErr().find(c.logged), std::string::npos) << c.text << "\n" << SeriousErr();
  }
  // The group after a faulty first one starts the list.
  EXPECT_EQ(Parse("x,3*", 1), (std::vector<Row>{{1003, 0, 0x20, 1}, {0, 0, 0x02, 0}}));
}

TEST_F(HemAxis, WayNames) {
  struct Case {
    const char* name;
    bool ok;
    int32_t way, park;
  };
  // The form is way'park, and the park is 1 if it is left out. Zero, an empty park and any letter
  // make the whole name invalid.
  const Case cases[] = {{"4'2", true, 4, 2}, {"4", true, 4, 1}, {"0", false, 0, 0},  {"4'0", false, 0, 0},
                        {"4'", false, 0, 0}, {"Н3П'2", false, 0, 0}, {"12x", false, 0, 0}};
  for (const Case& c : cases) {
    HemWayRecord r;
    EXPECT_EQ(HemWayName(c.name, r), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(r.way, c.way) << c.name;
      EXPECT_EQ(r.park, c.park) << c.name;
    }
  }
}

TEST_F(HemAxis, TheWayTableOrdersParksByTheDiagramAndMergesWays) {
  auto way = [](int32_t station, int32_t park, int32_t w, int32_t x, int32_t y, uint8_t flags = 0) {
    HemWayRecord r;
    r.station = station;
    r.park = park;
    r.way = w;
    r.x = x;
    r.y = y;
    r.flags = flags;
    return r;
  };
  // Park 3 is drawn above park 1; park 1's ways all at y 0 keep their
  // numbers; way 12 of park 1 comes twice.
  const std::vector<HemWayRecord> records = {way(20, 1, 12, 5, 0, 0x01), way(20, 1, 2, 1, 0), way(20, 3, 1, 0, 50),
                                             way(20, 1, 12, 9, 0, 0x10), way(10, 2, 1, 0, 0),
                                             way(20, 3, 7, 0, 40)};
  std::vector<HemTrackRow> table;
  int32_t parkWidth = 0, wayWidth = 0;
  HemBuildWayTable(records, table, parkWidth, wayWidth);
  std::vector<std::vector<int32_t>> got;
  // Way 12 keeps one row with its flags joined, 0x01 | 0x10 = 0x11. In park 3 way 7 at y 40 comes
  // before way 1 at y 50, while park 1's equal y leaves 2 before 12. Station 10 leads although its
  // record came fifth.
  for (const HemTrackRow& r : table) got.push_back({r.station, r.park, r.way, r.flags});
  // Park 1's greatest y is 0, below park 3's least y 40: park 1 first.
  EXPECT_EQ(got, (std::vector<std::vector<int32_t>>{
                     {10, 2, 1, 0}, {20, 1, 2, 0}, {20, 1, 12, 0x11}, {20, 3, 7, 0}, {20, 3, 1, 0}}));
  EXPECT_EQ(parkWidth, 6);
  EXPECT_EQ(wayWidth, 18);

  // The station rows with ways get a group per park and a line per way.
  std::vector<HemStationRow> rows;
  // The lookup returns the number itself, so the list can name stations 10 and 20 of the table
  // directly.
  HemParseStationList("10-20*", [](int32_t n) { return n; }, rows);
  std::vector<HemRowGroup> groups;
  std::vector<HemRowLine> lines;
  HemBuildRowGroups(rows, table, groups, lines);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(rows[0].firstGroup, 0);
  // Station 10 gets its group although only 20 has a '*'; having ways in the table is what counts.
  EXPECT_EQ(rows[0].groupCount, 1);
  EXPECT_EQ(rows[1].firstGroup, -1);  // the span
  EXPECT_EQ(rows[2].firstGroup, 1);
  EXPECT_EQ(rows[2].groupCount, 2);
  EXPECT_EQ(qz::Value(groups[2].park), 3);
  EXPECT_EQ(qz::Value(groups[2].firstLine), 3);
  EXPECT_EQ(qz::Value(groups[2].lineCount), 2);
  EXPECT_EQ(qz::Value(lines[2].way), 12);
  EXPECT_EQ(qz::Value(lines[2].flags), 0x11);
}

TEST_F(HemAxis, TheAxisIsBuiltFromTheSettingsAndPlaced) {
  UseSettings(
      "[ГИД]\r\nлист=12340-12350*;12360..12370\r\nрасстояние_12340-12350=4000\r\nрасстояние_12360-12370=10000\r\n"
      "НомераЧетных=12340-12350\r\n");
  THemGlobal& g = HEM_global();
  HemWayRecord w;
  w.station = 12350;
  w.park = 1;
  w.way = 2;
  g.SetupStationAxis({w});
  EXPECT_TRUE(g.graphOn);
  // Two groups of station, span and station, and the closing row.
  ASSERT_EQ(g.stationRows.size(), 7u);
  EXPECT_EQ(g.stationRows[1].Data, 4000);
  EXPECT_EQ(g.trackRows.size(), 1u);
  EXPECT_EQ(g.stationRows[2].groupCount, 1);
  EXPECT_EQ(g.directionPairs, (std::vector<std::pair<int32_t, int32_t>>{{12340, 12350}}));
  EXPECT_EQ(g.evenPairCount, 1);

  // Placing the first group: the span gets its share of the height, the
  // expanded station its way.
  g.rowAreaHeight = 112;
  EXPECT_EQ(g.FitStationRows(0, false), 0);
  EXPECT_EQ(g.stationRows[0].y, 0);
  // sqrt(4000) = 63, scale (112 - 12) / 0.0063 = 15873, 63 * 15873 / 10000.
  EXPECT_EQ(g.stationRows[1].height, 99);
  EXPECT_EQ(g.stationRows[2].y, 99);
  EXPECT_EQ(g.stationRows[2].height, g.wayRowHeight);
  // Paging to the next group and back.
  EXPECT_EQ(g.FitStationRows(1, false), 1);
  EXPECT_EQ(g.stationRows[0].y, -1);
  EXPECT_EQ(g.stationRows[3].y, 0);
  EXPECT_EQ(g.FitStationRows(1, false), 0);
  EXPECT_EQ(g.FitStationRows(-1, false), 1);
  EXPECT_EQ(g.stationRows[0].y, 0);
  EXPECT_EQ(g.stationRows[3].y, -1);
  // Showing all rows: paging answers 0 and the rows stay.
  g.options |= kHemModeSpecialView;
  EXPECT_EQ(g.FitStationRows(1, false), 0);
  EXPECT_EQ(g.stationRows[0].y, 0);
}

// With no stations listed no closing row is added either, and the graph stays off.
TEST_F(HemAxis, AnEmptyListLeavesTheGraphOff) {
  UseSettings("[ГИД]\r\nлист=\r\n");
  HEM_global().SetupStationAxis({});
  EXPECT_FALSE(HEM_global().graphOn);
  EXPECT_TRUE(HEM_global().stationRows.empty());
}

TEST_F(HemAxis, DirectionPairs) {
  // The lone 7 forms no pair, and Code knows neither 40 nor 41, so both entries are left out. '-'
  // and '/' both separate a pair, but the text form below writes only '-'.
  EXPECT_EQ(HemParseDirectionPairs("2-3, 12340/12350,7,40-41", Code),
            (std::vector<std::pair<int32_t, int32_t>>{{1002, 1003}, {12340, 12350}}));
  EXPECT_EQ(HemDirectionPairsText({{1, 2}, {12340, 12350}}), "1-2,12340-12350");
}

}  // namespace

namespace {

// The topology of a line 12340-12350-12360-12370, known from its east end,
// and a direct haul 12370-12380.
std::vector<int32_t> LineRoute(int32_t from, int32_t to) {
  // The long route is known in one direction only. The list asks for 12340-12370, so the stations
  // are found only if the reverse route is tried and turned round.
  if (from == 12370 && to == 12340) return {12370, 12360, 12350, 12340};
  // A route of just its two ends adds no station, so this span must stay one row.
  if (from == 12370 && to == 12380) return {12370, 12380};
  return {};
}

class HemAxisTopology : public HemAxis {
 protected:
  void SetUp() override {
    HemAxis::SetUp();
    // The services are shared by the whole program, so the former set is kept for TearDown.
    // Starting from a copy leaves every service but the route as it was.
    was_ = HemServices();
    HemIntakeServices s = was_;
    s.stationRoute = LineRoute;
    SetHemIntakeServices(s);
  }
  void TearDown() override { SetHemIntakeServices(was_); }
  std::vector<Row> Rows() const {
    std::vector<Row> out;
    for (const HemStationRow& r : HEM_global().stationRows) out.push_back({r.FirstESR, r.SecondESR, r.flags, r.Data});
    return out;
  }
  HemIntakeServices was_;
};

TEST_F(HemAxisTopology, SpanRowsTakeTheStationsOfTheirRouteWhenAsked) {
  // The whole span's 9000 differs from the 1000 + 2000 + 3000 of its parts, so the rows show which
  // distances were used.
  const std::string distances =
      "расстояние_12340-12350=1000\r\nрасстояние_12350-12360=2000\r\nрасстояние_12360-12370=3000\r\n"
      "расстояние_12340-12370=9000\r\nрасстояние_12370-12380=500\r\n";
  UseSettings("[ГИД]\r\nлист=12340-12370-12380\r\nДобавлениеСтанцийПоТопологии=да\r\n" + distances);
  HEM_global().SetupStationAxis({});
  // The two added stations are marked 0x402, unlike those named in the list, and each new span has
  // the distance of its own pair; the 9000 is not used.
  EXPECT_EQ(Rows(), (std::vector<Row>{{12340, 0, 0x20, 0},
                                      {12340, 12350, 0, 1000},
                                      {12350, 0, 0x402, 0},
                                      {12350, 12360, 0, 2000},
                                      {12360, 0, 0x402, 0},
                                      {12360, 12370, 0, 3000},
                                      {12370, 0, 0, 0},
                                      {12370, 12380, 0, 500},
                                      {12380, 0, 0, 0},
                                      {0, 0, 0x02, 0}}));

  // Off (the default), the span stays one row with its own distance.
  UseSettings("[ГИД]\r\nлист=12340-12370-12380\r\n" + distances);
  HEM_global().SetupStationAxis({});
  const std::vector<Row> rows = Rows();
  // Three stations, two spans and the closing row: nothing was added.
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[1], (Row{12340, 12370, 0, 9000}));
}

}  // namespace
