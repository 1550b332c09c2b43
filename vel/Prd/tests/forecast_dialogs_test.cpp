// The forecast's dialogs over the small district: the normative trains'
// dialog (which trains it lists, its columns and filters, the marks and
// what 901 and 902 leave in the graph), the station list of one train and
// the predicted threads made at a point of the graph.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Se/StationIdentity.h"
#include "Se/StationNames.h"
#include "forecast_support.h"
#include "Prd/ListStDlg.h"
#include "Prd/NormForecastDlg.h"
#include "Prd/PredictedThreads.h"
#include "platform/codepage.h"
#include "qzlib/Packed.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/testing.h"

namespace {

using namespace forecast_test;
namespace wt = wl::testing;

// Most tests here build a small graph, open a modal dialog and drive it from inside a hook, then
// check what it left in the threads. The hook closes the dialog if the test's action has not, so
// that the modal call can return. Events are placed relative to now_, read from a game clock that
// is set before each test. The predicted-thread tests need no dialog: a callback takes the place
// of the identification and decides whether the new thread stays.
class ForecastDialogs : public ForecastNamedDistrict {
 protected:
  void SetUp() override {
    ForecastNamedDistrict::SetUp();
    GameClock::Instance().Set(kT0, 1);
    ForecastStationListReset(HEM_global());
    // Read once, after the clock is set, so that the threads and the records built from them share
    // one base time.
    now_ = GameClock::Instance().CurrentGameTime();
  }
  void TearDown() override {
    // The hook outlives the call that set it, and its action may refer to locals of a finished
    // test, so it is dropped here.
    wt::SetModalHook(nullptr);
    ForecastNamedDistrict::TearDown();
  }
  // A normative train `number` from kS1 at `offset` seconds from now.
  uint16_t Norm(int32_t number, int32_t offset, bool predict) {
    THemGlobal& g = HEM_global();
    // Two events 300 seconds apart; the start at kS1 is what the list takes as the planned time
    // and station.
    const int32_t i = AddThread(g.vNorm, number,
                                {Ev(ha_START, now_ + offset, kS1, 1, 1), Ev(ha_THROUGH, now_ + offset + 300, kS2, 1, 1)});
    if (predict) g.vNorm.At(i)->flags_data |= TF_PREDICT;
    // The id is returned, not the index: the tests look the thread up again after steps that may
    // remove other threads.
    return g.vNorm.At(i)->ThId;
  }
  // A predicted thread of train `number` with its first event at kS1.
  uint16_t Predicted(int32_t number, int32_t offset) {
    THemGlobal& g = HEM_global();
    // Both events stand at one station and one moment, the shape of a freshly made predicted
    // thread; the last argument makes the second event its predicted part.
    const int32_t i = AddThread(g.vReal, number, {Ev(ha_THROUGH, now_ + offset, kS1, 1, 1), Ev(ha_STOP, now_ + offset, kS1, 1, 1)}, 77, 1);
    g.vReal.At(i)->flags_data |= TF_PREDICT;
    return g.vReal.At(i)->ThId;
  }
  int Run(std::function<void(TNormForecastDlg&)> act) {
    wt::SetModalHook([act](wl::TWindow& w) {
      auto* dialog = dynamic_cast<TNormForecastDlg*>(&w);
      ASSERT_NE(dialog, nullptr);
      act(*dialog);
      // A click on apply or close may already have ended the dialog, so only a window that still
      // exists is closed here.
      if (dialog->IsWindow()) dialog->CloseWindow(wl::IDCANCEL);
    });
    return RunNormForecastDialog(nullptr);
  }
  static int RowOf(TNormForecastDlg& d, int32_t number) {
    // Sorting and filters move the rows, so a row is found by the number shown in column 0; -1
    // means the train is not listed.
    for (int row = 0; row < d.List().GetItemCount(); ++row)
      if (d.List().GetItemText(row, 0) == std::to_string(number)) return row;
    return -1;
  }
  int64_t now_ = 0;
};

class NormForecast : public ForecastDialogs {};
class ListStDlg : public ForecastDialogs {};
class PredictedThread : public ForecastDialogs {};

TEST_F(NormForecast, RecordsListPredictedThreadsThenNormativeTrainsInTheirWindow) {
  THemGlobal& g = HEM_global();
  const uint16_t n2 = Norm(2, 600, true);
  Norm(4, 600, false);
  Norm(1002, 600, true);    // freight: never listed
  Norm(6, 50000, true);     // more than 12 hours ahead
  Norm(8, -2000, true);     // more than 30 minutes ago
  // 1000 seconds ago is still within the 30 minutes allowed for the past, and number 6002, unlike
  // 1002, is of a kind that is listed.
  Norm(6002, -1000, false);
  Norm(10, 900, true);      // its train ran an hour ago
  // Normative train 10 starts 900 seconds ahead, inside the window, but this executed thread of
  // the same number keeps it out of the records.
  AddThread(g.vReal, 10, {Ev(ha_THROUGH, now_ - 3600, kS3, 1, 1)});
  const uint16_t p2 = Predicted(2, 650);
  // Eight threads of trains 2 to 6002 come down to three records: the predicted 2, then the
  // normative 4 and 6002.
  const std::vector<NormTrainRecord> records = BuildNormTrainRecords(g, static_cast<int32_t>(now_));
  ASSERT_EQ(records.size(), 3u);
  // The predicted thread first, matched with its normative thread.
  EXPECT_EQ(qz::Value(records[0].realId), p2);
  EXPECT_EQ(qz::Value(records[0].normId), n2);
  EXPECT_EQ(qz::Value(records[0].number), 2);
  // The forecast time comes from the predicted thread and the planned time from the normative one,
  // here 50 seconds apart.
  EXPECT_EQ(qz::Value(records[0].forecastTime), now_ + 650);
  EXPECT_EQ(qz::Value(records[0].plannedTime), now_ + 600);
  EXPECT_EQ(qz::Value(records[0].station), kS1);
  EXPECT_EQ(records[0].mark, 1);
  // Normative train 2 is already there through its predicted thread.
  EXPECT_EQ(qz::Value(records[1].number), 4);
  // A zero id means that the record has no predicted thread; its forecast time is then zero too,
  // as for 6002 below.
  EXPECT_EQ(qz::Value(records[1].realId), 0u);
  EXPECT_EQ(records[1].mark, 0) << "the mark is the normative thread's TF_PREDICT";
  EXPECT_EQ(qz::Value(records[2].number), 6002);
  EXPECT_EQ(qz::Value(records[2].forecastTime), 0);
  EXPECT_EQ(records[2].calendar, 0) << "no calendar file: no entry";
}

TEST_F(NormForecast, DeviationTexts) {
  // The text is forecast minus planned in hours and minutes: 4900 - 1000 = 3900 seconds gives
  // 01:05, and 1000 - 1125 = -125 seconds gives -00:02, the odd 5 seconds dropped. A missing
  // forecast gives dashes; a missing planned time gives stars whether or not there is a forecast.
  struct Case {
    int32_t forecast, planned;
    const char* text;
  } cases[] = {
      {1000 + 3900, 1000, "01:05"}, {1000, 1000 + 125, "-00:02"}, {0, 1000, "  ---"}, {0, 0, "  ***"}, {1000, 0, "  ***"},
  };
  for (const Case& c : cases) {
    NormTrainRecord r{};
    r.forecastTime = c.forecast;
    r.plannedTime = c.planned;
    EXPECT_EQ(NormTrainDeviationText(r), c.text) << c.forecast << " " << c.planned;
  }
}

TEST_F(NormForecast, ColumnsFiltersAndSortOfTheList) {
  // The times are out of step with the numbers, so that sorting by time and sorting by number give
  // different orders.
  Norm(3, 600, true);
  Norm(4, 1200, false);
  Norm(5, 300, false);
  Run([](TNormForecastDlg& d) {
    wl::TListWindowEx& list = d.List();
    EXPECT_EQ(list.GetColumnCount(), 4);
    ASSERT_EQ(list.GetItemCount(), 3);
    const int row = RowOf(d, 3);
    ASSERT_GE(row, 0);
    EXPECT_EQ(list.GetItemText(row, 3), "  ---") << "planned time without forecast";
    EXPECT_FALSE(list.GetItemText(row, 1).empty()) << "the station's name";
    EXPECT_EQ(list.GetItemImage(row), 3) << "marked, no calendar entry (no calendar file)";
    // The image follows the mark: without a calendar entry an unmarked train has 2 and a marked
    // one 3.
    EXPECT_EQ(list.GetItemImage(RowOf(d, 4)), 2);
    // The list view holds UTF-8, so the station's name is converted before the two are compared.
    EXPECT_EQ(list.GetItemText(row, 1), plat::ToUtf8(StationDisplayName(kS1)));
    // The odd box cleared: the even train alone; both cleared: none.
    wt::Click(d, kNormForecastOdd);
    wt::Pump();
    ASSERT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.GetItemText(0, 0), "4");
    wt::Click(d, kNormForecastEven);
    wt::Pump();
    EXPECT_EQ(list.GetItemCount(), 0);
    // Both boxes are set again, as the sorting below needs all three rows.
    wt::Click(d, kNormForecastOdd);
    wt::Click(d, kNormForecastEven);
    wt::Pump();
    ASSERT_EQ(list.GetItemCount(), 3);
    // By the time column; a click on its header again reverses the order.
    auto shown = [&list] {
      std::vector<std::string> out;
      for (int r = 0; r < list.GetItemCount(); ++r) out.push_back(list.GetItemText(r, 0));
      return out;
    };
    // By time the trains start at 300 (5), 600 (3) and 1200 (4) seconds from now.
    const std::vector<std::string> ascending{"5", "3", "4"}, descending{"4", "3", "5"};
    d.SortByColumn(2);
    const std::vector<std::string> first = shown();
    // The direction of the first sort is left open; the later expectations are derived from
    // whichever order came out.
    EXPECT_TRUE(first == ascending || first == descending);
    const int image = list.SortImageOf(2);
    EXPECT_GE(image, 0) << "the header shows the sort mark";
    ASSERT_TRUE(wt::ClickColumnHeader(list, 2));
    wt::Pump();
    EXPECT_EQ(shown(), first == ascending ? descending : ascending);
    EXPECT_NE(list.SortImageOf(2), image);
    // Another column takes the current direction.
    ASSERT_TRUE(wt::ClickColumnHeader(list, 0));
    wt::Pump();
    const std::vector<std::string> byNumber = shown();
    // The second click on the time header reversed the direction, and the number column keeps it.
    // If the first order was ascending, the list is now descending: 5, 4, 3.
    EXPECT_EQ(byNumber, first == ascending ? (std::vector<std::string>{"5", "4", "3"})
                                           : (std::vector<std::string>{"3", "4", "5"}));
    // Only the sorted column carries a mark; -1 means that column 2 has lost it.
    EXPECT_EQ(list.SortImageOf(2), -1);
  });
}

