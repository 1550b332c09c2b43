// The span table built over the sample polygon's real track adjacency.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "../../NetGame/ModelInterface/tests/sample_model.h"
#include "Dspr/LayoutErrors.h"
#include "Dspr/SpanTable.h"
#include "Dspr/WarningRecord.h"
#include "Dspr/WarningServices.h"
#include "Dspr/Warnings.h"
#include "Net/ClientRights.h"
#include "qzlib/Exchange.h"
#include "qzlib/GameClock.h"
#include "qzlib/trace.h"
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
  // A section read after the build is no boundary any more.
  recstore::ObjRec late{};
  late.OBJTYPE = 1;
  late.OBJ_NATURE = 1;
  late.OBJ_IN_ROUTE = 104000;
  late.STAGE_END = 1;
  AddSpanBoundary(Section("Н1П"), late);
  EXPECT_TRUE(SpanBoundaries().empty());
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

namespace {

// The haul of the sample: way 1 Н1П, Н2П, Н3П'2 and way 2 Ч3П, Ч2П, Ч1П'2,
// 1500 m each from 104000 up; Н3П'2 and Ч1П'2 end the track adjacency.
TEST_F(SpanLookupTest, ObjectPositionOnSpanCountsAlongTheSectionsOfItsWay) {
  const struct {
    const char* section;
    int32_t position;
    int32_t way;  // of the probe, with its zone the section's extent
  } cases[] = {
      {"Н1П", 104000, 1}, {"Н2П", 105500, 1}, {"Н3П'2", 107000, 1},
      {"Ч3П", 104000, 2}, {"Ч2П", 105500, 2}, {"Ч1П'2", 107000, 2},
      {"Ч4П'3", 0, 0},  // an approach section on no span of the table
      {"3П", 0, 0},     // a station section
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    WarningEntry probe = MakeWarningEntry(FreshWarningRecord());
    EXPECT_EQ(ObjectPositionOnSpan(Section(c.section), &probe), c.position);
    if (c.position == 0) {
      EXPECT_EQ(qz::Value(probe.ZoneFrom), 0);  // the probe is left alone
      continue;
    }
    EXPECT_EQ(qz::Value(probe.CodeOne), 12340);
    EXPECT_EQ(qz::Value(probe.CodeTwo), 12350);
    EXPECT_EQ(qz::Value(probe.ZoneFrom), c.position);
    EXPECT_EQ(qz::Value(probe.ZoneTo), c.position + 1500);
    EXPECT_EQ(qz::Value(probe.record.Way), c.way);
  }
  EXPECT_EQ(ObjectPositionOnSpan(0), 0);
}

TEST_F(SpanLookupTest, StationLinePositionAndTheNeighbourTests) {
  // A number: its axis; a code: the start of its highest span end section.
  EXPECT_EQ(StationLinePosition(1), 100000);
  EXPECT_EQ(StationLinePosition(2), 112500);
  EXPECT_EQ(StationLinePosition(12340), 104000);
  EXPECT_EQ(StationLinePosition(12350), 107000);
  EXPECT_EQ(StationLinePosition(12360), 0);

  const uint32_t n1 = Section("Н1П"), n2 = Section("Н2П"), n3 = Section("Н3П'2");
  const struct {
    uint32_t a, b;
    bool adjacent;
  } pairs[] = {{n1, n2, true}, {n2, n1, true}, {n3, n2, true}, {n1, n3, false}, {0, n2, true}, {n2, 0, false}};
  for (const auto& p : pairs) EXPECT_EQ(IsAdjacentTo(p.a, p.b), p.adjacent) << p.a << " " << p.b;
  EXPECT_TRUE(IsTrackEndAt(n3));
  EXPECT_FALSE(IsTrackEndAt(n2));
  EXPECT_FALSE(IsTrackEndAt(0));
}

TEST_F(SpanLookupTest, TrackLengthsReportWalksEachSpanFromItsFirstBoundary) {
  const std::vector<std::string> expected = {
      "ДЛИНЫ УП",
      "Ст.1", "'Ч3П'ст.1=1500", "'Ч2П'ст.1=1500", "'Ч1П'2'ст.1=1500", "",
      "Ст.1", "'Н1П'ст.1=1500", "'Н2П'ст.1=1500", "'Н3П'2'ст.1=1500", "",
  };
  EXPECT_EQ(TrackLengthLines(), expected);
  PrintTrackLengths();
  const std::string trace = testsupport::ReadFile(DebugTrace().Path());
  EXPECT_NE(trace.find("ДЛИНЫ УП\nСт.1\n'Ч3П'ст.1=1500\n"), std::string::npos) << DebugTrace().Path();
}

TEST_F(SpanLookupTest, SpanCoveredObjectsFollowTheZoneAndWay) {
  const uint32_t n1 = Section("Н1П"), n2 = Section("Н2П"), n3 = Section("Н3П'2");
  const uint32_t c3 = Section("Ч3П"), c2 = Section("Ч2П");
  const struct {
    const char* what;
    WarningRecord record;
    std::vector<uint32_t> covered;
  } cases[] = {
      {"the whole span on way 1", Entry(12340, 12350, 1).record, {n1, n2, n3}},
      {"given from the far station", Entry(12350, 12340, 1).record, {n1, n2, n3}},
      {"a zone over two sections on both ways", Entry(12340, 12350, 0, 105600, 105000).record, {c3, c2, n1, n2}},
      {"a zone from a section's end takes only the next", Entry(12340, 12350, 1, 105500, 106000).record, {n2}},
      {"station numbers", Entry(1, 2, 1, 104000, 104100).record, {n1}},
      {"a zone beyond the span", Entry(12340, 12350, 1, 109000, 110000).record, {}},
      {"another span", Entry(12340, 12360, 0).record, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SpanCoveredObjects(c.record, -1), c.covered) << c.what;

  int32_t ends[2] = {};
  EXPECT_TRUE(SpanCoveredObjects(Entry(12350, 12340, 2, 105000, 105100).record, -1, ends).empty());
  EXPECT_EQ(ends[0], 108500);
  EXPECT_EQ(ends[1], 104000);
  // From the first record down only: way 2's record is the second.
  EXPECT_TRUE(SpanCoveredObjects(Entry(12340, 12350, 2).record, 0).empty());
}

TEST_F(SpanLookupTest, AClosureReachingTheTrackEndIsRefusedInAGameThatSimulates) {
  ASSERT_TRUE(IsSimulatorMode());
  WarningRecord whole = Entry(12340, 12350, 1).record;
  whole.TimeStart = 1000;
  whole.TimeEnd = 5000;
  WarningRecord part = whole;
  part.DistanceFrom = 104500;
  part.DistanceTo = 106000;
  WarningRecord slow = whole;  // a speed limit, no closure
  whole.Vpas = whole.Vgr = whole.Vels = 0;
  part.Vpas = part.Vgr = part.Vels = 0;

  SetExchangeMode(Exchange::Local);
  EXPECT_TRUE(ClosureHitsTrackEnd(whole));
  EXPECT_EQ(WarningValidityCode(whole), kWarningClosesTrackEnd);
  EXPECT_FALSE(ClosureHitsTrackEnd(part));
  EXPECT_EQ(WarningValidityCode(part), 0);
  EXPECT_FALSE(ClosureHitsTrackEnd(slow));
  // Against field equipment the span's sections are not asked.
  SetExchangeMode(Exchange::Field);
  EXPECT_FALSE(ClosureHitsTrackEnd(whole));
}

TEST_F(SpanLookupTest, GetWarningInfoFindsTheWarningsCoveringAnObject) {
  const int32_t now = GameClock::Instance().Now();
  const auto put = [&](WarningEntry e, uint8_t type, int32_t end) {
    e.record.Type = type;
    e.record.TimeStart = 1000;
    e.record.TimeEnd = end;
    WarningsTableAppend(e);
  };
  const uint32_t n1 = Section("Н1П"), n2 = Section("Н2П"), n3 = Section("Н3П'2"), c2 = Section("Ч2П");
  const uint32_t station = Section("3П");
  EXPECT_EQ(GetWarningInfo(n1, nullptr, 1, 0), 0);  // no table
  put(Entry(12340, 12350, 1, 105000, 105600), 1, kNoDueWarning);  // Н1П and Н2П
  put(Entry(12350, 12340, 0, 105400, 105450), 1, kNoDueWarning);  // Н1П and Ч3П, any way
  put(Entry(12340, 12350, 2, 104000, 108500), 1, now);            // over, not counted
  put(Entry(12340, 12350, 1, 104000, 108500), 2, kNoDueWarning);  // another type
  WarningEntry atStation = Entry(12340, 0, 0);
  atStation.ZoneFrom = static_cast<int32_t>(station);
  put(atStation, 1, kNoDueWarning);

  const struct {
    uint32_t object;
    uint8_t type;
    int count;
  } cases[] = {{n1, 1, 2}, {n2, 1, 1}, {n3, 1, 0}, {c2, 1, 0}, {n3, 2, 1}, {station, 1, 1}, {Section("4П"), 1, 0}};
  for (const auto& c : cases) EXPECT_EQ(GetWarningInfo(c.object, nullptr, c.type, 0), c.count) << c.object;

  WarningRecord out[2] = {};
  EXPECT_EQ(GetWarningInfo(n1, out, 1, 1), 1);  // never more than asked for
  EXPECT_EQ(qz::Value(out[0].DistanceFrom), 105000);
  EXPECT_EQ(qz::Value(out[1].DistanceFrom), 0);
  EXPECT_EQ(GetWarningInfo(n1, out, 1, 2), 2);
  EXPECT_EQ(qz::Value(out[1].DistanceFrom), 105400);
  // An address that is no object record: the located stop.
  EXPECT_DEATH(GetWarningInfo(0x0FFFFFF0, nullptr, 1, 0), "Vel.warning");
  ClearWarningsTable();
}

}  // namespace

namespace {

TEST_F(SpanLookupTest, WarningWithinRightsFollowsTheOwnRowsStationsInANetworkedGame) {
  WarningRecord span = Entry(12340, 12350, 0).record;
  WarningRecord station = Entry(12340, 0, 0).record;
  WarningRecord mark = span;
  mark.Type = 4;
  WarningRecord other = span;
  other.Type = 3;
  const auto own = [](const char* role) {
    ClientTable::Instance().Clear();
    if (role == nullptr) return;
    ClientRecordView v;
    v.roleName = role;
    v.roleType = 2;
    ASSERT_EQ(ClientTable::Instance().Add(MakeClientRecord(v)), 0u);
    ASSERT_TRUE(LoadClientRights(0, role));
    // Both stations under their duty officers' direct control.
    SetStationMode(1, 1);
    SetStationMode(2, 1);
  };
  const struct {
    Exchange mode;
    const char* role;  // this workstation's own row, none when null
    bool span, station;
  } cases[] = {
      {Exchange::Local, nullptr, true, true},
      {Exchange::Server, nullptr, false, false},    // no own row: no rights
      {Exchange::Server, "ДСП_1", true, true},      // Березино's sections carry the haul
      {Exchange::Server, "ДСП_2", false, false},    // Озёрная's workstation: no right at Березино
      {Exchange::Pupil, "ДСП_1", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.role ? c.role : "-") + " " + std::to_string(int(c.mode)));
    SetExchangeMode(c.mode);
    own(c.role);
    EXPECT_EQ(WarningWithinRights(span), c.span);
    EXPECT_EQ(WarningWithinRights(station), c.station);
    EXPECT_TRUE(WarningWithinRights(mark));  // the peer link's right, with no link
    EXPECT_FALSE(WarningWithinRights(other));
  }
  ClientTable::Instance().Clear();
}

}  // namespace

