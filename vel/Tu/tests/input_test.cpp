// The station-window telecontrol input on the sample polygon: code keys
// clicked in Березино's picture, the command bound to a clicked object and
// the lit-lamp list that runs it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/SeGlobal.h"
#include "Se/composition/StationLoading.h"
#include "Tu/TuBlink.h"
#include "Tu/TuDonCheck.h"
#include "Tu/TuExecute.h"
#include "Tu/TuLamps.h"
#include "Tu/TuLoading.h"
#include "Tu/TuStationInput.h"
#include "engine/CommandRoad.h"
#include "interlocking/ControlModes.h"
#include "interlocking/ElementAccess.h"
#include "interlocking/Routes.h"
#include "qzlib/Packed.h"
#include "qzlib/text_utils.h"
#include "tu_sample_input.h"
#include "tu_fixture.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

using namespace tutest;

using Presses = std::vector<std::string>;

// ^Ч at 30,5 and ^Ч2 at 11,5 are the two keys of command 6.
TEST_F(TuInputTest, TwoCodeKeysRunTheirCommandAtOnceWhenOrdinaryCommandsAreNotConfirmed) {
  ASSERT_NO_FATAL_FAILURE(Start(kSampleOptions));
  window_.Click(30, 5);
  EXPECT_TRUE(g_pressed.empty());
  EXPECT_EQ(window_.keys.count, 1);
  EXPECT_NE(window_.cursor, 0) << "an incomplete sequence shows its cursor";
  window_.Click(11, 5);
  EXPECT_EQ(g_pressed, (Presses{"nabor_can:1/1@515", "route_can:0/1@515", "^Ч:1/1@515", "^Ч2:1/1@515"}));
  EXPECT_EQ(window_.keys.count, 0) << "the keys are used up";
  EXPECT_EQ(window_.cursor, 0);
  // The next click starts afresh: ^Ч2 alone is no command's first key.
  g_pressed.clear();
  window_.Click(11, 5);
  EXPECT_TRUE(g_pressed.empty());
  EXPECT_EQ(window_.keys.count, 0);
}

// Only a simulating workstation gives its stations control modes. Against
// field equipment a station has none, and its code keys still give their
// command, which goes to the field as its code word and its "tu.pro"
// record; a simulated station without a mode takes none.
class TuNoControlModeTest : public TuInputTest {
 protected:
  // The "tu.pro" bytes after the code keys of command 6 on a road of that
  // mode, the stations without a control mode.
  std::string CodeKeysWithoutAMode(Exchange exchange, RoadMode mode) {
    Start(kSampleOptions);
    SetExchangeMode(exchange);
    for (int n = 1; n <= SeGlobal().StationCount(); ++n) SeGlobal().Station(n)->ControlMode = 0;
    CommandRoad road(mode, &RecordingSink);
    Window window(road);
    window.Click(30, 5);
    window.Click(11, 5);
    EXPECT_TRUE(g_pressed.empty()) << "no button of the model is pressed";
    return testsupport::ReadFile(dir_ / "protocols" / "tu.pro");
  }
};
TEST_F(TuNoControlModeTest, AgainstFieldEquipmentTheCodeKeysSendTheirCommand) {
  const std::string bytes = CodeKeysWithoutAMode(Exchange::Field, RoadMode::FieldEquipment);
  // The header and one record: station 1, kind 10, command 6 (ЧК) 1,1,13.
  ASSERT_EQ(bytes.size(), 19u);
  EXPECT_EQ(bytes.substr(8, 2), std::string("\x01\x00", 2));
  EXPECT_EQ(bytes[10], 10);
  EXPECT_EQ(bytes.substr(11, 3), "\x01\x01\x0D");
  const std::string log = testsupport::ReadFile(dir_ / "serious.err");
  EXPECT_NE(log.find("Команда ТУ ЧК станции 1 не передана"), std::string::npos) << log;
}
TEST_F(TuNoControlModeTest, ASimulatedStationTakesNoCodeKey) {
  EXPECT_EQ(CodeKeysWithoutAMode(Exchange::Local, RoadMode::LocalModel), "");
}

