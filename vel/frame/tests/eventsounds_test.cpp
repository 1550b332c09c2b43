// The event sounds: the queue of the hidden sound window on the recording
// sink (what would have played, in order), its flags, the number
// announcement and the names that must stay inside the sound folder.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>

#include "frame/EventSounds.h"
#include "frame/ModelHooks.h"
#include "interlocking/BellOutputs.h"
#include "frame_support.h"
#include "Se/ObjectTable.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "Se/composition/StationLoading.h"
#include "Se/composition/Composition.h"
#include "Se/composition/IconFont.h"
#include "Tu/SoundReminders.h"
#include "platform/sound.h"
#include "qzlib/GameClock.h"
#include "qzlib/trace.h"
#include "recstore/engine.h"
#include "wl/testing.h"

namespace {

using ft::FrameTest;

class EventSounds : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    Start("[звук]\nSoundBlaster=1\nпуть=/snd\nзвонок=bell.wav\nчужой=../etc/passwd\n");
  }
  void TearDown() override {
    SoundWindowDestroy();
    FrameTest::TearDown();
  }
  void Start(const std::string& settings) {
    SoundWindowDestroy();
    UseSettings(settings);
    auto sink = std::make_unique<plat::RecordingSoundSink>();
    sink_ = sink.get();
    created_ = SoundWindowCreate(nullptr, std::move(sink));
  }
  // What has played once the queue has run as far as it goes.
  std::vector<std::string> Played() {
    for (int i = 0; i < 50; ++i) wl::testing::Pump();
    return sink_->Played();
  }

  plat::RecordingSoundSink* sink_ = nullptr;
  int created_ = 0;
};

TEST_F(EventSounds, NumbersAreSpokenDigitGroupByDigitGroup) {
  ASSERT_EQ(created_, 1);
  struct Case {
    int number;
    std::vector<std::string> files;
  } cases[] = {
      {2013, {"npe", "2000", "13"}},
      {105, {"npe", "100", "5"}},
      {11, {"npe", "11"}},
      {40, {"npe", "40"}},
      {1001, {"npe", "1000", "1"}},
      {9999, {"npe", "9000", "900", "90", "9"}},
      {0, {}},
      {10000, {}},
      {-5, {}},
  };
  for (const Case& c : cases) {
    SoundList expected;
    for (const std::string& f : c.files) expected.push_back("/snd/" + f + ".wav");
    EXPECT_EQ(NumberAnnouncement(c.number), expected) << c.number;
  }
}

TEST_F(EventSounds, TheQueuePlaysAnAnnouncementInOrder) {
  EXPECT_EQ(SoundWindowPlayList(NumberAnnouncement(2013), 0), 1);
  EXPECT_EQ(Played(), (std::vector<std::string>{"/snd/npe.wav", "/snd/2000.wav", "/snd/13.wav"}));
  EXPECT_TRUE(TVelSoundHiddenWindow::Instance()->Queue().empty());

  sink_->Clear();
  EXPECT_EQ(SoundWindowPlayList(NumberAnnouncement(10000), 0), 0);
  EXPECT_TRUE(Played().empty());
}

TEST_F(EventSounds, TwoAnnouncementsFollowEachOtherUnlessTheSecondStopsTheFirst) {
  // Without the stop flag the second waits behind the first.
  SoundWindowPlayList(NumberAnnouncement(11), 0);
  SoundWindowPlayList(NumberAnnouncement(40), 0);
  EXPECT_EQ(Played(), (std::vector<std::string>{"/snd/npe.wav", "/snd/11.wav", "/snd/npe.wav", "/snd/40.wav"}));

  // With it, the first is cut off after its first file.
  sink_->Clear();
  SoundWindowPlayList(NumberAnnouncement(11), 0);
  SoundWindowPlayList(NumberAnnouncement(40), kSoundStopFirst);
  EXPECT_EQ(Played(), (std::vector<std::string>{"/snd/npe.wav", "/snd/npe.wav", "/snd/40.wav"}));
}

