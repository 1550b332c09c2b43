// The KTS controller on a small record store of one station: which reports
// become checks, and what the alarm step raises or skips at their due time.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Lgk/KtsController.h"
#include "Lgk/LgkConfirmation.h"
#include "Lgk/LgkEvents.h"
#include "Lgk/LgkTable.h"
#include "Lgk/ObjectChangeStats.h"
#include "Se/ModelMemory.h"
#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "Se/composition/StationLoading.h"
#include "platform/sound.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/text_utils.h"
#include "recstore/engine.h"
#include "recstore/opening.h"
#include "recstore/schema.h"
#include "testsupport/support.h"
#include "wl/lang.h"
#include "wl/testing.h"
#include "wl/types.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kNow = 100000;

class KtsControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Install();
    StationRecord station{};
    std::strcpy(station.StationName, "Березино");
    station.EsrCode = 12340;
    station.Number = 1;
    StationTable() = {station};
    ASSERT_TRUE(ProfileSetFile(folder_.Write("ambrin.ini", "[настройка]\r\n").c_str()));
    ResetStationIdentityCaches();
    previousErrorFolder_ = ErrorFolder();
    fs::create_directories(folder_ / "err");
    SetErrorFolder((folder_ / "err").string());
    GameClock::Instance().Set(kNow, 0);

    recstore::Close();
    const fs::path store = folder_ / "store";
    fs::create_directories(store);
    recstore::PrepareStoreDictionary(store);
    recstore::OpenStoreFiles(store, true);
    switch_ = MakeObject("СТР1", 2, 5, 3, 2);
    section_ = MakeObject("ИУ2", 3, 6, 4, 2);
    other_ = MakeObject("СТР3", 2, 7, 6, 2);
    ModelMemory::Instance().SetCount(16);

    folder_.Write("a.wav", "RIFF");
    sound_ = (folder_ / "a.wav").string();

    InitKtsStationStates(kNow - 1000);
    KtsStationStateOf(1)->state = 1;
    LgkTable& table = CreateLgkTable();
    LgkStationRecord& b = table.Station(1);
    b.valid = 1;
    std::strcpy(b.name, "Березино");
    b.delay = 5;
    b.ktsDelay = 10;
    entry_ = AddEntry(b, "СТР1", 30);
    std::strcpy(entry_->soundFile, sound_.c_str());
    auto t = std::make_unique<LgkObjectEntry>();
    std::strcpy(t->name, "@стр");
    t->objectType = kLgkObjectSwitch;
    t->faultType = kLgkSwitchControlLost;
    t->checkDelay = 0;
    t->entryOn = 1;
    template_ = t.get();
    b.templates.emplace(std::pair{kLgkObjectSwitch, kLgkSwitchControlLost}, std::move(t));
    controller_ = &CreateKtsController();
    queue_ = &CreateLgkEventQueue();
    if (auto* recording = dynamic_cast<plat::RecordingSoundSink*>(&LgkAlarmSoundSink())) recording->Clear();
  }
  void TearDown() override {
    wl::testing::SetMessageBoxHook(nullptr);
    recstore::Close();
    StationTable().clear();
    ResetStationIdentityCaches();
    SetErrorFolder(previousErrorFolder_);
  }

  recstore::DbAddr MakeObject(const char* name, int type, int16_t index, int16_t x, int16_t y) {
    recstore::ObjRec rec{};
    std::string key = name;
    key += '\x01';
    std::memcpy(rec.OBJNAME, key.data(), key.size());
    rec.OBJTYPE = static_cast<char>(type);
    rec.HARD_POS = index;
    rec.OBJ_X = x;
    rec.OBJ_Y = y;
    EXPECT_EQ(recstore::CreateRecord(rec), recstore::kOk);
    recstore::DbAddr address = 0;
    recstore::GetCurrentRecord(&address);
    return address;
  }
  static LgkObjectEntry* AddEntry(LgkStationRecord& station, const char* name, int32_t delay) {
    auto e = std::make_unique<LgkObjectEntry>();
    std::strcpy(e->name, name);
    std::strcpy(e->objectTypeText, "СТР");
    e->objectType = kLgkObjectSwitch;
    e->faultType = kLgkSwitchControlLost;
    e->checkDelay = delay;
    e->entryOn = 1;
    station.entries.push_back(std::move(e));
    return station.entries.back().get();
  }
  LgkStationRecord& Station() { return LgkTableOfGame()->Station(1); }
  void ScheduleSwitch(const std::vector<recstore::DbAddr>& related = {}, const std::vector<int32_t>& states = {}) {
    controller_->Schedule(switch_, kLgkSwitchControlLost, related.data(), static_cast<int32_t>(related.size()),
                          states.data(), static_cast<int32_t>(states.size()));
  }
  // Runs the alarm step at `time` and gives the records it queued.
  std::vector<LgkEventRecord> RaiseAt(int32_t time) {
    GameClock::Instance().Set(time, 0);
    RaiseDueAlarms();
    std::vector<LgkEventRecord> out;
    LgkEventRecord r;
    while (queue_->TakeFront(r)) out.push_back(r);
    return out;
  }
  std::vector<std::string> Played() {
    auto* recording = dynamic_cast<plat::RecordingSoundSink*>(&LgkAlarmSoundSink());
    return recording ? recording->Played() : std::vector<std::string>{};
  }
  bool SoundObservable() { return dynamic_cast<plat::RecordingSoundSink*>(&LgkAlarmSoundSink()) != nullptr; }
  std::string Errors() const {
    const fs::path file = folder_ / "err" / "serious.err";
    return fs::exists(file) ? testsupport::ReadFile(file) : std::string();
  }

  GameSlots game_;
  testsupport::TempFolder folder_{"kts-controller"};
  std::string previousErrorFolder_;
  std::string sound_;
  recstore::DbAddr switch_ = 0, section_ = 0, other_ = 0;
  LgkObjectEntry* entry_ = nullptr;
  LgkObjectEntry* template_ = nullptr;
  KtsController* controller_ = nullptr;
  LgkEventQueue* queue_ = nullptr;
};