TEST_F(NormForecast, UnmarkingAPredictedTrainRemovesItsThreadOnApplyAndCloseChangesNothing) {
  THemGlobal& g = HEM_global();
  const uint16_t n2 = Norm(2, 600, true);
  const uint16_t n4 = Norm(4, 600, false);
  const uint16_t p2 = Predicted(2, 650);
  // 902: the flips are forgotten.
  Run([&](TNormForecastDlg& d) {
    // One flip in each direction, 2 to unmarked and 4 to marked, so that closing is shown to drop
    // both kinds.
    d.FlipRow(RowOf(d, 2));
    d.FlipRow(RowOf(d, 4));
    wt::Click(d, kNormForecastClose);
  });
  EXPECT_NE(g.vReal.FindById(p2), nullptr);
  EXPECT_EQ(g.vNorm.FindById(n4)->flags_data & TF_PREDICT, 0u);
  // Space on the selected rows flips both; 901 applies.
  const int result = Run([&](TNormForecastDlg& d) {
    wl::TListWindowEx& list = d.List();
    const int r2 = RowOf(d, 2), r4 = RowOf(d, 4);
    // RowOf gives -1 for a train that is not listed, which must not reach the selection calls.
    ASSERT_GE(r2, 0);
    ASSERT_GE(r4, 0);
    list.SetItemSelected(r2, true);
    list.SetItemSelected(r4, true);
    // One key press acts on the whole selection, and each row goes to its own opposite rather than
    // to a common state.
    wt::QueueKey(list, ' ', " ");
    wt::Pump();
    EXPECT_EQ(list.GetItemImage(RowOf(d, 2)), 2);
    EXPECT_EQ(list.GetItemImage(RowOf(d, 4)), 3);
    wt::Click(d, kNormForecastApply);
  });
  EXPECT_EQ(result, wl::IDCANCEL) << "apply closes the dialog as cancelled";
  EXPECT_EQ(g.vReal.FindById(p2), nullptr) << "the unmarked train's predicted thread is gone";
  // The flip reaches the normative threads as well: train 2 loses TF_PREDICT and train 4 gains it,
  // although 4 gets no check for a predicted thread here.
  EXPECT_EQ(g.vNorm.FindById(n2)->flags_data & TF_PREDICT, 0u);
  EXPECT_NE(g.vNorm.FindById(n4)->flags_data & TF_PREDICT, 0u);
}