TEST_F(EventSounds, ARepeatingSoundPlaysUntilStoppedAndReplayPlaysTheLastAgain) {
  EXPECT_EQ(SoundWindowPlayFile("a.wav", kSoundRepeat), 1);
  for (int i = 0; i < 20; ++i) wl::testing::Pump();
  const size_t played = sink_->Played().size();
  EXPECT_GT(played, 3u);
  EXPECT_TRUE(TVelSoundHiddenWindow::Instance()->Repeating());
  SoundWindowStop();
  EXPECT_FALSE(TVelSoundHiddenWindow::Instance()->Repeating());
  const size_t afterStop = Played().size();
  EXPECT_LE(afterStop, played + 20);
  EXPECT_EQ(Played().size(), afterStop) << "nothing plays after the stop";

  // The repeat list stays: the replay plays it once more; a sound with
  // bit 2 leaves it alone.
  sink_->Clear();
  SoundWindowPlay("звонок", kSoundKeepRepeatList);
  EXPECT_EQ(SoundWindowReplay(), 1);
  EXPECT_EQ(Played(), (std::vector<std::string>{"/snd/bell.wav", "/snd/a.wav"}));
}

TEST_F(EventSounds, BellsRungOnAnotherThreadSoundOnTheGuiThread) {
  // The model rings from a remote call's thread: nothing of the sound window
  // runs there; the play and the stop reach it in order on the GUI thread,
  // and the bells read whether a sound is on from the published flag.
  InstallModelHooks();
  std::thread([] { TheBellOutputs().Play("/snd/bell.wav", true); }).join();
  EXPECT_TRUE(sink_->Played().empty());
  EXPECT_FALSE(SoundWindowSounding());
  wl::testing::Pump();
  ASSERT_FALSE(sink_->Played().empty());
  EXPECT_EQ(sink_->Played().front(), "/snd/bell.wav");
  bool sounding = false;
  std::thread([&] { sounding = TheBellOutputs().Sounding(); }).join();
  EXPECT_TRUE(sounding);

  std::thread([] { TheBellOutputs().Stop(); }).join();
  EXPECT_TRUE(TVelSoundHiddenWindow::Instance()->Repeating()) << "the stop waits for the GUI thread";
  wl::testing::Pump();
  EXPECT_FALSE(TVelSoundHiddenWindow::Instance()->Repeating());
  std::thread([&] { sounding = TheBellOutputs().Sounding(); }).join();
  EXPECT_FALSE(sounding);
}

TEST_F(EventSounds, ARepeatingSoundWhoseFilesAllFailStopsRepeating) {
  // On a device (ALSA's null device) the sound folder's files do not exist:
  // each is skipped, and the repeat ends after one pass instead of going
  // round without end.
  SoundWindowDestroy();
  std::string why;
  std::unique_ptr<plat::SoundSink> device = plat::OpenSoundDevice(&why, "null");
  ASSERT_TRUE(device) << why;
  ASSERT_EQ(SoundWindowCreate(nullptr, std::move(device)), 1);
  EXPECT_EQ(SoundWindowPlayFile("a.wav", kSoundRepeat), 0) << "the file did not start";
  for (int i = 0; i < 10; ++i) wl::testing::Pump();
  EXPECT_FALSE(TVelSoundHiddenWindow::Instance()->Repeating());
  EXPECT_TRUE(TVelSoundHiddenWindow::Instance()->Queue().empty());
  EXPECT_NE(Read("serious.err").find("ни один файл повторяемого звука"), std::string::npos);
}