// Switch 1 at 6,4 has a plus and a minus command keyed on it: a click asks
// which, and the answer throws the switch by its throw button.
TEST_F(TuInputTest, AClickOnASwitchAsksForItsCommandAndTheAnswerThrowsIt) {
  struct Case {
    bool byMouse;  // option 19
    int press;     // the dialog's button, 0 no dialog expected
    Presses presses;
  } cases[] = {
      {true, 1, {"+1:1/1@515"}},
      {true, 9, {"-1:1/1@515"}},
      {true, wl::IDCANCEL, {}},
      {false, 0, {}},
  };
  ASSERT_NO_FATAL_FAILURE(Start(kSampleOptions));
  for (const Case& c : cases) {
    TheTuSystem().options[kTuOptSwitchByMouse] = c.byMouse ? 1 : 0;
    g_pressed.clear();
    int windows = 0;
    bool plus = false, minus = false;
    std::string caption;
    wl::testing::SetModalHook([&](wl::TWindow& d) {
      ++windows;
      plus = wl::testing::FindControl(d, 1)->IsWindowEnabled();
      minus = wl::testing::FindControl(d, 9)->IsWindowEnabled();
      caption = d.GetCaption();
      wl::testing::Click(d, c.press);
    });
    window_.Click(6, 4);
    wl::testing::SetModalHook(nullptr);
    EXPECT_EQ(windows, c.press == 0 ? 0 : 1) << c.press;
    EXPECT_EQ(g_pressed, c.presses) << c.press;
    EXPECT_EQ(window_.keys.count, 0) << "a switch is no code key";
    if (c.press != 0) {
      EXPECT_TRUE(plus && minus) << "both commands exist";
      EXPECT_NE(caption.find(ResourceText(kTextTuSwitchConfirm).narrow), std::string::npos) << AnsiToUtf8(caption);
    }
  }
}

TEST_F(TuInputTest, AClickOnAnObjectThatIsNoKeyLeavesTheInputIdle) {
  ASSERT_NO_FATAL_FAILURE(Start(kSampleOptions));
  window_.Click(0, 0);   // an empty cell
  window_.Click(20, 5);  // a track section, no command's first key
  EXPECT_TRUE(g_pressed.empty());
  EXPECT_EQ(window_.keys.count, 0);
  EXPECT_EQ(window_.keys.keys[0], 0u);
}

TEST_F(TuInputTest, ClicksAreNoKeysUnlessTelecontrolByMouseIsOn) {
  ASSERT_NO_FATAL_FAILURE(Start("0000001000000000000000000000000"));
  window_.Click(30, 5);
  window_.Click(11, 5);
  EXPECT_TRUE(g_pressed.empty());
  EXPECT_EQ(window_.keys.count, 0);
}

TEST_F(TuInputTest, ConfirmedOrdinaryCommandsGoThroughTheirWindowAndAreNotSentWithoutIt) {
  // Option 28 on: the command waits for its confirmation window; the
  // window's cancel sends nothing, its button 101 sends the command.
  ASSERT_NO_FATAL_FAILURE(Start("0000001000000000000000100000100"));
  ASSERT_TRUE(TheTuSystem().OptionOn(kTuOptConfirmOrdinary));
  int press = wl::IDCANCEL, windows = 0;
  wl::testing::SetModalHook([&](wl::TWindow& d) {
    ++windows;
    wl::testing::Click(d, press);
  });
  window_.Click(30, 5);
  window_.Click(11, 5);
  EXPECT_EQ(windows, 1);
  EXPECT_TRUE(g_pressed.empty());
  press = 101;
  window_.Click(30, 5);
  window_.Click(11, 5);
  wl::testing::SetModalHook(nullptr);
  EXPECT_EQ(windows, 2);
  EXPECT_EQ(g_pressed, (Presses{"nabor_can:1/1@515", "route_can:0/1@515", "^Ч:1/1@515", "^Ч2:1/1@515"}));
}

