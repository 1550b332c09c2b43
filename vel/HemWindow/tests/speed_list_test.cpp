// The speed ratio list over a graph of the test's own: its order, its rows
// by parity and category, the exclusion of single trains on its working
// copy, the columns' texts and the sorting by a header click.
#include <functional>
#include <string>
#include <vector>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemSums.h"
#include "Hem/TrainCategories.h"
#include "HemWindow/SpeedList.h"
#include "category_registry.h"
#include "hem_support.h"
#include "qzlib/Packed.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/testing.h"

namespace {

namespace wt = wl::testing;

// Value initialization zeroes each field that is not passed in, and the parameters follow the
// list's columns 0 to 5, so a case can set just the field its column compares.
SpeedListRow RowWith(int32_t number, int32_t time, int32_t length, double section, double running, double ratio) {
  SpeedListRow r{};
  r.number = number;
  r.time = time;
  r.length = length;
  r.section = section;
  r.running = running;
  r.ratio = ratio;
  return r;
}

// Columns 0 to 2 hold integers and yield the difference itself, so 10 against 25 gives -15, while
// columns 3 to 5 hold reals and yield just -1, 0 or 1. The direction contributes only its sign.
// The full integer difference of INT32_MIN and INT32_MAX does not fit 32 bits, so the expected
// result is held at the nearest limit: INT32_MIN ascending and INT32_MAX descending. A column
// outside 0 to 5 compares as equal.
TEST(SpeedRatioComparatorTest, SpeedRatioComparesIntegersBySignedDifferenceAndRealsBySign) {
  const SpeedRatioComparator c;
  struct Case {
    const char* what;
    SpeedListRow a, b;
    int32_t column, direction;
    int expected;
  } const cases[] = {
      {"numbers ascending", RowWith(10, 0, 0, 0, 0, 0), RowWith(25, 0, 0, 0, 0, 0), 0, 1, -15},
      {"numbers descending", RowWith(10, 0, 0, 0, 0, 0), RowWith(25, 0, 0, 0, 0, 0), 0, -1, 15},
      {"number 0 first ascending", RowWith(0, 0, 0, 0, 0, 0), RowWith(1, 0, 0, 0, 0, 0), 0, 1, -1},
      {"times", RowWith(0, 100, 0, 0, 0, 0), RowWith(0, 40, 0, 0, 0, 0), 1, 1, 60},
      {"lengths", RowWith(0, 0, 5, 0, 0, 0), RowWith(0, 0, 9, 0, 0, 0), 2, -1, 4},
      {"a difference past 32 bits does not flip", RowWith(INT32_MIN, 0, 0, 0, 0, 0), RowWith(INT32_MAX, 0, 0, 0, 0, 0), 0,
       1, INT32_MIN},
      {"the same, descending", RowWith(INT32_MIN, 0, 0, 0, 0, 0), RowWith(INT32_MAX, 0, 0, 0, 0, 0), 0, -1, INT32_MAX},
      {"equal section speeds", RowWith(1, 0, 0, 42.5, 1, 1), RowWith(2, 0, 0, 42.5, 2, 2), 3, 1, 0},
      {"a greater running speed", RowWith(1, 0, 0, 0, 80.1, 0), RowWith(2, 0, 0, 0, 80.0, 0), 4, 1, 1},
      {"a smaller ratio descending", RowWith(1, 0, 0, 0, 0, 0.5), RowWith(2, 0, 0, 0, 0, 0.7), 5, -1, 1},
      {"a direction of 7 is its sign", RowWith(1, 0, 0, 0, 0, 0.5), RowWith(2, 0, 0, 0, 0, 0.7), 5, 7, -1},
      {"column 6", RowWith(1, 0, 0, 0, 0, 0), RowWith(2, 0, 0, 0, 0, 0), 6, 1, 0},
      {"column -1", RowWith(1, 0, 0, 0, 0, 0), RowWith(2, 0, 0, 0, 0, 0), -1, 1, 0},
  };
  // Each case goes through both overloads. The second takes the addresses of the rows as integers,
  // so the rows must stay alive during the call, and it gets column and direction packed into one
  // value; -1 as a column or direction therefore has to survive the packing.
  for (const Case& k : cases) {
    EXPECT_EQ(c.Compare(k.a, k.b, k.column, k.direction), k.expected) << k.what;
    // The same through the list's item data and packed parameter.
    EXPECT_EQ(c.Compare(reinterpret_cast<intptr_t>(&k.a), reinterpret_cast<intptr_t>(&k.b),
                        SpeedRatioComparator::Param(k.column, k.direction)),
              k.expected)
        << k.what;
  }
}

// The length is set while both times are still 0, so each quotient would divide by zero; the row
// must give 0.0 instead. The times are then raised step by step to separate a missing running time
// from a missing total time.
TEST(SpeedRatioComparatorTest, RecalcSpeedListRowsGiveZeroForZeroTimesAndTextsByTheirSize) {
  HemThread t;
  t.PeDBA = 7;
  t.ident.numberTrain = 2;
  t.sum_L = 1005;
  SpeedListRow r = MakeSpeedListRow(t);
  EXPECT_EQ(qz::Value(r.section), 0.0);
  EXPECT_EQ(qz::Value(r.running), 0.0);
  EXPECT_EQ(qz::Value(r.ratio), 0.0);
  EXPECT_TRUE(SpeedListColumnTexts(r) == std::vector<std::string>(5)) << "a time of 0 shows no columns";
  t.sum_T_stop = 60;
  t.sum_T_move = 0;
  r = MakeSpeedListRow(t);
  // The section speed divides by staying plus running time, here 60 + 0 s, and 3.6 turns metres
  // per second into km/h: 1005 * 3.6 / 60 = 60.3. The running speed would divide by the running
  // time alone, which is still 0.
  EXPECT_DOUBLE_EQ(qz::Value(r.section), 1005 * 3.6 / 60);
  EXPECT_EQ(qz::Value(r.running), 0.0) << "a running time of 0";
  EXPECT_EQ(qz::Value(r.ratio), 0.0);
  t.sum_T_stop = 90000;
  t.sum_T_move = 540;
  r = MakeSpeedListRow(t);
  const std::vector<std::string> texts = SpeedListColumnTexts(r);
  // 90000 s of stay and 540 s of running make 90540 s, which is 25 h 9 min. The texts start at
  // column 1, so index 0 is the time, index 1 the length and index 3 the running speed.
  EXPECT_EQ(texts[0], "25:09:00") << "hours past 24 are not wrapped";
  EXPECT_EQ(texts[1], "1.005");
  EXPECT_EQ(texts[3], "6.70");
  t.sum_L = 1000;
  // A length below or at 1000 m and one above it are written differently: 1000 stays in metres,
  // while 1005 becomes 1.005 and 1000007 becomes 1000.007, with the metres padded to three digits.
  EXPECT_EQ(SpeedListColumnTexts(MakeSpeedListRow(t))[1], "1000");
  t.sum_L = 1000007;
  EXPECT_EQ(SpeedListColumnTexts(MakeSpeedListRow(t))[1], "1000.007");
  t.PeDBA = -5;
  EXPECT_EQ(qz::Value(MakeSpeedListRow(t).number), 0) << "a thread of no rolling unit has no number";
}

// A category file whose passenger range is counted and whose freight range
// is not; the graph's axis 12340 - 12350 with 1005 m between them.
class SpeedListTest : public HemRegistryGameTest {
 protected:
  // The settings text and the category file's registry value are put in place before the graph's
  // loaders run. The station rows are replaced only after LoadDispatcherArea, so the test's own
  // three rows are the ones that remain.
  void SetUp() override {
    HemRegistryGameTest::SetUp();
    LoadLanguage(25);
    UseSettings("[ГИД]\r\nрасстояние_12340-12350=1005\r\n[настройка]\r\nУч/Тех=\r\n");
    const std::string file = folder_.Write(
        "categories.txt",
        "(*Информация\r\nВерсия= 4.000\r\n*)\r\n(*Имена\r\n   1, 998,\"Пассажирские\"\r\n1001,3999,\"Грузовые\"\r\n*)\r\n"
        "(*Показатели\r\n   1, 998,1,\"Пасс\"\r\n1001,3999,0,\"Груз\"\r\n*)\r\n");
    CategoryRegistryKey(kCategoryPathsKey).SetString(kCategoryFileValue, file);
    THemGlobal& g = HEM_global();
    ASSERT_TRUE(g.LoadCategories(true));
    g.LoadDispatcherArea();
    g.stationRows.clear();
    // A SecondESR of 0 makes a row for a single station; the middle row is the stretch between the
    // two stations.
    for (const auto& [first, second] : {std::pair{12340, 0}, std::pair{12340, 12350}, std::pair{12350, 0}}) {
      HemStationRow row;
      row.FirstESR = first;
      row.SecondESR = second;
      row.flags = kRowInArea;
      g.stationRows.push_back(row);
    }
    // The calculation period covers the moments of all trains added here, which lie between 100
    // and 1000, so no stay or run is cut at its edges.
    g.accountFrom = 0;
    g.accountTo = 100000;
  }
  // The hook that Run installs stays set after Run returns and refers to Run's locals, so it is
  // removed here before a later test can open a modal window.
  void TearDown() override {
    wt::SetModalHook(nullptr);
    HemRegistryGameTest::TearDown();
  }
  // A train that stays 60 s at 12340 and runs 540 s to 12350; its sums as
  // the graph keeps them (`summed`) or none.
  uint16_t AddTrain(int32_t number, bool summed = true, int32_t unit = 1, time_t arrival = 700) {
    auto way = [](uint32_t cat, time_t moment, int32_t esr) {
      HemEvent e = Event(cat, moment, esr, 1);
      e.Waynum = 2;
      return e;
    };
    HemEvent events[3] = {way(ha_STOP, 100, 12340), way(ha_START, 160, 12340), way(ha_STOP, arrival, 12350)};
    HemThread t = Thread(events, 3, number);
    t.PeDBA = unit;
    // The sums of 1 are deliberately unlike the real values of 60 s, 540 s and 1005 m. A test can
    // thus tell figures recomputed from the events from figures merely copied off the thread.
    if (summed) {
      t.sum_T_stop = 1;
      t.sum_T_move = 1;
      t.sum_L = 1;
    }
    Vect_thread& v = HEM_global().vReal;
    // Append gives an index, negative on failure. The id is read from the stored thread, and 0
    // stands for a train that was not added.
    const int32_t i = v.Append(t);
    return i < 0 ? 0 : v.At(i)->ThId;
  }
  static wl::TListView& List(wl::TWindow& w) { return *dynamic_cast<wl::TListView*>(wt::FindControl(w, 101)); }
  // The numbers come in display order, so comparing the result checks the sorting as well as which
  // trains are listed.
  static std::vector<std::string> Numbers(wl::TWindow& w) {
    std::vector<std::string> n;
    for (int i = 0; i < List(w).GetItemCount(); ++i) n.push_back(List(w).GetItemText(i, 0));
    return n;
  }
  // Runs the list with `look` inside its modal loop, then closes it.
  void Run(const std::function<void(TRecalcSpeedList&)>& look) {
    // A failed ASSERT inside `look` leaves only that lambda, so the closing click still happens
    // and the modal loop ends. The flag makes the test fail if the window never opened and the
    // checks were skipped.
    bool ran = false;
    wt::SetModalHook([&](wl::TWindow& w) {
      ran = true;
      look(dynamic_cast<TRecalcSpeedList&>(w));
      wt::Click(w, kSpeedListClosed);
    });
    RunSpeedRatioList(HEM_global(), nullptr);
    EXPECT_TRUE(ran);
  }
};

TEST_F(SpeedListTest, RecalcSpeedListListsCountedTrainsByParityAndDisablesPrintWithoutRows) {
  AddTrain(2);
  AddTrain(3);
  AddTrain(1002);                 // a freight train: its category is not counted
  AddTrain(4, false);             // no running time and no length
  AddTrain(5000);                 // no indicator row
  const uint16_t mark = AddTrain(6, true, -3);  // no rolling unit
  // Proves that the last train really is in the graph, so its absence from the list comes from the
  // list's own selection.
  ASSERT_NE(mark, 0);
  Run([&](TRecalcSpeedList& d) {
    EXPECT_EQ(Numbers(d), (std::vector<std::string>{"2", "3"}));
    EXPECT_TRUE(wt::FindControl(d, 909)->IsWindowEnabled());
    EXPECT_TRUE(wt::FindControl(d, 102)->IsWindowEnabled());
    // Train 2's values over the calculation period: 60 s stay, 540 s run,
    // 1005 m.
    EXPECT_EQ(List(d).GetItemText(0, 1), "00:10:00");
    EXPECT_EQ(List(d).GetItemText(0, 2), "1.005");
    // The section speed is 1005 * 3.6 / 600 = 6.03 and the running speed 1005 * 3.6 / 540 = 6.70;
    // the ratio is 540 / 600 = 0.90.
    EXPECT_EQ(List(d).GetItemText(0, 3), "6.03");
    EXPECT_EQ(List(d).GetItemText(0, 4), "6.70");
    EXPECT_EQ(List(d).GetItemText(0, 5), "0.90");
    // Image 1 in column 6 marks a train that is included, image 0 an excluded one.
    EXPECT_EQ(List(d).GetSubItemImage(0, 6), 1);
    wt::Click(d, 105);  // odd trains off
    EXPECT_EQ(Numbers(d), std::vector<std::string>{"2"});
    wt::Click(d, 103);  // even trains off too
    EXPECT_TRUE(Numbers(d).empty());
    EXPECT_FALSE(wt::FindControl(d, 909)->IsWindowEnabled());
  });
  // The graph's own threads keep the sums they had.
  for (int32_t i = 0; i < HEM_global().vReal.Count(); ++i)
    if (HEM_global().vReal.At(i)->ident.numberTrain != 4) {
      // The list showed 540 s of running, yet the graph still holds the 1 set by AddTrain, so the
      // recalculation ran on the working copy. Train 4 is skipped because it was added without
      // sums.
      EXPECT_EQ(HEM_global().vReal.At(i)->sum_T_move, 1);
    }
}

TEST_F(SpeedListTest, RecalcSpeedListExcludesATrainOnItsCopyAndIncludingItRecomputes) {
  const uint16_t id = AddTrain(2);
  AddTrain(4);
  // A copy taken before the dialog opens, to compare with the graph's totals after trains were
  // excluded and included again.
  const TrainCategoryTable before = HEM_global().categories.indicators;
  Run([&](TRecalcSpeedList& d) {
    wl::TListView& l = List(d);
    ASSERT_EQ(l.GetItemCount(), 2);
    ASSERT_TRUE(wt::ClickListCell(l, 0, 6));
    wt::Pump();
    EXPECT_EQ(l.GetItemText(0, 0), "2");
    // An excluded train keeps its row and number, which leaves a cell to click for including it
    // again; only its values go blank.
    for (int c = 1; c <= 5; ++c) EXPECT_EQ(l.GetItemText(0, c), "") << c;
    EXPECT_EQ(l.GetSubItemImage(0, 6), 0);
    EXPECT_TRUE(d.WorkingCopy().FindById(id)->flags_data & kSpeedRowExcluded);
    // A fill keeps the exclusion and the row.
    wt::Click(d, 105);
    // Both trains are even, so switching the odd ones off refills the list without dropping a row.
    ASSERT_EQ(Numbers(d), (std::vector<std::string>{"2", "4"}));
    EXPECT_EQ(l.GetSubItemImage(0, 6), 0);
    // A click on another column changes nothing.
    ASSERT_TRUE(wt::ClickListCell(l, 0, 3));
    EXPECT_EQ(l.GetSubItemImage(0, 6), 0);
    ASSERT_TRUE(wt::ClickListCell(l, 0, 6));
    EXPECT_EQ(l.GetSubItemImage(0, 6), 1);
    // The speed is back at 1005 * 3.6 / 540, although the cell was blank while the train was
    // excluded.
    EXPECT_EQ(l.GetItemText(0, 4), "6.70");
  });
  EXPECT_FALSE(HEM_global().vReal.FindById(id)->flags_data & kSpeedRowExcluded) << "the graph's thread is untouched";
  EXPECT_EQ(HEM_global().categories.indicators.rows[0].Tm, before.rows[0].Tm) << "and so are the category totals";
}

TEST_F(SpeedListTest, RecalcSpeedListSortsByAHeaderClickAscendingThenDescending) {
  // Ratios (running time over the whole time) 0.9, 0.8 and 0.93.
  AddTrain(8, true, 1, 700);
  // Arriving at 400 means 240 s of running in 300 s, a ratio of 0.8; arriving at 1000 means 840 s
  // in 900 s, about 0.93. The order by ratio (2, 8, 4) thus differs from the order by number.
  AddTrain(2, true, 2, 400);
  AddTrain(4, true, 3, 1000);
  Run([&](TRecalcSpeedList& d) {
    EXPECT_EQ(Numbers(d), (std::vector<std::string>{"2", "4", "8"})) << "by number at first";
    wl::TListView& l = List(d);
    ASSERT_TRUE(wt::ClickColumnHeader(l, 5));
    EXPECT_EQ(d.SortColumn(), 5);
    EXPECT_FALSE(d.Descending());
    EXPECT_EQ(Numbers(d), (std::vector<std::string>{"2", "8", "4"}));
    ASSERT_TRUE(wt::ClickColumnHeader(l, 5));
    EXPECT_TRUE(d.Descending());
    EXPECT_EQ(Numbers(d), (std::vector<std::string>{"4", "8", "2"}));
    // Changing the column starts again in ascending order, although the previous sort was
    // descending; only a repeated click on the same header reverses it.
    ASSERT_TRUE(wt::ClickColumnHeader(l, 0));
    EXPECT_FALSE(d.Descending());
    ASSERT_TRUE(wt::ClickColumnHeader(l, 0));
    EXPECT_EQ(Numbers(d), (std::vector<std::string>{"8", "4", "2"}));
    ASSERT_TRUE(wt::ClickColumnHeader(l, 6));
    EXPECT_EQ(d.SortColumn(), 0) << "the mark column does not sort";
    EXPECT_EQ(Numbers(d), (std::vector<std::string>{"8", "4", "2"}));
  });
}

TEST_F(SpeedListTest, RecalcSpeedListWithoutIndicatorRowsListsNothingAndDisablesTheCategories) {
  AddTrain(2);
  // Train 2 would be listed with the indicator rows in place, so the empty list is due to clearing
  // them alone.
  HEM_global().categories.indicators.Clear();
  Run([&](TRecalcSpeedList& d) {
    EXPECT_TRUE(Numbers(d).empty());
    EXPECT_FALSE(wt::FindControl(d, 102)->IsWindowEnabled());
    EXPECT_FALSE(wt::FindControl(d, 909)->IsWindowEnabled());
  });
}

}  // namespace