TEST_F(NormForecast, AClickOnTheIconFlipsTheMarkAClickBesideItDoesNot) {
  Norm(3, 600, false);
  Run([](TNormForecastDlg& d) {
    wl::TListWindowEx& list = d.List();
    ASSERT_EQ(list.GetItemCount(), 1);
    // The last argument is the horizontal position in the row: 30 lies beside the icon, 4 lies on
    // it.
    ASSERT_TRUE(wt::ClickListAt(list, 0, 30));
    wt::Pump();
    // The mark is kept in the dialog's records and the row's image shows it, so both are checked
    // after the click that counts.
    EXPECT_EQ(d.Records()[0].mark, 0);
    ASSERT_TRUE(wt::ClickListAt(list, 0, 4));
    wt::Pump();
    EXPECT_EQ(d.Records()[0].mark, 1);
    EXPECT_EQ(list.GetItemImage(0), 3);
  });
}

TEST_F(NormForecast, ARecordWithoutNormativeThreadAndUnmarkedRemovesItsPredictedThread) {
  THemGlobal& g = HEM_global();
  const uint16_t p = Predicted(7, 100);
  std::vector<NormTrainRecord> records = BuildNormTrainRecords(g, static_cast<int32_t>(now_));
  ASSERT_EQ(records.size(), 1u);
  // No normative train 7 exists, so the record holds only the id of its predicted thread, and its
  // mark starts set.
  EXPECT_EQ(qz::Value(records[0].normId), 0u);
  ApplyNormTrainMarks(g, records);
  EXPECT_NE(g.vReal.FindById(p), nullptr) << "still marked";
  // With no normative thread to carry the mark, clearing it can only take effect on the predicted
  // thread itself.
  records[0].mark = 0;
  ApplyNormTrainMarks(g, records);
  EXPECT_EQ(g.vReal.FindById(p), nullptr);
}