// Reports that make no check: each row changes one condition of the
// station or the entry from the set-up, in which a report makes one.
TEST_F(KtsControllerTest, AReportMakesACheckOnlyAtAStationOnLongEnough) {
  struct Case {
    const char* what;
    int32_t ktsState;
    int32_t switchedAgo;
    int32_t ktsDelay;
    uint8_t controlOn;
    bool valid;
    bool scheduled;
  };
  for (const Case& c : {Case{"the set-up", 1, 1000, 10, 1, true, true},
                        Case{"KTS off", 0, 1000, 10, 1, true, false},
                        Case{"control off", 1, 1000, 10, 0, true, false},
                        Case{"within the KTS delay", 1, 5, 10, 1, true, false},
                        Case{"on for 20 s, check delay 30", 1, 20, 0, 1, true, false},
                        Case{"on for 31 s, check delay 30", 1, 31, 0, 1, true, true},
                        Case{"no settings record", 1, 1000, 10, 1, false, false}}) {
    controller_->RemovePending(switch_);
    KtsStationStateOf(1)->state = c.ktsState;
    KtsStationStateOf(1)->switchedAt = kNow - c.switchedAgo;
    Station().ktsDelay = c.ktsDelay;
    Station().controlOn = c.controlOn;
    Station().valid = c.valid ? 1 : 0;
    ScheduleSwitch();
    EXPECT_EQ(controller_->IsPending(switch_), c.scheduled) << c.what;
  }

  // An object no entry or template names makes none either.
  Station().valid = 1;
  Station().ktsDelay = 10;
  Station().controlOn = 1;
  KtsStationStateOf(1)->state = 1;
  KtsStationStateOf(1)->switchedAt = kNow - 1000;
  controller_->Schedule(section_, kLgkSwitchControlLost, nullptr, 0, nullptr, 0);
  EXPECT_FALSE(controller_->IsPending(section_));
}

