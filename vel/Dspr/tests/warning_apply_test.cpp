// Warnings entered, changed and cancelled through ApplyWarning on the sample
// haul, and the timed pass marking their zones as the test moves the game
// clock.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../../NetGame/ModelInterface/tests/sample_model.h"
#include "Dspr/ForecastShell.h"
#include "Dspr/SpanTable.h"
#include "Dspr/WarningApply.h"
#include "Dspr/WarningRecord.h"
#include "Dspr/WarningServices.h"
#include "Dspr/Warnings.h"
#include "Dspr/WarningsFile.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "qzlib/Exchange.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "wl/filedialog.h"
#include "wl/lang.h"
#include "qzlib/Packed.h"
#include "recstore/engine.h"
#include "testsupport/support.h"

namespace {

constexpr int32_t T = 36000;

// The haul of the sample: way 1 Н1П, Н2П, Н3П'2 and way 2 Ч3П, Ч2П, Ч1П'2,
// 1500 m each from 104000 up.
class WarningApplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Install();
    ASSERT_TRUE(testsupport::CopySample(dir_ / "model"));
    ASSERT_TRUE(LoadSampleModel(dir_ / "model"));
    BuildSpanTable();
    ASSERT_EQ(SpanRecords().size(), 2u);
    At(T);
    SetNextWarningMoment(kNoDueWarning);
  }
  void TearDown() override {
    ClearWarningsTable();
    SetExchangeMode(Exchange::Field);
    recstore::Close();
    StationTable().clear();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
  }
  // The clock stands at `t`; the cycle step's test runs the pass when due.
  static void At(int32_t t) {
    GameClock::Instance().Set(t, 0);
    ASSERT_EQ(GameClock::Instance().Now(), t);
    if (NextWarningMoment() != kNoDueWarning && NextWarningMoment() <= t) WarningsTimedPass();
  }
  static uint32_t Section(const std::string& name) { return o_base(name + '\x01', true).Address(); }
  static uint8_t Broked(const std::string& name) {
    obj_rec rec{};
    EXPECT_TRUE(ReadObjectRecord(Section(name), rec)) << name;
    return static_cast<uint8_t>(rec.OBJ_BROKED);
  }
  static WarningRecord Span(int32_t way, int32_t from, int32_t to, int32_t speed, int32_t start, int32_t end) {
    WarningRecord r = FreshWarningRecord();
    r.Type = 1;
    r.EsrOne = 12340;
    r.EsrTwo = 12350;
    r.Way = way;
    r.DistanceFrom = from;
    r.DistanceTo = to;
    r.Vpas = r.Vgr = r.Vels = speed;
    r.TimeStart = start;
    r.TimeEnd = end;
    return r;
  }
  GameSlots game_;
  testsupport::TempFolder dir_{"warning-apply"};
};

TEST_F(WarningApplyTest, WarningsPassMarksTheZoneAnHourAheadWhileInForceAndClearsItAfter) {
  const struct {
    const char* what;
    int32_t speed;
    uint8_t ahead, inForce;
  } kinds[] = {{"speed warning", 40, 0xA0, 0x60}, {"track-work window", 0, 0x90, 0x50}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.what);
    At(T);
    // Ч2П carries marks of its own in the low nibble, kept throughout.
    o_base own(Section("Ч2П"));
    own.OBJ_BROKED = 0x05;
    own.SetMarking(0);
    ASSERT_EQ(Broked("Ч2П"), 0x05);
    WarningRecord r = Span(2, 105600, 106900, k.speed, T + 7200, T + 10800);
    ASSERT_TRUE(ApplyWarning(r, kWarningNew)) << WarningLastError();
    EXPECT_NE(r.Id, 0);
    EXPECT_EQ(NextWarningMoment(), T + 3600);
    EXPECT_EQ(Broked("Ч2П"), 0x05);
    const struct {
      int32_t t;
      uint8_t broked;
    } steps[] = {{T + 3599, 0x05}, {T + 3600, uint8_t(k.ahead | 5)}, {T + 7199, uint8_t(k.ahead | 5)},
                 {T + 7200, uint8_t(k.inForce | 5)}, {T + 10799, uint8_t(k.inForce | 5)},
                 // a pass late by several seconds still clears the ended one
                 {T + 10805, 0x05}};
    for (const auto& s : steps) {
      At(s.t);
      EXPECT_EQ(Broked("Ч2П"), s.broked) << s.t;
      EXPECT_EQ(Broked("Ч3П"), 0) << "outside the zone";
      EXPECT_EQ(Broked("Н2П"), 0) << "the other way";
    }
    EXPECT_EQ(NextWarningMoment(), kNoDueWarning);
    ClearWarningsTable();
  }
}

