/*
 * Runs the whole start-up pass against a temporary folder and registry, and checks when the graph
 * comes up, what it loads and what it stores for the next start. Settings, registry values and the
 * working copy have to be in place before Start is called, since Start reads them. A GameSlots
 * object installs a separate game, which lets one test write a working copy or make a second start
 * without carrying over the state of the first. The clock is set to a fixed moment so that results
 * don't depend on the time of the run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "Hem/HemEvents.h"
#include "Hem/HemFile.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemOptions.h"
#include "hem_support.h"
#include "platform/registry.h"
#include "qzlib/GameClock.h"

namespace {

// The start-up pass with the registry of a folder of its own.
class HemStart : public HemRegistryGameTest {
 protected:
  void SetUp() override {
    HemRegistryGameTest::SetUp();
    GameClock::Instance().Set(100000, 0);
  }
  std::string Paths() const { return "[пути]\r\nЧерныйЯщик=" + folder_.path().string() + "\r\n"; }
  // A working copy with one thread, written by a game of its own.
  std::string WriteWorkCopy() {
    // The thread goes into this game and not into the one under test, so a thread found there
    // later can only have come from the file.
    GameSlots other;
    other.Install();
    GameClock::Instance().Set(100000, 0);
    HemThread t;
    t.ThId = 12;
    HemEvent e = Event(ha_STOP, 500, 12340, 1);
    Vect_thread& v = HEM_global().vReal;
    // The thread is added bare and its event loaded by the index AddRaw returns, so the two calls
    // can't change places.
    const int32_t i = v.AddRaw(t, true);
    v.LoadEvents(i, std::span<const HemEvent>(&e, 1), 1);
    const std::string bytes = HEM_global().SaveGraph();
    folder_.Write("worksave.hem", bytes);
    return bytes;
  }
};

TEST_F(HemStart, AWorkstationThatWantsNoGraphKeepsItInactive) {
  const std::string copy = WriteWorkCopy();
  UseSettings(Paths() + "[настройка]\r\nРежим=просмотр\r\n[ГИД]\r\nлист=12340-12350\r\n");
  THemGlobal& g = HEM_global();
  EXPECT_EQ(g.Start(), 0);
  EXPECT_FALSE(g.graphOn);
  EXPECT_FALSE(g.saveAllowed);
  EXPECT_EQ(g.vReal.Count(), 0);
  // Start left saveAllowed off, so this save must not replace the stored graph with the empty one
  // in memory.
  g.SaveAll(false);
  EXPECT_EQ(folder_.Read("worksave.hem"), copy);  // neither read nor written
}

TEST_F(HemStart, EachActivatingKeyBringsTheGraphUpWithItsWorkingCopy) {
  const char* const keys[] = {"[настройка]\r\nРежим=управление\r\n", "[настройка]\r\nотслеживание=вкл\r\n",
                              "[СвязьГИД]\r\nLRUList=ws2\r\n", "[ГИД]\r\nГенерация_нитей_по_АСОУП=вкл\r\n"};
  for (const char* key : keys) {
    // The copy is written afresh for each key, so no round depends on what the game before it did
    // to the file.
    WriteWorkCopy();
    GameSlots game;
    game.Install();
    GameClock::Instance().Set(100000, 0);
    // The last key already opens [ГИД], so the station list is added straight after it; the others
    // need the section header first.
    const bool inGraph = std::string(key).find("[ГИД]") != std::string::npos;
    UseSettings(Paths() + key + (inGraph ? "лист=12340-12350\r\n" : "[ГИД]\r\nлист=12340-12350\r\n"));
    THemGlobal& g = HEM_global();
    EXPECT_EQ(g.Start(), 1) << key;
    EXPECT_TRUE(g.graphOn) << key;
    EXPECT_EQ(g.stationRows.size(), 4u) << key;
    EXPECT_EQ(g.vReal.Count(), 1) << key;
    EXPECT_TRUE(g.saveAllowed) << key;
    EXPECT_EQ(g.sheets.Sheets().size(), 1u) << key;
  }
}

TEST_F(HemStart, AnActiveGraphWithoutAStationListStaysOff) {
  WriteWorkCopy();
  // The key asks for an active graph, but no лист is given, and Start returns 0 without reading
  // the thread in the copy.
  UseSettings(Paths() + "[настройка]\r\nотслеживание=вкл\r\n");
  EXPECT_EQ(HEM_global().Start(), 0);
  EXPECT_EQ(HEM_global().vReal.Count(), 0);
}

TEST_F(HemStart, OptionsAreKeptInTheRegistry) {
  UseSettings(Paths() + "[прогноз]\r\nВыполнятьАвтоПрогнозирование=вкл\r\nНачалоПрогнозирования=0\r\n");
  THemGlobal& g = HEM_global();
  g.Start();
  EXPECT_TRUE(g.options & 0x1020000u);  // the defaults of a first start
  EXPECT_TRUE(g.options & 0x80000u);
  // A forecast start of 0 in the settings comes out as 30 minutes, held in seconds.
  EXPECT_EQ(g.forecastStartSeconds, 30 * 60);
  plat::RegKey key;
  ASSERT_EQ(plat::RegKey::Open(plat::RegHive::LocalMachine, kHemOptionsKey, key), plat::RegOk);
  std::string shown;
  ASSERT_EQ(key.GetString("GID_SHOW", shown), plat::RegOk);
  EXPECT_EQ(shown, "1");

  // PMT_SHOW is set by hand and saved, so finding it after the next start shows that the value
  // came through the registry.
  g.options2 |= PMT_SHOW;
  g.SaveOptions();

  // The next start reads the named bits back; the first start's unnamed
  // defaults are not set again.
  GameSlots next;
  // The new game starts with fields of its own, while the registry stays that of the fixture.
  next.Install();
  HEM_global().Start();
  EXPECT_EQ(HEM_global().options & 0x1020000u, 0u);
  EXPECT_EQ(HEM_global().options2 & (GID_MASTER | GID_SHOW | PMT_SHOW), GID_MASTER | GID_SHOW | PMT_SHOW);
}

TEST_F(HemStart, TheCategoryFileIsTheOneTheRegistryNames) {
  const std::string path = folder_.Write(
      "categories.txt",
      "(*Информация\r\nВерсия=4.000\r\n*)\r\n(*Имена\r\n   1, 998,\"П\"\r\n*)\r\n(*Отображение\r\n   1, 998,0x0,0x0,  1,"
      "1111111111111111\r\n*)\r\n(*Показатели\r\n   1, 998,1,\"П\"\r\n*)\r\n(*Прогноз\r\n   1, 998,0x1,0x0,  1,"
      "1111111111111111\r\n*)\r\n");
  plat::RegKey key;
  // The path must be in the registry before Start, which takes the category file from there.
  ASSERT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, "Software\\Ambrin\\Vel\\Paths", key), plat::RegOk);
  ASSERT_EQ(key.SetString("КатегорииПоездов", path), plat::RegOk);
  UseSettings(Paths());
  HEM_global().Start();
  EXPECT_TRUE(TrainCategoryTableLoaded());
  // Train number 5 falls in the range 1 to 998 of the one display row, so the row found is index
  // 0.
  EXPECT_EQ(HEM_global().categories.display.FindByNumber(5), 0);
}

TEST_F(HemStart, TheExportSettingDecidesWhetherNewMarkEventsAreMarked) {
  struct Case {
    const char* value;
    int32_t stopOps;
  } cases[] = {{"да", 0x40}, {"нет", 0}, {nullptr, 0}};
  for (const Case& c : cases) {
    GameSlots game;
    game.Install();
    GameClock::Instance().Set(100000, 0);
    std::string settings = Paths() + "[настройка]\r\nотслеживание=вкл\r\n";
    // A null value leaves the key out altogether, which must act like нет. The key belongs to
    // [настройка], so it is added before the [ГИД] header.
    if (c.value) settings += std::string("ПередачаГИД_ЕЦДУ=") + c.value + "\r\n";
    UseSettings(settings + "[ГИД]\r\nлист=12340-12350\r\n");
    ASSERT_EQ(HEM_global().Start(), 1);
    HemEvent events[4];
    HemThread t = Thread(events, 0);
    // The thread begins with no events and room for four, the size of the array, so HemNormalize
    // can put both events in without growing it.
    t.reserv = 4;
    int32_t spanStop = 0;
    HemEvent move = Event(ha_MOVE, 99000, 12340, 12350);
    move.Waynum = 100;
    // Both events lie before the moment 100000 passed as the last argument, and they go in by
    // time: the run first, then the stop that ends it.
    HemNormalize(t, &move, spanStop, 100000);
    const HemEvent stop = Event(ha_STOP, 99100, 12350, 1);
    HemNormalize(t, &stop, spanStop, 100000);
    // Both events must have become facts before the lines below read entries 0 and 1.
    ASSERT_EQ(t.fact, 2) << (c.value ? c.value : "none");
    EXPECT_EQ(t.ArrayBody[0].Ops, 0) << "a run is never marked";
    EXPECT_EQ(t.ArrayBody[1].Ops, c.stopOps) << (c.value ? c.value : "none");
  }
}

}  // namespace