TEST_F(EventSounds, NamesMustStayInsideTheSoundFolder) {
  struct Case {
    const char* name;
    int result;
  } cases[] = {
      {"ok.wav", 1},
      {"sub/ok.wav", 1},
      {"sub\\ok.wav", 1},
      {"../x.wav", 0},
      {"sub/../../x.wav", 0},
      {"..\\x.wav", 0},
      {"/etc/passwd", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(SoundWindowPlayFile(c.name, kSoundStopFirst), c.result) << c.name;
  // A key whose value climbs out, and a key without a value.
  EXPECT_EQ(SoundWindowPlay("чужой", 0), 0);
  EXPECT_EQ(SoundWindowPlay("нет", 0), 0);
  for (const std::string& path : Played()) EXPECT_EQ(path.rfind("/snd/", 0), 0u) << path;
  EXPECT_EQ(Played().size(), 3u);
}

TEST_F(EventSounds, WithSoundOffThereIsNoWindowAndNothingPlays) {
  Start("[звук]\nSoundBlaster=0\nпуть=/snd\n");
  EXPECT_EQ(created_, 0);
  EXPECT_FALSE(SoundWindowExists());
  EXPECT_TRUE(NumberAnnouncement(12).empty());
  EXPECT_EQ(SoundWindowPlayFile("a.wav", 0), 0);
  EXPECT_EQ(SoundWindowReplay(), 0);
}

TEST_F(EventSounds, WithoutASoundDeviceTheQueueRunsAndTheTraceSaysSo) {
  // The program's own road: the sink is the device's, or the recording
  // sink when the machine has none.
  SoundWindowDestroy();
  ASSERT_EQ(SoundWindowCreate(nullptr), 1);
  std::string why;
  if (plat::OpenSoundDevice(&why)) GTEST_SKIP() << "this machine has a sound device";
  DebugTrace().Flush();
  EXPECT_NE(TVelSoundHiddenWindow::Instance()->Sink().Describe().find("no sound device"), std::string::npos);
  EXPECT_EQ(SoundWindowPlayList(NumberAnnouncement(105), 0), 1);
  for (int i = 0; i < 20; ++i) wl::testing::Pump();
  EXPECT_TRUE(TVelSoundHiddenWindow::Instance()->Queue().empty());
}

// Announcements need the station table (the station's sound is named by
// its scheme) and the dictionary of the lamp codes.
class EventAnnouncements : public EventSounds {
 protected:
  void SetUp() override {
    EventSounds::SetUp();
    UseRussian();
    Start("[звук]\nSoundBlaster=1\nпуть=/snd\nКНКГ=КЧСВ\nпереезд_1=Закрыт переезд,bell.wav\n"
          "тихо_1=NULL,bell.wav\nлампа_звук=30\nмолча_1=Сход,NULL\nплохо_1=без файла\nвон_1=Сход,../bell.wav\n");
    StationRecord station;
    std::strcpy(station.SchemeName, "berezino.mnc");
    std::strcpy(station.StationName, "Березино");
    SeGlobal().Stations() = {station};
    wl::testing::BoxLog().clear();
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return 1; });
  }
  void TearDown() override {
    wl::testing::SetMessageBoxHook(nullptr);
    SeGlobal().Stations().clear();
    EventSounds::TearDown();
  }
  static std::string AtStation1(const std::string& text) { return text + '\x01'; }
};

TEST_F(EventAnnouncements, AnEventTextNamesTheStationTheThroatTheLampAndItsNumber) {
  struct Case {
    std::string text;
    std::vector<std::string> files;
  } cases[] = {
      {"КНКГ1", {"atten", "berezino", "nechgorl", "kg_lamp", "1"}},
      {"кчKS", {"atten", "berezino", "chetgorl", "ks_lamp"}},
      {"КОКБ5", {"atten", "berezino", "kb_lamp", "5"}},
      {"КОКБ9", {"atten", "berezino", "kb_lamp"}},  // a fifth character other than 1..5 adds nothing
      {"КНКГ", {"atten", "berezino", "chetgorl", "sw_lamp"}},  // the alias of [звук]
      {"КХКГ1", {}},  // no throat
      {"КНЖЖ1", {}},  // no lamp code
      {"ЛНКГ1", {}},  // not "К"
      {"КНК", {}},    // 3 characters
      {"КНКГ12", {}},  // 6 characters
  };
  for (const Case& c : cases) {
    SoundList expected;
    for (const std::string& f : c.files) expected.push_back("/snd/" + f + ".wav");
    EXPECT_EQ(PlayEventSound(AtStation1(c.text)), expected) << c.text;
  }
  EXPECT_TRUE(PlayEventSound(std::string("КНКГ1") + '\x02').empty()) << "no station 2";
  EXPECT_TRUE(PlayEventSound("").empty());
}