TEST_F(KtsControllerTest, ASecondReportReplacesThePendingCheckAndItIsDueAfterTheDelays) {
  ScheduleSwitch();
  GameClock::Instance().Set(kNow + 10, 0);
  ScheduleSwitch();
  controller_->Schedule(other_, kLgkSwitchControlLost, nullptr, 0, nullptr, 0);  // template, delay 0
  const std::vector<KtsPendingCheck> pending = controller_->Pending();
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending[0].object, other_) << "sorted by due time";
  EXPECT_EQ(pending[0].dueAt, kNow + 10 + 5);
  EXPECT_EQ(pending[1].object, switch_);
  EXPECT_EQ(pending[1].createdAt, kNow + 10);
  EXPECT_EQ(pending[1].dueAt, kNow + 10 + 30 + 5) << "check delay plus station delay after the second report";

  EXPECT_TRUE(controller_->IsEventPending(switch_));
  controller_->CancelPendingEvent(other_);
  EXPECT_FALSE(controller_->IsEventPending(other_));
  EXPECT_TRUE(controller_->IsEventPending(switch_));
}

// The recorder schedules an event as the report of its code's fault type,
// with the related objects and excusing states it is given; a code no entry
// checks for, or no fault type at all, makes nothing.
TEST_F(KtsControllerTest, TheRecorderReportsItsCodeAsTheFaultTypeChecked) {
  const recstore::DbAddr related[] = {section_};
  const int32_t states[] = {1, 2};
  KtsRecordAccess(switch_, kLgkSwitchControlLost, related, 1, states, 2);
  std::vector<KtsPendingCheck> pending = controller_->Pending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].object, switch_);
  EXPECT_EQ(pending[0].faultType, kLgkSwitchControlLost);
  EXPECT_EQ(pending[0].relatedCount, 1);
  EXPECT_EQ(pending[0].related[0], section_);
  EXPECT_EQ(pending[0].stateCount, 2);
  EXPECT_EQ(pending[0].excusingStates[1], 2);
  for (int32_t code : {int32_t{kLgkSignalAspect}, -1, kLgkFaultTypeCount, 1000}) {
    KtsRecordAccess(other_, code, nullptr, 0, nullptr, 0);
    EXPECT_FALSE(controller_->IsPending(other_)) << code;
  }
}

// The link alarm of a station: set with its time, read back; a station out
// of range is ignored.
TEST_F(KtsControllerTest, TheLinkAlarmOfAStationIsSetWithItsTime) {
  EXPECT_EQ(LgkLinkAlarmOf(1)->up, false);
  LgkAlarmSet(1, true);
  EXPECT_TRUE(LgkLinkAlarmOf(1)->up);
  EXPECT_EQ(LgkLinkAlarmOf(1)->setAt, kNow);
  GameClock::Instance().Set(kNow + 7, 0);
  LgkAlarmSet(1, false);
  EXPECT_FALSE(LgkLinkAlarmOf(1)->up);
  EXPECT_EQ(LgkLinkAlarmOf(1)->setAt, kNow + 7);
  LgkAlarmSet(2, true);
  LgkAlarmSet(-1, true);
  EXPECT_FALSE(LgkLinkAlarmOf(2).has_value());
  EXPECT_FALSE(LgkLinkAlarmOf(-1).has_value());
}

