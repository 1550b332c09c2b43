// The closed-stage order form in process over the library's own pack: the
// stage list, the tracks of the chosen stage, the train-number rows, the
// buttons.
#include "DispatcherOrdersWnd.h"

#include "wl/testing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using dutyroll::CDispatcherOrdersWnd;
using dutyroll::StageCopy;

// Runs the stage order form inside the test process and compares what its controls show with
// expected lists. A test hands Run the stages, a callback and a closing button; Run installs a
// modal hook that calls the callback on the open window and then clicks the button, which ends
// Execute. The callback works through control identifiers and copies what it reads into the test's
// own variables, so the comparisons can wait until the form has closed. The last test needs no
// window and checks the number parser directly.
std::vector<std::string> Items(wl::TWindow& d, int id) {
  auto& box = dynamic_cast<wl::TComboBox&>(*wl::testing::FindControl(d, id));
  std::vector<std::string> items;
  for (int i = 0; i < box.GetCount(); ++i) items.push_back(box.GetString(i));
  return items;
}

// Chooses a row of a list as the operator does: the selection moves and
// the form hears of the change.
void Choose(wl::TWindow& d, int id, int row) {
  // The notification is sent explicitly, packed as WM_COMMAND expects: the identifier in the low
  // word, CBN_SELCHANGE in the high word, the box's handle as the other parameter.
  wl::TWindow* box = wl::testing::FindControl(d, id);
  dynamic_cast<wl::TComboBox&>(*box).SetSelIndex(row);
  wl::SendMessage(d.GetHandle(), wl::WM_COMMAND, wl::MakeWParam(static_cast<uint16_t>(id), wl::CBN_SELCHANGE),
                  static_cast<wl::LPARAM>(box->GetHandle()));
}

class DispatcherOrdersWndTest : public ::testing::Test {
 protected:
  // The hook holds references to locals of Run, so it must not stay installed for the next test.
  void TearDown() override { wl::testing::SetModalHook(nullptr); }

  // Runs the form over `stages`, calls `act` inside its modal loop and
  // closes it with `button`; the form's result.
  int Run(const std::vector<StageCopy>& stages, const std::function<void(wl::TWindow&)>& act, int button) {
    // Set before `act` runs, so a further call of the hook, even one made during `act`, returns at
    // once and the button is clicked a single time.
    bool acted = false;
    wl::testing::SetModalHook([&](wl::TWindow& d) {
      if (acted) return;
      acted = true;
      act(d);
      wl::testing::Click(d, button);
    });
    CDispatcherOrdersWnd form(stages, &module_);
    const int result = form.Execute();
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and this
    // method returns int. Without the check, a form that opened no loop would leave the captured
    // values at their defaults.
    EXPECT_TRUE(acted) << "the form ran no modal loop";
    return result;
  }

  wl::TModule module_{"Dutyroll", DUTYROLL_PACK_PATH, true};
};

TEST_F(DispatcherOrdersWndTest, StagesHandedOverInTwoCallsAreListedInCallOrderAsCopies) {
  // A writable array, since it is overwritten below. Eight letters and the terminator take at
  // least nine bytes, which is what the eight X's and their terminator need.
  char first[] = "Березино";
  const tagStage a[] = {{1000, 2000, first, "Озёрная", 2}, {2000, 3000, "Озёрная", "Новая", 1}};
  // The second stage here has a null end name, which must give the label "Дальняя - " with nothing
  // after the separator.
  const tagStage b[] = {{3000, 4000, "Новая", "Дальняя", 3}, {4000, 5000, "Дальняя", nullptr, 1},
                        {5000, 6000, "Край", "Конец", 1}};
  std::vector<StageCopy> stages;
  dutyroll::AppendStages(stages, a, 2);
  dutyroll::AppendStages(stages, b, 3);
  // The caller's text changes after the call; the form shows what was handed over.
  std::strcpy(first, "XXXXXXXX");
  std::vector<std::string> listed, tracks;
  std::string chosen;
  EXPECT_EQ(Run(stages,
                [&](wl::TWindow& d) {
                  listed = Items(d, dutyroll::kIdStage);
                  chosen = dynamic_cast<wl::TComboBox&>(*wl::testing::FindControl(d, dutyroll::kIdStage)).GetText();
                  tracks = Items(d, dutyroll::kIdWayNum);
                },
                wl::IDOK),
            wl::IDOK);
  EXPECT_EQ(listed, (std::vector<std::string>{"Березино - Озёрная", "Озёрная - Новая", "Новая - Дальняя",
                                              "Дальняя - ", "Край - Конец"}));
  // The first stage shows as chosen, and no track is listed until the operator chooses.
  EXPECT_EQ(chosen, "Березино - Озёрная");
  EXPECT_TRUE(tracks.empty());
}

