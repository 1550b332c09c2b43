// Button kinds, element lookups and setters, held buttons and the station
// control modes on a small station model.
#include <gtest/gtest.h>

#include "Se/Signals.h"
#include "buttons_fixture.h"
#include "interlocking/ButtonHandlers.h"
#include "interlocking/Buttons.h"
#include "interlocking/ControlModes.h"
#include "interlocking/ElementAccess.h"
#include "interlocking/HeldButtons.h"
#include "interlocking/Routes.h"
#include "Simulate/SimulationClock.h"
#include "Simulate/TimedCommandQueue.h"
#include "qzlib/trace.h"
#include "qzlib/Packed.h"

namespace {

class ButtonsTest : public StationModelFixture {};

// One table over the rules in their order; station 1 carries the lock lamp
// "ЗС" (type 22) and a lock-odd lamp named like a route button.
TEST_F(ButtonsTest, KindTable) {
  Element("ЗС", 1, 22, 8, 3);
  Element("=ЗН", 1, 24, 8, 4);
  Element("ЗЧ", 1, 23, 8, 5);
  Element("ЗО", 1, 24, 8, 6);
  struct Case {
    std::string name;
    int mode;
    int kind;  // the trace line's number
  } cases[] = {
      {Named("=Н1", 1), 1, 3},        {Named("=Н1", 1), 2, 4},       {Named("=Н1", 1), 3, 5},
      {Named("~Н1", 1), 0, 0},        {Named("~Н1", 1), 3, 0},       {Named("~Н1", 1), 1, 1},
      {Named("~Н1", 1), 2, 2},        {Named("^Н1", 1), 1, 5},       {Named("+1", 1), 2, 6},
      {Named("-1", 1), 2, 6},         {Named("!1", 1), 2, 7},        {Named("?1П", 1), 2, 8},
      {Named("#Н1", 1), 2, 9},        {Named(" 12", 1), 2, 12},      {Named("k1", 1), 2, 13},
      {Named("вари5", 1), 0, 5},      {Named("HILL+Г1", 1), 0, 19},  {Named("hill-Г1", 1), 0, 19},
      {Named("ooc_bell_bn", 1), 0, 21}, {Named("ooc_bell2", 1), 0, 20}, {Named("___СУ_", 1), 0, 22},
      {Named("___су_", 1), 0, 22},    {Named("___ОСУ_", 1), 0, 22},  {Named("ру_", 1), 0, 22},
      {Named("РОН", 1), 0, 23},       {Named("орочX", 1), 0, 23},    {Named("AA", 1), 0, 10},
      {Named("AB", 1), 0, 11},        {Named("ААX", 1), 0, 0},       {Named("nabor_can", 1), 0, 14},
      {Named("route_can", 1), 0, 15}, {Named("route_can", 1) + "x", 0, 0},
      {Named("wk", 1), 0, 16},        {Named("wkX", 1), 0, 17},                {Named("wk", 1) + "1", 0, 17},
      {"wkX", 0, 16},                 {Named("man_can", 1), 0, 18},   {Named("ЗС", 1), 0, 24},       {Named("ЗО", 1), 0, 25},
      {Named("ЗЧ", 1), 0, 26},        {Named("=ЗН", 1), 1, 3},       {Named("=ЗН", 1), 3, 5},
      {Named("xН", 1), 0, 27},        {Named("bН", 1), 0, 27},       {Named("zz", 1), 0, 27},
      {Named("yН", 1), 0, 27},        {Named("wН", 1), 0, 27},       {Named("НЕТ", 1), 0, 0},
      {"", 2, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(static_cast<int>(ClassifyButton(c.name, c.mode)), c.kind) << c.name << " mode " << c.mode;
}

// Lookups follow the repeater chain; the setters go through it and the lamp
// setter leaves every element but a lamp alone.
TEST_F(ButtonsTest, LookupsAndSetters) {
  const recstore::DbAddr signal = Element("Н1", 1, 7, 2, 10);
  const recstore::DbAddr repeater = Element("Н1п", 1, 9, 8, 11);
  Element("k1", 1, 9, 8, 12);
  ModelMemory::Instance().Repeaters()[11] = 10;
  recstore::ObjRec image{};
  EXPECT_EQ(FindObjectRecordByName(Named("Н1п", 1), &image), repeater);
  EXPECT_EQ(qz::Value(image.HARD_POS), 11);
  EXPECT_EQ(FindObjectByName(Named("Н1п", 1), &image), signal);
  EXPECT_EQ(qz::Value(image.HARD_POS), 10);
  EXPECT_EQ(FindObjectByName(Named("нет", 1), &image), 0u);
  EXPECT_EQ(qz::Value(image.HARD_POS), 0) << "the image is cleared";
  EXPECT_EQ(FindObjectByName(std::string(40, 'x')), 0u) << "a name longer than the key";

  EXPECT_TRUE(SetObjectStateByName(Named("Н1п", 1), 1));
  EXPECT_EQ(Live(10), 1) << "the master takes the state";
  EXPECT_EQ(ObjectStateByName(Named("Н1п", 1)), 1);
  EXPECT_FALSE(SetLampStateByName(Named("Н1", 1), 0)) << "a signal is no lamp";
  EXPECT_EQ(Live(10), 1);
  EXPECT_TRUE(SetLampStateByName(Named("k1", 1), 1));
  EXPECT_EQ(Live(12), 1);
  EXPECT_FALSE(SetObjectState(0, 1));
  EXPECT_FALSE(SetObjectState(64, 1)) << "outside the memory";
  EXPECT_FALSE(SetObjectState(-3, 1));
}

// Interpreter commands that write states: lamp buttons, "wk", the hump
// signal on press and release, the lock lamp's index kept on a release.
TEST_F(ButtonsTest, CommandsThatSetStates) {
  Element("k5", 1, 9, 8, 3);
  Element("wk", 1, 9, 8, 4);
  Element("Г1", 1, 20, 2, 5);
  Element("ЗС", 1, 22, 8, 6);
  ExecuteButtonCommand(Named("k5", 1).c_str(), 1, 0, 515);
  EXPECT_EQ(Live(3), 1);
  ExecuteButtonCommand(Named("k5", 1).c_str(), 0, 0, 515);
  EXPECT_EQ(Live(3), 0);
  ExecuteButtonCommand(Named("wkX", 1).c_str(), 1, 0, 515);
  EXPECT_EQ(Live(4), 0) << "wkX is kind 17 and names no element";
  ExecuteButtonCommand(Named("wk", 1).c_str(), 1, 0, 515);
  EXPECT_EQ(Live(4), 1);
  for (int press : {1, 0}) {
    ExecuteButtonCommand(Named("hill-Г1", 1).c_str(), press, 0, 515);
    EXPECT_EQ(Live(5), 2);
    ExecuteButtonCommand(Named("hill+Г1", 1).c_str(), press, 0, 515);
    EXPECT_EQ(Live(5), 1);
    ExecuteButtonCommand(Named("hill0Г1", 1).c_str(), press, 0, 515);
    EXPECT_EQ(Live(5), 0);
  }
  Live(6) = 1;
  ExecuteButtonCommand(Named("ЗС", 1).c_str(), 0, 0, 515);
  EXPECT_EQ(SeGlobal().Station(1)->LockAllLamp, 6) << "stored even when the press switches it off";
  EXPECT_EQ(Live(6), 0);
  EXPECT_EQ(ModelAccessDepth(), 0) << "every way out leaves model access";
}

// Commands that would stop the program are refused: "~" at a station of
// route-button mode 1, a name over 12 characters, a station that is none.
TEST_F(ButtonsTest, CommandsFromOutsideNeverStop) {
  Element("k1", 2, 9, 8, 3);
  ExecuteButtonCommand(Named("~Н", 2).c_str(), 1, 0, 515);
  ExecuteButtonCommand((std::string(20, 'k') + '\x02').c_str(), 1, 0, 515);
  ExecuteButtonCommand(Named("k1", 9).c_str(), 1, 0, 515);
  ExecuteButtonCommand("", 1, 0, 515);
  ExecuteButtonCommand(nullptr, 1, 0, 515);
  EXPECT_EQ(Live(3), 0);
  EXPECT_EQ(ModelAccessDepth(), 0);
  const std::string log = SeriousErrors();
  EXPECT_NE(log.find("\"" + Named("~Н", 2) + "\" отвергнута"), std::string::npos) << log;
  EXPECT_NE(log.find("имя длиннее 12 символов"), std::string::npos) << log;
  EXPECT_NE(log.find("нет станции с таким номером"), std::string::npos) << log;
}

std::string g_bar;
void CaptureBar(const std::string& text) { g_bar += text + "\n"; }

// The kinds whose work lies with the routes and switch throws reach that
// work only as the interpreter says: a press of a route button starts a
// request (a button that starts no route leaves the station's stage-1
// request behind), or cancels the signal's route while the station's
// "route_can" lamp is lit; releases of route and switch buttons do nothing.
TEST_F(ButtonsTest, RouteAndSwitchButtonsPressOnly) {
  const int lamp = 7;
  Element("route_can", 2, 9, 8, lamp);
  StationTable()[1].RouteButtonMode = 3;
  ClearRouteLists();
  SetMessageBarHook(&CaptureBar);
  struct Case {
    std::string name;
    int press;
    bool cancelLamp;
    const char* bar;  // the work the command reached, empty for none
    size_t requests;  // the requests afterwards
  } cases[] = {
      {Named("=Н", 2), 1, false, "", 1},
      {Named("=Н", 2), 0, false, "", 1},
      {Named("=Н", 2), 1, true, "", 1},  // the cancel: no route of that signal, nothing done
      {Named("^Н", 2), 1, false, "", 1},
      {Named("-1", 2), 0, false, "", 1},
      {Named("!1", 2), 0, false, "", 1},
      {Named("AA1", 2), 0, false, "", 1},
      {Named("A1", 2), 1, false, "", 1},
  };
  for (const Case& c : cases) {
    Live(lamp) = c.cancelLamp ? 1 : 0;
    g_bar.clear();
    ExecuteButtonCommand(c.name.c_str(), c.press, 1, 515);
    if (*c.bar == 0)
      EXPECT_TRUE(g_bar.empty()) << c.name << " " << c.press << ": " << g_bar;
    else
      EXPECT_NE(g_bar.find(c.bar), std::string::npos) << c.name << " " << c.press << ": " << g_bar;
    EXPECT_EQ(RouteRequestList().size(), c.requests) << c.name << " " << c.press;
    if (!RouteRequestList().empty()) {
      EXPECT_EQ(RouteRequestList()[0].stage, 1) << "no route of that button";
      EXPECT_EQ(RouteRequestList()[0].station, 2);
    }
  }
  ClearRouteLists();
  SetMessageBarHook(nullptr);
  // The switch buttons reach the throws on their press only.
  const int sw = 8;
  Element("1", 2, 2, 4, sw);
  Live(sw) = 2;
  ExecuteButtonCommand(Named("-1", 2).c_str(), 0, 1, 515);
  EXPECT_EQ(Live(sw), 2);
  ExecuteButtonCommand(Named("-1", 2).c_str(), 1, 1, 515);
  EXPECT_EQ(Live(sw), 0) << "thrown";
  EXPECT_EQ(TimedCommandQueue::Instance().Size(), 1u);
  TimedCommandQueue::Instance().Clear();
}

class HeldButtonsTest : public StationModelFixture {
 protected:
  void SetUp() override {
    StationModelFixture::SetUp();
    HeldButtonList::Instance().Clear();
  }
};

// Held buttons of one station release oldest first, one per numbered
// command; number 0 never releases; "=" at a station of mode 2 is no held
// button; a name held twice leaves the list once per release.
TEST_F(HeldButtonsTest, ReleaseOrder) {
  Element("Н1", 1, 8, 2, 10);
  Element("Н2", 1, 8, 2, 11);
  HeldButtonList& list = HeldButtonList::Instance();
  ExecuteButtonCommand(Named("#Н1", 1).c_str(), 1, 0, 515);
  ExecuteButtonCommand(Named("#Н2", 1).c_str(), 1, 0, 515);
  ASSERT_EQ(list.Entries().size(), 2u);
  EXPECT_EQ(list.Entries()[0].Number(), 12340) << "held under the station's code";
  EXPECT_EQ(Live(10), 129);
  EXPECT_EQ(Live(11), 129);

  list.Add(Named("#Н1", 1), 0);
  ExecuteNumberedCommand(0);
  EXPECT_EQ(list.Entries().size(), 3u) << "number 0 releases nothing, even an entry of 0";
  ExecuteNumberedCommand(99999);
  EXPECT_EQ(list.Entries().size(), 3u);

  ExecuteNumberedCommand(12340);
  EXPECT_EQ(Live(10), 0) << "the first pressed goes first";
  EXPECT_EQ(Live(11), 129);
  ASSERT_EQ(list.Entries().size(), 2u);
  EXPECT_EQ(list.Entries()[0].Name(), Named("#Н2", 1));
  EXPECT_EQ(list.Entries()[1].Number(), 0) << "the duplicate name later in the list stays";
  ExecuteNumberedCommand(12340);
  EXPECT_EQ(Live(11), 0);
  ASSERT_EQ(list.Entries().size(), 1u);

  list.Clear();
  list.Add(Named("=Н1", 1), 12340);
  ExecuteNumberedCommand(12340);
  EXPECT_EQ(list.Entries().size(), 1u) << "route-button mode 2: no held route button";
}

// Pressing the invitation button closes the other open signals of its
// section in the same direction; the other direction stays open; the
// button's lamp follows the press.
TEST_F(HeldButtonsTest, InvitationClosesSignalsOfItsDirection) {
  const recstore::DbAddr section = Element("1П", 1, 3, 1, 20);
  const recstore::DbAddr invitation = Element("ПН", 1, 8, 2, 21, 1);
  const recstore::DbAddr sameWay = Element("Н", 1, 7, 2, 22, 1);
  const recstore::DbAddr otherWay = Element("Ч", 1, 7, 2, 23, 2);
  const recstore::DbAddr lamp = Element("#ПН", 1, 9, 8, 24);
  for (recstore::DbAddr s : {invitation, sameWay, otherWay}) Slave(section, s);
  (void)lamp;
  Live(22) = 1;
  Live(23) = 1;
  ExecuteButtonCommand(Named("#ПН", 1).c_str(), 1, 0, 515);
  EXPECT_EQ(Live(21), 129);
  EXPECT_EQ(Live(22), o_sema(o_base(sameWay)).OpenStateCode(false)) << "same direction closes";
  EXPECT_FALSE(o_sema(o_base(sameWay)).IsOpen());
  EXPECT_EQ(Live(23), 1) << "the other direction stays open";
  EXPECT_EQ(Live(24), 1);
  ExecuteButtonCommand(Named("#ПН", 1).c_str(), 0, 0, 515);
  EXPECT_EQ(Live(21), 0);
  EXPECT_EQ(Live(24), 0);
  EXPECT_TRUE(HeldButtonList::Instance().Entries().empty());
  ExecuteButtonCommand(Named("#НЕТ", 1).c_str(), 1, 0, 515);
  EXPECT_TRUE(HeldButtonList::Instance().Entries().empty()) << "no signal: nothing held";
}

class ControlModesTest : public StationModelFixture {};

// "___СУ_" from a requesting source blinks, the confirming source then gives
// station control, and again dispatcher control; the caption text follows.
TEST_F(ControlModesTest, StationControlRequestAndConfirm) {
  Element("___СУ_", 1, 9, 8, 30);
  Element("РУ_", 1, 9, 8, 31);
  SetExchangeMode(Exchange::Local);
  SeGlobal().SetModelCommandSink(true);
  const std::string su = Named("___СУ_", 1);
  ExecuteButtonCommand(su.c_str(), 1, 1, 0x201);
  EXPECT_EQ(Live(30), 129);
  EXPECT_EQ(StationControlModeOf(1), 0);
  ExecuteButtonCommand(su.c_str(), 0, 1, 0x2);
  EXPECT_EQ(Live(30), 129) << "a release does nothing";
  ExecuteButtonCommand(su.c_str(), 1, 1, 0x2);
  EXPECT_EQ(StationControlModeOf(1), 1);
  EXPECT_EQ(Live(30), 1);
  char title[200];
  StationTitle(1, title, sizeof title);
  EXPECT_NE(std::string(title).find("[СУ]"), std::string::npos) << title;
  ExecuteButtonCommand(su.c_str(), 1, 1, 0x2);
  EXPECT_EQ(StationControlModeOf(1), 3);
  EXPECT_EQ(Live(30), 0);
  StationTitle(1, title, sizeof title);
  EXPECT_NE(std::string(title).find("[ДУ]"), std::string::npos) << title;

  // Reserve control on press, back to the dispatcher on release.
  ExecuteButtonCommand(Named("РУ_", 1).c_str(), 1, 1, 515);
  EXPECT_EQ(StationControlModeOf(1), 2);
  EXPECT_EQ(Live(31), 1);
  ExecuteButtonCommand(su.c_str(), 1, 1, 0x201);
  EXPECT_EQ(Live(30), 0) << "no request while in reserve control";
  ExecuteButtonCommand(Named("РУ_", 1).c_str(), 0, 1, 515);
  EXPECT_EQ(StationControlModeOf(1), 3);
  EXPECT_EQ(Live(31), 0);
  EXPECT_EQ(RememberedControlButton(), Named("РУ_", 1));
}

// The withdrawal "___ОСУ_" clears a pending request only, through the
// element that its name without the first character names, a repeater of
// the request lamp.
TEST_F(ControlModesTest, RequestWithdrawn) {
  Element("___СУ_", 1, 9, 8, 30);
  Element("__ОСУ_", 1, 9, 8, 31);
  ModelMemory::Instance().Repeaters()[31] = 30;
  Live(30) = 129;
  EXPECT_TRUE(ControlModeButton(Named("___ОСУ_", 1), 1, 515));
  EXPECT_EQ(Live(30), 0);
  Live(30) = 1;
  ControlModeButton(Named("___ОСУ_", 1), 1, 515);
  EXPECT_EQ(Live(30), 1);
}

// The starting mode by code and roles, and the command rights by mode and
// roles.
TEST_F(ControlModesTest, InitialModesAndRights) {
  auto& t = StationTable();
  struct Start {
    int32_t code1, flags1, code2, flags2;
    uint8_t controlFlags2;
    int32_t expected;
  } starts[] = {
      {750, 3, 12350, 3, 0, 3},     // 700..799: dispatcher control
      {12340, 2, 12350, 3, 0, 2},   // the code has no role-1 station
      {12340, 1, 12350, 3, 0, 3},   // role 1, no role 2
      {12340, 1, 12340, 2, 1, 2},   // both, the role-2 station's flag bit 0
      {12340, 1, 12340, 2, 0, 7},   // both, no flag: the default
  };
  for (const Start& s : starts) {
    t[0].EsrCode = s.code1;
    t[0].RoleFlags = s.flags1;
    t[1].EsrCode = s.code2;
    t[1].RoleFlags = s.flags2;
    t[1].ControlFlags = s.controlFlags2;
    EXPECT_EQ(InitialControlMode(1, 7), s.expected) << s.code1 << "/" << s.flags1;
  }

  EXPECT_EQ(StationCommandRights(1), 6) << "outside the simulator modes";
  SetExchangeMode(Exchange::Local);
  SeGlobal().SetModelCommandSink(true);
  struct Right {
    int32_t mode, roles, rights;
  } rights[] = {{1, 2, 6}, {1, 1, 16}, {2, 2, 6}, {2, 1, 16}, {3, 1, 6}, {3, 2, 16}, {0, 3, 0}};
  for (const Right& r : rights) {
    t[0].ControlMode = r.mode;
    t[0].RoleFlags = r.roles;
    EXPECT_EQ(StationCommandRights(1), r.rights) << "mode " << r.mode << " roles " << r.roles;
  }
}

// The loading pass gives every station its start; a code of 700..799 starts
// in dispatcher control with its lamps dark.
TEST_F(ControlModesTest, InitAtLoad) {
  Element("___СУ_", 1, 9, 8, 30);
  Live(30) = 1;
  auto& t = StationTable();
  t[0].EsrCode = 777;
  t[1].RoleFlags = 2;
  SetExchangeMode(Exchange::Local);
  SeGlobal().SetModelCommandSink(true);
  InitStationControlModes(false);
  EXPECT_EQ(StationControlModeOf(1), 3);
  EXPECT_EQ(Live(30), 0);
  EXPECT_EQ(StationControlModeOf(2), 2);
  t[0].ControlMode = 1;
  InitStationControlModes(false);
  EXPECT_EQ(StationControlModeOf(1), 1) << "only stations still without a mode";
}

// A station that refuses commands lets its control-mode buttons through (the
// window sends them and is done) and drops the others; a station that
// allows them has every button sent as usual, and one without a mode none.
TEST_F(ControlModesTest, FilterOfRefusedStations) {
  using F = ControlModeFilter;
  SetExchangeMode(Exchange::Local);
  SeGlobal().SetModelCommandSink(true);
  struct Case {
    int32_t mode, roles;
    const char* button;
    F expected;
  } const cases[] = {
      {3, 2, "+1", F::Drop},           {3, 2, "РУ_", F::SendAsControlModeButton},
      {3, 2, "___СУ_", F::SendAsControlModeButton},
      {3, 1, "+1", F::SendAsUsual},    {3, 1, "РУ_", F::SendAsUsual},
      {0, 1, "+1", F::Drop},
  };
  for (const Case& c : cases) {
    StationTable()[0].ControlMode = c.mode;
    StationTable()[0].RoleFlags = c.roles;
    EXPECT_EQ(FilterControlModeCommand(Named(c.button, 1)), c.expected)
        << "mode " << c.mode << " roles " << c.roles << " " << c.button;
  }
}

}  // namespace
