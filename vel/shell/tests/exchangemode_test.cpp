/*
 * Checks which exchange step, command sink, command road and exchange mode follow from the
 * settings text. SelectExchangeMode reads the current profile and writes its choice into
 * process-wide state, so each test sets a known start, runs the selection and reads the hooks
 * back. The other tests cover how a game keeps a road of its own, and the message for settings in
 * which layout and channels do not fit together.
 */
#include "shell/ExchangeMode.h"

#include <gtest/gtest.h>

#include <string>

#include "Net/PeerExchange.h"
#include "Net/TeamFeature.h"
#include "Simulate/SimulationStep.h"
#include "Uart/ChannelSet.h"
#include "qzlib/GameSlots.h"
#include "shell_support.h"

namespace {

// One settings text with the four results that have to come out of it together.
struct ModeCase {
  const char* name;
  const char* settings;
  ExchangeStepFn step;
  CommandSinkFn sink;
  RoadMode road;
  Exchange mode;
};

// With no train-graph peer link roles (as the settings of these cases
// give none), a "Режим" other than exactly "управление" is the display of
// field equipment; "управление" lets "Имитация" choose.
TEST(SelectExchangeModeTest, SettingsChooseTheHooks) {
  shelltest::TempFolder folder;
  // Step and sink vary separately: "server" keeps the SimulationStep of "local" but sends commands
  // to ServerCommandSink, and "off" pairs the same step with ChannelCommandSink. The values are
  // compared with their case, so "Вкл" ends like a missing key and not like "вкл". For the server
  // a suffix is accepted, as in "сервер-1" and "сервер 0".
  const ModeCase cases[] = {
      {"no keys", "[настройка]\r\n", &ChannelExchangeStep, nullptr, RoadMode::ViewOnly, Exchange::Field},
      {"other mode", "[настройка]\r\nРежим=просмотр\r\nИмитация=вкл\r\n", &ChannelExchangeStep, nullptr, RoadMode::ViewOnly, Exchange::Field},
      {"capital mode", "[настройка]\r\nРежим=Управление\r\nИмитация=вкл\r\n", &ChannelExchangeStep, nullptr, RoadMode::ViewOnly, Exchange::Field},
      {"local", "[настройка]\r\nРежим=управление\r\nИмитация=вкл\r\n", &SimulationStep, &SimExecuteCommand, RoadMode::LocalModel, Exchange::Local},
      {"client", "[настройка]\r\nРежим=управление\r\nИмитация=клиент\r\n", &PupilExchangeStep, &PupilCommandSink, RoadMode::PupilOfServer, Exchange::Pupil},
      {"server", "[настройка]\r\nРежим=управление\r\nИмитация=сервер\r\n", &SimulationStep, &ServerCommandSink, RoadMode::LocalModel, Exchange::Server},
      {"server-1", "[настройка]\r\nРежим=управление\r\nИмитация=сервер-1\r\n", &SimulationStep, &ServerCommandSink, RoadMode::LocalModel, Exchange::Server},
      {"server 0", "[настройка]\r\nРежим=управление\r\nИмитация=сервер 0\r\n", &SimulationStep, &ServerCommandSink, RoadMode::LocalModel, Exchange::Server},
      {"off", "[настройка]\r\nРежим=управление\r\nИмитация=выкл\r\n", &SimulationStep, &ChannelCommandSink, RoadMode::FieldEquipment, Exchange::Field},
      {"no imitation", "[настройка]\r\nРежим=управление\r\n", &SimulationStep, &ChannelCommandSink, RoadMode::FieldEquipment, Exchange::Field},
      {"capital on", "[настройка]\r\nРежим=управление\r\nИмитация=Вкл\r\n", &SimulationStep, &ChannelCommandSink, RoadMode::FieldEquipment, Exchange::Field},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    shelltest::UseSettings(folder, c.settings);
    SetExchangeMode(Exchange::Field);  // what the loading pass does before the selection
    // Step and road are emptied for each row. Otherwise a hook left by the row before could pass
    // for a result of this one, since neighbouring rows often expect the same step.
    SetExchangeStep(nullptr);
    SetShellCommandRoad(CommandRoad());
    SelectExchangeMode();
    EXPECT_EQ(ExchangeStep(), c.step);
    EXPECT_EQ(ShellCommandRoad().Sink(), c.sink);
    EXPECT_EQ(ShellCommandRoad().Mode(), c.road);
    EXPECT_EQ(ExchangeMode(), c.mode);
    // The stand-alone team mode stays: only the client has no model here.
    EXPECT_EQ(IsModelLocal(), c.mode != Exchange::Pupil);
  }
  // The hooks outlive the test, so they go back to the neutral state for whatever runs next in
  // this process.
  SetExchangeMode(Exchange::Field);
  SetExchangeStep(nullptr);
  SetShellCommandRoad(CommandRoad());
}

TEST(SelectExchangeModeTest, OtherValuesLeaveTheModeTheStartUpSet) {
  shelltest::TempFolder folder;
  shelltest::UseSettings(folder, "[настройка]\r\nРежим=управление\r\nИмитация=поле\r\n");
  // Starts from Server because Field is what the "off" rows end with: only a different start shows
  // that the selection left the mode alone. Sink and road are still chosen, and come out as in
  // those rows.
  SetExchangeMode(Exchange::Server);
  SelectExchangeMode();
  EXPECT_EQ(ExchangeMode(), Exchange::Server);
  EXPECT_EQ(ShellCommandRoad().Sink(), &ChannelCommandSink);
  EXPECT_EQ(ShellCommandRoad().Mode(), RoadMode::FieldEquipment);
  SetExchangeMode(Exchange::Field);
}

// The road is the game's: a game made after another starts view only, and
// the road of the game before comes back when it ends.
TEST(SelectExchangeModeTest, TheRoadBelongsToTheGame) {
  // The road outside the inner game. It differs from the default in both mode and sink, so its
  // return can be recognised below.
  SetShellCommandRoad(CommandRoad(RoadMode::LocalModel, &SimExecuteCommand));
  {
    // The inner block bounds the game's life: its destructor has run before the checks that follow
    // the block.
    GameSlots game;
    game.Install();
    EXPECT_EQ(ShellCommandRoad().Mode(), RoadMode::ViewOnly);
    EXPECT_EQ(ShellCommandRoad().Sink(), nullptr);
    // Gives the inner game a third road. If it were shared, FieldEquipment would still be seen
    // after the block.
    SetShellCommandRoad(CommandRoad(RoadMode::FieldEquipment, &ChannelCommandSink));
  }
  EXPECT_EQ(ShellCommandRoad().Mode(), RoadMode::LocalModel);
  EXPECT_EQ(ShellCommandRoad().Sink(), &SimExecuteCommand);
  SetShellCommandRoad(CommandRoad());
}

TEST(LayoutChannelCheckTest, TextsWhenTheSettingsDisagree) {
  // With the trainer flag set no combination gives a text. Without it a text comes just when
  // layout and channels differ: a layout without channels gives 1, channels without a layout give
  // 2.
  struct Case {
    bool trainer, layout, channels;
    int text;  // 0 none, 1 channel missing, 2 layout missing
  } cases[] = {
      {false, false, false, 0}, {false, true, true, 0}, {false, true, false, 1},
      {false, false, true, 2},  {true, false, false, 0}, {true, true, true, 0},
      {true, false, true, 0},   {true, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.trainer << c.layout << c.channels);
    const char* text = LayoutChannelMismatchText(c.trainer, c.layout, c.channels);
    if (c.text == 0) {
      EXPECT_EQ(text, nullptr);
      continue;
    }
    // Has to stop the test here, because building a std::string from a null pointer is undefined.
    ASSERT_NE(text, nullptr);
    const std::string s = text;
    // The search compares bytes, so this source and the one that holds the message must use the
    // same encoding.
    const std::string channelMissing = "но отсутствует описание канала ЛК_";
    const std::string layoutMissing = "есть описание внешнего канала,";
    EXPECT_EQ(s.find(c.text == 1 ? channelMissing : layoutMissing) != std::string::npos, true) << s;
  }
}

}  // namespace