TEST_F(TuInputTest, TheConfirmationKindFollowsTheRecord) {
  ASSERT_NO_FATAL_FAILURE(Start(kSampleOptions));
  const TuSystem& system = TheTuSystem();
  TuCommand plain = NewTuCommand();
  TuCommand twoPulses = NewTuCommand();
  twoPulses.code[3] = 4;
  TuCommand responsible = twoPulses;
  responsible.flags = kTuFlagResponsible;
  EXPECT_EQ(TuConfirmKind(system, plain, "A", 0), 0);
  EXPECT_EQ(TuConfirmKind(system, twoPulses, "A", 0), 2);
  EXPECT_EQ(TuConfirmKind(system, twoPulses, "A", 77), 0) << "a bound object";
  EXPECT_EQ(TuConfirmKind(system, twoPulses, "A\xB0", 0), 0) << "a marked name";
  EXPECT_EQ(TuConfirmKind(system, responsible, "A", 0), 1);
}

TEST_F(TuInputTest, ACommandBoundToAnObjectRunsWhenTheObjectIsLit) {
  // Command 1 bound to the lamp ^Ч: it runs while the lamp's state is 1.
  ASSERT_NO_FATAL_FAILURE(Start(kSampleOptions, "1,2"));
  recstore::ObjRec lamp{};
  const uint32_t address = FindObjectRecordByName(std::string("^Ч") + '\x01', &lamp);
  ASSERT_NE(address, 0u);
  TuSystem& system = TheTuSystem();
  // The sample binds no command; the test binds command 1 in the table it
  // holds.
  std::string& table = system.blocks[system.stations[0].commands - 1];
  TuCommand bound{};
  ASSERT_EQ(FindTuCommand(1, bound, table), 1);
  bound.boundObject = address;
  std::memcpy(table.data(), &bound, sizeof bound);

  ExecuteObjectTuCommand(road_, address, &window_);
  EXPECT_TRUE(g_pressed.empty()) << "the lamp is dark";
  {
    ModelAccessScope access;
    ASSERT_TRUE(SetObjectState(qz::Value(lamp.HARD_POS), 1));
  }
  window_.keys.count = 1;
  ExecuteObjectTuCommand(road_, address, &window_);
  EXPECT_EQ(g_pressed, (Presses{"=Ч:1/1@515"}));
  EXPECT_EQ(window_.keys.count, 0);
}

