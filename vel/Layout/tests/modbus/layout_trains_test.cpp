// The layout's trains: speed tables and their steps, the registry of the
// layout file's [поезда], the locomotive menu and the uncoupling's trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Layout/LayoutHardware.h"
#include "Layout/LayoutShell.h"
#include "Layout/LayoutTrains.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "testsupport/support.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/menu.h"

namespace {

// A table text lists step:speed pairs. For "0:0;28:100", speed 51 gives 28 * 51 / 100 = 14.28, so
// step 14. Below the first entry its step holds (10 for speed 5), and above the last entry the
// last step holds (28 for speed 250). Where steps fall with speed, as in "20:0;10:100", the lower
// entry's 20 is kept instead of the midpoint 15. An empty table is reported at speed 10 but not at
// 0.2, which counts as standing.
TEST(LayoutSpeedTable, TheStepGrowsEvenlyBetweenEntries) {
  const struct {
    const char* table;
    double speed;
    int step;
    bool empty;
  } cases[] = {
      {"0:0;28:100", 51, 14, false},   {"0:0;28:100", 0.5, 0, false},  {"0:0;28:100", -0.9, 0, false},
      {"0:0;28:100", 100, 28, false},  {"0:0;28:100", 250, 28, false}, {"0:0;28:100", 3.6, 1, false},
      {"10:20;28:100", 5, 10, false},  {"0:0;5:50;5:80", 60, 5, false}, {"0:0;5:50;5:80", 90, 5, false},
      {"20:0;10:100", 50, 20, false},  {"", 10, 0, true},               {"", 0.2, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " @ " + std::to_string(c.speed));
    // Set anew for each case, so that a call which leaves the flag alone reads as false.
    bool empty = false;
    EXPECT_EQ(LayoutSpeedStep(ParseLayoutSpeedTable(c.table, 1001), c.speed, &empty), c.step);
    EXPECT_EQ(empty, c.empty);
  }
}

class LayoutTrainsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetErrorFolder(dir_.path().string()); }
  // The train registry, the settings file and the error folder are global to the process. They are
  // reset here, before dir_ is destroyed, so the next test does not inherit paths into this one's
  // folder.
  void TearDown() override {
    LayoutTrains().Clear();
    ProfileSetFile("");
    SetErrorFolder("");
  }
  // A layout over LocoNet (no channel: its messages go nowhere).
  void Settings(const std::string& layout, const std::string& more = "") {
    layout_ = dir_.Write("layout.ini", layout);
    ASSERT_TRUE(ProfileSetFile(
        dir_.Write("ambrin.ini", "[настройка]\r\nРежим=управление\r\n[Файлы]\r\nописание_макета=" + layout_ + "\r\n" + more)
            .c_str()));
    ASSERT_EQ(layout_hardware_kind(kLayoutQueryLayout), 1);
  }
  std::string Serious() const { return testsupport::ReadFile(dir_ / "serious.err"); }

  testsupport::TempFolder dir_{"vel-trains"};
  std::string layout_;
};

TEST_F(LayoutTrainsTest, TablesDropWhatDoesNotReadAndKeepTheFirstOfASpeed) {
  const LayoutSpeedTable table = ParseLayoutSpeedTable("0:0; 200:10 ;x;28:100;5:100;-1:3;7:abc", 1001);
  // The parsed table is keyed by speed, the reverse of the text's order: "28:100" becomes {100,
  // 28}. "5:100" names speed 100 again and loses to the earlier entry.
  EXPECT_EQ(table, (LayoutSpeedTable{{0, 0}, {100, 28}}));
  for (const char* entry : {"\"200:10\"", "\"x\"", "\"-1:3\"", "\"7:abc\""})
    EXPECT_NE(Serious().find(entry), std::string::npos) << entry << "\n" << Serious();
  // Only the first 1023 characters are read.
  const std::string padding(1017, ' ');
  EXPECT_EQ(ParseLayoutSpeedTable(padding + "1:1;2:20;", 1), (LayoutSpeedTable{{1, 1}})) << "\"2:\" is cut off";
}

