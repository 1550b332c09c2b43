// The black box's start: the storage period of the settings, the start
// record of a recording run, the records newer than the clock, the view
// mode's clock, and the menu's black-box commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BlackBox/BlackBoxDialogs.h"
#include "BlackBox/BlackBoxMain.h"
#include "Uart/ParcelLength.h"
#include "qzlib/GameClock.h"
#include "qzlib/Packed.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"
#include "vel/CommandIds.h"
#include "wl/menu.h"
#include "wl/testing.h"
#include "wl/types.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

constexpr int32_t kDay = 1725235200;  // 02.09.2024 00:00:00

class BbxStart : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings("Хранение=7\r\n", "");
    CreateMainBlackBox(&ParcelLength);
    wl::testing::SetMessageBoxHook([this](const wl::testing::BoxRecord& box) {
      questions_.push_back(box.caption);
      return answer_;
    });
  }
  void TearDown() override {
    wl::testing::SetMessageBoxHook({});
    DestroyMainBlackBox();
  }
  void Settings(const std::string& setup, const std::string& debug) {
    const std::string ini = dir_.Write("ambrin.ini", "[пути]\r\nЧерныйЯщик=" + dir_.path().string() +
                                                         "\r\n[настройка]\r\n" + setup + "[отладка]\r\n" + debug);
    ASSERT_TRUE(ProfileSetFile(ini.c_str()));
  }
  // A ring recorded from kDay + 8 h for `blocks` blocks a minute apart.
  void Record(int blocks) {
    GameClock::Instance().Set(kDay + 8 * 3600, 0);
    BlackBoxStart({});
    BlackBox& box = *MainBlackBox();
    const uint8_t word[4] = {1, 0, 0x10, 0};
    for (int i = 1; i <= blocks; ++i) {
      box.Append(kDay + 8 * 3600 + 60 * i, 4, word, 4);
      box.Flush();
    }
    DestroyMainBlackBox();
    CreateMainBlackBox(&ParcelLength);
  }

  TempFolder dir_{"bbxstart"};
  std::vector<std::string> questions_;
  int answer_ = wl::IDNO;
};

TEST_F(BbxStart, TheStoragePeriodIsReadInDays) {
  struct Case {
    const char* line;
    int32_t seconds;
  };
  const Case cases[] = {{"Хранение=7\r\n", 604800}, {"Хранение=0\r\n", 86400}, {"Хранение=x\r\n", 86400},
                        {"Хранение=-3\r\n", 86400}, {"Хранение=2\r\n", 172800}, {"", 604800}};
  for (const Case& c : cases) {
    Settings(c.line, "");
    EXPECT_EQ(BlackBoxStoragePeriod(), c.seconds) << c.line;
  }
}

TEST_F(BbxStart, ARecordingStartWritesItsStartRecordWithTheNextFlush) {
  GameClock::Instance().Set(kDay + 8 * 3600, 0);
  BlackBoxStart({});
  EXPECT_TRUE(BlackBoxRecording());
  BlackBox& box = *MainBlackBox();
  EXPECT_EQ(qz::Value(box.Header().period), 604800);
  EXPECT_EQ(box.WritePosition(), 1);
  BlackBoxFlushIfDue(kDay + 8 * 3600 + 59);
  EXPECT_EQ(box.WritePosition(), 1) << "not at 59 s";
  BlackBoxFlushIfDue(kDay + 8 * 3600 + 60);
  EXPECT_EQ(box.WritePosition(), 2) << "at 60 s";
  const std::string bytes = ReadFile(dir_ / "system.bbx");
  // Block 1 starts with the run's start record: its text is the banner.
  EXPECT_EQ(bytes[33 + 4096 + 20], 7);
  EXPECT_EQ(std::string(bytes.data() + 33 + 4096 + 21), box.StartText());
  EXPECT_TRUE(questions_.empty());
}

TEST_F(BbxStart, RecordsNewerThanTheClockEndTheRunOrAreCut) {
  Record(3);
  // The clock before the ring's newest record, the question not mandatory:
  // the ring is cut to block 0 whatever the answer.
  Settings("Хранение=7\r\n", "ЗапросНаУдалениеЧерногоЯщика=нет\r\n");
  GameClock::Instance().Set(kDay + 8 * 3600 + 30, 0);
  BlackBoxStart({});
  EXPECT_EQ(questions_.size(), 1u);
  EXPECT_EQ(MainBlackBox()->File().BlockCount(), 1);
  DestroyMainBlackBox();
  CreateMainBlackBox(&ParcelLength);
  Record(3);
  // Mandatory, and the answer No: the program ends.
  Settings("Хранение=7\r\n", "");
  GameClock::Instance().Set(kDay + 8 * 3600 + 30, 0);
  EXPECT_EXIT(BlackBoxStart({}), ::testing::ExitedWithCode(0), "");
}

TEST_F(BbxStart, TheViewModeMovesTheClockOrOffersTo) {
  Record(3);
  const int32_t oldest = kDay + 8 * 3600, newest = kDay + 8 * 3600 + 180;
  struct Case {
    int32_t now;
    size_t questions;
    int32_t after;  // the clock after the start (answer No)
  };
  const Case cases[] = {
      {1, 0, oldest},                   // no date given: moved silently
      {oldest - 30, 0, oldest - 30},    // close enough before
      {oldest - 61, 1, oldest - 61},    // too far before: asked
      {newest + 1, 1, newest + 1},      // after the newest: asked
      {newest, 0, newest},
  };
  for (const Case& c : cases) {
    questions_.clear();
    DestroyMainBlackBox();
    CreateMainBlackBox(&ParcelLength);
    GameClock::Instance().Set(c.now, 0);
    BlackBoxStartParts parts;
    parts.viewMode = true;
    BlackBoxStart(parts);
    EXPECT_FALSE(BlackBoxRecording());
    EXPECT_EQ(questions_.size(), c.questions) << c.now - oldest;
    EXPECT_EQ(GameClock::Instance().CurrentGameTime(), c.after) << c.now - oldest;
  }
  // The answer Yes moves the clock to the oldest record.
  answer_ = wl::IDYES;
  DestroyMainBlackBox();
  CreateMainBlackBox(&ParcelLength);
  GameClock::Instance().Set(newest + 100, 0);
  BlackBoxStartParts parts;
  parts.viewMode = true;
  BlackBoxStart(parts);
  EXPECT_EQ(GameClock::Instance().CurrentGameTime(), oldest);
}

TEST_F(BbxStart, TheMenuLosesTheBlackBoxCommandsWhileNoneIsOpen) {
  const unsigned ids[] = {kCmCopyBlackBox, kCmBlackBoxArchive, kCmServerArchive, kCmBlackBoxRecordView};
  auto menu = [&] {
    std::vector<wl::TMenuItem> items;
    for (unsigned id : ids) items.push_back(wl::TMenu::MakeCommand(id, "x"));
    items.push_back(wl::TMenu::MakeCommand(kCmStationTimetable, "x"));
    return std::make_unique<wl::TMenu>(std::vector<wl::TMenuItem>{wl::TMenu::MakePopup("ЧЯ", items)});
  };
  auto closed = menu();
  AdjustBlackBoxMenu(*closed);
  for (unsigned id : ids) EXPECT_FALSE(closed->Contains(id)) << id;
  EXPECT_TRUE(closed->Contains(kCmStationTimetable));
  GameClock::Instance().Set(kDay + 8 * 3600, 0);
  BlackBoxStart({});
  auto open = menu();
  AdjustBlackBoxMenu(*open);
  for (unsigned id : ids) EXPECT_TRUE(open->Contains(id)) << id;
}

}  // namespace
