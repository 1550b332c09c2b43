// Saving the sample polygon's game: the pause guard, the saving folder and
// the failures that must not reach the storage server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Net/GameSaver.h"
#include "Net/GameState.h"
#include "Net/PeerExchange.h"
#include "Net/TeamFeature.h"
#include "Se/ModelMemory.h"
#include "qzlib/GameClock.h"
#include "qzlib/error.h"
#include "recstore/engine.h"
#include "testsupport/support.h"
#include "platform/keyboard.h"
#include "platform/registry.h"
#include "wl/lang.h"
#include "wl/regpos.h"
#include "wl/testing.h"
// after the headers it uses
#include "sample_sink_fixture.h"

namespace {

namespace fs = std::filesystem;

TEST(ClockPauseGuard, HoldsAndPausesOnlyWhatWasFreeAndGivesBackOnlyThat) {
  struct Case {
    bool running, heldBefore;
  };
  for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
    SCOPED_TRACE(testing::Message() << "running " << c.running << " held " << c.heldBefore);
    GameClock& clock = GameClock::Instance();
    clock.Set(36000, 1);
    if (!c.running) clock.Pause();
    SetModelFrozenByTransfer(c.heldBefore);
    {
      const ClockPauseGuard guard;
      EXPECT_EQ(clock.Speed(), 0) << "the clock stands while the guard lives";
      EXPECT_TRUE(ModelFrozenByTransfer()) << "and the model is held";
    }
    EXPECT_EQ(clock.Speed() != 0, c.running) << "a paused game stays paused, a running one runs again";
    EXPECT_EQ(clock.RunningSpeed(), 1);
    EXPECT_EQ(ModelFrozenByTransfer(), c.heldBefore) << "someone else's hold stays";
    SetModelFrozenByTransfer(false);
    clock.Resume();
  }
}

TEST(PeriodicCountdown, RunsAtOnceThenAtItsPhaseAndOnceAfterAJump) {
  // Period 300, phase 35: after the first call, the seconds 35, 335, ...
  // of each hour.
  PeriodicCountdown schedule(300, 35);
  const std::vector<std::pair<int32_t, bool>> steps = {
      {36000, true},   // the first call
      {36000, false},  // the same second again
      {36034, false}, {36035, true}, {36036, false}, {36334, false}, {36335, true},
      {36335, false},
      {37500, false},  // a jump of several periods keeps the phase: 37500 % 300 = 0
      {37534, false}, {37535, true},
  };
  for (const auto& [now, due] : steps) EXPECT_EQ(schedule.Due(now), due) << now;
}

class SampleGameSaver : public SampleSinkFixture {
 protected:
  void SetUp() override {
    SampleSinkFixture::SetUp();
    SetTeamMode(1);
    GameClock::Instance().Set(36300, 1);
  }
  void TearDown() override {
    SetTeamMode(0);
    SampleSinkFixture::TearDown();
  }
};

TEST_F(SampleGameSaver, TheSavingFolderHoldsTheGameTheStoreAndTheGraphAndTheGameGoesOn) {
  GameSaver saver(nullptr, nullptr);
  const std::string storeBefore = recstore::ContentsImage();
  ASSERT_FALSE(storeBefore.empty());
  std::string why;
  ASSERT_TRUE(saver.PrepareFiles(why)) << why;
  const fs::path folder = saver.SavingFolder();
  EXPECT_EQ(folder, recstore::DataFolder() / "$$");

  std::string file;
  ASSERT_TRUE(gamestate::ReadWholeFile((folder / "game.sav").string(), file));
  gamestate::Header header;
  gamestate::ModelMemoryPart part;
  ASSERT_TRUE(gamestate::ReadModelMemoryRestore(file, header, part));
  EXPECT_EQ(header.gameTime, 36300);
  EXPECT_EQ(header.speed, 1);
  EXPECT_EQ(part.memory, std::vector<uint8_t>(ModelMemory::Instance().Live().begin(),
                                              ModelMemory::Instance().Live().begin() + ModelMemory::Instance().Count()));
  // Each store file present is copied whole, and the store is open again
  // with the same records.
  int copies = 0;
  for (int n = 0; n < kRecordStoreFileCount; ++n) {
    const fs::path own = recstore::DataFolder() / RecordStoreFileName(n);
    if (!fs::exists(own)) continue;
    ++copies;
    EXPECT_EQ(testsupport::ReadFile(folder / RecordStoreFileName(n)), testsupport::ReadFile(own)) << n;
  }
  EXPECT_GT(copies, 0);
  EXPECT_TRUE(recstore::IsOpen());
  EXPECT_EQ(recstore::ContentsImage(), storeBefore);
  EXPECT_TRUE(fs::exists(folder / "worksave.hem"));
  EXPECT_NE(GameClock::Instance().Speed(), 0) << "the running game runs again";
  EXPECT_FALSE(ModelFrozenByTransfer());
}

