#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Asoup_lang/AsoupStore.h"
#include "Hem/HemIdentity.h"
#include "Hem/HemSums.h"
#include "Hem/HemFile.h"
#include "Hem/HemGlobal.h"
#include "hem_support.h"
#include "qzlib/ByteImage.h"
#include "qzlib/GameClock.h"
#include "qzlib/Packed.h"

namespace {

constexpr time_t kNow = 1'000'000;

// Where two byte strings first differ (npos when they are equal), so that
// a failure names the byte instead of printing both files.
size_t FirstDifference(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return i;
  return a.size() == b.size() ? std::string::npos : n;
}

class HemFile : public HemGameTest {
 protected:
  void SetUp() override {
    HemGameTest::SetUp();
    GameClock::Instance().Set(kNow, 0);
  }

  // A thread of vReal with the given events (fact first) and id.
  int32_t AddThread(uint16_t id, int32_t pe, std::vector<HemEvent> events, int32_t fact, int32_t number = 0) {
    HemThread t;
    t.ThId = id;
    t.PeDBA = pe;
    t.ident.numberTrain = number;
    // A thread of the program carries its number's category.
    HemApplyCategory(t, HEM_global());
    Vect_thread& v = HEM_global().vReal;
    const int32_t index = v.AddRaw(t, true);
    EXPECT_GE(index, 0);
    EXPECT_TRUE(v.LoadEvents(index, events, fact));
    // ... and the sums its last normalisation left.
    HemComputeSumsOfShift(*v.At(index), kNow, HEM_global());
    return index;
  }
  static HemEvent Span(uint32_t cat, time_t moment, int32_t from, int32_t to, int32_t position) {
    HemEvent e = Event(cat, moment, from, to);
    e.Waynum = position;
    return e;
  }
  static HemEvent Station(uint32_t cat, time_t moment, int32_t esr, int32_t way) {
    HemEvent e = Event(cat, moment, esr, 1);
    e.Waynum = way;
    return e;
  }
  // A fresh game for the restore, with the settings of this test.
  HemRestoreResult RestoreInNewGame(const std::string& bytes, HemRestoreOptions options = {}) {
    NewGame();
    if (options.now == 0) options.now = kNow;
    return HemRestoreFromBytes(HEM_global(), bytes, options);
  }
  // A game after the fixture's own; the one before it ends first.
  void NewGame() {
    next_.reset();
    next_ = std::make_unique<GameSlots>();
    next_->Install();
    GameClock::Instance().Set(kNow, 0);
  }
  void EndGame() { next_.reset(); }
  std::unique_ptr<GameSlots> next_;

  std::vector<HemEvent> EventsOf(uint16_t id) {
    Vect_thread& v = HEM_global().vReal;
    const int32_t index = v.IndexOf(id);
    if (index < 0) return {};
    const auto span = v.Events(index);
    return {span.begin(), span.end()};
  }