TEST_F(EventAnnouncements, AStationAlarmPlaysItsFileAndShowsItsMessage) {
  GameClock::Instance().Set(25 * 3600 + 7 * 60 + 9, 0);
  EXPECT_EQ(StationSoundAlarm("переезд", 1), 1);
  ASSERT_EQ(wl::testing::BoxLog().size(), 1u);
  EXPECT_EQ(wl::testing::BoxLog()[0].text, ft::U8(u8"Закрыт переезд"));
  EXPECT_EQ(wl::testing::BoxLog()[0].caption, ft::U8(u8"01:07 -- ст. Березино"));
  EXPECT_EQ(Played(), (std::vector<std::string>{"/snd/bell.wav"}));

  // "NULL" as the message: the file plays, no box; as the file: a box only.
  sink_->Clear();
  EXPECT_EQ(StationSoundAlarm("тихо", 1), 1);
  EXPECT_EQ(StationSoundAlarm("молча", 1), 1);
  EXPECT_EQ(wl::testing::BoxLog().size(), 2u);
  EXPECT_EQ(Played(), (std::vector<std::string>{"/snd/bell.wav"}));

  // Not defined, or defined without a file: no alarm. A file outside the
  // folder plays nothing, but the alarm is defined.
  EXPECT_EQ(StationSoundAlarm("плохо", 1), 0);
  EXPECT_EQ(StationSoundAlarm("переезд", 2), 0);
  EXPECT_EQ(StationSoundAlarm("переезд", 0), 0);
  EXPECT_EQ(StationSoundAlarm("переездпереезд", 1), 0);
  sink_->Clear();
  EXPECT_EQ(StationSoundAlarm("вон", 1), 1);
  EXPECT_TRUE(Played().empty());
}

TEST_F(EventAnnouncements, WithSoundOffADefinedAlarmStillShowsItsMessage) {
  Start("[звук]\nSoundBlaster=0\nпереезд_1=Закрыт переезд,bell.wav\n");
  EXPECT_EQ(StationSoundAlarm("переезд", 1), 1);
  EXPECT_EQ(wl::testing::BoxLog().size(), 1u);
  EXPECT_TRUE(PlayEventSound(AtStation1("КНКГ1")).empty());
}

// The main window of the reminder test: it keeps the sound messages it gets.
class ReminderFrame : public wl::TWindow {
 public:
  ReminderFrame() : wl::TWindow(nullptr, "frame") {}
  std::vector<std::pair<wl::WPARAM, wl::LPARAM>> got;
  wl::LRESULT EvSound(wl::WPARAM w, wl::LPARAM l) {
    got.emplace_back(w, l);
    return 0;
  }
  DECLARE_RESPONSE_TABLE(ReminderFrame)
};
DEFINE_RESPONSE_TABLE1(ReminderFrame, wl::TWindow, wl::EvMessage(kMsgElementSound, &ReminderFrame::EvSound))

struct ReminderApp : wl::TApplication {
  ReminderApp() : wl::TApplication("reminders") {}
};

TEST_F(EventAnnouncements, ADueReminderAsksTheMainWindowToAnnounceAgain) {
  ReminderApp app;
  ReminderFrame frame;
  ASSERT_TRUE(frame.Create());
  app.SetMainWindow(&frame);
  GameClock::Instance().Set(1000, 0);
  SoundReminder(0, 1);  // no key: nothing
  SoundReminder(77, 1);
  SoundReminder(88, 1);
  SoundReminder(88, 0);
  EXPECT_EQ(SoundReminderCount(), 1u);
  SoundReminderPass();
  GameClock::Instance().Set(1029, 0);
  SoundReminderPass();
  for (int i = 0; i < 5; ++i) wl::testing::Pump();
  EXPECT_TRUE(frame.got.empty()) << "not due before 30 s";
  GameClock::Instance().Set(1030, 0);
  SoundReminderPass();
  for (int i = 0; i < 5; ++i) wl::testing::Pump();
  ASSERT_EQ(frame.got.size(), 1u);
  EXPECT_EQ(frame.got[0].first, 0x0808u);
  EXPECT_EQ(frame.got[0].second, 77);
  EXPECT_EQ(SoundReminderCount(), 0u);
  app.SetMainWindow(nullptr);
}