TEST_F(SampleGameSaver, AGameSavNotWrittenFailsTheSaveKeepsThePreviousFileAndLeavesNoStray) {
  GameSaver saver(nullptr, nullptr);
  std::string why;
  ASSERT_TRUE(saver.PrepareFiles(why)) << why;
  const fs::path folder = saver.SavingFolder();
  const std::string previous = testsupport::ReadFile(folder / "game.sav");
  ModelMemory::Instance().Live()[0] ^= 0x77;
  GameClock::Instance().Set(36900, 1);

  // Stopped where a crash before the rename would stop it.
  bool written = false;
  saver.beforeStateRename = [&](const std::string& temporary) {
    written = fs::exists(temporary) && fs::path(temporary).parent_path() == folder;
    return false;
  };
  EXPECT_FALSE(saver.Save(false, std::string("имя"), std::nullopt, &why));
  EXPECT_TRUE(written) << "the new file was written beside the old one first";
  EXPECT_EQ(why, "не записан файл game.sav") << "the save stops before the storage server";
  EXPECT_EQ(testsupport::ReadFile(folder / "game.sav"), previous);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  for (const std::string& name : names) EXPECT_EQ(name.find(".game.sav"), std::string::npos) << name;
  EXPECT_NE(GameClock::Instance().Speed(), 0);
  EXPECT_FALSE(ModelFrozenByTransfer());

  // The files prepared, but no storage server: a failure all the same.
  saver.beforeStateRename = {};
  EXPECT_FALSE(saver.Save(true, std::nullopt, std::nullopt, &why));
  EXPECT_EQ(why, "нет сервера хранения");
  // A pupil's workstation does not save.
  SetTeamMode(2);
  EXPECT_FALSE(saver.Save(true, std::nullopt, std::nullopt, &why));
  EXPECT_EQ(why, "режим не сохраняет игру");
}

// Each failed automatic save leaves its own line in serious.err, with the
// game time of its try; the error log writes a repeated text only once.
TEST_F(SampleGameSaver, AutoSaveFailuresAreEachLoggedWithTheirGameTime) {
  testsupport::TempFolder errors("autosave-errors");
  const std::string folderBefore = ErrorFolder();
  SetErrorFolder(errors.path().string());
  GameSaver saver(nullptr, nullptr);  // no storage server: every save fails
  PeriodicCountdown schedule(300, 35);
  // Due at 36000, then at 36035 and 36335 (36010 is not due).
  for (int32_t now : {36000, 36010, 36035, 36335}) AutoSaveGameTick(&saver, schedule, now);
  const std::string log = errors.Read("serious.err");
  SetErrorFolder(folderBefore);
  std::vector<std::string> lines;
  for (size_t at = log.find("Автосохранение игры"); at != std::string::npos;
       at = log.find("Автосохранение игры", at + 1))
    lines.push_back(log.substr(at, log.find('\n', at) - at));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Автосохранение игры в 10:00:00 не выполнено: нет сервера хранения",
                       "Автосохранение игры в 10:00:35 не выполнено: нет сервера хранения",
                       "Автосохранение игры в 10:05:35 не выполнено: нет сервера хранения",
                   }))
      << log;
}

}  // namespace

namespace {

// The save-game dialog over the sample's game: a save that fails keeps the
// dialog open with its reason shown, 904 clears the description, 902 ends
// it; without a saver 901 ends it at once.
TEST_F(SampleGameSaver, TheDialogStaysOpenAfterAFailedSaveAndClearsTheDescription) {
  LoadLanguage(25);
  GameSaver saver(nullptr, nullptr);
  std::vector<wl::testing::BoxRecord> boxes;
  wl::testing::SetMessageBoxHook([&](const wl::testing::BoxRecord& box) {
    boxes.push_back(box);
    return wl::IDOK;
  });
  bool stayedOpen = false;
  std::string description = "x";
  wl::testing::SetModalHook([&](wl::TWindow& d) {
    ASSERT_TRUE(wl::testing::TypeText(d, 102, reinterpret_cast<const char*>(u8"описание")));
    ASSERT_TRUE(wl::testing::Click(d, 904));
    description = wl::testing::TextOf(*wl::testing::FindControl(d, 102));
    ASSERT_TRUE(wl::testing::TypeText(d, 104, reinterpret_cast<const char*>(u8"игра")));
    ASSERT_TRUE(wl::testing::Click(d, 901));
    stayedOpen = d.IsWindow();
    wl::testing::Click(d, 902);
  });
  EXPECT_EQ(RunSaveGameDialog(nullptr, &saver), 902);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(description, "");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find(reinterpret_cast<const char*>(u8"нет сервера хранения")), std::string::npos)
      << boxes[0].text;

  wl::testing::SetModalHook([&](wl::TWindow& d) { wl::testing::Click(d, 901); });
  EXPECT_EQ(RunSaveGameDialog(nullptr, nullptr), 901);
  wl::testing::SetModalHook(nullptr);
  wl::testing::SetMessageBoxHook(nullptr);
}

