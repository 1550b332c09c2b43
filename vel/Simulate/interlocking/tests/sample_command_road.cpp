// The command road's dry runs on the sample polygon: for every menu command
// of every switch, in the states that the commands themselves lead to, the
// dry run changes nothing of the model and answers "would act" exactly when
// the command, run for real next, is accepted and changes the model.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Se/o_base.h"
#include "Simulate/NeighbourServices.h"
#include "engine/CommandRoad.h"
#include "interlocking/RedCaps.h"
#include "interlocking/SwitchThrows.h"
// after the headers it uses
#include "sample_sink_fixture.h"

namespace {

using Kind = OperatorCommand::Kind;

// What a command may change: the model memory, the flag words, the timed
// commands, the red caps and the record store's files.
struct ModelImage {
  std::vector<uint8_t> memory;
  std::vector<int32_t> flags;
  std::vector<std::vector<int32_t>> timed;
  std::vector<std::string> caps;
  std::map<std::string, std::string> store;
  bool operator==(const ModelImage&) const = default;
};

class SampleCommandRoad : public SampleSinkFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SampleSinkFixture::SetUp());
    ModelMemory& memory = ModelMemory::Instance();
    for (uint32_t i = 1; i < memory.Count(); ++i) {
      const o_base element(memory.RecordAddresses()[i]);
      if (element.Address() != 0 && element.OBJ_NATURE == 4 && element.HARD_POS == static_cast<int16_t>(i))
        switches_.push_back(element.Address());
    }
  }
  void TearDown() override {
    RedCapList::Instance().Clear();
    SampleSinkFixture::TearDown();
  }

  ModelImage Image() const {
    ModelImage image;
    ModelMemory& memory = ModelMemory::Instance();
    image.memory = memory.Live();
    for (uint32_t i = 1; i < memory.Count(); ++i) image.flags.push_back(ObjectFlagWord(static_cast<uint16_t>(i)));
    for (const uint32_t sw : switches_) {
      image.timed.push_back(TimedCommandQueue::Instance().KindsOfObject(static_cast<int32_t>(sw)));
    }
    for (int station = 1; station <= SeGlobal().StationCount(); ++station) {
      char names[1024] = {};
      const size_t n = RedCapList::Instance().CopyNames(station, names, sizeof names);
      image.caps.emplace_back(names, n);
      image.caps.push_back(std::to_string(RedCapList::Instance().Version(station)));
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / "store")) {
      std::ifstream in(entry.path(), std::ios::binary);
      image.store[entry.path().filename().string()] =
          std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return image;
  }

  static OperatorCommand Command(Kind kind, recstore::DbAddr sw) {
    OperatorCommand c;
    c.kind = kind;
    c.object = sw;
    c.name = o_base(sw).FullName();
    return c;
  }

  // The dry run and then the command itself; the number of commands that
  // were accepted.
  int Check(CommandRoad& road, Kind kind, recstore::DbAddr sw, const char* step) {
    const OperatorCommand c = Command(kind, sw);
    const ModelImage before = Image();
    const bool would = road.WouldAct(c);
    EXPECT_TRUE(Image() == before) << step << ": the dry run of command " << static_cast<int>(kind) << " on "
                                   << c.name << " changed the model";
    const bool acted = road.Execute(c);
    const bool changed = !(Image() == before);
    EXPECT_EQ(would, acted) << step << ": command " << static_cast<int>(kind) << " on " << c.name;
    EXPECT_EQ(acted, changed) << step << ": command " << static_cast<int>(kind) << " on " << c.name;
    return acted ? 1 : 0;
  }

  std::vector<recstore::DbAddr> switches_;
};

TEST_F(SampleCommandRoad, EveryMenuCommandsDryRunAnswersAsItsExecution) {
  ASSERT_FALSE(switches_.empty());
  CommandRoad road(RoadMode::LocalModel, &SimExecuteCommand);
  int accepted = 0, refused = 0;
  auto count = [&](int acted) { (acted ? accepted : refused) += 1; };
  for (const recstore::DbAddr sw : switches_) {
    // A red cap: set, set again (refused), removed, removed again (refused).
    count(Check(road, Kind::RedCapSet, sw, "free"));
    count(Check(road, Kind::RedCapSet, sw, "capped"));
    count(Check(road, Kind::RedCapRemove, sw, "capped"));
    count(Check(road, Kind::RedCapRemove, sw, "uncapped"));
    // The unmark of an unmarked switch is refused; a crank throw starts and
    // keeps the switch busy, so that a second throw and a mark are refused.
    count(Check(road, Kind::SwitchUnmark, sw, "unmarked"));
    count(Check(road, Kind::CrankToPlus, sw, "free"));
    count(Check(road, Kind::CrankToMinus, sw, "thrown"));
    count(Check(road, Kind::SwitchMark, sw, "thrown"));
  }
  // The throws end (two minutes); now a mark is taken, a second one refused.
  for (int i = 0; i < kCrankThrowTime + 5; ++i, ++SimSecond()) DrainTimedCommands();
  for (const recstore::DbAddr sw : switches_) {
    count(Check(road, Kind::SwitchMark, sw, "settled"));
    count(Check(road, Kind::SwitchMark, sw, "marking"));
  }
  // A minute later the marks hold: a marked switch is not thrown by hand,
  // and its unmark is taken.
  for (int i = 0; i < 70; ++i, ++SimSecond()) DrainTimedCommands();
  for (const recstore::DbAddr sw : switches_) {
    count(Check(road, Kind::CrankToMinus, sw, "marked"));
    count(Check(road, Kind::SwitchUnmark, sw, "marked"));
  }
  // Each switch took its red cap, its removal, one throw, one mark and one
  // unmark; everything else was refused.
  EXPECT_EQ(accepted, 5 * static_cast<int>(switches_.size()));
  EXPECT_EQ(refused, 7 * static_cast<int>(switches_.size()));
}

TEST_F(SampleCommandRoad, ARoadWithoutAModelTakesNoMenuCommand) {
  ASSERT_FALSE(switches_.empty());
  for (const RoadMode mode : {RoadMode::ViewOnly, RoadMode::FieldEquipment}) {
    CommandRoad road(mode, nullptr);
    for (const Kind kind : {Kind::RedCapSet, Kind::CrankToPlus, Kind::SwitchMark}) {
      const ModelImage before = Image();
      EXPECT_FALSE(road.WouldAct(Command(kind, switches_[0])));
      EXPECT_FALSE(road.Execute(Command(kind, switches_[0])));
      EXPECT_TRUE(Image() == before);
    }
  }
}

}  // namespace