// ------------------------------------------------------------ TListStDlg

TEST_F(ListStDlg, OkOrADoubleClickSetsTheChosenStationAsDestinationCancelKeepsIt) {
  THemGlobal& g = HEM_global();
  const int32_t i = AddThread(g.vReal, 2, {Ev(ha_START, now_ - 600, kS1, 1, 1), Ev(ha_THROUGH, now_ - 300, kS2, 1, 1)});
  const uint16_t id = g.vReal.At(i)->ThId;
  // Zero is no station's code here, so a destination written in spite of the cancel would show.
  g.vReal.At(i)->forecast.stopStation = 0;
  // The same pattern as Run above, for the station list: the dialog gets the thread's id and is
  // closed by the hook if the action leaves it open.
  auto run = [&](std::function<void(TListStDlg&)> act) {
    wt::SetModalHook([act](wl::TWindow& w) {
      auto* dialog = dynamic_cast<TListStDlg*>(&w);
      ASSERT_NE(dialog, nullptr);
      act(*dialog);
      if (dialog->IsWindow()) dialog->CloseWindow(wl::IDCANCEL);
    });
    return RunListStDialog(nullptr, {300, 200}, id, g);
  };
  // The stations ahead of the train, with their codes.
  std::vector<int32_t> codes;
  int result = run([&](TListStDlg& d) {
    // The codes are copied while the dialog is open, because the checks after it still need them
    // when the list is gone.
    for (int k = 0; k < d.List().GetCount(); ++k) codes.push_back(static_cast<int32_t>(d.List().GetItemData(k)));
    EXPECT_EQ(d.GetWindowRect().TopLeft().x, 300) << "opened at the point";
    // The selection is moved before cancelling, to show that choosing a row alone does not set the
    // destination.
    d.List().SetSelIndex(1);
    wt::Click(d, kListStCancel);
  });
  ASSERT_GE(codes.size(), 2u);
  EXPECT_NE(result, kListStOk);
  EXPECT_EQ(qz::Value(g.vReal.FindById(id)->forecast.stopStation), 0);
  // The last station is taken first and the first one by the double click later, so each accepted
  // choice has to change the stored value.
  const int32_t chosen = codes.back();
  result = run([&](TListStDlg& d) {
    d.List().SetSelIndex(static_cast<int>(codes.size()) - 1);
    wt::Click(d, kListStOk);
  });
  EXPECT_EQ(result, kListStOk);
  EXPECT_EQ(qz::Value(g.vReal.FindById(id)->forecast.stopStation), chosen);
  // A double click in the list does what 901 does.
  result = run([&](TListStDlg& d) {
    d.List().SetSelIndex(0);
    // The list's notification is handed straight to the dialog's command handler, with the
    // control's id, its handle and the double-click code.
    d.EvCommand(kListStList, d.List().GetHandle(), wl::LBN_DBLCLK);
  });
  EXPECT_EQ(result, kListStOk);
  EXPECT_EQ(qz::Value(g.vReal.FindById(id)->forecast.stopStation), codes.front());
}