TEST_F(WarningApplyTest, ApplyWarningRefusesDuplicatesUnchangedChangesAndClosuresOfTheTrackEnd) {
  SetExchangeMode(Exchange::Local);
  WarningRecord first = Span(2, 105600, 106900, 40, T, T + 7200);
  ASSERT_TRUE(ApplyWarning(first, kWarningNew));
  EXPECT_EQ(Broked("Ч2П") & 0xF0, 0x60);

  const struct {
    const char* what;
    WarningRecord record;
    bool entered;
    int code;
  } cases[] = {
      {"a speed warning over it", Span(2, 106000, 106500, 60, T + 3600, T + 9000), false, kWarningDuplicate},
      {"a track-work window over it", Span(2, 106000, 106500, 0, T + 3600, T + 9000), true, 0},
      {"a speed warning on the other way", Span(1, 106000, 106500, 60, T, T + 9000), true, 0},
      {"a speed warning after it", Span(2, 106000, 106500, 60, T + 7201, T + 9000), true, 0},
      {"an end before its start", Span(2, 104100, 104200, 60, T + 600, T + 600), false, kWarningBadTimes},
      {"a closure to the track end", Span(1, 0, 0, 0, T, T + 600), false, kWarningOk},  // invalid: the caller asks
      {"a first station the composition lacks", Span(2, 104100, 104200, 60, T, T + 600), false, kWarningNoPlace},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what) == "a first station the composition lacks") c.record.EsrOne = 200;
    SetWarningComment(c.record, "Ремонт пути");
    const uint32_t block = WarningCommentBlock(c.record);
    EXPECT_EQ(ApplyWarning(c.record, kWarningNew), c.entered);
    EXPECT_EQ(WarningLastError(), c.code);
    if (!c.entered) {
      // The refused text is released, and the caller holds none.
      EXPECT_EQ(WarningCommentBlock(c.record), 0u);
      WarningRecord probe = c.record;
      SetWarningCommentBlock(probe, block);
      EXPECT_FALSE(WarningHasComment(probe));
    } else {
      EXPECT_EQ(WarningCommentText(c.record), "Ремонт пути");
    }
  }
  EXPECT_EQ(WarningValidityCode(Span(1, 0, 0, 0, T, T + 600)), kWarningClosesTrackEnd);

  // The same record again changes nothing.
  const size_t count = WarningsTableCount();
  WarningRecord same = first;
  EXPECT_FALSE(ApplyWarning(same, kWarningChange1));
  EXPECT_EQ(WarningsTableCount(), count);
}

TEST_F(WarningApplyTest, APointRestrictionCoversNinetyNineMetres) {
  WarningRecord point = Span(2, 105450, 0, 25, T, T + 600);
  ASSERT_TRUE(ApplyWarning(point, kWarningNew));
  EXPECT_EQ(Broked("Ч3П") & 0xF0, 0x60);  // 105450..105549 reaches into Ч2П
  EXPECT_EQ(Broked("Ч2П") & 0xF0, 0x60);
  EXPECT_EQ(Broked("Ч1П'2") & 0xF0, 0);
  WarningEntry stored{};
  ASSERT_TRUE(WarningsTableAt(0, stored));
  EXPECT_EQ(qz::Value(stored.ZoneFrom), 105450);
  EXPECT_EQ(qz::Value(stored.ZoneTo), 105549);
}