// The alarm's record, sound and ring; nothing before the due time.
TEST_F(KtsControllerTest, ADueCheckRaisesSoundRingAndAKindSixRecord) {
  const std::string comment(300, 'к');
  folder_.Write("c.txt", comment);
  std::strcpy(entry_->commentFile, (folder_ / "c.txt").string().c_str());
  entry_->secondFlag = 1;
  ScheduleSwitch();
  EXPECT_TRUE(RaiseAt(kNow + 34).empty());
  EXPECT_TRUE(controller_->IsPending(switch_));
  const std::vector<LgkEventRecord> raised = RaiseAt(kNow + 35);
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_FALSE(controller_->IsPending(switch_));

  unsigned char bytes[sizeof(LgkEventRecord)];
  std::memcpy(bytes, &raised[0], sizeof bytes);
  const auto at = [&](size_t offset) {
    int32_t v;
    std::memcpy(&v, bytes + offset, 4);
    return v;
  };
  EXPECT_EQ(sizeof bytes, 1538u);
  EXPECT_EQ(at(0), 6);
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 4), "Березино");
  EXPECT_EQ(at(104), 12340);
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 112), "СТР1");
  EXPECT_EQ(at(132), 2);
  EXPECT_EQ(at(136), kLgkSwitchControlLost);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 140), 254), comment.substr(0, 254));
  EXPECT_EQ(at(394), kNow);
  EXPECT_EQ(at(398), kNow + 35);
  EXPECT_EQ(at(402), 1);
  EXPECT_EQ(at(406), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 414), "предустановлен");
  EXPECT_NE(Errors().find("LGK:Предустановленный коментарий больше принимающего буфера."), std::string::npos);

  ASSERT_EQ(LgkMarkedObjects(), std::vector<recstore::DbAddr>{switch_});
  ASSERT_NE(LgkMarkerOf(switch_), nullptr);
  EXPECT_EQ(LgkMarkerOf(switch_)->active, 1);
  EXPECT_EQ(LgkMarkerOf(switch_)->secondFlag, 1);
  if (SoundObservable()) {
    EXPECT_EQ(Played(), std::vector<std::string>{sound_});
  }

  // Cleared by the observers: the marker goes with a kind-9 record.
  GameClock::Instance().Set(kNow + 50, 0);
  LgkObjectCleared(switch_);
  EXPECT_TRUE(LgkMarkedObjects().empty());
  EXPECT_EQ(LgkMarkerOf(switch_)->active, 0);
  LgkEventRecord cleared;
  ASSERT_TRUE(queue_->TakeFront(cleared));
  EXPECT_EQ(int32_t{cleared.kind}, kLgkEventCleared);
  EXPECT_STREQ(cleared.objectName, "СТР1");
  EXPECT_EQ(int32_t{cleared.objectClass}, 2);
  EXPECT_EQ(int32_t{cleared.confirmationTime}, kNow + 50);
}

// Checks that die without an alarm, and one without sound.
TEST_F(KtsControllerTest, ExcusedOrSwitchedOffChecksRaiseNothing) {
  // A related object in an excusing state.
  ModelMemory::Instance().StateView()[6] = 2;
  ScheduleSwitch({section_}, {1, 2});
  EXPECT_TRUE(RaiseAt(kNow + 35).empty());
  EXPECT_FALSE(controller_->IsPending(switch_)) << "the check is gone";
  // Not excused when the state is another.
  GameClock::Instance().Set(kNow, 0);
  ModelMemory::Instance().StateView()[6] = 0;
  ScheduleSwitch({section_}, {1, 2});
  EXPECT_EQ(RaiseAt(kNow + 35).size(), 1u);

  // The own entry switched off: the class's template, on, is not consulted.
  GameClock::Instance().Set(kNow, 0);
  ScheduleSwitch();
  entry_->entryOn = 0;
  EXPECT_TRUE(RaiseAt(kNow + 35).empty());
  entry_->entryOn = 1;

  // A linked object that does not show its state.
  GameClock::Instance().Set(kNow, 0);
  ScheduleSwitch();
  entry_->linked = section_;
  EXPECT_TRUE(RaiseAt(kNow + 35).empty()) << "the linked section is 0, the link asks non-zero";
  GameClock::Instance().Set(kNow, 0);
  ScheduleSwitch();
  entry_->linkedInverted = 1;
  EXPECT_EQ(RaiseAt(kNow + 35).size(), 1u);
  entry_->linked = 0;

  // Without a sound file no sound.
  if (auto* recording = dynamic_cast<plat::RecordingSoundSink*>(&LgkAlarmSoundSink())) recording->Clear();
  entry_->soundFile[0] = '\0';
  GameClock::Instance().Set(kNow, 0);
  ScheduleSwitch();
  EXPECT_EQ(RaiseAt(kNow + 35).size(), 1u);
  if (SoundObservable()) {
    EXPECT_TRUE(Played().empty());
  }
}

// A switch that lost control and came back to its former state before the
// check was due raises nothing; one still in its new state does, and so
// does any object while the observers keep no statistics.
TEST_F(KtsControllerTest, AnObjectBackInItsFormerStateRaisesNothing) {
  const struct {
    const char* what;
    std::vector<std::pair<int32_t, int32_t>> changes;  // (old, new) a second apart
    size_t records;
  } cases[] = {
      {"lost and back", {{1, 0}, {0, 1}}, 0},
      {"lost", {{1, 0}}, 1},
      {"lost, back, lost again", {{1, 0}, {0, 1}, {1, 0}}, 1},
      {"no change recorded", {}, 1},
  };
  for (const auto& c : cases) {
    ObjectChangeStats& changes = CreateObjectChangeStats(16);
    GameClock::Instance().Set(kNow, 0);
    ScheduleSwitch();
    int32_t second = kNow;
    for (const auto& [from, to] : c.changes) changes.Record(5, from, to, ++second);
    EXPECT_EQ(RaiseAt(kNow + 35).size(), c.records) << c.what;
  }
}