TEST_F(LayoutTrainsTest, TheRegistryHoldsTheListsTrainsWithTheirTables) {
  ASSERT_NO_FATAL_FAILURE(Settings("[поезда]\r\nсписок=1001, 7,1001,x,12\r\n1001d=0:0;28:100\r\n1001r=0:0;14:100\r\n"));
  LayoutTrainRegistry& trains = LayoutTrains();
  trains.Load(layout_, 1);
  // The second 1001 and the unreadable x are dropped. The rest are numbered in ascending order, 7,
  // 12, 1001, and not in the order of the list; a position past the end gives 0.
  EXPECT_EQ(trains.Count(), 3);
  EXPECT_EQ(trains.NthNumber(0), 7);
  EXPECT_EQ(trains.NthNumber(2), 1001);
  EXPECT_EQ(trains.NthNumber(3), 0);
  ASSERT_NE(trains.Find(1001), nullptr);
  EXPECT_EQ(trains.Find(1001)->tableR, (LayoutSpeedTable{{0, 0}, {100, 14}}));
  EXPECT_TRUE(trains.Find(7)->tableD.empty());
  EXPECT_EQ(trains.Find(7)->SpeedStep(), 255) << "nothing sent yet";
  // Direction 0 uses table d: 28 * 51 / 100 gives step 14. The same speed the other way uses table
  // r: 14 * 51 / 100 = 7.14, so step 7.
  trains.SetSpeed(1001, 51, 0);
  EXPECT_EQ(trains.Find(1001)->SpeedStep(), 14);
  trains.SetSpeed(1001, 51, 1);
  EXPECT_EQ(trains.Find(1001)->SpeedStep(), 7) << "table r for a direction other than 0";
  // Train 99 is not in the list; the call must simply return.
  trains.SetSpeed(99, 51, 0);
  // An empty table at speed is step 0, logged once.
  trains.SetSpeed(7, 30, 0);
  trains.SetSpeed(7, 40, 0);
  EXPECT_EQ(trains.Find(7)->SpeedStep(), 0);
  const std::string log = Serious();
  const size_t first = log.find("Для поезда 7 нет профиля скорости");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("Для поезда 7 нет профиля скорости", first + 1), std::string::npos) << log;
}

// Eleven trains: the menu holds the first ten, commands kCmLocoUtilityFirst
// to kCmLocoUtilityLast, after the first item of the locomotives' sub-menu
// is gone.
TEST_F(LayoutTrainsTest, TheLocomotiveMenuListsTheFirstTenTrains) {
  ASSERT_NO_FATAL_FAILURE(Settings("[поезда]\r\nсписок=1,2,3,4,5,6,7,8,9,10,11\r\n"));
  // The language is loaded before the popup's title is read from the resources. The menu built
  // below needs that title for the locomotives' sub-menu to be found.
  LoadLanguage(25);
  const ResourceText title(kTextPopupBlackBox);
  wl::TMenu menu({wl::TMenu::MakePopup("Файл", {wl::TMenu::MakeCommand(kCmDebugHitch, "x")}),
                  wl::TMenu::MakePopup(title.narrow, {wl::TMenu::MakePopup("Локомотивы", {wl::TMenu::MakeCommand(kCmLocoUtilityFirst - 1, "a"),
                                                                                           wl::TMenu::MakeCommand(kCmLocoUtilityFirst + 1, "b")})})});
  EXPECT_TRUE(LocoPopupMenu(&menu));
  // The menu was built without this command, so finding it shows that the sub-menu was filled. The
  // old item "b" has gone too: its id now belongs to locomotive 2.
  wl::TMenuItem* holder = menu.PopupHolding(kCmLocoUtilityFirst);
  ASSERT_NE(holder, nullptr);
  ASSERT_EQ(holder->popup.size(), 10u);
  for (unsigned n = 0; n < 10; ++n) {
    EXPECT_EQ(holder->popup[n].id, kCmLocoUtilityFirst + n);
    EXPECT_EQ(wl::TMenu::ItemText(holder->popup[n]), "Локомотив №" + std::to_string(n + 1));
  }
  EXPECT_FALSE(menu.Contains(kCmDebugHitch)) << "the uncoupling debug item goes without [отладка] \"отладка_расцепа\"";
  // Positions count from 0, so 9 is the tenth train. The eleventh is in the list but has no menu
  // item, and its position gives 0.
  EXPECT_EQ(LayoutLocoNumber(9), 10);
  EXPECT_EQ(LayoutLocoNumber(10), 0);
}

TEST_F(LayoutTrainsTest, AFailedUncouplingIsTracedWhenAsked) {
  ASSERT_NO_FATAL_FAILURE(Settings("[поезда]\r\n", "[отладка]\r\nотцепка=1\r\n"));
  EXPECT_FALSE(LayoutUncouple(nullptr));
  const LayoutUncouplePair pair{5, 1, 6, 2};
  EXPECT_FALSE(LayoutUncouple(&pair)) << "no LocoNet channel here";
  // Flushed so that the trace lines are in the file before it is read.
  DebugTrace().Flush();
  const std::string trace = testsupport::ReadFile(dir_ / "system.dbg");
  // The search stops at "time=" because the value after it changes from run to run.
  EXPECT_NE(trace.find("ОШИБКА при вызове расцепа для Van1[5,1] Van2[6,2] time="), std::string::npos) << trace;
}

}  // namespace