namespace {

// The haul's way 1 runs Н1П (at Березино's station tracks), Н2П, Н3П'2 (the
// end of the track), 104000..108500.
TEST_F(SpanLookupTest, AdjustSpanEndsForEdgesMovesAnEndAtATrackEndInASimulatorOnly) {
  const SpanRecord way1 = SpanRecords()[0];
  ASSERT_EQ(static_cast<uint32_t>(qz::Value(way1.objectB)), Section("Н3П'2"));
  SetExchangeMode(Exchange::Local);
  ASSERT_TRUE(IsSimulatorMode());
  SpanRecord r = way1;
  AdjustSpanEndsForEdges(r);
  EXPECT_EQ(qz::Value(r.coordinateA), 104000) << "Н1П is no track end";
  EXPECT_EQ(qz::Value(r.coordinateB), 107000) << "the far end moves in by Н3П'2's 1500 m";
  EXPECT_EQ(qz::Value(r.objectA), qz::Value(way1.objectA));
  EXPECT_EQ(qz::Value(r.direction), 1);
  // Turned round, the track end at the first end moves that end up by its
  // length, as the rule is the same for both directions.
  SpanRecord turned = way1;
  turned.objectA = way1.objectB;
  turned.coordinateA = way1.coordinateB;
  turned.objectB = way1.objectA;
  turned.coordinateB = way1.coordinateA;
  AdjustSpanEndsForEdges(turned);
  EXPECT_EQ(qz::Value(turned.coordinateA), 110000);
  EXPECT_EQ(qz::Value(turned.coordinateB), 104000);
  // A record without objects keeps its ends.
  SpanRecord bare{};
  bare.coordinateA = 5000;
  bare.coordinateB = 6000;
  AdjustSpanEndsForEdges(bare);
  EXPECT_EQ(qz::Value(bare.coordinateA), 5000);
  EXPECT_EQ(qz::Value(bare.coordinateB), 6000);
  // Against field equipment nothing moves.
  SetExchangeMode(Exchange::Field);
  ASSERT_FALSE(IsSimulatorMode());
  r = way1;
  AdjustSpanEndsForEdges(r);
  EXPECT_EQ(qz::Value(r.coordinateB), 108500);
}

TEST_F(SpanLookupTest, SpanCoveredObjectsForWorkstationKeepsTheSectionsOfItsStations) {
  const uint32_t n1 = Section("Н1П"), n2 = Section("Н2П"), n3 = Section("Н3П'2");
  const std::vector<uint32_t> all = {n1, n2, n3};
  const WarningRecord whole = Entry(12340, 12350, 1).record;
  const WarningRecord part = Entry(12340, 12350, 1, 105600, 106000).record;
  // Outside a server every workstation operates every station.
  SetExchangeMode(Exchange::Local);
  EXPECT_EQ(SpanCoveredObjectsForWorkstation(whole, "ДСП_2"), all);
  EXPECT_EQ(SpanCoveredObjectsForWorkstation(whole, nullptr), all);
  // On the server a workstation keeps the sections of the stations its row
  // directs: the haul's sections are Березино's.
  SetExchangeMode(Exchange::Server);
  ClientTable::Instance().Clear();
  for (const char* role : {"ДСП_1", "ДСП_2"}) {
    ClientRecordView v;
    v.roleName = role;
    v.roleType = 2;
    const size_t row = ClientTable::Instance().Add(MakeClientRecord(v));
    ASSERT_TRUE(LoadClientRights(static_cast<int32_t>(row), role));
  }
  SetStationMode(1, 1);
  SetStationMode(2, 1);
  const struct {
    const char* what;
    const WarningRecord& record;
    const char* workstation;
    std::vector<uint32_t> covered;
  } cases[] = {
      {"Березино's workstation, the whole span", whole, "ДСП_1", all},
      {"Березино's workstation, a zone in Н2П", part, "ДСП_1", {n2}},
      {"Озёрная's workstation", whole, "ДСП_2", {}},
      {"a name no row has", whole, "ДСП_9", {}},
      {"no name", whole, nullptr, {}},
      {"a zone off the span", Entry(12340, 12350, 1, 109000, 110000).record, "ДСП_1", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SpanCoveredObjectsForWorkstation(c.record, c.workstation), c.covered) << c.what;
  ClientTable::Instance().Clear();
}

// A station warning takes its object's name, type and nature; a span's
// record has no object and is left alone.
TEST_F(SpanLookupTest, WarningObjectNameTakesTheStationObjectsNameTypeAndNature) {
  const uint32_t track = Section("3П");
  const o_base element(static_cast<recstore::DbAddr>(track));
  ASSERT_NE(element.Address(), 0u);
  WarningRecord r = Entry(12340, 0, 0).record;
  std::memset(r.ObjName, 'x', sizeof r.ObjName);
  r.ObjType = 77;
  r.ObjNature = 77;
  WarningObjectName(track, r);
  EXPECT_EQ(std::string(r.ObjName), std::string("3П") + '\x01');
  EXPECT_EQ(int{r.ObjType}, int{static_cast<uint8_t>(element.OBJTYPE)});
  EXPECT_EQ(int{r.ObjNature}, 1) << "a track section";
  // No object: the fields are cleared.
  WarningObjectName(0, r);
  EXPECT_EQ(std::string(r.ObjName, sizeof r.ObjName), std::string(sizeof r.ObjName, '\0'));
  EXPECT_EQ(int{r.ObjType}, 0);
  EXPECT_EQ(int{r.ObjNature}, 0);
  // A span's record keeps what it holds.
  WarningRecord span = Entry(12340, 12350, 1).record;
  std::memcpy(span.ObjName, "keep", 5);
  span.ObjNature = 9;
  WarningObjectName(track, span);
  EXPECT_STREQ(span.ObjName, "keep");
  EXPECT_EQ(int{span.ObjNature}, 9);
}

}  // namespace
