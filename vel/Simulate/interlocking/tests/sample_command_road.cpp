// The command road's dry runs on the sample polygon: for every menu command
// of every switch and every command of every button, in the states that the
// commands themselves lead to, the dry run changes nothing of the model and
// answers "would act" exactly when the command, run for real next, is
// accepted and changes the model.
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
#include "interlocking/HeldButtons.h"
#include "interlocking/RedCaps.h"
#include "interlocking/SwitchThrows.h"
#include "recstore/engine.h"
// after the headers it uses
#include "sample_route_fixture.h"

namespace {

using Kind = OperatorCommand::Kind;

// What a command may change: the model memory, the flag words, the timed
// commands, the red caps, the route requests, the held buttons, the record
// store's contents and the event protocol.
struct ModelImage {
  std::vector<std::vector<uint8_t>> memory;
  std::vector<uint16_t> blink;
  std::vector<int32_t> flags;
  std::vector<std::vector<TimedCommandKind>> timed;
  size_t timedCount = 0;
  std::vector<std::string> caps;
  std::vector<size_t> requests;
  std::vector<std::string> held;
  std::string store;
  size_t events = 0;
  bool operator==(const ModelImage&) const = default;
  // The parts in which two images differ, for the failure message.
  std::string Difference(const ModelImage& o) const {
    std::string parts;
    auto part = [&](bool same, const char* name) {
      if (!same) parts += std::string(parts.empty() ? "" : ", ") + name;
    };
    part(memory == o.memory, "model memory");
    part(blink == o.blink, "blink list");
    part(flags == o.flags, "flag words");
    part(timed == o.timed && timedCount == o.timedCount, "timed commands");
    part(caps == o.caps, "red caps");
    part(requests == o.requests, "route requests");
    part(held == o.held, "held buttons");
    part(store == o.store, "record store");
    part(events == o.events, "event protocol");
    return parts;
  }
};

class SampleCommandRoad : public SampleRouteFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SampleRouteFixture::SetUp());
    ModelMemory& memory = ModelMemory::Instance();
    for (uint32_t i = 1; i < memory.Count(); ++i) {
      const o_base element(memory.RecordAddresses()[i]);
      if (element.Address() != 0 && element.OBJ_NATURE == 4 && element.HARD_POS == static_cast<int16_t>(i))
        switches_.push_back(element.Address());
    }
  }
  void TearDown() override {
    RedCapList::Instance().Clear();
    HeldButtonList::Instance().Clear();
    SampleRouteFixture::TearDown();
  }

  ModelImage Image() const {
    ModelImage image;
    ModelMemory& memory = ModelMemory::Instance();
    for (auto* a : {&memory.Live(), &memory.Processed(), &memory.Painted(), &memory.Display(), &memory.BitCounts(),
                    &memory.Tracking(), &memory.ExportFlags()})
      image.memory.push_back(*a);
    image.blink = memory.BlinkList();
    for (uint32_t i = 1; i < memory.Count(); ++i) image.flags.push_back(ObjectFlagWord(static_cast<uint16_t>(i)));
    for (const uint32_t sw : switches_) {
      image.timed.push_back(TimedCommandQueue::Instance().KindsOfObject(static_cast<int32_t>(sw)));
    }
    image.timedCount = TimedCommandQueue::Instance().Size();
    for (int station = 1; station <= SeGlobal().StationCount(); ++station) {
      char names[1024] = {};
      const size_t n = RedCapList::Instance().CopyNames(station, names, sizeof names);
      image.caps.emplace_back(names, n);
      image.caps.push_back(std::to_string(RedCapList::Instance().Version(station)));
    }
    image.requests = {RouteRequestList().size(), AutoActionList().size()};
    for (const ButtonPromptHolded& b : HeldButtonList::Instance().Entries()) image.held.push_back(b.Name());
    image.store = recstore::ContentsImage();
    image.events = Events().size();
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

namespace {

// The names of all buttons of the sample, in the store's order.
std::vector<std::string> SampleButtonNames() {
  std::vector<std::string> names;
  for (int status = recstore::FirstRecord(recstore::BUTTON_REC); status == recstore::kOk;
       status = recstore::NextRecord(recstore::BUTTON_REC)) {
    recstore::ButtonRec button{};
    if (recstore::ReadRecord(button) != recstore::kOk) continue;
    names.emplace_back(button.BUTTON_NAME, strnlen(button.BUTTON_NAME, sizeof button.BUTTON_NAME));
  }
  return names;
}

// The model states in which every button is tried.
enum class Start { Fresh, RouteSet, SectionOccupied };

class SampleButtonRoad : public SampleCommandRoad, public ::testing::WithParamInterface<Start> {
 protected:
  // Every button pressed and released, each command checked as a dry run
  // and then run for real; how many commands acted.
  int CheckEveryButton(CommandRoad& road) {
    int acted = 0;
    for (const std::string& name : SampleButtonNames()) {
      for (const int press : {1, 0}) {
        OperatorCommand c;
        c.name = name;
        c.press = press;
        c.source = 515;
        const ModelImage before = Image();
        const bool would = road.WouldAct(c);
        const ModelImage dry = Image();
        EXPECT_TRUE(dry == before) << "the dry run of " << name << " press " << press
                                   << " changed: " << dry.Difference(before);
        const bool did = road.Execute(c);
        const ModelImage after = Image();
        const bool changed = !(after == before);
        EXPECT_EQ(would, did) << name << " press " << press;
        EXPECT_EQ(did, changed) << name << " press " << press << " changed: " << after.Difference(before);
        acted += did ? 1 : 0;
      }
    }
    return acted;
  }
};

// In a fresh model, with the main entry route set and with its track
// occupied, every press and release of every button of the sample: the dry
// run leaves the model as it was and foretells the execution.
TEST_P(SampleButtonRoad, EveryButtonsDryRunAnswersAsItsExecution) {
  ASSERT_GT(SampleButtonNames().size(), 10u);
  if (GetParam() != Start::Fresh) {
    ASSERT_NO_FATAL_FAILURE(SetMainRoute());
  }
  if (GetParam() == Start::SectionOccupied) State(A("IIП")) = 3;
  CommandRoad road(RoadMode::LocalModel, &SimExecuteCommand);
  EXPECT_GT(CheckEveryButton(road), 0) << "some commands act";
}

INSTANTIATE_TEST_SUITE_P(ModelStates, SampleButtonRoad,
                         ::testing::Values(Start::Fresh, Start::RouteSet, Start::SectionOccupied),
                         [](const ::testing::TestParamInfo<Start>& info) {
                           switch (info.param) {
                             case Start::Fresh: return std::string("Fresh");
                             case Start::RouteSet: return std::string("RouteSet");
                             default: return std::string("SectionOccupied");
                           }
                         });

}  // namespace