  // A version-0 header with the given build text.
  static std::string Header(const std::string& build, uint16_t version = 0) {
    qz::ByteWriter w;
    w.Bytes(kHemFileTag, 7);
    w.U16(version);
    if (version == 0) {
      w.Bytes(build);
      w.U8(0);
    }
    return std::string(w.Out());
  }
  // Empty station tables, vReal of the given bytes, no warnings, no ASOUP.
  static std::string Body(const std::string& threads, int32_t threadCount) {
    qz::ByteWriter w;
    w.I32(0);
    w.I32(0);
    w.I32(0);
    w.I32(threadCount);
    w.Bytes(threads);
    w.I32(0);
    w.I32(0);
    return std::string(w.Out());
  }
  static std::string Record(const HemThread& t, int32_t fact, int32_t predict) {
    HemThreadRecord r = t.ToRecord();
    r.fact = fact;
    r.predict = predict;
    qz::ByteWriter w;
    w.Record(r);
    return std::string(w.Out());
  }
  static std::string Events(const std::vector<HemEvent>& events) {
    qz::ByteWriter w;
    WriteEventRecords(w, events);
    return std::string(w.Out());
  }
};

TEST_F(HemFile, AFileBeginsWithTheTagTheVersionAndTheBuildText) {
  const std::string bytes = HEM_global().SaveGraph();
  ASSERT_GE(bytes.size(), kHemHeaderSize);
  const std::string expected("QZ HEM \0\0" "5.2 build 1214\0", kHemHeaderSize);
  EXPECT_EQ(bytes.substr(0, kHemHeaderSize), expected);
  // An empty graph: three empty station tables, no threads, no warnings, no
  // ASOUP threads.
  qz::ByteReader in(std::string_view(bytes).substr(kHemHeaderSize));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(in.I32(), 0) << i;
  // Block 10, the empty ASOUP message store, ends the file.
  AsoupMessageStore store;
  EXPECT_TRUE(AsoupStoreLoad(store, in));
  EXPECT_TRUE(in.AtEnd());
}

TEST_F(HemFile, ARoundTripKeepsRowsThreadsEventsAndItemsByteForByte) {
  THemGlobal& g = HEM_global();
  std::vector<HemStationRow> rows;
  ASSERT_EQ(HemParseStationList("12340-12350*", [](int32_t n) { return n; }, rows), 0);
  g.stationRows = rows;
  g.rowGroups.push_back(HemRowGroup{2, 3, 3, {0, 0, 0, 0}, 0, 1, 0});
  g.rowLines.push_back(HemRowLine{4, 1, 0x10});
  AddThread(7, 5,
            {Station(ha_FORMED, 900, 12340, 3), Station(ha_START, 910, 12340, 3), Station(ha_STOP, 990, 12350, 1),
             Span(ha_MOVE, 2000, 12340, 12350, 400)},
            3, 2001);
  // A station's way thread (no unit) with a predicted event.
  AddThread(9, HemPseudoPe(false, 1, 2, 3), {Station(ha_EMPTY2USED, 800, 12350, 1), Station(ha_STOP, 5000, 12350, 1)},
            1);
  THemGlobal::SpecInfoItem withText, plain;
  withText.bytes[0] = 4;
  withText.bytes[21] = 1;  // a text block follows
  withText.text = "текст";
  withText.hasText = true;
  plain.bytes[3] = 9;
  g.specInfo[7] = {withText, plain};

  const std::string first = g.SaveGraph();
  HemRestoreOptions options;
  options.savedGame = true;  // the unit's thread keeps its unit
  const HemRestoreResult r = RestoreInNewGame(first, options);
  EXPECT_EQ(r.status, HemRestoreStatus::Restored);
  EXPECT_EQ(r.threads, 2);
  // The rows are the axis's own; the restore passes them over.
  HEM_global().stationRows = rows;
  HEM_global().rowGroups.push_back(HemRowGroup{2, 3, 3, {0, 0, 0, 0}, 0, 1, 0});
  HEM_global().rowLines.push_back(HemRowLine{4, 1, 0x10});
  EXPECT_EQ(HEM_global().specInfo[7].size(), 2u);
  EXPECT_EQ(EventsOf(9).size(), 2u);
  const std::string second = HEM_global().SaveGraph();
  EXPECT_EQ(FirstDifference(second, first), std::string::npos);
}

// A thread that stopped on three spans in a row, which meet at two stations
// with nothing between: the restore puts in the stop and start implied at
// each, not one a restore, so what it writes out restores to the same graph.
TEST_F(HemFile, ARestoreImpliesEveryStopBetweenSpansAtOnce) {
  AddThread(7, 5,
            {Station(ha_START, 1000, 12340, 1), Span(ha_SPANSTOP, 1100, 12340, 12350, 100),
             Span(ha_SPANSTOP, 1400, 12350, 12360, 100), Span(ha_SPANSTOP, 1700, 12360, 12370, 100)},
            4, 2001);
  HemRestoreOptions options;
  options.savedGame = true;
  ASSERT_EQ(RestoreInNewGame(HEM_global().SaveGraph(), options).status, HemRestoreStatus::Restored);
  std::vector<std::pair<uint32_t, int32_t>> stops;
  for (const HemEvent& e : EventsOf(7))
    if (e.Cat == ha_STOP || e.Cat == ha_START) stops.emplace_back(e.Cat, e.ESR);
  EXPECT_EQ(stops, (std::vector<std::pair<uint32_t, int32_t>>{
                       {ha_START, 12340}, {ha_STOP, 12350}, {ha_START, 12350}, {ha_STOP, 12360}, {ha_START, 12360}}));
  const std::string once = HEM_global().SaveGraph();
  ASSERT_EQ(RestoreInNewGame(once, options).status, HemRestoreStatus::Restored);
  EXPECT_EQ(FirstDifference(HEM_global().SaveGraph(), once), std::string::npos);
}

TEST_F(HemFile, PartialRestoreCutsTheFactEventsBackToTheGameTime) {
  UseSettings("[ГИД]\r\nрасстояние_12340-12350=2000\r\n");
  const time_t now = 1000;
  // A way thread of a station: the restore does not normalise it.
  HemThread t;
  t.ThId = 3;
  t.PeDBA = HemPseudoPe(false, 1, 2, 3);
  const std::vector<HemEvent> events{Station(ha_START, 900, 12340, 1), Span(ha_MOVE, 950, 12340, 12350, 300),
                                     Span(ha_MOVE, 1100, 12340, 12350, 900), Span(ha_MOVE, 1200, 12340, 12350, 1500),
                                     Station(ha_THROUGH, 1300, 12350, 1)};
  const std::string bytes =
      Header(kHemBuildText) + Body(Record(t, 4, 1) + Events(events), 1);
  HemRestoreOptions options;
  options.now = now;
  options.full = false;
  const HemRestoreResult r = RestoreInNewGame(bytes, options);
  ASSERT_EQ(r.status, HemRestoreStatus::Restored);
  const std::vector<HemEvent> got = EventsOf(3);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].Moment, 900);
  EXPECT_EQ(got[1].Moment, 950);
  // Interpolated from the span event before it: 300 + (1000-950)*(900-300)/150.
  EXPECT_EQ(got[2].Moment, now);
  EXPECT_EQ(got[2].Waynum, 500);
  // The later fact event is gone; the predicted one stays.
  EXPECT_EQ(got[3].Cat, uint32_t(ha_THROUGH));
  EXPECT_EQ(got[3].Moment, 1300);
  EXPECT_EQ(HEM_global().vReal.At(0)->fact, 3);
}

