// A saved game of the sample lesson with its fault running and its repair
// awaiting the electromechanic's call, damaged one way at a time: each copy
// is refused as a whole with the damaged block and its offset in the error
// log, and the game in hand stays byte for byte as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Lgk/FaultProcess.h"
#include "Lgk/RepairProcess.h"
#include "Net/GameState.h"
#include "Net/GameStateSave.h"
#include "qzlib/error.h"
#include "recstore/engine.h"
#include "recstore/schema.h"
#include "testsupport/support.h"
#include "sample_fault_fixture.h"

namespace {

// The game's saved form without the blocks' wall-clock stamps (the fault
// block's and the yards' "<name>: time=dd.mm.yy  HH:MM:SS"), which change
// with the clock on the wall, not with the game.
std::string WithoutStamps(std::string image) {
  for (const std::string mark : {"Неисправности: time=", "Грузовые дворы: time="}) {
    const size_t at = image.find(mark);
    if (at != std::string::npos && at + mark.size() + 18 <= image.size()) image.replace(at + mark.size(), 18, 18, '.');
  }
  return image;
}
std::string GameImage() { return WithoutStamps(ComposeCurrentGameState()); }

// Where two images part, for a failure's message ("same" when they do not).
std::string FirstDifference(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return "they part at offset " + std::to_string(i);
  return a.size() == b.size() ? "same" : "one is longer: " + std::to_string(a.size()) + " / " + std::to_string(b.size());
}

std::string Le(uint32_t value) {
  std::string bytes(4, '\0');
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

struct Damage {
  std::string what;
  std::string file;
  int block;
  size_t offset;
};

class DamagedSaveTest : public SampleFaultTest {
 protected:
  // The error log's lines of one restore, from a folder of its own.
  std::string RestoreLog(const std::string& file, bool& restored) {
    testsupport::TempFolder errors("damaged-save");
    const std::string before = ErrorFolder();
    SetErrorFolder(errors.path().string());
    restored = RestoreGameState(file, [](const std::string&) { return true; });
    SetErrorFolder(before);
    return errors.Exists("serious.err") ? errors.Read("serious.err") : std::string();
  }
};

TEST_F(DamagedSaveTest, ADamagedSavedGameIsRefusedWholeWithItsBlockAndOffset) {
  // Besides the lesson's fault, one that waits on 5П's occupation: its
  // process keeps a picker.
  const int32_t deadEnd = static_cast<int32_t>(FindObjectByName(A("5П")));
  ASSERT_NE(deadEnd, 0);
  BlankFault_t blank;
  blank.names = {"ожидает"};
  blank.objects = {deadEnd};
  blank.criteria = {FaultCriterion{9, 1, 1, 0, 0}};
  const int32_t waiting = Faults().Add(blank);
  Facade().ScheduleStart(kStart + 10, waiting);
  StepTo(kFaultSecond + 5);
  ASSERT_EQ(Faults().FindByKey(fault_)->status, kStatusFired);
  ASSERT_EQ(Faults().FindByKey(waiting)->status, kStatusStarted);
  ASSERT_NE(Facade().Processes().ByKey(fault_), nullptr);
  ASSERT_NE(Facade().Processes().ByKey(fault_)->Repair(), nullptr);
  const FaultProcess* picking = Facade().Processes().ByKey(waiting);
  ASSERT_NE(picking, nullptr);
  ASSERT_EQ(picking->Pickers().size(), 1u);
  const std::string file = ComposeCurrentGameState();
  gamestate::Header header;
  gamestate::GameStateBlocks blocks;
  size_t faults = 0;
  ASSERT_TRUE(gamestate::ReadGameStateFront(file, header, blocks, &faults));
  const size_t modes = file.find(std::string(gamestate::kControlModesBlock) + '\0', faults);
  ASSERT_NE(modes, std::string::npos);

  // A record of another type than an object or a unit: the first button.
  ASSERT_EQ(recstore::FirstRecord(recstore::BUTTON_REC), 0);
  recstore::DbAddr button = 0;
  ASSERT_EQ(recstore::GetCurrentRecord(&button), 0);

  std::vector<Damage> table;
  const auto patched = [&](size_t offset, const std::string& bytes) {
    std::string f = file;
    f.replace(offset, bytes.size(), bytes);
    return f;
  };
  const std::string noRecord("\xF0\xFF\x00\x04", 4);
  // The first fault's record: its 20-byte section name, the count, the
  // status, then its object's address and its unit's (none here).
  const size_t body = file.find("BodyFault", faults);
  ASSERT_TRUE(body != std::string::npos && body < modes);
  const size_t own = body + 20 + 4 + 4;
  ASSERT_EQ(file.substr(own, 4), Le(Faults().FindByKey(fault_)->objectAddress)) << "the lesson's fault comes first";
  ASSERT_EQ(file.substr(own + 4, 4), Le(0)) << "an object's fault has no unit";
  table.push_back({"the fault's unit is no record", patched(own + 4, noRecord), 17, faults});
  table.push_back({"the fault's object is no record", patched(own, noRecord), 17, faults});
  table.push_back({"the fault's object is a button", patched(own, Le(button)), 17, faults});

  // The waiting picker as it saves itself: its object's address after
  // three values.
  qz::ByteWriter pickerBytes;
  picking->Pickers()[0]->Save(pickerBytes);
  const size_t picker = file.find(std::string(pickerBytes.Take()), faults);
  ASSERT_TRUE(picker != std::string::npos && picker < modes);
  ASSERT_EQ(file.substr(picker + 12, 4), Le(static_cast<uint32_t>(deadEnd)));
  table.push_back({"a picker's object is a button", patched(picker + 12, Le(button)), 17, faults});
  table.push_back({"a picker's unit is no record", patched(picker + 16, noRecord), 17, faults});

  // The repair awaits the call of ШН: the last text of the fault block is
  // the awaited one (nothing was received yet; the waiting fault has no
  // repair), then its step's index among the repair's steps.
  const std::string call = Le(2) + "ШН";
  const size_t text = file.rfind(call, modes);
  ASSERT_TRUE(text != std::string::npos && text > own) << "the awaited call";
  const size_t index = text + call.size();
  ASSERT_EQ(file.substr(index + 4, 4), Le(0)) << "no text received";
  table.push_back({"the awaited step is past the repair's steps", patched(index, Le(1000)), 17, faults});

  // Each block's byte count past the file's end, and each tag cut short.
  const struct {
    int block;
    const char* tag;
    bool counted;  // a byte or record count follows the tag
  } tags[] = {{1, gamestate::kEventsBlock, true},
              {4, gamestate::kMemoryBlock, true},
              {6, gamestate::kBoardsBlock, true},
              {9, "Вектор ячеек автоблокировки", true},
              {10, "Вектор объектов в двух маршрутах", true},
              {11, "Вектор маршрутов АД", true},
              {13, "вектор маршрутов отправления", true},
              {15, "Блок текущих задаваемых маршрутов", true},
              {16, "Испорченные объекты", true},
              {18, gamestate::kControlModesBlock, true},
              {20, gamestate::kHumpYardsTag, true},
              {21, gamestate::kDepotsBlock, true},
              {22, gamestate::kBellsBlock, true},
              {14, gamestate::kScenarioInputsTag, false}};
  for (const auto& t : tags) {
    const std::string tag = std::string(t.tag) + '\0';
    const size_t at = t.block >= 17 ? file.find(tag, faults) : file.find(tag);
    ASSERT_NE(at, std::string::npos) << t.tag;
    if (t.counted)
      table.push_back({std::string("the size of ") + t.tag + " past the end",
                       patched(at + tag.size(), Le(static_cast<uint32_t>(file.size()))), t.block, at});
    std::string cut = file;
    cut.erase(at + tag.size() - 2, 1);
    table.push_back({std::string(t.tag) + " cut short", cut, t.block, at});
  }

  // The game moves on, so that a restore that took anything would show.
  StepTo(kFaultSecond + 40);
  const std::string inHand = GameImage();
  for (const Damage& d : table) {
    SCOPED_TRACE(d.what);
    bool restored = true;
    const std::string log = RestoreLog(d.file, restored);
    EXPECT_FALSE(restored);
    const std::string line = "game.sav: блок " + std::to_string(d.block) + " \"";
    const size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find(", смещение " + std::to_string(d.offset) + ": ", at), std::string::npos) << log;
    EXPECT_NE(log.find(gamestate::kLoadError), std::string::npos) << log;
    const std::string now = GameImage();
    EXPECT_TRUE(now == inHand) << "the game in hand changed: " << FirstDifference(now, inHand);
    EXPECT_EQ(Facade().Processes().Size(), 2u);
  }

  // The undamaged copy restores: the game is the saved one again.
  bool restored = false;
  const std::string log = RestoreLog(file, restored);
  EXPECT_TRUE(restored) << log;
  const std::string saved = WithoutStamps(file);
  // The faults' processes wake anew from the time of their restore: the
  // blocks around the fault block are the saved ones byte for byte.
  const std::string now = GameImage();
  const size_t nowModes = now.find(std::string(gamestate::kControlModesBlock) + '\0', faults);
  ASSERT_NE(nowModes, std::string::npos);
  EXPECT_TRUE(now.substr(0, faults) == saved.substr(0, faults)) << FirstDifference(now, saved);
  EXPECT_TRUE(now.substr(nowModes) == saved.substr(modes)) << FirstDifference(now.substr(nowModes), saved.substr(modes));
  EXPECT_EQ(Faults().FindByKey(fault_)->status, kStatusFired);
  EXPECT_EQ(Faults().FindByKey(waiting)->status, kStatusStarted);
  EXPECT_EQ(Facade().Processes().Size(), 2u);
}

}  // namespace
