// The telecontrol list and option dialogs: the numbers kept out of sight
// in the lines, the station chosen, and the flag the option dialog stores.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Tu/TuExecute.h"
#include "Tu/TuListDialogs.h"
#include "qzlib/text_utils.h"
#include "tu_fixture.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/testing.h"

namespace {

TEST(TuListLines, NumbersMoveToTheHiddenColumn) {
  const std::string command = HideTuCommandNumber("Ч2  @17");
  EXPECT_EQ(command, "Ч2" + std::string(98, ' ') + "@17");
  EXPECT_EQ(TuLineNumber(command, '@'), 17) << "choosing it looks up display-name offset 17";
  const std::string station = HideTuStationNumber("  Березино   #7");
  ASSERT_GE(station.size(), 102u);
  EXPECT_EQ(station.substr(100), "#7");
  EXPECT_EQ(station.substr(0, 10), "  Березино");
  EXPECT_EQ(HideTuCommandNumber("без номера"), "без номера");
  EXPECT_EQ(TuLineNumber("без номера", '#'), 0);
  // A line that reaches past the hidden column keeps its number after it.
  const std::string wide = std::string(120, 'x') + "@5";
  EXPECT_EQ(TuLineNumber(HideTuCommandNumber(wide), '@'), 5);
  EXPECT_EQ(TuListLines("a\nb\n\r"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(TuListLines("a\r\nb"), (std::vector<std::string>{"a", "b"}));
}

class TuListDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLanguage(25);
    ASSERT_TRUE(tutest::UseSettings(folder_, "[настройка]\r\n"));
    saved_ = TheTuSystem();
    TuSystem& system = TheTuSystem() = TuSystem{};
    ConvertTuTables(system,
                    {tutest::Station("Три", 3, {tutest::Command(1, "a")}, ""),
                     tutest::Station("Пять", 5, {tutest::Command(2, "b")}, "")},
                    std::nullopt, 1104);
    system.ready = true;
    SelectTuStation(system, 3);
  }
  void TearDown() override {
    wl::testing::SetModalHook(nullptr);
    TheTuSystem() = saved_;
  }
  // Runs the station list, selects line `line` and presses 901.
  int ChooseStation(int line, bool markCurrent) {
    wl::testing::SetModalHook([&](wl::TWindow& d) {
      auto* list = dynamic_cast<wl::TListBox*>(wl::testing::FindControl(d, 101));
      if (list) list->SetSelIndex(line);
      wl::testing::Click(d, 901);
      if (d.IsWindow()) wl::testing::Click(d, wl::IDCANCEL);
    });
    return TU_StationListDialog(nullptr, TuStationListText(TheTuSystem(), markCurrent, false), markCurrent, false)
        .Execute();
  }

  testsupport::TempFolder folder_{"tu-lists"};
  TuSystem saved_;
};

TEST_F(TuListDialogTest, TheStationListSwitchesOnlyToAnotherStation) {
  ASSERT_EQ(TheTuSystem().CurrentStation(), 3);
  EXPECT_EQ(ChooseStation(0, true), wl::IDCANCEL) << "the current station";
  EXPECT_EQ(TheTuSystem().CurrentStation(), 3);
  EXPECT_EQ(ChooseStation(1, false), wl::IDCANCEL) << "no marks asked, mode 1 off: nothing switches";
  EXPECT_EQ(TheTuSystem().CurrentStation(), 3);
  EXPECT_EQ(ChooseStation(1, true), 901);
  EXPECT_EQ(TheTuSystem().CurrentStation(), 5);
}

TEST_F(TuListDialogTest, TheStationListSelectsTheCurrentStationWhenMarked) {
  int selected = -2;
  std::string shown;
  wl::testing::SetModalHook([&](wl::TWindow& d) {
    auto* list = dynamic_cast<wl::TListBox*>(wl::testing::FindControl(d, 101));
    selected = list->GetSelIndex();
    shown = list->GetString(1);
    wl::testing::Click(d, wl::IDCANCEL);
  });
  SelectTuStation(TheTuSystem(), 5);
  TU_StationListDialog(nullptr, TuStationListText(TheTuSystem(), true, false), true, false).Execute();
  EXPECT_EQ(selected, 1);
  ASSERT_GE(shown.size(), 102u);
  EXPECT_EQ(shown.substr(100), "#5");
}

TEST_F(TuListDialogTest, TheCommandListShowsItsLinesWithoutTheirNumbersAndAnEmptyOneClosesAtOnce) {
  int windows = 0;
  std::string caption, first;
  int selected = -2;
  wl::testing::SetModalHook([&](wl::TWindow& d) {
    ++windows;
    caption = wl::testing::TextOf(d);
    auto* list = dynamic_cast<wl::TListBox*>(wl::testing::FindControl(d, 101));
    first = list->GetString(0);
    selected = list->GetSelIndex();
    wl::testing::Click(d, wl::IDCANCEL);
  });
  TU_CommandListDialog(nullptr, "Ч2  @17\n\r", nullptr).Execute();
  EXPECT_EQ(windows, 1);
  EXPECT_EQ(first, "Ч2" + std::string(98, ' ') + "@17");
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(caption, AnsiToUtf8("Три"));
  TU_CommandListDialog(nullptr, "\r\n", nullptr).Execute();
  EXPECT_EQ(windows, 1) << "an empty list shows no window";
}

TEST_F(TuListDialogTest, TheOptionDialogStoresZeroOrOne) {
  struct Case {
    uint8_t before;
    int press;      // the radio clicked before OK, 0 none
    bool shows103;  // choice 2 checked at the start
    uint8_t after;
  } cases[] = {{2, 0, true, 1}, {0, 0, false, 0}, {0, 103, false, 1}, {1, 102, true, 0}};
  for (const Case& c : cases) {
    uint8_t flag = c.before;
    bool shows103 = false;
    wl::testing::SetModalHook([&](wl::TWindow& d) {
      shows103 = dynamic_cast<wl::TCheckBox*>(wl::testing::FindControl(d, 103))->GetCheck() ==
                 wl::TCheckBox::BF_CHECKED;
      if (c.press) wl::testing::Click(d, c.press);
      wl::testing::Click(d, wl::IDOK);
    });
    EXPECT_EQ(TU_OptionTwoDialog(nullptr, "first", "one", "two", flag).Execute(), wl::IDOK);
    EXPECT_EQ(shows103, c.shows103) << int(c.before);
    EXPECT_EQ(flag, c.after) << int(c.before) << " " << c.press;
  }
  uint8_t flag = 2;
  wl::testing::SetModalHook([](wl::TWindow& d) { wl::testing::Click(d, wl::IDCANCEL); });
  TU_OptionTwoDialog(nullptr, "first", "one", "two", flag).Execute();
  EXPECT_EQ(flag, 2) << "cancel leaves the flag";
}

}  // namespace