TEST_F(HemFile, HeadersAndVersions) {
  std::string text;
  struct Case {
    std::string header;
    int32_t version;
    bool supported;
  };
  const Case cases[] = {
      {Header(std::string(77, 'x')), 0, true},           // the longest build text
      {Header(std::string(78, 'x')), -1, false},         // no zero byte within 78
      {Header("5.3 build 1"), 0, false},                 // a newer build
      {Header("5.2 build 1000"), 0, true},               // an older build reads as current
      {Header("", 0x310), 0x310, true},
      {Header("", 0x311), 0x311, false},
      {"QZ HEX " + std::string(2, '\0'), -1, false},
      {"QZ H", -1, false},
  };
  for (const Case& c : cases) {
    qz::ByteReader in(c.header);
    const int32_t version = HemReadFileHeader(in, text);
    EXPECT_EQ(version, c.version) << c.header;
    EXPECT_EQ(HemIsFileVersionSupported(version, HemBuildNumber(text.c_str())), c.supported) << c.header;
  }
  EXPECT_EQ(HemBuildNumber("5.2 build 1214"), (HemBuild{5, 2, 1214}));
  EXPECT_EQ(HemBuildNumber("0."), HemBuild{});
  EXPECT_EQ(HemBuildNumber("5.2653"), HemBuild{});
}

