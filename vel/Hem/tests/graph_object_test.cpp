/*
 * Checks the train graph's global object through its public calls: distances between stations, the
 * dispatcher's area, accounting categories, free train indexes, and the search for rows and
 * events. Each test runs in a newly installed game and builds its state by writing a settings
 * file, pushing rows into stationRows or adding threads to vReal. Settings take effect through an
 * explicit load, except distances, which are looked up on request and then kept. Steps within a
 * test build on each other, so their order matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "hem_support.h"
#include "qzlib/OrdEsr.h"

namespace {

// Station numbers 12 and 34 are the stations with codes 1200 and 3400, as
// the station model tells the shared functions.
class TwoStations : public OE_t::Creator {
 public:
  void CodeOfNumber(int32_t& code, int32_t number) const override {
    code = number == 12 || number == 34 ? number * 100 : OE_t::kInvalid;
  }
  void NumberOfCode(int32_t& number, int32_t code) const override {
    number = code == 1200 || code == 3400 ? code / 100 : OE_t::kInvalid;
  }
};

// Registers the station model only after the base SetUp. The shared code gets a bare pointer to
// stations_, a member of the fixture, so TearDown must withdraw it before the fixture is
// destroyed.
class HemGraphObject : public HemGameTest {
 protected:
  void SetUp() override {
    HemGameTest::SetUp();
    SetOrdEsrCreator(&stations_);
  }
  void TearDown() override { SetOrdEsrCreator(nullptr); }
  static HemStationRow SpanRow(int32_t a, int32_t b) {
    HemStationRow r;
    r.FirstESR = a;
    r.SecondESR = b;
    return r;
  }
  TwoStations stations_;
};

TEST_F(HemGraphObject, StationsWithoutADistanceAreTenThousandApart) {
  THemGlobal& g = HEM_global();
  EXPECT_EQ(g.StationDistance(100, 200), 10000);
  EXPECT_EQ(SeriousErr(), "");
  // A span of the graph without its distance: the default too, and the
  // missing key is named once.
  g.stationRows.push_back(SpanRow(200, 100));
  EXPECT_EQ(g.StationDistance(100, 200), 10000);
  EXPECT_EQ(HemStationDistance(200, 100), 10000);
  const std::string log = SeriousErr();
  const std::string line = "ГИД расстояние_100-200 = ?";
  ASSERT_NE(log.find(line), std::string::npos) << log;
  // The first and last occurrence coincide, so the two lookups above logged the key just once.
  EXPECT_EQ(log.find(line), log.rfind(line));
}

TEST_F(HemGraphObject, DistanceKeysAnswerBothOrdersAndAreCached) {
  // The first key holds station numbers, yet the queries pass codes: 3400 and 1200 become 34 and
  // 12 through TwoStations. Codes 800 and 900 have no number there, so their key holds the codes
  // themselves.
  UseSettings("[ГИД]\r\nрасстояние_12-34=57\r\nрасстояние_900-800=33\r\n");
  THemGlobal& g = HEM_global();
  EXPECT_EQ(g.StationDistance(3400, 1200), 57);
  EXPECT_EQ(g.StationDistance(1200, 3400), 57);
  EXPECT_EQ(g.StationDistance(800, 900), 33);
  EXPECT_EQ(g.StationDistance(900, 800), 33);
  // The new settings hold no distances, so 57 and 33 can now come only from the values kept by the
  // earlier lookups.
  UseSettings("[ГИД]\r\n");
  EXPECT_EQ(g.StationDistance(3400, 1200), 57);
  EXPECT_EQ(g.StationDistance(800, 900), 33);
  // In the graph-only mode the span rows carry the distances.
  g.programMode |= kGraphOnlyMode;
  HemStationRow row = SpanRow(500, 400);
  row.Data = 21;
  g.stationRows.push_back(row);
  EXPECT_EQ(g.StationDistance(400, 500), 21);
}

TEST_F(HemGraphObject, TheAreaBracketsSayWhetherTheEndsBelongToIt) {
  struct Case {
    const char* value;
    std::vector<int32_t> area;
    bool logged;
  };
  // A bracket turned towards the pair includes its end, one turned away leaves it out: "[100 -
  // 200[" gives only 100. Excluding both ends is still well formed and logs nothing, while missing
  // brackets or trailing text give an empty area and a logged error.
  const Case cases[] = {
      {"[100 - 200]", {100, 200}, false}, {"]100 - 200[", {}, false},   {"[100 - 200[", {100}, false},
      {"]100-200]", {200}, false},        {"[100 - 999999]", {100}, false}, {"100 - 200", {}, true},
      {"[100 - 200] x", {}, true},        {"", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // A separate error folder for each case keeps the message of one malformed value out of the
    // next case's log.
    testsupport::TempFolder errors("hem-area");
    SetErrorFolder(errors.path().string());
    UseSettings(std::string("[настройка]\r\nУч/Тех=") + c.value + "\r\n");
    THemGlobal& g = HEM_global();
    g.LoadDispatcherArea();
    EXPECT_EQ(g.DispatcherArea(), c.area);
    const std::string log = errors.Read("serious.err");
    EXPECT_EQ(log.find("должна иметь вид [ESR1 - ESR2]") != std::string::npos, c.logged) << log;
  }
  THemGlobal& g = HEM_global();
  // The area is now just 100. Span 100-200 fails because 200 is outside, while the 0 in 0-100 does
  // not count against it.
  UseSettings("[настройка]\r\nУч/Тех=[100 - 200[\r\n");
  g.LoadDispatcherArea();
  EXPECT_TRUE(g.SpanInArea(0, 100));
  EXPECT_FALSE(g.SpanInArea(100, 200));
  // Without an area the row flags decide.
  UseSettings("[настройка]\r\n");
  g.LoadDispatcherArea();
  HemStationRow row = SpanRow(100, 200);
  row.flags = kRowInArea;
  g.stationRows.push_back(row);
  EXPECT_TRUE(g.SpanInArea(200, 100));
  EXPECT_FALSE(g.SpanInArea(0, 100));
}

TEST_F(HemGraphObject, AccountingCategoriesAreKeptInTheSettings) {
  // The zero under Категория1 is skipped without ending the list, but 0x5, which follows the
  // absent Категория3, is not loaded.
  UseSettings("[ГИД]\r\nКатегория0=0x10002\r\nКатегория1=0\r\nКатегория2=0x30004\r\nКатегория4=0x5\r\n");
  THemGlobal& g = HEM_global();
  g.LoadAccountingCategories();
  EXPECT_EQ(g.AccountingCategories(), (std::vector<uint32_t>{0x10002, 0x30004}));
  EXPECT_TRUE(g.IsAccountingCategoryKey(1u << 16 | 2u));
  EXPECT_FALSE(g.IsAccountingCategoryKey(0x5));

  g.AddAccountingCategory(0xA000B);
  g.SaveAccountingCategories();
  g.LoadAccountingCategories();
  EXPECT_EQ(g.AccountingCategories(), (std::vector<uint32_t>{0x10002, 0x30004, 0xA000B}));
  // Clearing must drop the saved list too: otherwise the next load would bring 0xA000B back from
  // the settings.
  g.ClearAccountingCategories();
  EXPECT_TRUE(g.AccountingCategories().empty());
  g.LoadAccountingCategories();
  EXPECT_EQ(g.AccountingCategories(), (std::vector<uint32_t>{0x10002, 0x30004})) << "from [ГИД] again";
}

TEST_F(HemGraphObject, AccountingCategoriesAreReadFromTheirOwnSectionFirstAndWrittenThereOnly) {
  struct Case {
    const char* settings;
    // The two sections are not merged: a category in [Учет] hides those in [ГИД], and a blank
    // Категория0 there falls back to [ГИД].
    std::vector<uint32_t> list;
  } const cases[] = {
      {"[Учет]\r\nКатегория0=0x103E6\r\n[ГИД]\r\nКатегория0=0x10002\r\n", {0x103E6}},
      {"[Учет]\r\nКатегория0=\r\n[ГИД]\r\nКатегория0=0x10002\r\n", {0x10002}},
      {"[Учет]\r\n", {}},
  };
  THemGlobal& g = HEM_global();
  for (const Case& c : cases) {
    UseSettings(c.settings);
    g.LoadAccountingCategories();
    EXPECT_EQ(g.AccountingCategories(), c.list) << c.settings;
  }
  UseSettings("[ГИД]\r\nКатегория0=0x10002\r\n");
  g.LoadAccountingCategories();
  // The list already holds 0x10002 from [ГИД], so the new category gets position 1 and is saved as
  // Категория1.
  g.AddAccountingCategory(0x3E90F9F);
  g.SaveAccountingCategories();
  char value[64] = {};
  ProfileReadString("Учет", "Категория1", "", value, sizeof value);
  EXPECT_STREQ(value, "0x3E90F9F");
  ProfileReadString("ГИД", "Категория1", "<none>", value, sizeof value);
  EXPECT_STREQ(value, "<none>") << "[ГИД] is only read";
  g.LoadAccountingCategories();
  EXPECT_EQ(g.AccountingCategories(), (std::vector<uint32_t>{0x10002, 0x3E90F9F}));
}

TEST_F(HemGraphObject, AnIndexIsTakenOnlyByAnotherUnitsThreadWithTheSameNumber) {
  THemGlobal& g = HEM_global();
  HemThread t;
  t.ident.numberTrain = 2001;
  // Copies 13 characters and the terminating zero.
  std::memcpy(t.ident.index, "1234 567 8901", 14);
  t.PeDBA = 5;
  const uint16_t own = g.vReal.At(g.vReal.Add(t))->ThId;
  EXPECT_FALSE(g.IsIndexFree(2001, "1234-567-8901", 0));  // separators differ only
  // Passing the thread's own ThId leaves it out of the comparison, so a train does not clash with
  // itself.
  EXPECT_TRUE(g.IsIndexFree(2001, "1234-567-8901", own));
  EXPECT_TRUE(g.IsIndexFree(2002, "1234 567 8901", 0));
  EXPECT_TRUE(g.IsIndexFree(2001, "1234 567 8902", 0));
  EXPECT_TRUE(g.IsIndexFree(2001, nullptr, 0));
  EXPECT_TRUE(g.IsIndexFree(2001, "1234", 0));
  g.vReal.At(0)->PeDBA = 0x10000000;  // a mark holds no index
  EXPECT_TRUE(g.IsIndexFree(2001, "1234 567 8901", 0));
}

TEST_F(HemGraphObject, TheRowAtAHeightIsTheLastShownRowAboveIt) {
  THemGlobal& g = HEM_global();
  EXPECT_EQ(g.StationRowAt(10), -1);
  // Row 1 has y = -1 and is never the answer; the others cover 0-20, 40-60 and 60-90. A height of
  // 200, below them all, still gives row 3.
  for (const auto& [y, h] : {std::pair{0, 20}, {-1, 20}, {40, 20}, {60, 30}}) {
    HemStationRow r;
    r.y = y;
    r.height = h;
    g.stationRows.push_back(r);
  }
  EXPECT_EQ(g.StationRowAt(5), 0);
  EXPECT_EQ(g.StationRowAt(30), 0);  // between rows: the last above
  EXPECT_EQ(g.StationRowAt(45), 2);
  EXPECT_EQ(g.StationRowAt(200), 3);
  // Only rows 0 and 1 remain in the search, and row 1 is not shown, so the answer falls back to
  // row 0.
  g.shownRowEnd = 2;
  EXPECT_EQ(g.StationRowAt(200), 0);
}

TEST_F(HemGraphObject, TheEventNearAStationIsSoughtOnTheNearestRowsFirst) {
  THemGlobal& g = HEM_global();
  // Rows top to bottom: stations 10, 20, 30, 40, 50 with the spans between.
  for (int32_t code : {10, 20, 30, 40, 50}) {
    HemStationRow r;
    r.FirstESR = code;
    g.stationRows.push_back(r);
  }
  HemEvent events[4] = {Event(ha_STOP, 100, 50), Event(ha_MOVE, 150, 50, 40), Event(ha_STOP, 200, 20),
                        Event(ha_START, 220, 20)};
  HemThread t = Thread(events, 4);
  // Events 2 and 3 are both at station 20; the earlier one is returned.
  EXPECT_EQ(g.EventIndexNearStation(20, &t), 2);  // a station event there
  EXPECT_EQ(g.EventIndexNearStation(40, &t), 1);  // a span touching it
  // Station 30: one row below (40) before one row above (20).
  EXPECT_EQ(g.EventIndexNearStation(30, &t), 1);
  EXPECT_EQ(g.EventIndexNearStation(10, &t), 2);  // 20 is next to it
  EXPECT_EQ(g.EventIndexNearStation(99, &t), -1);
  EXPECT_EQ(g.EventIndexNearStation(20, nullptr), -1);
  // The search stops at fact, so the events at 20 and on the span no longer count.
  t.fact = 1;  // only the event at 50, four rows below 10
  EXPECT_EQ(g.EventIndexNearStation(10, &t), 0);
}

TEST_F(HemGraphObject, ANewGraphHasItsDocumentedDefaults) {
  const THemGlobal& g = HEM_global();
  EXPECT_EQ(g.options, 0x202200u);
  EXPECT_EQ(g.options2, 0x3E0021u);
  const HemDisplayFilter f = g.DisplayFilter();
  EXPECT_EQ(f.realMask, 127u);
  // 117 is 127 without the bits 2 and 8, so the two masks differ by default.
  EXPECT_EQ(f.normMask, 117u);
  EXPECT_EQ(g.wayRowHeight, 12);
  EXPECT_EQ(g.rowMarker, -1);
  EXPECT_EQ(g.vReal.Count(), 0);
}

}  // namespace