// The route check of option 25 on the sample's entry route Ч.
TEST_F(TuInputTest, TheRouteCheckAsksOnlyForABlockedRouteThatIsSet) {
  std::vector<wl::testing::BoxRecord> boxes;
  int answer = wl::IDNO;
  wl::testing::SetMessageBoxHook([&](const wl::testing::BoxRecord& box) {
    boxes.push_back(box);
    return answer;
  });
  ASSERT_NO_FATAL_FAILURE(Start("0000001000000000000000010000100"));
  TuSystem& system = TheTuSystem();
  ASSERT_TRUE(system.OptionOn(kTuOptDonCheck));
  const recstore::DbAddr route = RouteOfButton(std::string("=Ч") + '\x01', 0);
  ASSERT_NE(route, 0u);
  TuCommand entry{};
  ASSERT_EQ(FindTuCommand(1, entry, system.Commands(system.stations[0])), 1);
  entry.routeObject = static_cast<int32_t>(route);

  EXPECT_EQ(DonCommandCheck(road_, system, entry, 1, false), 1) << "a free route";
  TuCommand noRoute = entry;
  noRoute.routeObject = static_cast<int32_t>(FindObjectRecordByName(std::string("^Ч") + '\x01'));
  EXPECT_EQ(DonCommandCheck(road_, system, noRoute, 1, false), 1) << "an object that is no route";
  EXPECT_TRUE(boxes.empty());

  // 4СП occupied: the operator is asked, and the check changed nothing.
  recstore::ObjRec section{};
  ASSERT_NE(FindObjectRecordByName(std::string("4СП") + '\x01', &section), 0u);
  {
    ModelAccessScope access;
    ASSERT_TRUE(SetObjectState(qz::Value(section.HARD_POS), 1));
  }
  const std::vector<uint8_t> before(ModelMemory::Instance().Live().begin(), ModelMemory::Instance().Live().end());
  EXPECT_EQ(DonCommandCheck(road_, system, entry, 1, false), 0);
  ASSERT_EQ(boxes.size(), 1u);
  // The boxes' texts are UTF-8.
  EXPECT_NE(boxes[0].text.find(reinterpret_cast<const char*>(u8"занят участок 4СП")), std::string::npos)
      << boxes[0].text;
  EXPECT_EQ(boxes[0].caption, reinterpret_cast<const char*>(u8"Маршрут Ч на IIП"));
  EXPECT_EQ(std::vector<uint8_t>(ModelMemory::Instance().Live().begin(), ModelMemory::Instance().Live().end()), before);
  answer = wl::IDYES;
  EXPECT_EQ(DonCommandCheck(road_, system, entry, 1, false), 1);
  EXPECT_EQ(DonCommandCheck(road_, system, entry, 1, true), 1) << "a cancellation is never blocked";
  EXPECT_EQ(boxes.size(), 2u);

  // On the command's road: a "no" sends nothing.
  answer = wl::IDNO;
  ExecuteTuCommand(road_, 1, entry, 10);
  EXPECT_TRUE(g_pressed.empty());
  answer = wl::IDYES;
  ExecuteTuCommand(road_, 1, entry, 10);
  EXPECT_EQ(g_pressed, (Presses{"=Ч:1/1@515"}));

  // Option 25 off: never checked.
  system.options[kTuOptDonCheck] = 0;
  EXPECT_EQ(DonCommandCheck(road_, system, entry, 1, false), 1);
  EXPECT_EQ(boxes.size(), 4u);
}

// A command on the dark switch lamp ^Ч with blinking on: the route of its
// button (^Ч, ^Ч2 onto IIП) blinks until the blink ends, unless the lamp
// lit meanwhile.
TEST_F(TuInputTest, ACommandOnADarkSwitchLampMakesItsRouteBlinkForTheBlinkTime) {
  ASSERT_NO_FATAL_FAILURE(Start(kSampleOptions));
  TuSystem& system = TheTuSystem();
  system.blinking = true;
  recstore::ObjRec lamp{}, section{};
  const uint32_t lampAddress = FindObjectRecordByName(std::string("^Ч") + '\x01', &lamp);
  ASSERT_NE(FindObjectRecordByName(std::string("IIП") + '\x01', &section), 0u);
  const int16_t index = qz::Value(section.HARD_POS);
  auto state = [&] { return ModelMemory::Instance().Live()[size_t(index)]; };
  ASSERT_EQ(state(), 0);
  TuCommand entry = NewTuCommand();
  entry.signalObject = lampAddress;
  ToggleSignalLamp(system, entry);
  ASSERT_EQ(system.blinks.size(), 1u);
  EXPECT_EQ(state(), 0x82);
  ToggleSignalLamp(system, entry);
  EXPECT_EQ(system.blinks.size(), 1u) << "a lamp blinks once at a time";
  const uint32_t due = system.blinks[0].dueMs;
  TuBlinkTick(system, due - 1);
  EXPECT_EQ(state(), 0x82);
  TuBlinkTick(system, due);
  EXPECT_TRUE(system.blinks.empty());
  EXPECT_EQ(state(), 0) << "the lamp stayed dark: the blinking ends";

  // The lamp lit meanwhile: the route keeps its marks for the route's own
  // setting to take over.
  ToggleSignalLamp(system, entry);
  {
    ModelAccessScope access;
    ASSERT_TRUE(SetObjectState(qz::Value(lamp.HARD_POS), 1));
  }
  TuBlinkTick(system, system.blinks[0].dueMs);
  EXPECT_EQ(state(), 0x82);
}