TEST_F(HemFile, ANewerBuildIsRefusedWithItsMessageAndNothingIsRead) {
  HemThread t;
  t.ThId = 4;
  const std::string bytes = Header("5.3 build 1") + Body(Record(t, 1, 0) + Events({Station(ha_STOP, 10, 1, 1)}), 1);
  const HemRestoreResult r = RestoreInNewGame(bytes);
  EXPECT_EQ(r.status, HemRestoreStatus::BadVersion);
  EXPECT_NE(r.message.find("HEM ver.5.3 build 1(0) для VEL ver.5.2 build 1214"), std::string::npos) << r.message;
  EXPECT_EQ(HEM_global().vReal.Count(), 0);
}

TEST_F(HemFile, AnOldNumberedFileIsConverted) {
  // Version 0x310: station rows of 62 bytes, 181-byte threads, 24-byte
  // events.
  qz::ByteWriter w;
  w.Bytes(Header("", 0x310));
  w.I32(1);
  w.Zeros(62);
  w.I32(0);
  w.I32(0);
  w.I32(1);
  uint8_t old[181] = {};
  const int32_t firstLoco = 77, number = 2001, fact = 2;
  std::memcpy(old, &firstLoco, 4);
  std::memcpy(old + 4, &number, 4);                     // numberTrain
  const uint16_t id = 21;
  std::memcpy(old + 4 + (98 - 48), &id, 2);             // ThId
  const uint32_t flags = TF_ACCOUNT | TF_NOTACCOUNT;
  std::memcpy(old + 4 + (100 - 48), &flags, 4);         // flags_data
  std::memcpy(old + 4 + (142 - 48), &fact, 4);          // fact
  w.Bytes(old, sizeof old);
  for (int i = 0; i < fact; ++i) {
    uint8_t e[24] = {};
    const uint32_t cat = i == 0 ? ha_START : ha_THROUGH;
    const int32_t moment = 100 + i * 60, esr = 12340 + i * 10;
    std::memcpy(e, &cat, 4);
    e[4] = 0x20;  // Ops, widened
    std::memcpy(e + 5, &moment, 4);
    std::memcpy(e + 9, &esr, 4);
    w.Bytes(e, sizeof e);
  }
  w.I32(0);
  w.I32(0);
  const HemRestoreResult r = RestoreInNewGame(std::string(w.Out()));
  ASSERT_EQ(r.status, HemRestoreStatus::Restored);
  Vect_thread& v = HEM_global().vReal;
  ASSERT_EQ(v.Count(), 1);
  const HemThread* t = v.At(0);
  EXPECT_EQ(t->ThId, 21);
  EXPECT_EQ(qz::Value(t->ident.numberTrain), 2001);
  EXPECT_EQ(qz::Value(t->ident.numLoc[0]), 77);
  EXPECT_TRUE(t->flags_data & TF_NEED_ACCMARK);
  EXPECT_FALSE(t->flags_data & TF_NOTACCOUNT);
  const std::vector<HemEvent> events = EventsOf(21);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].Cat, uint32_t(ha_THROUGH));
  EXPECT_EQ(events[1].Ops, 0x20);
  EXPECT_EQ(events[1].Moment, 160);
  EXPECT_EQ(events[1].ESR, 12350);
}

