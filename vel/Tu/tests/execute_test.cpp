// The sequence of a telecontrol command: its sub-commands before or after
// it, the separation wait between them and the switch of the current
// station for each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tu/TuExecute.h"
#include "Se/composition/Composition.h"
#include "engine/CommandRoad.h"
#include "tu_fixture.h"
#include "wl/testing.h"

namespace {

// Records what the sequence sends and when it waits; Apply fails for the
// commands named in `failing`, Wait cancels when `cancel` is set.
class Recorder : public TuSender {
 public:
  explicit Recorder(TuSystem& system) : system_(system) {}
  int Apply(TuCommand& record, int32_t station, int kind) override {
    const std::string name(record.name);
    steps.push_back(name + "@" + std::to_string(station) + "/" + std::to_string(system_.CurrentStation()) + ":" +
                    std::to_string(kind));
    return name == failing ? -1 : 0;
  }
  int Wait(const TuCommand&) override {
    steps.push_back("wait");
    return cancel ? 0 : 1;
  }
  std::vector<std::string> steps;
  std::string failing;
  bool cancel = false;

 private:
  TuSystem& system_;
};

class TuSequence : public ::testing::Test {
 protected:
  TuSequence() {
    EXPECT_TRUE(tutest::UseSettings(folder_, "[подмена]\r\n8=5\r\n"));
    ConvertTuTables(system_,
                    {tutest::Station("Три", 3, {tutest::Command(1, "main"), tutest::Command(2, "a")}, ""),
                     tutest::Station("Пять", 5, {tutest::Command(4, "b"), tutest::Command(6, "c")}, "")},
                    std::nullopt, 1104);
    system_.ready = true;
  }

  // A main command on station 3 with sub-commands a (station 3) and b
  // (station 5), a separation lamp and the given order and index.
  TuCommand Main(int16_t order, int16_t separationIndex, std::vector<std::pair<int16_t, int16_t>> subs) const {
    TuCommand main = tutest::Command(1, "main");
    main.order = order;
    main.separationIndex = separationIndex;
    main.separationLamp = 77;
    for (size_t i = 0; i < subs.size(); ++i) {
      main.subCommands[i][0] = subs[i].first;
      main.subCommands[i][1] = subs[i].second;
    }
    return main;
  }

  std::vector<std::string> Run(const TuCommand& main, Recorder& r) {
    RunTuSequence(system_, r, 3, main, 10);
    EXPECT_EQ(system_.CurrentStation(), 3);
    return r.steps;
  }

  testsupport::TempFolder folder_{"tu-seq"};
  TuSystem system_;
};

using Steps = std::vector<std::string>;

TEST_F(TuSequence, TheSeparationWaitStandsWhereTheRecordSays) {
  const std::vector<std::pair<int16_t, int16_t>> two = {{3, 2}, {5, 4}};
  struct Case {
    int16_t order, index;
    std::vector<std::pair<int16_t, int16_t>> subs;
    uint16_t flags;
    Steps steps;
  } cases[] = {
      {1, 2, two, 0, {"a@3/3:10", "b@5/5:10", "wait", "main@3/3:10"}},
      {1, 1, two, 0, {"a@3/3:10", "wait", "b@5/5:10", "main@3/3:10"}},
      {0, 0, {{3, 2}}, 0, {"main@3/3:10", "wait", "a@3/3:10"}},
      {1, 0, {}, 0, {"wait", "main@3/3:10"}},
      {1, 0, {}, kTuFlagSilent, {"main@3/3:10"}},
      // A sub-command missing from its table ends the sub-commands; the
      // main command still goes.
      {1, 2, {{3, 2}, {5, 9}}, 0, {"a@3/3:10", "main@3/3:10"}},
      // A negative station ends the list without the wait.
      {1, 1, {{3, 2}, {-1, 0}}, 0, {"a@3/3:10", "main@3/3:10"}},
  };
  for (const Case& c : cases) {
    TuCommand main = Main(c.order, c.index, c.subs);
    main.flags = c.flags;
    Recorder r(system_);
    EXPECT_EQ(Run(main, r), c.steps) << c.order << " " << c.index;
  }
}

TEST_F(TuSequence, AFailedSubCommandStopsTheOthersButNotTheMainCommand) {
  Recorder r(system_);
  r.failing = "a";
  EXPECT_EQ(Run(Main(1, 1, {{3, 2}, {5, 4}}), r), (Steps{"a@3/3:10", "main@3/3:10"}));
  Recorder after(system_);
  after.failing = "main";
  EXPECT_EQ(Run(Main(0, 5, {{3, 2}, {5, 4}}), after), (Steps{"main@3/3:10"}));
}

TEST_F(TuSequence, ACancelledWaitSendsNothingMoreAndRestoresTheStation) {
  Recorder before(system_);
  before.cancel = true;
  EXPECT_EQ(Run(Main(1, 1, {{5, 4}, {5, 6}}), before), (Steps{"b@5/5:10", "wait"}));
  Recorder after(system_);
  after.cancel = true;
  EXPECT_EQ(Run(Main(0, 1, {{5, 4}, {5, 6}}), after), (Steps{"main@3/3:10", "b@5/5:10", "wait"}));
}

TEST_F(TuSequence, SelectingAStationSwitchesOnlyToOneThatHasAnEntry) {
  EXPECT_EQ(SelectTuStation(system_, 5), 0);
  EXPECT_EQ(system_.CurrentStation(), 5);
  for (int32_t n : {0, 5, 9}) EXPECT_EQ(SelectTuStation(system_, n), 1) << n;
  EXPECT_EQ(system_.CurrentStation(), 5);
  // [подмена] maps 8 to 5.
  ASSERT_EQ(SelectTuStation(system_, 3), 0);
  EXPECT_EQ(SelectTuStation(system_, 8), 0);
  EXPECT_EQ(system_.CurrentStation(), 5);
  system_.ready = false;
  EXPECT_EQ(SelectTuStation(system_, 3), 1);
}

}  // namespace