// ------------------------------------------------------------ predicted threads

TEST_F(PredictedThread, CancelledIdentificationLeavesNoThreadOkTakesTheNormativeRoute) {
  THemGlobal& g = HEM_global();
  const int32_t before = g.vReal.Count();
  const HemEvent at = Ev(ha_THROUGH, now_ + 600, kS1);
  // The callback stands for the identification; returning false cancels it, and the zero id says
  // that no thread was kept.
  EXPECT_EQ(CreatePredictedThread(g, at, [](uint16_t) { return false; }), 0);
  EXPECT_EQ(g.vReal.Count(), before) << "cancel removes the thread";
  const uint16_t n2 = Norm(2, 600, false);
  uint16_t asked = 0;
  const uint16_t id = CreatePredictedThread(g, at, [&](uint16_t thId) {
    asked = thId;
    // The identification names the train.
    g.vReal.FindById(thId)->ident.numberTrain = 2;
    return true;
  });
  ASSERT_NE(id, 0);
  EXPECT_EQ(asked, id);
  const HemThread* t = g.vReal.FindById(id);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(t->flags_data & TF_PREDICT, 0u);
  ASSERT_EQ(t->fact, 1);
  ASSERT_EQ(t->predict, 1);
  // This still holds the moment at which the thread was made, while the predicted stop in
  // ArrayBody[1] has moved to a later one.
  EXPECT_EQ(qz::Value(t->forecast.v213[1]), now_ + 600);
  // Norm was called without the mark, so the flag can only have come from creating the predicted
  // thread.
  EXPECT_NE(g.vNorm.FindById(n2)->flags_data & TF_PREDICT, 0u) << "the matching normative thread is marked";
  // The normative route Альфа - Бета: the predicted stop moves to Бета,
  // after the run over the span.
  EXPECT_EQ(qz::Value(t->forecast.stopStation), kS2);
  EXPECT_EQ(t->ArrayBody[1].ESR, kS2);
  EXPECT_EQ(t->ArrayBody[1].Cat, uint32_t(ha_STOP));
  EXPECT_GT(t->ArrayBody[1].Moment, now_ + 600);
  EXPECT_EQ(t->ArrayBody[0].Park, 1);
  EXPECT_NE(t->ArrayBody[0].Ops & TE_MANUAL, 0);
}

TEST_F(PredictedThread, ExtendTakesTheRouteToTheChosenStationOnlyForAFreshThread) {
  THemGlobal& g = HEM_global();
  // No normative train 5 exists, so both events stay at kS1, which is the state ExtendPredicted
  // asks for.
  const uint16_t id = CreatePredictedThread(g, Ev(ha_THROUGH, now_, kS1), [&](uint16_t thId) {
    g.vReal.FindById(thId)->ident.numberTrain = 5;
    return true;
  });
  ASSERT_NE(id, 0);
  const HemThread* t = g.vReal.FindById(id);
  ASSERT_EQ(t->ArrayBody[1].ESR, kS1) << "no normative train: the stop stays where it was made";
  EXPECT_FALSE(ExtendPredicted(g, id, kS1)) << "no route to its own station";
  ASSERT_TRUE(ExtendPredicted(g, id, kS4));
  t = g.vReal.FindById(id);
  EXPECT_EQ(qz::Value(t->forecast.stopStation), kS4);
  // Only the first span of the route is laid out: the stop goes to the neighbouring kS2, while kS4
  // is kept as the destination.
  EXPECT_EQ(t->ArrayBody[1].ESR, kS2);
  EXPECT_GT(t->ArrayBody[1].Moment, now_);
  EXPECT_FALSE(ExtendPredicted(g, id, kS3)) << "its two events no longer stand at one station";
  // An executed thread that is not predicted is never extended.
  const int32_t i = AddThread(g.vReal, 9, {Ev(ha_THROUGH, now_, kS1, 1, 1), Ev(ha_STOP, now_, kS1, 1, 1)});
  EXPECT_FALSE(ExtendPredicted(g, g.vReal.At(i)->ThId, kS4));
}

}  // namespace