TEST_F(WarningApplyTest, AChangeMovesTheMarksAndACancellationRemovesTheEntryAndClearsThem) {
  SetExchangeMode(Exchange::Local);
  WarningRecord r = Span(2, 104100, 104200, 40, T, T + 7200);
  ASSERT_TRUE(ApplyWarning(r, kWarningNew));
  EXPECT_EQ(Broked("Ч3П") & 0xF0, 0x60);

  // A change to a closure reaching the track end is refused whole: the
  // stored entry and its marks stay.
  WarningRecord closure = r;
  closure.DistanceFrom = 107500;
  closure.DistanceTo = 108400;
  closure.Vpas = closure.Vgr = closure.Vels = 0;
  EXPECT_FALSE(ApplyWarning(closure, kWarningChange1));
  EXPECT_EQ(WarningLastError(), kWarningClosesTrackEnd);
  WarningEntry stored{};
  ASSERT_TRUE(WarningsTableAt(0, stored));
  EXPECT_EQ(qz::Value(stored.record.Vpas), 40);
  EXPECT_EQ(Broked("Ч3П") & 0xF0, 0x60);
  EXPECT_EQ(Broked("Ч1П'2") & 0xF0, 0);

  // A change to Ч2П moves the marks there.
  WarningRecord moved = r;
  moved.DistanceFrom = 106000;
  moved.DistanceTo = 106100;
  ASSERT_TRUE(ApplyWarning(moved, kWarningChange1));
  EXPECT_EQ(Broked("Ч3П") & 0xF0, 0);
  EXPECT_EQ(Broked("Ч2П") & 0xF0, 0x60);

  CancelWarning(moved);
  ASSERT_TRUE(ApplyWarning(moved, kWarningChangeOrCancel));
  EXPECT_EQ(WarningsTableCount(), 0u);
  EXPECT_EQ(Broked("Ч2П") & 0xF0, 0);
  // An unknown Id changes nothing.
  EXPECT_FALSE(ApplyWarning(moved, kWarningChange1));
}

// The movement keeps its restriction profiles under the count of table
// changes: each entry, change and removal moves it, a record refused for
// its times before it reaches the table does not, and a second game counts
// on its own.
TEST_F(WarningApplyTest, EveryTableChangeEmptiesTheUnitsRestrictionData) {
  const auto changes = [] { return WarningsSingleton::Instance().UnitCacheChanges(); };
  const uint64_t start = changes();
  WarningRecord bad = Span(2, 104100, 104200, 40, T + 100, T);
  EXPECT_FALSE(ApplyWarning(bad, kWarningNew));
  EXPECT_EQ(changes(), start) << "refused for its times";
  WarningRecord r = Span(2, 104100, 104200, 40, T, T + 7200);
  ASSERT_TRUE(ApplyWarning(r, kWarningNew));
  EXPECT_EQ(changes(), start + 1) << "entered";
  WarningRecord moved = r;
  moved.DistanceFrom = 106000;
  moved.DistanceTo = 106100;
  ASSERT_TRUE(ApplyWarning(moved, kWarningChange1));
  EXPECT_EQ(changes(), start + 2) << "changed";
  CancelWarning(moved);
  ASSERT_TRUE(ApplyWarning(moved, kWarningChangeOrCancel));
  ASSERT_EQ(WarningsTableCount(), 0u);
  EXPECT_EQ(changes(), start + 3) << "removed";
  {
    GameSlots other;
    other.Install();
    EXPECT_EQ(changes(), 0u) << "another game's count";
  }
  EXPECT_EQ(changes(), start + 3);
}

TEST_F(WarningApplyTest, ATrainWarningLastsFromItsEntryUntilCancelled) {
  WarningRecord r = FreshWarningRecord();
  r.Type = 1;
  r.DistanceFrom = 0x1234;  // the unit
  r.DistanceTo = 2;         // its train
  r.Vpas = r.Vgr = r.Vels = 40;
  r.TimeStart = 5;
  r.TimeEnd = 6;
  std::strcpy(r.IndexPE, "2001");
  ASSERT_TRUE(ApplyWarning(r, kWarningNew)) << WarningLastError();
  EXPECT_EQ(qz::Value(r.TimeStart), T);
  EXPECT_EQ(qz::Value(r.TimeEnd), kNoDueWarning);
  EXPECT_TRUE(FindTrainWarning(0x1234, 0, 2, 1, nullptr));
  CancelWarning(r);
  ASSERT_TRUE(ApplyWarning(r, kWarningChangeOrCancel));
  EXPECT_FALSE(FindTrainWarning(0x1234, 0, 2, 1, nullptr));
}

}  // namespace