TEST_F(DispatcherOrdersWndTest, ChoosingStagesAppendsTheirTracksToTheTrackList) {
  // The last number is the track count: 2 gives "1", "2", while 0 and -2 give nothing. The fifth
  // stage repeats the first code 1000 of the first one on purpose.
  const std::vector<StageCopy> stages = {{1000, 2000, "A", "B", 2}, {3000, 4000, "C", "D", 3},
                                         {5000, 6000, "E", "F", 0}, {7000, 8000, "G", "H", -2},
                                         {1000, 9000, "A", "Z", 5}};
  // Choosing rows 0 and 1 gives 1, 2 and then 1, 2, 3 behind them, as the list is not emptied
  // between choices. Row 4 has five tracks of its own, but its code 1000 finds row 0 first, hence
  // two.
  const struct {
    const char* what;
    std::vector<int> choices;
    std::vector<std::string> tracks;
  } cases[] = {
      {"two then three", {0, 1}, {"1", "2", "1", "2", "3"}},
      {"none and below none", {2, 3}, {}},
      {"a second stage with the same first code gives the first one's", {4}, {"1", "2"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> tracks;
    Run(stages,
        [&](wl::TWindow& d) {
          for (int row : c.choices) Choose(d, dutyroll::kIdStage, row);
          tracks = Items(d, dutyroll::kIdWayNum);
        },
        wl::IDCANCEL);
    EXPECT_EQ(tracks, c.tracks) << c.what;
  }
}

TEST_F(DispatcherOrdersWndTest, PlusRevealsTheTrainNumberRowsTwoToTenOneByOne) {
  std::vector<std::vector<bool>> shown;
  // Relies on the identifiers of the rows being consecutive from kIdTrainNumber1.
  const auto visible = [](wl::TWindow& d) {
    std::vector<bool> rows;
    for (int i = 0; i < dutyroll::kTrainNumberRows; ++i)
      rows.push_back(wl::testing::FindControl(d, dutyroll::kIdTrainNumber1 + i)->IsWindowVisible());
    return rows;
  };
  Run({},
      [&](wl::TWindow& d) {
        shown.push_back(visible(d));
        wl::testing::Click(d, dutyroll::kIdMinus);
        shown.push_back(visible(d));
        wl::testing::Click(d, dutyroll::kIdPlus);
        shown.push_back(visible(d));
        // One row shows at the start and the click above revealed the second, so eight of these
        // ten clicks reveal rows 3 to 10 and the last two must change nothing.
        for (int i = 0; i < 10; ++i) wl::testing::Click(d, dutyroll::kIdPlus);
        shown.push_back(visible(d));
      },
      wl::IDOK);
  ASSERT_EQ(shown.size(), 4u);
  const std::vector<bool> one = {true, false, false, false, false, false, false, false, false, false};
  std::vector<bool> two = one;
  two[1] = true;
  EXPECT_EQ(shown[0], one);
  EXPECT_EQ(shown[1], one);  // "-" does nothing
  EXPECT_EQ(shown[2], two);
  EXPECT_EQ(shown[3], std::vector<bool>(10, true));
}

TEST_F(DispatcherOrdersWndTest, AnEmptyStageListOpensAndBothButtonsClose) {
  for (const int button : {wl::IDOK, wl::IDCANCEL}) {
    // The placeholder entry makes the emptiness check fail if the list was not read.
    std::vector<std::string> listed = {"not read"};
    EXPECT_EQ(Run({}, [&](wl::TWindow& d) { listed = Items(d, dutyroll::kIdStage); }, button), button);
    EXPECT_TRUE(listed.empty());
  }
}

// Digits are taken up to the first other character: "12ab" gives 12, "-5" gives 0 because the sign
// is no digit. 99999999999 exceeds the int32_t maximum of 2147483647 and gives 0, not a clamped
// value.
TEST(DispatcherOrdersWndIds, TheLeadingDigitsOfAnIdentifier) {
  const struct {
    const char* text;
    int32_t number;
  } cases[] = {{"1000", 1000}, {"12ab", 12}, {"", 0}, {"x1", 0}, {"-5", 0}, {"99999999999", 0}};
  for (const auto& c : cases) EXPECT_EQ(dutyroll::LeadingNumber(c.text), c.number) << c.text;
}

}  // namespace
