// The recovery train call: the texts of its rows, and the dialog on the
// sample model, offscreen, with recovery trains placed on Н2П and waiting
// outside the polygon at Ч1П'2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "Operator/CallRepairTrain.h"
#include "Operator/OperatorDialogs.h"
#include "Simulate/SimulationClock.h"
#include "platform/codepage.h"
#include "qzlib/GameClock.h"
#include "qzlib/Packed.h"
#include "placed_units.h"
#include "sample_model.h"
#include "testsupport/support.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/testing.h"

namespace {

constexpr int32_t kNow = 40000;

// A row of a recovery train with the record `pe` at `address`, standing on
// the element named `head` (none: outside the modelled area).
RepairTrainRow RowOf(const recstore::PeRec& pe, int32_t address, const char* head) {
  RepairTrainRow row;
  std::memcpy(row.unit.view.data, &pe, sizeof pe);
  row.unit.view.address = address;
  std::strncpy(row.unit.headName, head, sizeof row.unit.headName);
  return row;
}

TEST(RepairTrainTexts, TheWorkColumnShowsWhatIsLeftAndDoneWithItsShare) {
  struct Case {
    int32_t total, done;
    const char* text;
  } cases[] = {
      {3600, 900, "осталось 00:45:00 выполнено 00:15:00 (25.0%)"},
      {7200, 7200, "осталось 00:00:00 выполнено 02:00:00 (100.0%)"},
      {90061, 1, "осталось 25:01:00 выполнено 00:00:01 (00.0%)"},
      {0, 0, "---"},
      {0, 500, "---"},  // no total: never a share of it
  };
  LoadLanguage(25);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(RepairWorkText(c.total, c.done), c.text);
  }
}

// The place and approach time of a recovery train: on an element, outside
// the area with an approach entry (its hold time less now, 0 once passed),
// and with the number's flag, whose scheduled time is shown.
TEST(RepairTrainTexts, ThePlaceAndTheApproachTimeOfATrainInOrOutsideTheArea) {
  LoadLanguage(25);
  recstore::PeRec outside{};
  outside.NOMER_PE = 7;
  outside.TIP_PE = 8;
  outside.SG_PE = 5000;
  const std::vector<WaitingRecord> entries{{99, 5000, 0, 100, 1, 0}, {1234, 5000, 1, kNow + 300, 1, 0}};
  struct Case {
    const char* what;
    int32_t now;
    const char* approach;
  } cases[] = {{"five minutes to go", kNow, "00:05:00"}, {"held time passed", kNow + 301, "00:00:00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> cells = RepairTrainCells(RowOf(outside, 1234, ""), entries, c.now);
    ASSERT_EQ(cells.size(), 6u);
    EXPECT_EQ(cells[0], "7");
    EXPECT_EQ(cells[3], "за пределами участка");
    EXPECT_EQ(cells[4], c.approach);
    EXPECT_EQ(cells[1], "---");
    EXPECT_EQ(cells[2], "---");
    EXPECT_EQ(cells[5], "---");
  }
  EXPECT_EQ(RepairTrainCells(RowOf(outside, 4321, ""), entries, kNow)[4], "00:00:00") << "no entry of its own";

  recstore::PeRec flagged = outside;
  flagged.NOMER_PE = 0x100000 | 9;
  flagged.TIMEG_PE = 3725;
  const std::vector<std::string> cells = RepairTrainCells(RowOf(flagged, 1234, ""), entries, kNow);
  EXPECT_EQ(cells[0], "9");
  EXPECT_EQ(cells[4], "01:02:05");

  // Sent to an object and at work on a fault.
  RepairTrainRow working = RowOf(outside, 1234, "");
  working.workTotal = 3600;
  working.workDone = 900;
  working.workFault.address = 77;
  std::strcpy(working.workFault.trainNumber, "2001");
  std::strcpy(working.workFault.placeAbbreviation, "ст.");
  std::strcpy(working.workFault.placeName, "Березино");
  EXPECT_EQ(RepairTrainImage(working), 1);
  EXPECT_EQ(RepairTrainCells(working, entries, kNow)[2], "c поездом №2001 на ст. Березино");
  recstore::PeRec sent = outside;
  sent.SIGNAL_OBJ = 77;
  RepairTrainRow called = RowOf(sent, 1234, "");
  called.callFault = working.workFault;
  EXPECT_EQ(RepairTrainImage(called), 3);
  EXPECT_EQ(RepairTrainCells(called, entries, kNow)[1], "к поезду №2001 на ст. Березино");
  EXPECT_EQ(RepairTrainImage(RowOf(outside, 1234, "")), 0);
}

class CallRepairTrainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::CopySample(dir_ / "model"));
    ASSERT_TRUE(LoadSampleModel(dir_ / "model"));
    LoadLanguage(25);
    wl::EnsureToolkit();
    GameClock::Instance().Set(kNow, 0);
    SimSecond() = kNow;
    ClearWaitingLists();
    wl::testing::BoxLog().clear();
  }
  void TearDown() override {
    for (int i = 0; i < 4; ++i) wl::testing::Pump();
    wl::testing::SetMessageBoxHook(nullptr);
    wl::testing::SetModalHook(nullptr);
    ClearWaitingLists();
    SetExchangeMode(Exchange::Field);
    recstore::Close();
    StationTable().clear();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
  }
  // Runs the station window's call for `unit`; `act` sees the dialog.
  static void Run(DbAddr unit, const std::function<void(TCallRepairTrain&)>& act) {
    bool seen = false;
    wl::testing::SetModalHook([&](wl::TWindow& w) {
      auto* d = dynamic_cast<TCallRepairTrain*>(&w);
      if (d == nullptr) return;
      seen = true;
      act(*d);
      if (d->IsWindow()) d->Destroy(TCallRepairTrain::kClose);
    });
    RunCallRepairTrain(nullptr, unit);
    EXPECT_TRUE(seen) << "the dialog was not run";
  }
  testsupport::TempFolder dir_{"call-repair-train"};
};