namespace {

// The sample's speed warning over Ч2П with its comment, a window over Н2П and
// a train's warning.
class WarningsFileTest : public WarningApplyTest {
 protected:
  void EnterThree() {
    WarningRecord speed = Span(2, 105600, 106900, 40, T, kNoDueWarning);
    SetWarningComment(speed, "Ремонт пути");
    ASSERT_TRUE(ApplyWarning(speed, kWarningNew)) << WarningLastError();
    WarningRecord window = Span(1, 105600, 106900, 0, T + 600, T + 4200);
    ASSERT_TRUE(ApplyWarning(window, kWarningNew)) << WarningLastError();
    WarningRecord train = FreshWarningRecord();
    train.Type = 1;
    train.DistanceFrom = 0x1234;
    train.DistanceTo = 2;
    train.Vpas = train.Vgr = train.Vels = 25;
    std::strcpy(train.IndexPE, "2001");
    ASSERT_TRUE(ApplyWarning(train, kWarningNew)) << WarningLastError();
    ASSERT_EQ(WarningsTableCount(), 3u);
  }
  std::string path_ = (dir_ / "warning.wrn").string();
};

TEST_F(WarningsFileTest, AnEmptyTableSavesTheHeaderAndACountOfNothing) {
  std::string reason;
  ASSERT_TRUE(SaveWarningsFileTo(path_, reason)) << reason;
  const std::string bytes = testsupport::ReadFile(path_);
  EXPECT_EQ(bytes, std::string("QZ HEM \0\0" "5.2 build 1214\0" "\0\0\0\0", 28));
  EnterThree();
  ASSERT_TRUE(LoadWarningsFileFrom(path_, reason)) << reason;
  EXPECT_EQ(WarningsTableCount(), 0u);
  EXPECT_EQ(Broked("Ч2П") & 0xF0, 0) << "the cancelled warning's marks are cleared";
}

TEST_F(WarningsFileTest, SavedWarningsComeBackInPlaceOfThoseInForceWithTheirTexts) {
  EnterThree();
  std::string reason;
  ASSERT_TRUE(SaveWarningsFileTo(path_, reason)) << reason;
  const std::string bytes = testsupport::ReadFile(path_);
  // Three records, one text block "Ремонт пути" and its zero.
  EXPECT_EQ(bytes.size(), 28 + 3 * 97 + 4 + std::strlen("Ремонт пути") + 1);

  // Other warnings in force: they go, the file's come with new ids.
  ClearWarningsTable();
  WarningRecord other = Span(2, 104100, 104200, 60, T, T + 600);
  ASSERT_TRUE(ApplyWarning(other, kWarningNew));
  ASSERT_TRUE(LoadWarningsFileFrom(path_, reason)) << reason;
  ASSERT_EQ(WarningsTableCount(), 2u) << "the train's warning is not restored";
  WarningEntry speed{}, window{};
  ASSERT_TRUE(WarningsTableAt(0, speed));
  ASSERT_TRUE(WarningsTableAt(1, window));
  EXPECT_EQ(WarningCommentText(speed.record), "Ремонт пути");
  EXPECT_EQ(qz::Value(speed.record.Vpas), 40);
  EXPECT_FALSE(WarningHasComment(window.record));
  EXPECT_TRUE(IsTrackWorkWindow(window.record));
  EXPECT_EQ(Broked("Ч3П") & 0xF0, 0) << "the replaced warning's marks are cleared";
  EXPECT_EQ(Broked("Ч2П") & 0xF0, 0x60);
  EXPECT_EQ(Broked("Н2П") & 0xF0, 0x90);
}

TEST_F(WarningsFileTest, EveryCutOrDamagedFileIsRefusedAndLeavesTheWarningsInForce) {
  EnterThree();
  std::string reason;
  ASSERT_TRUE(SaveWarningsFileTo(path_, reason)) << reason;
  const std::string bytes = testsupport::ReadFile(path_);
  std::vector<std::string> bad;
  for (size_t n = 0; n < bytes.size(); ++n) bad.push_back(bytes.substr(0, n));
  bad.push_back(bytes + '\0');
  std::string count = bytes;
  count[24] = 4;  // more records than the file holds
  bad.push_back(count);
  std::string text = bytes;
  std::memset(text.data() + 28 + 97, 0xFF, 4);  // the text block's length
  bad.push_back(text);
  const std::string damaged = (dir_ / "damaged.wrn").string();
  for (const std::string& b : bad) {
    testsupport::WriteFile(damaged, b);
    EXPECT_FALSE(LoadWarningsFileFrom(damaged, reason)) << b.size();
    EXPECT_FALSE(reason.empty());
    ASSERT_EQ(WarningsTableCount(), 3u) << b.size();
  }
  EXPECT_FALSE(LoadWarningsFileFrom((dir_ / "absent.wrn").string(), reason));
  EXPECT_EQ(WarningsTableCount(), 3u);
}

TEST_F(WarningsFileTest, CancelAllWarningsEndsOnAnEntryItsCancellationLeaves) {
  EnterThree();
  // The train warning cancelled in the table stays there after a mode-3
  // cancellation of an already cancelled record.
  WarningEntry train{};
  ASSERT_TRUE(WarningsTableAt(2, train));
  train.record.Vpas = -1;
  WarningsTableReplace(2, train);
  CancelAllWarnings();
  EXPECT_EQ(WarningsTableCount(), 0u);
}

}  // namespace

