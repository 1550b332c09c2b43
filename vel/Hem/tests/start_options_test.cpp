/*
 * Checks what the start-up settings turn into: the list of stations with telesignalling, and the
 * option bits and join flag that depend on asoupSwitch. Each test writes settings text first, then
 * calls the loader on the global game object and reads its fields back. The loaders may run
 * repeatedly on one object, so the tests also check that a new load replaces what an earlier one
 * left.
 */
#include <gtest/gtest.h>

#include <string>

#include "Hem/HemAsoupThreads.h"
#include "Hem/HemGlobal.h"
#include "hem_support.h"

namespace {

class HemStartOptions : public HemGameTest {};

// Which of the stations 100, 200, 300 and 400 have telesignalling.
std::string TsOf(const THemGlobal& g) {
  std::string s;
  for (int32_t code : {100, 200, 300, 400}) s += g.StationHasTs(code) ? '1' : '0';
  return s;
}

TEST_F(HemStartOptions, TheStationListsSayWhichStationsHaveTelesignalling) {
  struct Case {
    const char* settings;
    const char* ts;
  };
  const Case cases[] = {
      {"Станции_без_ТС={[200],[400]}\r\n", "1010"},
      {"Станции_с_ТС={[300],[100]}\r\n", "1010"},
      {"Станции_без_ТС=\r\nСтанции_с_ТС=\r\n", "0000"},
      // With both set the list of the stations without it is taken alone.
      {"Станции_без_ТС={[200]}\r\nСтанции_с_ТС={[300]}\r\n", "1011"},
      // An excluded end of a range does not count; without a topology the
      // range names its two ends alone.
      {"Станции_с_ТС={(100-300]}\r\n", "0010"},
  };
  for (const Case& c : cases) {
    GameSlots game;
    game.Install();
    UseSettings(std::string("[настройка]\r\n") + c.settings);
    THemGlobal& g = HEM_global();
    g.LoadTsStationList();
    EXPECT_EQ(TsOf(g), c.ts) << c.settings;
    // The codes must fall strictly from entry to entry, which also rules out duplicates.
    for (size_t i = 1; i < g.TsStationList.size(); ++i) EXPECT_GT(g.TsStationList[i - 1].code, g.TsStationList[i].code);
  }
  // No case above may log an error, not even the one whose two lists are empty.
  EXPECT_EQ(SeriousErr(), "");
}

TEST_F(HemStartOptions, AListThatDoesNotParseLeavesNoStationWithTelesignallingAndIsLogged) {
  for (const char* key : {"Станции_без_ТС", "Станции_с_ТС"}) {
    GameSlots game;
    game.Install();
    // The second item closes with a brace instead of a bracket, so the list fails after one good
    // item, and station 100 must not be kept from it.
    UseSettings(std::string("[настройка]\r\n") + key + "={[100],[200}\r\n");
    THemGlobal& g = HEM_global();
    // An entry from before the load shows that a failed parse empties the list rather than leaving
    // the old one in force.
    g.TsStationList = {{500, 1}};
    g.LoadTsStationList();
    EXPECT_TRUE(g.TsStationList.empty()) << key;
    EXPECT_EQ(TsOf(g), "0000") << key;
    EXPECT_NE(SeriousErr().find(std::string("Ошибка разбора [настройка] ") + key), std::string::npos) << SeriousErr();
  }
}

TEST_F(HemStartOptions, TheAsoupOptionsAreReadWhileTheSwitchIsOn) {
  UseSettings(
      "[ГИД]\r\nГенерация_нитей_по_АСОУП=да\r\nавтосклейка_по_индексу_поезда=нет\r\n"
      "автоидентификацияПоНормативке=да\r\n");
  THemGlobal& g = HEM_global();
  // With the switch at 0 the keys are passed over: both bits stay clear and autoJoinByIndex is 1
  // although the text says нет.
  g.asoupSwitch = 0;
  g.LoadStartOptions();
  EXPECT_EQ(g.options & (kHemAsoupBinding | 0x1000000u), 0u);
  EXPECT_EQ(g.autoJoinByIndex, 1);
  g.asoupSwitch = 1;
  g.LoadStartOptions();
  EXPECT_EQ(g.options & (kHemAsoupBinding | 0x1000000u), kHemAsoupBinding | 0x1000000u);
  EXPECT_EQ(g.autoJoinByIndex, 0);
  // Unset keys give their defaults: off, on, off.
  UseSettings("[ГИД]\r\n");
  // The same object still holds the bits set above, so this load must clear them and not merely
  // leave them unset.
  g.LoadStartOptions();
  EXPECT_EQ(g.options & (kHemAsoupBinding | 0x1000000u), 0u);
  EXPECT_EQ(g.autoJoinByIndex, 1);
}

}  // namespace