TEST_F(HemFile, RestoreTrustsNoCount) {
  HemThread t;
  t.ThId = 5;
  const std::string header = Header(kHemBuildText);
  const std::vector<std::string> damaged = {
      header + Body(Record(t, 1000000, 0), 1),                   // events beyond the bytes left
      header + Body(Record(t, -1, 0), 1),                        // a negative count
      header + Body("", -5),                                     // a negative thread count
      header + Body(Record(t, 0, 0), 0x7FFFFFFF),               // more threads than bytes
      header + std::string("\xFF\xFF\xFF\x7F", 4),               // a row count past the end
  };
  for (const std::string& bytes : damaged) {
    const HemRestoreResult r = RestoreInNewGame(bytes);
    EXPECT_EQ(r.status, HemRestoreStatus::Damaged);
    EXPECT_EQ(HEM_global().vReal.Count(), 0);
  }
  // A thread of another vector's id is skipped whole: the second thread
  // with id 5 brings no events to the first.
  const std::string twice = header + Body(Record(t, 1, 0) + Events({Station(ha_STOP, 10, 1, 1)}) + Record(t, 1, 0) +
                                              Events({Station(ha_START, 20, 1, 1)}),
                                          2);
  const HemRestoreResult r = RestoreInNewGame(twice);
  EXPECT_EQ(r.status, HemRestoreStatus::Restored);
  EXPECT_EQ(r.threads, 1);
  EXPECT_EQ(EventsOf(5).size(), 1u);
}

TEST_F(HemFile, MarksWithoutAUnitAndTheirItemsAreReadPast) {
  HemThread mark;
  mark.ThId = 6;
  mark.PeDBA = -5;
  HemThreadRecord r = mark.ToRecord();
  r.fact = 1;
  r.specInfo = 1;
  qz::ByteWriter w;
  w.Record(r);
  WriteEventRecords(w, std::vector<HemEvent>{Station(ha_WARN_ON, 10, 12340, 1)});
  w.I32(2);
  uint8_t item[37] = {};
  w.Bytes(item, sizeof item);
  item[21] = 1;
  w.Bytes(item, sizeof item);
  HemWriteBlock(w, "abc");
  HemThread next;
  next.ThId = 8;
  const std::string bytes = Header(kHemBuildText) +
                            Body(std::string(w.Out()) + Record(next, 1, 0) + Events({Station(ha_STOP, 10, 12340, 2)}), 2);
  const HemRestoreResult result = RestoreInNewGame(bytes);
  ASSERT_EQ(result.status, HemRestoreStatus::Restored);
  EXPECT_EQ(HEM_global().vReal.IndexOf(6), -1);
  EXPECT_EQ(EventsOf(8).size(), 1u);
  EXPECT_TRUE(HEM_global().specInfo.empty());
}

// A thread's special-information text whose length is more than the file
// holds, or more than any text may be, is refused before anything is
// allocated: the file counts as damaged and the log names the length.
TEST_F(HemFile, ASpecialInformationTextLengthBeyondTheBytesOrTheBoundIsRefused) {
  const struct {
    int32_t length;
    const char* logged;
  } cases[] = {{100, "длиной 100 "}, {-1, "длиной -1 "}, {(1 << 20) + 1, "длиной 1048577 "}, {0x7FFFFFFF, "длиной 2147483647 "}};
  for (const auto& c : cases) {
    HemThread t;
    t.ThId = 6;
    t.PeDBA = 5;
    HemThreadRecord r = t.ToRecord();
    r.fact = 1;
    r.specInfo = 1;
    qz::ByteWriter w;
    w.Record(r);
    WriteEventRecords(w, std::vector<HemEvent>{Station(ha_STOP, 10, 12340, 1)});
    w.I32(1);
    uint8_t item[37] = {};
    item[21] = 1;
    w.Bytes(item, sizeof item);
    w.I32(c.length);
    w.Bytes(std::string_view("abc"));
    const std::string bytes = Header(kHemBuildText) + Body(std::string(w.Out()), 1);
    const HemRestoreResult result = RestoreInNewGame(bytes);
    EXPECT_EQ(result.status, HemRestoreStatus::Damaged) << c.length;
    EXPECT_TRUE(HEM_global().specInfo.empty()) << c.length;
    EXPECT_NE(SeriousErr().find(c.logged), std::string::npos) << c.length;
  }
}