// Every recovery train is listed, on its element or outside the area; the
// other units are not. The caption names the train called to.
TEST_F(CallRepairTrainTest, ListsEveryRecoveryTrainWithItsPlaceAndApproach) {
  const Unit target = Place(2001, 0, 50, 2);
  const Unit onSpan = Place(52, 8, 400, 0);
  recstore::PeRec pe{};
  pe.NOMER_PE = 7;
  pe.TIP_PE = 8;
  pe.VBAD_PE = -1;
  pe.LEN_PE = 20;
  pe.SG_PE = Section("Ч1П'2");
  pe.T_BEG = pe.TIMEG_PE = kNow + 600;
  const DbAddr outside = Make(pe);
  ASSERT_TRUE(AddWaitingUnit(outside, true).has_value() || FindWaitingRecord(outside) != nullptr);

  std::string caption;
  std::vector<std::vector<std::string>> shown;
  Run(target.at, [&](TCallRepairTrain& d) {
    caption = d.GetCaption();
    auto& list = dynamic_cast<wl::TListView&>(*wl::testing::FindControl(d, TCallRepairTrain::kList));
    for (int i = 0; i < list.GetItemCount(); ++i) {
      std::vector<std::string> row;
      for (int c = 0; c < 6; ++c) row.push_back(plat::FromUtf8(list.GetItemText(i, c)));
      row.push_back(std::to_string(list.GetItemImage(i)));
      shown.push_back(row);
    }
  });
  EXPECT_EQ(caption, "Вызов восст.поезда к поезду №2001");
  ASSERT_EQ(shown.size(), 2u) << "the recovery trains only";
  std::vector<std::string> numbers{shown[0][0], shown[1][0]};
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers, (std::vector<std::string>{"52", "7"}));
  for (const std::vector<std::string>& row : shown) {
    SCOPED_TRACE(row[0]);
    EXPECT_EQ(row[1], "---");
    EXPECT_EQ(row[2], "---");
    EXPECT_EQ(row[5], "---");
    EXPECT_EQ(row[6], "0");
    if (row[0] == "7") {
      EXPECT_EQ(row[3], "за пределами участка");
      EXPECT_EQ(row[4], "00:10:00");
    } else {
      EXPECT_NE(row[3].find("(Н2П)"), std::string::npos) << row[3];
      EXPECT_EQ(row[4], "00:00:00");
    }
  }
  (void)onSpan;
}

// Without a choice the operator is told to make one; a "no" to the
// question leaves the dialog open, a "yes" calls and closes it.
TEST_F(CallRepairTrainTest, TheCallAsksForAChoiceAndAConfirmation) {
  const Unit target = Place(2001, 0, 50, 2);
  Place(52, 8, 400, 0);
  int answer = wl::IDNO;
  wl::testing::SetMessageBoxHook([&](const wl::testing::BoxRecord&) { return answer; });
  struct Step {
    bool select;
    int answer;
    bool called;
  } steps[] = {{false, wl::IDOK, false}, {true, wl::IDNO, false}, {true, wl::IDYES, true}};
  Run(target.at, [&](TCallRepairTrain& d) {
    auto& list = dynamic_cast<wl::TListView&>(*wl::testing::FindControl(d, TCallRepairTrain::kList));
    for (const Step& s : steps) {
      SCOPED_TRACE(s.answer);
      wl::testing::BoxLog().clear();
      list.SetSelectedIndex(s.select ? 0 : -1);
      answer = s.answer;
      EXPECT_EQ(d.Call(), s.called);
      ASSERT_EQ(wl::testing::BoxLog().size(), 1u);
      const std::string text = wl::testing::BoxLog()[0].text;
      if (s.select)
        EXPECT_EQ(text, plat::ToUtf8("Вызвать восст.поезд №52 ?"));
      else
        EXPECT_EQ(text, plat::ToUtf8("Необходимо выделить вызываемый восстановительный поезд."));
      EXPECT_EQ(d.IsWindow(), !s.called);
    }
  });
}

}  // namespace