// The selection cells "..1" and "..7" in Березино's picture show the current
// station: the cell of the number asked for lights (7 stands for station 1
// in [подмена]), the old station's goes dark.
TEST_F(SampleFixture, TheSelectionCellsShowTheCurrentTelecontrolStation) {
  // The polygon text is UTF-8.
  const std::string lamp = reinterpret_cast<const char*>(u8"  object AЧ type=9 nature=8 bits=1 states=0:0,1:10 at=30,9\n");
  ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings() + "[настройка]\r\nТУ=вкл\r\n[управление]\r\nДЦ=НЕВА\r\n"
                                     "Режим=1,2\r\n[подмена]\r\n7=1\r\n",
                                     {{lamp, lamp + "  object ..1 type=9 nature=8 bits=1 states=0:0,1:10 at=48,13\n"
                                                    "  object ..7 type=9 nature=8 bits=1 states=0:0,1:10 at=49,13\n"}}));
  LoadObjectTable(false);
  InitTelecontrol();
  TuSystem& system = TheTuSystem();
  ASSERT_TRUE(system.ready);
  auto state = [](const char* name) {
    recstore::ObjRec cell{};
    EXPECT_NE(FindObjectRecordByName(std::string(name) + '\x01', &cell), 0u) << name;
    return ModelMemory::Instance().Live()[size_t(qz::Value(cell.HARD_POS))];
  };
  system.current = TuStationEntry{};  // none current yet
  EXPECT_EQ(SelectTuStation(system, 7), 0);
  EXPECT_EQ(system.CurrentStation(), 1);
  EXPECT_EQ(state("..7"), 1) << "the number asked for";
  EXPECT_EQ(state("..1"), 0);
  EXPECT_EQ(SelectTuStation(system, 1), 1) << "already current";
  system.current.station = 7;  // as if 7 had been current
  EXPECT_EQ(SelectTuStation(system, 1), 0);
  EXPECT_EQ(state("..7"), 0);
  EXPECT_EQ(state("..1"), 1);
}

// The operator's key "ТУо" in Березино's picture switches the station's
// telecontrol off and on; while it is off its commands are refused.
TEST_F(TuInputTest, TheTelecontrolOffKeyOfAStationSwitchesItsTelecontrol) {
  const std::string lamp = reinterpret_cast<const char*>(u8"  object AЧ type=9 nature=8 bits=1 states=0:0,1:10 at=30,9\n");
  g_pressed.clear();
  ASSERT_NO_FATAL_FAILURE(ReadSample(
      StoreSettings() + "[настройка]\r\nТУ=вкл\r\n[управление]\r\nДЦ=НЕВА\r\nРежим=1,2\r\n"
                        "[НастройкаТУ]\r\nНастройкаТУ=" + kSampleOptions + "\r\n",
      {{lamp, lamp + reinterpret_cast<const char*>(u8"  object ТУо type=9 nature=8 bits=1 states=0:0,1:10 at=49,13\n")}}));
  LoadObjectTable(false);
  InitTelecontrol();
  SetExchangeMode(Exchange::Local);
  SeGlobal().SetModelCommandSink(false);
  InitStationControlModes(true);
  TuSystem& system = TheTuSystem();
  ASSERT_TRUE(system.ready);
  recstore::ObjRec key{};
  ASSERT_NE(FindObjectRecordByName(std::string("ТУо") + '\x01', &key), 0u);
  auto keyState = [&] { return ModelMemory::Instance().Live()[size_t(qz::Value(key.HARD_POS))]; };

  wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
  window_.Click(49, 13);
  EXPECT_EQ(system.current.tuOff, 1);
  EXPECT_EQ(system.stations[0].tuOff, 1);
  EXPECT_EQ(keyState(), 1);
  window_.Click(30, 5);
  window_.Click(11, 5);
  EXPECT_TRUE(g_pressed.empty()) << "telecontrol of the station is off";
  window_.Click(49, 13);
  EXPECT_EQ(system.current.tuOff, 0);
  EXPECT_EQ(keyState(), 0);
  window_.Click(30, 5);
  window_.Click(11, 5);
  EXPECT_EQ(g_pressed.size(), 4u);
}