TEST_F(HemFile, ShiftFileNames) {
  struct Case {
    const char* moment;  // UTC, as the game clock keeps it
    const char* name;
  };
  const Case cases[] = {
      {"2026-12-02 06:59", "26120118.hem"}, {"2026-12-02 07:00", "26120206.hem"},
      {"2026-12-02 18:59", "26120206.hem"}, {"2026-12-02 19:00", "26120218.hem"},
      {"2026-12-01 03:00", "26113018.hem"}, {"2027-01-01 00:00", "26123118.hem"},
  };
  for (const Case& c : cases) {
    struct tm tm {};
    ASSERT_NE(strptime(c.moment, "%Y-%m-%d %H:%M", &tm), nullptr);
    EXPECT_EQ(HemShiftFileName(timegm(&tm)), c.name) << c.moment;
  }
}

TEST_F(HemFile, GraphFilePathsFollowTheSettings) {
  const std::string folder = folder_.path().string();
  UseSettings("[пути]\r\nЧерныйЯщик=" + folder + "\r\n[отладка]\r\nСохранениеГИД=выкл\r\n");
  const time_t t = 7 * 3600;  // 01.01.1970 07:00
  EXPECT_EQ(HemGraphFilePath(kHemShiftFile, t), folder + "/70010106.hem");
  EXPECT_EQ(HemGraphFilePath(kHemWorkCopy, t), std::nullopt);
  EXPECT_EQ(HemGraphFilePath(kHemServerCopy, t), std::nullopt);
  UseSettings("[пути]\r\nЧерныйЯщик=" + folder + "\r\nВыводНаСервер=" + folder + "/server\r\n");
  EXPECT_EQ(HemGraphFilePath(kHemWorkCopy, t), folder + "/worksave.hem");
  EXPECT_EQ(HemGraphFilePath(kHemServerCopy, t), folder + "/server/70010106.hem");
}

class HemFileOnDisk : public HemFile {
 protected:
  void SetUp() override {
    HemFile::SetUp();
    UseSettings("[пути]\r\nЧерныйЯщик=" + folder_.path().string() + "\r\n");
  }
  std::string WorkCopy() const { return folder_.Read("worksave.hem"); }
};

TEST_F(HemFileOnDisk, SavingWaitsForTheRestoreAndThenForItsInterval) {
  NewGame();
  THemGlobal& g = HEM_global();
  g.graphActive = 1;
  g.SaveAll(false);
  EXPECT_FALSE(folder_.Exists("worksave.hem"));  // no restore has run
  g.RestoreGraph();                               // no working copy yet
  AddThread(4, 3, {Station(ha_STOP, 100, 12340, 1)}, 1);
  g.SaveAll(true);  // the first timed call only notes the time
  EXPECT_FALSE(folder_.Exists("worksave.hem"));
  GameClock::Instance().Set(kNow + kHemSaveInterval - 1, 0);
  g.SaveAll(true);
  EXPECT_FALSE(folder_.Exists("worksave.hem"));
  GameClock::Instance().Set(kNow + kHemSaveInterval, 0);
  g.SaveAll(true);
  EXPECT_EQ(WorkCopy(), g.SaveGraph());
  EXPECT_TRUE(folder_.Exists(HemShiftFileName(kNow + kHemSaveInterval)));
  // The end of the game saves at once.
  AddThread(5, 3, {Station(ha_STOP, 200, 12340, 2)}, 1);
  const std::string last = g.SaveGraph();
  EndGame();
  EXPECT_EQ(WorkCopy(), last);
}