namespace {

TEST_F(WarningsFileTest, TheReloadJoinsTheDefaultFilesWarningsAndRefusesThoseInForce) {
  WarningsReloadFromLog();  // no file: nothing
  EXPECT_EQ(WarningsTableCount(), 0u);
  EnterThree();
  std::string reason;
  const std::string path = WarningFilePath();
  EXPECT_EQ(std::filesystem::path(path).filename(), "warning.wrn");
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  ASSERT_TRUE(SaveWarningsFileTo(path, reason)) << reason;
  WarningsReloadFromLog();
  EXPECT_EQ(WarningsTableCount(), 3u) << "each of the file's warnings is in force already";
  ClearWarningsTable();
  WarningsReloadFromLog();
  EXPECT_EQ(WarningsTableCount(), 2u);
}

}  // namespace

namespace {

// The sample's warnings file is what the table saves for its one warning:
// 40 km/h on way 2 of Березино – Озёрная over Ч2П alone, from the lesson's
// start until cancelled, "Ремонт пути"; loaded, it frames Ч2П in force.
TEST_F(WarningsFileTest, TheSampleFileIsWhatTheTableSavesForItsWarning) {
  constexpr int32_t kLessonStart = 1725264000;  // 02.09.2024 08:00:00 game time
  At(kLessonStart);
  WarningRecord speed = Span(2, 105600, 106900, 40, kLessonStart, kNoDueWarning);
  SetWarningComment(speed, "Ремонт пути");
  ASSERT_TRUE(ApplyWarning(speed, kWarningNew)) << WarningLastError();
  std::string reason;
  ASSERT_TRUE(SaveWarningsFileTo(path_, reason)) << reason;
  const std::string sample = (std::filesystem::path(VEL_SAMPLE_DIR) / "warning.wrn").string();
  const std::string saved = testsupport::ReadFile(path_);
  EXPECT_EQ(saved, testsupport::ReadFile(sample));

  CancelAllWarnings();
  EXPECT_EQ(Broked("Ч2П") & 0xF0, 0);
  ASSERT_TRUE(LoadWarningsFileFrom(sample, reason)) << reason;
  ASSERT_EQ(WarningsTableCount(), 1u);
  WarningEntry loaded{};
  ASSERT_TRUE(WarningsTableAt(0, loaded));
  EXPECT_EQ(WarningCommentText(loaded.record), "Ремонт пути");
  EXPECT_EQ(qz::Value(loaded.record.Vpas), 40);
  EXPECT_EQ(Broked("Ч2П") & 0xF0, 0x60);
  EXPECT_EQ(Broked("Ч3П") & 0xF0, 0);
  EXPECT_EQ(Broked("Ч1П'2") & 0xF0, 0);
}

}  // namespace