// A code key of a station whose table is gone reports error 37 of the
// error table and leaves the input idle.
TEST_F(TuInputTest, ACodeKeyOfAStationWithoutATableReportsErrorThirtySeven) {
  ASSERT_NO_FATAL_FAILURE(Start(kSampleOptions));
  TheTuSystem().current.commands = 0;
  std::vector<std::string> captions;
  wl::testing::SetMessageBoxHook([&](const wl::testing::BoxRecord& box) {
    captions.push_back(box.caption);
    return wl::IDOK;
  });
  window_.Click(30, 5);
  EXPECT_EQ(captions, (std::vector<std::string>{AnsiToUtf8("ОШИБКА 37")}));
  EXPECT_TRUE(g_pressed.empty());
  EXPECT_EQ(window_.keys.count, 0);
}

// Tab in an overview window steps through the telecontrol stations, round
// the polygon's station numbers (the sample has two).
TEST_F(TuInputTest, OverviewWindowsStepThroughTheTelecontrolStations) {
  ASSERT_NO_FATAL_FAILURE(Start(kSampleOptions));
  TuSystem& system = TheTuSystem();
  ConvertTuTables(system, {tutest::Station("Один", 1, {}, ""), tutest::Station("Два", 2, {}, "")}, std::nullopt, 1104);
  SelectNextTuStation(12340, false);
  EXPECT_EQ(system.CurrentStation(), 1) << "only overview windows (codes 701..798) step";
  struct Step {
    bool backwards;
    int16_t current;
  } steps[] = {{false, 2}, {false, 1}, {true, 2}, {true, 1}};
  for (const Step& s : steps) {
    SelectNextTuStation(705, s.backwards);
    EXPECT_EQ(system.CurrentStation(), s.current) << s.backwards;
  }
}

// A station in reserve or autonomous control (mode 2) takes code keys only
// when its code is listed in [ТренажерНастройка] "ТелеуправлениеРУ_АУ".
class TuModeTwoTest : public TuInputTest {
 protected:
  size_t PressesOfTheCodeKeys(const std::string& list) {
    Start(kSampleOptions, "1,2", "[ТренажерНастройка]\r\nТелеуправлениеРУ_АУ=" + list + "\r\n");
    SetStationControlIndication(2, 1);
    EXPECT_EQ(StationControlModeOf(1), 2);
    window_.Click(30, 5);
    window_.Click(11, 5);
    return g_pressed.size();
  }
};
TEST_F(TuModeTwoTest, AListedStationTakesCodeKeys) { EXPECT_EQ(PressesOfTheCodeKeys("12350, 12340"), 4u); }
TEST_F(TuModeTwoTest, AStationNotListedTakesNone) { EXPECT_EQ(PressesOfTheCodeKeys("12350"), 0u); }

TEST(TuLitLamps, ALampThatStaysLitTenSecondsIsDueOnceAndADarkOneIsForgotten) {
  TuSystem system;
  TuLampChanged(system, 5, 1, 100);
  EXPECT_TRUE(system.litLamps.empty()) << "nothing while telecontrol is not ready";
  system.ready = true;
  TuLampChanged(system, 5, 1, 100);
  TuLampChanged(system, 6, 1, 101);
  TuLampChanged(system, 7, 1, 102);
  TuLampChanged(system, 6, 0, 103);  // dark again: forgotten
  EXPECT_TRUE(TakeDueTuLamps(system, 109).empty());
  EXPECT_EQ(TakeDueTuLamps(system, 112), (std::vector<uint32_t>{5, 7}));
  EXPECT_TRUE(TakeDueTuLamps(system, 200).empty()) << "each is due once";
}

}  // namespace
