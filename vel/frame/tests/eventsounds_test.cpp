// The event sounds: the queue of the hidden sound window on the recording
// sink (what would have played, in order), its flags, the number
// announcement and the names that must stay inside the sound folder.
#include <gtest/gtest.h>

#include "frame/EventSounds.h"
#include "frame_support.h"
#include "platform/sound.h"
#include "qzlib/trace.h"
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

}  // namespace