namespace {

// Every cut of the sample's file, at every length short of the whole, is
// refused with its reason before anything changes: the sample's warning
// loaded before stays in force, framed on Ч2П.
TEST_F(WarningsFileTest, EveryCutOfTheSampleFileIsRefusedAndLeavesTheTableAsItWas) {
  constexpr int32_t kLessonStart = 1725264000;
  At(kLessonStart);
  const std::string sample = (std::filesystem::path(VEL_SAMPLE_DIR) / "warning.wrn").string();
  std::string reason;
  ASSERT_TRUE(LoadWarningsFileFrom(sample, reason)) << reason;
  ASSERT_EQ(WarningsTableCount(), 1u);
  WarningEntry before{};
  ASSERT_TRUE(WarningsTableAt(0, before));
  const std::string bytes = testsupport::ReadFile(sample);
  ASSERT_GT(bytes.size(), 28u + 97u) << "the sample holds its warning and its text";
  const std::string cut = (dir_ / "cut.wrn").string();
  for (size_t n = 0; n < bytes.size(); ++n) {
    testsupport::WriteFile(cut, bytes.substr(0, n));
    reason.clear();
    EXPECT_FALSE(LoadWarningsFileFrom(cut, reason)) << n << " bytes";
    EXPECT_FALSE(reason.empty()) << n << " bytes";
    ASSERT_EQ(WarningsTableCount(), 1u) << n << " bytes";
    WarningEntry now{};
    ASSERT_TRUE(WarningsTableAt(0, now));
    ASSERT_EQ(std::memcmp(&now, &before, sizeof now), 0) << n << " bytes: the entry, its text block included";
  }
  EXPECT_EQ(WarningCommentText(before.record), "Ремонт пути");
  EXPECT_EQ(Broked("Ч2П") & 0xF0, 0x60);
  // The whole file still loads: it takes the place of the warning in force.
  ASSERT_TRUE(LoadWarningsFileFrom(sample, reason)) << reason;
  EXPECT_EQ(WarningsTableCount(), 1u);
  EXPECT_EQ(Broked("Ч2П") & 0xF0, 0x60);
}

}  // namespace

namespace {

// The menu's write asks a save dialog for the file and writes the table
// there; its read asks an open dialog for an existing file and puts the
// file's warnings in place of those in force.
TEST_F(WarningsFileTest, TheMenuCommandsWriteAndReadTheFileTheDialogsChoose) {
  LoadLanguage(25);
  // The dialog hook goes again however the test ends.
  struct HookGone {
    ~HookGone() { wl::testing::SetFileDialogHook(nullptr); }
  } hookGone;
  EnterThree();
  EXPECT_NE(WarningsTableCount(), 0u);
  std::vector<wl::testing::FileDialogRecord> asked;
  wl::testing::SetFileDialogHook([&](const wl::testing::FileDialogRecord& r) -> std::optional<std::string> {
    asked.push_back(r);
    return path_;
  });
  SaveWarningsFile(nullptr);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].save);
  EXPECT_EQ(asked[0].defaultExtension, "wrn");
  // The file types are the pack's filter text.
  EXPECT_EQ(asked[0].filter, "Предупреждения (*.wrn)|*.wrn|Все файлы (*.*)|*.*|");
  EXPECT_EQ(testsupport::ReadFile(path_), WarningsFileBytes());

  CancelAllWarnings();
  EXPECT_EQ(WarningsTableCount(), 0u);
  LoadWarningsFile(nullptr);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_FALSE(asked[1].save);
  EXPECT_NE(asked[1].flags & wl::OFN_FILEMUSTEXIST, 0u);
  EXPECT_EQ(asked[1].filter, asked[0].filter);
  EXPECT_EQ(WarningsTableCount(), 2u) << "the file's warnings but the train's";

  // A cancelled dialog writes and reads nothing.
  wl::testing::SetFileDialogHook([](const wl::testing::FileDialogRecord&) { return std::optional<std::string>(""); });
  std::filesystem::remove(path_);
  SaveWarningsFile(nullptr);
  EXPECT_FALSE(std::filesystem::exists(path_));
  LoadWarningsFile(nullptr);
  EXPECT_EQ(WarningsTableCount(), 2u);
  wl::testing::SetFileDialogHook(nullptr);
}

}  // namespace