// The dialog keeps its position (not its size) under its registry key when
// that key exists, and opens there the next time; without the key nothing is
// written.
TEST_F(SampleGameSaver, TheDialogReappearsWhereItWasLeft) {
  LoadLanguage(25);
  const testsupport::ScopedConfigFolder hives;
  const std::string path = std::string(kVelRegistryRoot) + "\\SaveGameDialog";

  const auto moveAndCancel = [](const wl::TRect& to) {
    wl::testing::SetModalHook([to](wl::TWindow& d) {
      d.MoveWindow(to);
      wl::testing::Click(d, 902);
    });
    EXPECT_EQ(RunSaveGameDialog(nullptr, nullptr), 902);
  };
  moveAndCancel(wl::TRect(120, 90, 520, 390));
  plat::RegKey key;
  EXPECT_EQ(plat::RegKey::Open(plat::RegHive::LocalMachine, path, key), plat::RegFileNotFound);

  ASSERT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, path, key), plat::RegOk);
  moveAndCancel(wl::TRect(140, 110, 540, 410));
  uint32_t x = 0, y = 0, w = 0;
  ASSERT_EQ(key.GetDword("Pos.X", x), plat::RegOk);
  ASSERT_EQ(key.GetDword("Pos.Y", y), plat::RegOk);
  ASSERT_EQ(key.GetDword("Size.W", w), plat::RegOk);
  EXPECT_EQ(x, 140u);
  EXPECT_EQ(y, 110u);
  EXPECT_EQ(static_cast<int32_t>(w), -1);

  wl::TRect opened;
  wl::testing::SetModalHook([&](wl::TWindow& d) {
    opened = d.GetWindowRect();
    wl::testing::Click(d, 902);
  });
  EXPECT_EQ(RunSaveGameDialog(nullptr, nullptr), 902);
  EXPECT_EQ(opened.left, 140);
  EXPECT_EQ(opened.top, 110);
  wl::testing::SetModalHook(nullptr);
}

// While the dialog is open the keyboard types Russian: the first installed
// Russian layout is active, and the operator's own comes back when the
// dialog closes. Without a Russian layout the active one stays.
TEST_F(SampleGameSaver, TheDialogTypesRussianAndGivesTheKeyboardBackWhenItCloses) {
  LoadLanguage(25);
  const testsupport::ScopedConfigFolder hives;
  const struct {
    std::vector<std::string> installed;
    uint32_t own, whileOpen;
  } cases[] = {{{"00000409", "00000426", "00000419", "00010419"}, 0x426, 0x419},
               {{"00000409", "00000426"}, 0x426, 0x426}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.installed.size());
    plat::RegDeleteTree(plat::RegHive::CurrentUser, "Keyboard Layout");
    plat::RegKey key;
    ASSERT_EQ(plat::RegKey::Create(plat::RegHive::CurrentUser, "Keyboard Layout\\Preload", key), plat::RegOk);
    for (size_t i = 0; i < c.installed.size(); ++i)
      ASSERT_EQ(key.SetString(std::to_string(i + 1), c.installed[i]), plat::RegOk);
    ASSERT_TRUE(plat::ActivateKeyboardLayout(c.own));
    uint32_t whileOpen = 0;
    wl::testing::SetModalHook([&](wl::TWindow& d) {
      whileOpen = plat::ActiveKeyboardLayout();
      wl::testing::Click(d, 902);
    });
    EXPECT_EQ(RunSaveGameDialog(nullptr, nullptr), 902);
    EXPECT_EQ(whileOpen, c.whileOpen);
    EXPECT_EQ(plat::ActiveKeyboardLayout(), c.own);
  }
  wl::testing::SetModalHook(nullptr);
}

// The storage server's automatic name, as the dialog shows it: the Latvian
// interface gets the Latvian weekday and "без названия"; the Russian one
// the name as it came.
TEST(SaveGameDialogName, TheAutomaticNameSpeaksTheInterfaceLanguage) {
  const struct {
    const char* day;
    const char* latvian;
  } days[] = {{"Вс", "Sv"},   {"Пн", "Pr."}, {"Вт", "Ot."}, {"Ср", "Tr."},
              {"Чт", "Ct."},  {"Пт", "Pk."}, {"Сб", "St."}};
  LoadLanguage(38);
  for (const auto& d : days) {
    const std::string name = std::string("без названия (14:05 ") + d.day + " 03:03:2024)";
    EXPECT_EQ(LocalAutoSavedGameName(name), std::string("bez nosaukuma (14:05 ") + d.latvian + " 03:03:2024)")
        << d.latvian;
  }
  // A name the user gave keeps its own words but for those fragments.
  EXPECT_EQ(LocalAutoSavedGameName("Урок 3"), "Урок 3");
  LoadLanguage(25);
  EXPECT_EQ(LocalAutoSavedGameName("без названия (14:05 Ср 03:03:2024)"), "без названия (14:05 Ср 03:03:2024)");
}

}  // namespace