TEST_F(HemFileOnDisk, ABadWorkingCopyIsPutAsideAndTheGraphStartsEmpty) {
  const std::string bad = Header("9.9 build 1") + Body("", 0);
  folder_.Write("worksave.hem", bad);
  THemGlobal& g = HEM_global();
  g.graphActive = 1;
  g.RestoreGraph();
  EXPECT_EQ(g.vReal.Count(), 0);
  EXPECT_EQ(folder_.Read("worksave.hem.bad"), bad);
  EXPECT_NE(SeriousErr().find("Отсутствует функция преобразования HEM ver.9.9 build 1"), std::string::npos);
  // This run's save writes a working copy of its own beside it.
  g.SaveAll(false);
  EXPECT_EQ(WorkCopy(), g.SaveGraph());
  EXPECT_EQ(folder_.Read("worksave.hem.bad"), bad);
}

TEST_F(HemFileOnDisk, ASavedGraphIsRestoredByTheNextGame) {
  THemGlobal& g = HEM_global();
  g.graphActive = 1;
  g.RestoreGraph();
  AddThread(4, 3, {Station(ha_FORMED, 100, 12340, 1), Station(ha_START, 110, 12340, 1)}, 2, 2001);
  AddThread(5, 8, {Station(ha_STOP, 200, 12350, 2)}, 1, 1);
  g.SaveAll(false);
  NewGame();
  HEM_global().RestoreGraph();
  ASSERT_EQ(HEM_global().vReal.Count(), 2);
  EXPECT_EQ(EventsOf(4).size(), 2u);
  // No saved game is continued: the threads leave their units.
  EXPECT_EQ(HEM_global().vReal.FindById(4)->PeDBA, 0);
  EXPECT_EQ(qz::Value(HEM_global().vReal.FindById(4)->ident.numberTrain), 2001);
}

// "СохранениеГИД" off keeps the working copy from being written, and only
// that: the copy a previous game left is restored all the same.
TEST_F(HemFileOnDisk, SavingTheGraphSwitchedOffStillRestoresTheWorkingCopy) {
  THemGlobal& g = HEM_global();
  g.graphActive = 1;
  g.RestoreGraph();
  AddThread(4, 3, {Station(ha_STOP, 100, 12340, 1)}, 1);
  g.SaveAll(false);
  const std::string saved = WorkCopy();
  ASSERT_FALSE(saved.empty());
  UseSettings("[пути]\r\nЧерныйЯщик=" + folder_.path().string() + "\r\n[отладка]\r\nСохранениеГИД=нет\r\n");
  NewGame();
  THemGlobal& next = HEM_global();
  next.graphActive = 1;
  next.RestoreGraph();
  EXPECT_EQ(next.vReal.Count(), 1) << "the working copy is read";
  AddThread(5, 8, {Station(ha_STOP, 200, 12350, 2)}, 1, 1);
  next.SaveAll(false);
  EXPECT_EQ(WorkCopy(), saved) << "and never written";
}

TEST_F(HemFileOnDisk, TheSharedShiftFileIsReadAgainOnlyWhenItChanged) {
  // Two workstations' graphs in the shared folder's current shift file.
  const std::filesystem::path net = folder_.path() / "net";
  std::filesystem::create_directories(net);
  const std::string shift = (net / HemShiftFileName(kNow)).string();
  auto share = [&](int threads) {
    NewGame();
    for (int i = 0; i < threads; ++i) AddThread(uint16_t(20 + i), 3, {Station(ha_STOP, 100 + i, 12340, 1)}, 1);
    const std::string bytes = HEM_global().SaveGraph();
    EndGame();
    testsupport::WriteFile(shift, bytes);
    return bytes;
  };
  UseSettings("[пути]\r\nЧерныйЯщик=" + folder_.path().string() + "\r\n[ГИД]\r\nСеть_ГИД=" + net.string() + "\r\n");
  THemGlobal& g = HEM_global();
  g.NetHemInit();
  EXPECT_EQ(g.NetHemRefresh(), 0) << "no shift file yet";
  const std::string first = share(1);
  EXPECT_EQ(g.NetHemRefresh(), 1);
  EXPECT_EQ(g.vReal.Count(), 1);
  EXPECT_EQ(WorkCopy(), first) << "the shared file becomes the working copy";
  EXPECT_EQ(g.NetHemRefresh(), 0) << "unchanged";

  share(2);
  std::error_code ec;
  std::filesystem::last_write_time(shift, std::filesystem::last_write_time(shift) + std::chrono::seconds(5), ec);
  EXPECT_EQ(g.NetHemRefresh(), 1);
  EXPECT_EQ(g.vReal.Count(), 2) << "the old threads went, the file's came";
  EXPECT_EQ(g.NetHemRefresh(), 0);
  g.eventsLeftOut = true;  // the last read left future events out
  EXPECT_EQ(g.NetHemRefresh(), 1);
  EXPECT_EQ(g.vReal.Count(), 2);

  // A workstation without the setting shares nothing.
  UseSettings("[пути]\r\nЧерныйЯщик=" + folder_.path().string() + "\r\n");
  g.NetHemInit();
  g.eventsLeftOut = true;
  EXPECT_EQ(g.NetHemRefresh(), 0);
}

}  // namespace