TEST(ObjectChangeStatsTest, ABurstKeepsItsFirstOldStateUntilFiveSecondsPass) {
  ObjectChangeStats stats(4);
  stats.Record(2, 1, 0, 100);
  stats.Record(2, 0, 0, 100);  // the last new state again in the same second
  ASSERT_NE(stats.At(2), nullptr);
  EXPECT_EQ(stats.At(2)->changeCount, 1);
  stats.Record(2, 0, 1, 102);
  EXPECT_EQ(stats.At(2)->changeCount, 2);
  EXPECT_EQ(stats.At(2)->firstOldState, 1);
  EXPECT_EQ(stats.At(2)->firstSecond, 100);
  EXPECT_EQ(stats.At(2)->burstSecond, 102);
  EXPECT_TRUE(stats.ReturnedToFormerState(2));

  // The first change's pair expires at 105 and closes the burst; the next
  // change opens a new one from its own old state.
  stats.Expire(104);
  EXPECT_EQ(stats.At(2)->burstSecond, 102);
  stats.Expire(105);
  EXPECT_EQ(stats.At(2)->burstSecond, 0);
  EXPECT_EQ(stats.PendingExpiries(), 1u);
  stats.Record(2, 1, 0, 110);
  EXPECT_EQ(stats.At(2)->firstOldState, 1);
  EXPECT_EQ(stats.At(2)->firstSecond, 110);
  EXPECT_FALSE(stats.ReturnedToFormerState(2));

  // Outside the array nothing is recorded.
  stats.Record(4, 0, 1, 120);
  EXPECT_EQ(stats.At(4), nullptr);
  EXPECT_FALSE(stats.ReturnedToFormerState(4));
}

// An entry with a confirmation mode opens one dialog per alarm; mode 0
// opens none. Nobody is on duty here, so the dialog offers its count-down.
TEST_F(KtsControllerTest, AnAlarmOpensTheConfirmationOnlyWhenItsEntryAsksForOne) {
  LoadLanguage(25);
  // The loop turn below also runs boxes other code posted earlier.
  wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
  const std::string caption = AnsiToUtf8("Логическая неисправность");
  ScheduleSwitch();
  EXPECT_EQ(RaiseAt(kNow + 35).size(), 1u);
  EXPECT_EQ(wl::testing::FindTopLevel(caption), nullptr);

  entry_->confirmationMode = 3;
  GameClock::Instance().Set(kNow, 0);
  ScheduleSwitch();
  const std::vector<LgkEventRecord> raised = RaiseAt(kNow + 35);
  ASSERT_EQ(raised.size(), 1u);
  auto* dialog = dynamic_cast<TLGKConfirmationDlg*>(wl::testing::FindTopLevel(caption));
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->IsWindowVisible());
  EXPECT_EQ(dialog->Mode(), 1);
  EXPECT_EQ(std::memcmp(&dialog->Record(), &raised[0], sizeof(LgkEventRecord)), 0) << "the alarm's own record";
  // Closing it confirms; the dialog goes at the next turn of the loop.
  ASSERT_TRUE(wl::testing::Click(*dialog, TLGKConfirmationDlg::kConfirmButton));
  wl::testing::Pump();
  EXPECT_EQ(wl::testing::FindTopLevel(caption), nullptr);
  LgkEventRecord confirmed;
  ASSERT_TRUE(queue_->TakeFront(confirmed));
  EXPECT_EQ(int32_t{confirmed.kind}, kLgkEventConfirmed);
  wl::testing::SetMessageBoxHook(nullptr);
}

TEST(LgkMarkerRingTest, TheRingOfACellIsItsSquareWidenedByHalfACell) {
  const wl::TRect r = LgkMarkerRing(3, 2);
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.top, 12);
  EXPECT_EQ(r.right, 36);
  EXPECT_EQ(r.bottom, 28);
}

}  // namespace
