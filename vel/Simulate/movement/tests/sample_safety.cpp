// The interlocking's safety on the sample polygon while the lesson's
// trains run: the command sequences that once broke a rule, each run
// through the command sink and the simulation step with the rules checked
// after every command and every game second, and the two-button route.
#include <fstream>
#include <sstream>

#include "sample_game_fixture.h"

namespace {

class SampleSafetyTest : public SampleGameFixture {
 protected:
  std::string Breaks() const {
    std::string all;
    for (const std::string& b : breaks_) all += b + "\n";
    return all;
  }
  bool Open(const char* name, int station = 1) {
    o_base element(Signal(name, station), true);
    ClassifyObject(element);
    return o_sema(element).IsOpen();
  }
  std::string SeriousErrors() const {
    std::ifstream in(dir_ / "serious.err", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// A throw still running is withdrawn by the next one: the earlier throw
// can no longer complete later and move a switch that a route has locked
// since. With the buttons: switch 2 stays in minus under М2's route to
// 4П. With the crank handle (120 s): switch 4 stays in plus under the
// route Ч -> IIП, and train 2 is not turned onto 4П, where train 2001
// stands.
TEST_F(SampleSafetyTest, ALateThrowNeverMovesALockedSwitch) {
  Run({"-2", "1 s", "+2", "2 s", "=М2", "3 s", "6 s"});
  EXPECT_EQ(Breaks(), "");
  EXPECT_EQ(State(A("2")) & 3, 2) << "the last throw, to plus, is the one that completed";
  EXPECT_EQ(TimedCommandQueue::Instance().Size(), 0u) << "the minus throw was withdrawn";

  RestartGame();
  Run({"crank 4 minus", "20 s", "+4", "67 s", "=Ч", "56 s"});
  EXPECT_EQ(Breaks(), "");
  EXPECT_EQ(State(A("4")) & 3, 2) << "the crank throw was withdrawn by the button's";
  if (Open("Ч")) {
    EXPECT_NE(Claim(A("4")), 0u);
  }
}

// A throw due while a lock holds the switch does not complete: the switch
// stays without position rather than move under the lit lock-all lamp or
// a red cap put on during a crank throw (the cap refuses the switch's
// buttons, not the crank); once the lock is gone it is thrown again.
TEST_F(SampleSafetyTest, AThrowDueUnderALockLeavesTheSwitchWithoutPosition) {
  struct Case {
    std::vector<std::string> locked, unlocked;
  } cases[] = {{{"-1", "ЗС", "5 s"}, {"right ЗС", "-1", "5 s"}},
               {{"crank 1 minus", "1 s", "cap 1 on", "125 s"}, {"cap 1 off", "crank 1 minus", "121 s"}}};
  for (const Case& c : cases) {
    RestartGame();
    ASSERT_EQ(State(A("1")) & 3, 2) << "the sample's switch 1 starts in plus";
    Run(c.locked);
    EXPECT_EQ(State(A("1")) & 3, 0) << c.locked[1];
    EXPECT_EQ(Breaks(), "") << c.locked[1];
    Run(c.unlocked);
    EXPECT_EQ(State(A("1")) & 3, 1) << "thrown again after " << c.unlocked[0];
  }
}

// A closed signal opens again only for a route of its own: not for a
// route that another signal set head-on over its front section.
TEST_F(SampleSafetyTest, ASignalOpensOnlyForItsOwnRoute) {
  Run({"=Н@2", "1 s", "=Ч1@2", "1 s"});
  EXPECT_TRUE(Open("Н", 2));
  EXPECT_FALSE(Open("Ч1", 2));
  Run({"=М1", "1 s", "=М3", "1 s"});
  EXPECT_TRUE(Open("М1"));
  EXPECT_FALSE(Open("М3"));
  EXPECT_EQ(Breaks(), "");
}

// The manual cancel releases the marked sections and closes the signal of
// the route it releases; switch 1 is free to be thrown afterwards.
TEST_F(SampleSafetyTest, TheManualCancelClosesTheSignalItReleases) {
  Run({"=М1", "1 s"});
  ASSERT_TRUE(Open("М1"));
  Run({"?1СП", "man_can", "185 s"});
  EXPECT_FALSE(Open("М1"));
  EXPECT_EQ(Claim(A("1СП")), 0u);
  EXPECT_EQ(Claim(A("IП")), 0u);
  EXPECT_EQ(Breaks(), "");
}

// Train 2, crawling up to Ч2 after its route was given up, once kept
// planning itself for the same game second for ever: 1 m before the signal
// at 2 km/h its plan began with a speed-up too short to gain 1 km/h, which
// ended at once at the same speed and was planned again. The step returns,
// the train stops short of Ч2 and no unit needs the planner's guard.
TEST_F(SampleSafetyTest, TheSimulationStepReturns) {
  Run({"=Ч", "180 s", "=Ч2", "6 s", "right =Ч2", "1 s", "30 s"});
  EXPECT_EQ(Breaks(), "");
  EXPECT_EQ(SeriousErrors().find("остальные отложены"), std::string::npos) << SeriousErrors();
  CPe train;
  ASSERT_TRUE(train.FindByNumber(2));
  EXPECT_FALSE(train.IsMoving());
  EXPECT_FALSE(Open("Ч2"));
}

// A two-button route: the entry button ^Ч lights its lamp, the exit
// button ^Ч2 is taken while that lamp is lit, and the route sets with
// switch 4 thrown into plus as its record says.
TEST_F(SampleSafetyTest, ATwoButtonRouteSets) {
  Run({"-4", "5 s"});
  ASSERT_EQ(State(A("4")) & 3, 1);
  Run({"^Ч", "1 s"});
  EXPECT_EQ(State(A("^Ч")) & 1, 1) << "the entry button's lamp";
  EXPECT_FALSE(Open("Ч"));
  Run({"^Ч2", "12 s"});
  EXPECT_EQ(State(A("4")) & 3, 2);
  EXPECT_EQ(State(A("4СП")), 2);
  EXPECT_EQ(State(A("IIП")), 2);
  EXPECT_TRUE(Open("Ч"));
  EXPECT_TRUE(RouteRequestList().empty());
  EXPECT_EQ(State(A("^Ч")), 0) << "the buttons' lamps go out with the request";
  EXPECT_EQ(Breaks(), "");
}

// Faults and crank throws under set routes: each sequence once left a
// signal open over a section that showed occupied or that its route did
// not hold, or over a switch without position or with a throw queued, or
// let a train run onto a switch without position. The signal named is
// closed by the end of the sequence.
TEST_F(SampleSafetyTest, FaultsAndCrankThrowsLeaveNoSignalOpenOverAnUnsafeRoute) {
  struct Case {
    std::vector<std::string> sequence;
    const char* signal;
    int station;
  } cases[] = {
      // A section of the set route starts to show occupied.
      {{"=М1@1", "fault 1СП@1 occupied-when-locked", "1 s"}, "М1", 1},
      {{"=Н@2", "fault IП@2 occupied-when-locked", "1 s"}, "Н", 2},
      // The fault waits for the route to lock its section.
      {{"fault 2СП@1 occupied-when-locked", "=М2@1", "1 s"}, "М2", 1},
      // A switch of the set route loses its control.
      {{"=М2@1", "1 s", "fault 2@1 lost-control-at-plus", "1 s"}, "М2", 1},
      // A fault's completion, with the route's telecontrol command (its two
      // code keys) sent under it.
      {{"-4@1", "3 s", "fault IIП@1 occupied-when-free", "tu 6", "3 s", "complete IIП@1", "=Ч@1"}, "Ч", 1},
      // A route asked for over a switch whose crank throw runs.
      {{"-3@1", "3 s", "crank 3@1 minus", "1 s", "=Н3@1"}, "Н3", 1},
      // A route asked for while a crank throw of its switch runs, with
      // train 2 coming up to it.
      {{"28 s", "crank 4@1 minus", "87 s", "=Ч@1", "14 s"}, "Ч", 1},
  };
  for (const Case& c : cases) {
    RestartGame();
    Run(c.sequence);
    std::string text;
    for (const std::string& t : c.sequence) text += t + "; ";
    EXPECT_EQ(Breaks(), "") << text;
    EXPECT_FALSE(Open(c.signal, c.station)) << text;
  }
}

// A "?" press on the route Ч -> IIП while train 2 runs up to Ч marks a
// manual cancel: the signal closes at once, but the route is released only
// by the confirmation ("man_can") and its 180 s, and a section freed while
// it blinks keeps its claim. Train 2, too close to stop, runs on into 4СП:
// 4СП and switch 4 (in plus) stay held by the route while it is there.
TEST_F(SampleSafetyTest, AMarkedRouteStaysLockedUnderTheTrainThatEntersIt) {
  Run({"49 s", "=Ч@1", "22 s", "?IIП@1"});
  EXPECT_FALSE(Open("Ч"));
  bool entered = false;
  for (int second = 1; second <= 32; ++second) {
    Run({"1 s"});
    if ((State(A("4СП")) & 1) == 0) continue;
    entered = true;
    EXPECT_NE(Claim(A("4СП")), 0u) << "4СП, occupied, after " << second << " s";
    EXPECT_NE(Claim(A("4")), 0u) << "switch 4 under the train, after " << second << " s";
    EXPECT_EQ(State(A("4")) & 3, 2) << "after " << second << " s";
  }
  EXPECT_TRUE(entered) << "train 2 entered 4СП";
  EXPECT_EQ(Breaks(), "");
}

// A crank throw takes its switch out of position at once, even into the
// position it shows already, and the "!" lamp stays lit for the throw's
// 120 s; a route over the switch waits for it. On a switch a set route
// holds, the crank is refused as held by a route, and the route and its
// signal stay as they were.
TEST_F(SampleSafetyTest, ACrankThrowIsAThrowForItsWholeTime) {
  Run({"-3@1", "3 s"});
  ASSERT_EQ(State(A("3")) & 3, 1);
  Run({"crank 3@1 minus"});
  EXPECT_EQ(crankAnswer_, 1);
  EXPECT_EQ(State(A("3")) & 3, 0) << "out of position at once";
  EXPECT_EQ(State(A("!3")), 1);
  Run({"=Н3@1", "118 s"});
  EXPECT_EQ(State(A("3")) & 3, 0) << "still without position after 118 s";
  EXPECT_EQ(State(A("!3")), 1);
  EXPECT_FALSE(Open("Н3"));
  EXPECT_EQ(Claim(A("3")), 0u) << "the route claims no switch being thrown";
  Run({"3 s"});
  EXPECT_EQ(State(A("3")) & 3, 1) << "the throw completed";
  EXPECT_EQ(State(A("!3")), 0);
  EXPECT_EQ(Breaks(), "");

  RestartGame();
  Run({"=Ч@1", "12 s"});
  ASSERT_TRUE(Open("Ч"));
  const recstore::DbAddr claim = Claim(A("4"));
  const uint8_t position = State(A("4")) & 3;
  ASSERT_NE(claim, 0u);
  Run({"crank 4@1 minus"});
  EXPECT_EQ(crankAnswer_, 0) << "refused";
  EXPECT_EQ(crankCode_, 2) << "held by a route";
  EXPECT_EQ(crankFlag_, 1);
  Run({"1 s"});
  EXPECT_TRUE(Open("Ч"));
  EXPECT_EQ(Claim(A("4")), claim);
  EXPECT_EQ(State(A("4")) & 3, position);
  EXPECT_EQ(State(A("!4")), 0);
  EXPECT_EQ(Breaks(), "");
}

// A fault's end gives a section the occupancy of the units really on it:
// train 2, let in by Ч, stands on IIП, which a fault made show occupied as
// the train entered; the fault's forced completion leaves IIП occupied
// under the train, and its route's claims with it.
TEST_F(SampleSafetyTest, AFaultsEndLeavesTheSectionUnderATrainOccupied) {
  Run({"=Ч@1", "1 s", "fault IIП@1 occupied-on-entry", "150 s"});
  CPe train;
  ASSERT_TRUE(train.FindByNumber(2));
  const recstore::DbAddr track = FindObjectByName(A("IIП"));
  ASSERT_TRUE(train.G_PE == track || train.H_PE == track) << "train 2 on IIП";
  int32_t fault = 0;
  rpcfaultGetObjectFaultByName(A("IIП").c_str(), &fault);
  ASSERT_NE(fault, 0) << "the fault on IIП started";
  ASSERT_EQ(State(A("IIП")) & 1, 1);
  Run({"complete IIП@1", "1 s"});
  EXPECT_EQ(State(A("IIП")) & 1, 1) << "occupied by train 2";
  EXPECT_EQ(Breaks(), "");
}

// A switch a fault takes out of control shows no position while the fault
// lasts and gets the position it had back when the fault is completed.
TEST_F(SampleSafetyTest, ASwitchOutOfControlGetsItsPositionBackAtTheFaultsEnd) {
  struct Case {
    std::vector<std::string> before;
    const char* sw;
    const char* fault;
    int position;
  } cases[] = {
      {{}, "2", "fault 2@1 lost-control-at-plus", 2},
      {{"-3@1", "5 s"}, "3", "fault 3@1 lost-control-at-minus", 1},
  };
  for (const Case& c : cases) {
    RestartGame();
    Run(c.before);
    ASSERT_EQ(State(A(c.sw)) & 3, c.position) << c.fault;
    Run({c.fault, "2 s"});
    EXPECT_EQ(State(A(c.sw)) & 3, 0) << c.fault;
    Run({std::string("complete ") + c.sw + "@1", "1 s"});
    EXPECT_EQ(State(A(c.sw)) & 3, c.position) << "after the completion of " << c.fault;
    EXPECT_EQ(Breaks(), "") << c.fault;
  }
}

// Березино's telecontrol commands work the interlocking as its buttons do:
// command 1 sets the route Ч, command 6 sets it by its two code keys, and
// commands 5 and 4 throw switch 1 to minus and back.
TEST_F(SampleSafetyTest, TelecontrolCommandsWorkTheInterlocking) {
  struct Case {
    std::vector<std::string> commands;
    const char* object;
    int mask, state;
  } cases[] = {
      {{"tu 1", "12 s"}, "IIП", 0xFF, 2},
      {{"-4@1", "5 s", "tu 6", "12 s"}, "IIП", 0xFF, 2},
      {{"tu 5", "5 s"}, "1", 3, 1},
      {{"tu 5", "5 s", "tu 4", "5 s"}, "1", 3, 2},
  };
  for (const Case& c : cases) {
    RestartGame();
    Run(c.commands);
    EXPECT_EQ(State(A(c.object)) & c.mask, c.state) << c.commands.front() << " ... " << c.commands.back();
    EXPECT_EQ(Breaks(), "") << c.commands.front();
  }
}

}  // namespace