namespace {

// A Don station sends the code text; the cancel sends the companion record
// named 0xAF + name, and without one sends nothing.
TEST(TuApply, DonCancelsNeedTheirCompanionRecord) {
  testsupport::TempFolder folder("tu-don");
  ASSERT_TRUE(tutest::UseSettings(folder, "[настройка]\r\n"));
  TuSystem& system = TheTuSystem();
  TuCommand plain = tutest::Coded(1, "AB", {'1', '2'});
  // Names are stored in code page 866 and looked up in 1251.
  TuCommand companion = tutest::Coded(2, Cp1251To866("\xAF" "AB").c_str(), {'9'});
  TuCommand lonely = tutest::Coded(3, "CD", {'3'});
  ConvertTuTables(system, {tutest::Station("Дон", 4, {plain, companion, lonely}, "")}, std::nullopt, 1104);
  system.kind = TuKind::Don;
  system.ready = true;
  CommandRoad field(RoadMode::FieldEquipment, nullptr);
  // A refused command says so in a box and stops the poll.
  int boxes = 0;
  wl::testing::SetMessageBoxHook([&](const wl::testing::BoxRecord&) { return ++boxes, wl::IDOK; });
  system.pollRunning = true;
  struct Case {
    TuCommand record;
    int kind, result;
    const char* sent;  // the record's name afterwards
  } cases[] = {
      {plain, 10, 0, "AB"},     {plain, 30, 0, "\xAF" "AB"}, {lonely, 30, -1, ""},
      {plain, 20, -1, "AB"},    {plain, 100, -1, "AB"},
  };
  for (const Case& c : cases) {
    TuCommand record = c.record;
    EXPECT_EQ(ApplyTuCommand(field, record, 4, c.kind), c.result) << c.record.name << " " << c.kind;
    EXPECT_STREQ(record.name, c.sent) << c.kind;
  }
  TuCommand never = plain;
  never.flags = kTuFlagNotSent;
  EXPECT_EQ(ApplyTuCommand(field, never, 4, 10), -1);
  never.flags = kTuFlagNotSent | kTuFlagSendable;
  EXPECT_EQ(ApplyTuCommand(field, never, 4, 10), 0);
  EXPECT_EQ(boxes, 2) << "kinds 20 and 100";
  EXPECT_FALSE(system.pollRunning);
  system.current.tuOff = 1;
  EXPECT_EQ(ApplyTuCommand(field, plain, 4, 10), -1);
  EXPECT_EQ(boxes, 3) << "the station's telecontrol is off";
  // With the cyclic poll the refusals are silent and the poll goes on.
  system.cyclicPolling = true;
  system.pollRunning = true;
  EXPECT_EQ(ApplyTuCommand(field, plain, 4, 10), -1);
  EXPECT_EQ(boxes, 3);
  EXPECT_TRUE(system.pollRunning);
  wl::testing::SetMessageBoxHook(nullptr);
}

}  // namespace