TEST_F(HemFile, WarningsReadBackAreWrittenAgainWithTheirTexts) {
  // A kind-1 warning without a text, a kind-2 one with a text block (the
  // field at 70 holds the writer's address), a kind-2 one without a text,
  // which the reader does not take, and a kind-1 one whose distance from
  // (the bytes after the kind) is 1200 m.
  auto warning = [](uint8_t kind, uint8_t mark, uint32_t textField, int32_t from = 0) {
    std::string r(97, '\0');
    r[14] = static_cast<char>(kind);
    std::memcpy(r.data() + 15, &from, 4);
    r[40] = static_cast<char>(mark);
    std::memcpy(r.data() + 70, &textField, 4);
    return r;
  };
  qz::ByteWriter w;
  w.I32(0);
  w.I32(0);
  w.I32(0);
  w.I32(0);
  w.I32(4);
  w.Bytes(warning(1, 0x11, 0));
  w.Bytes(warning(2, 0x22, 0x0804A0C0u));
  w.I32(5);
  w.Bytes("скор5");
  w.Bytes(warning(2, 0x33, 0));
  w.Bytes(warning(1, 0x44, 0, 1200));
  w.I32(0);
  const std::string file = Header(kHemBuildText) + std::string(w.Out());
  ASSERT_EQ(RestoreInNewGame(file, {}).status, HemRestoreStatus::Restored);
  ASSERT_EQ(HEM_global().restoredWarnings.size(), 3u);

  const std::string saved = HEM_global().SaveGraph();
  qz::ByteReader in(std::string_view(saved).substr(kHemHeaderSize + 16));
  ASSERT_EQ(in.I32(), 3);
  std::string first(97, '\0'), second(97, '\0'), third(97, '\0');
  in.Bytes(first.data(), 97);
  EXPECT_EQ(first, warning(1, 0x11, 0));
  in.Bytes(second.data(), 97);
  EXPECT_EQ(second, warning(2, 0x22, 1)) << "the address becomes the mark 1";
  EXPECT_EQ(in.I32(), 5);
  std::string text(5, '\0');
  in.Bytes(text.data(), 5);
  EXPECT_EQ(text, "скор5");
  in.Bytes(third.data(), 97);
  EXPECT_EQ(third, warning(1, 0x44, 0, 1200));
  EXPECT_EQ(in.I32(), 0) << "no ASOUP threads";
  AsoupMessageStore store;
  EXPECT_TRUE(AsoupStoreLoad(store, in));
  EXPECT_TRUE(in.AtEnd());

  // And the saved file restores the same three.
  ASSERT_EQ(RestoreInNewGame(saved, {}).status, HemRestoreStatus::Restored);
  ASSERT_EQ(HEM_global().restoredWarnings.size(), 3u);
  EXPECT_EQ(qz::Value(HEM_global().restoredWarnings[1].text), "скор5");
}