// The sound element ЗВО (type 19) of the sample polygon's Березино and the
// main frame's answer to its messages.
class ElementSounds : public EventSounds {
 protected:
  void SetUp() override {
    EventSounds::SetUp();
    UseRussian();
    namespace fs = std::filesystem;
    const plat::CapturedRun run = testsupport::RunTool(
        {VEL_MKCOMPOSITION, (fs::path(VEL_SAMPLE_DIR) / "polygon" / "polygon.txt").string(), (folder_ / "out").string()});
    ASSERT_TRUE(run.Succeeded()) << run.out << run.err;
    Start("[пути]\nВремФайлы=" + (folder_ / "store").string() +
          "\n[звук]\nSoundBlaster=1\nпуть=/snd\nЗС_1=Замыкание,bell.wav\n");
    fs::current_path(folder_ / "out");
    InstallModelHooks();
    ReadStationComposition((folder_ / "out" / "sample.mnc").string(), false);
    LoadObjectTable(false);
    GameClock::Instance().Set(8 * 3600 + 5 * 60, 0);
    wl::testing::BoxLog().clear();
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return 1; });
  }
  void TearDown() override {
    wl::testing::SetMessageBoxHook(nullptr);
    // The composition read here is gone for the tests that follow.
    recstore::Close();
    StationTable().clear();
    IconSetTable().clear();
    GameClock::Instance().Set(static_cast<int32_t>(std::time(nullptr)), 1);
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    EventSounds::TearDown();
  }
  static uint32_t Address(const std::string& name) { return o_base(name + '\x01', true).Address(); }
};

TEST_F(ElementSounds, BothBytes8ShowTheNoticeOrTheStationAlarmAndBit0SwitchesTheReminder) {
  const uint32_t voice = Address("ЗВО");
  ASSERT_NE(voice, 0u);
  ElementSoundMessage(0x0808, static_cast<wl::LPARAM>(voice));
  ASSERT_EQ(wl::testing::BoxLog().size(), 1u);
  EXPECT_EQ(wl::testing::BoxLog()[0].caption, ft::U8(u8"Ошибочная ситуация"));
  EXPECT_EQ(wl::testing::BoxLog()[0].text, ft::U8(u8"08:05 -- станция Березино, объект ЗВО"));
  EXPECT_TRUE(Played().empty()) << "ЗВО is no announcement text";

  // An element with a station alarm: the alarm instead of the notice.
  ElementSoundMessage(0x0808, static_cast<wl::LPARAM>(Address("ЗС")));
  ASSERT_EQ(wl::testing::BoxLog().size(), 2u);
  EXPECT_EQ(wl::testing::BoxLog()[1].text, ft::U8(u8"Замыкание"));
  EXPECT_EQ(Played(), (std::vector<std::string>{"/snd/bell.wav"}));

  // Other changes show nothing; bit 0 switches the reminder.
  const size_t reminders = SoundReminderCount();
  ElementSoundMessage(0x0101, static_cast<wl::LPARAM>(voice));
  EXPECT_EQ(SoundReminderCount(), reminders + 1);
  ElementSoundMessage(0x0100, static_cast<wl::LPARAM>(voice));
  EXPECT_EQ(SoundReminderCount(), reminders);
  ElementSoundMessage(0x0808, 0);  // no element
  EXPECT_EQ(wl::testing::BoxLog().size(), 2u);
}

}  // namespace
