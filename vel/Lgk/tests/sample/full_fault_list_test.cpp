// The full fault list over the sample lesson's fault on Березино's 4СП:
// the dialog as the teacher opens it, its filters, the forced completion
// and deletion, the on/off marks; and the restricted dialog of a user who
// is no administrator.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Lgk/FaultDialogs.h"
#include "Lgk/FullFaultList.h"
#include "platform/codepage.h"
#include "qzlib/Packed.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/testing.h"
#include "sample_fault_fixture.h"

namespace {

std::string U(const std::string& cp1251) { return plat::ToUtf8(cp1251); }

class FullFaultListTest : public SampleFaultTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SampleFaultTest::SetUp());
    LoadLanguage(25);
    previousMode_ = CurrentTeamMode().Mode;
    SetTeamMode(3);  // the local trainer: the full dialog
    wl::testing::SetMessageBoxHook([this](const wl::testing::BoxRecord& box) {
      boxes_.push_back(box);
      return answer_;
    });
  }
  void TearDown() override {
    wl::testing::SetModalHook(nullptr);
    wl::testing::SetMessageBoxHook(nullptr);
    SetTeamMode(previousMode_);
    SampleFaultTest::TearDown();
  }

  // Runs the dialog with `work` inside its modal loop; the result.
  static int Run(const std::function<void(wl::TWindow&)>& work) {
    wl::testing::SetModalHook([work](wl::TWindow& d) {
      work(d);
      if (d.IsWindow()) wl::testing::Click(d, 902);
    });
    return RunFullFaultListDialog(nullptr);
  }
  static wl::TListView& List(wl::TWindow& d, int id) {
    return dynamic_cast<wl::TListView&>(*wl::testing::FindControl(d, id));
  }
  static std::vector<std::string> Row(wl::TListView& list, int row) {
    std::vector<std::string> out;
    for (int c = 0; c < list.GetColumnCount(); ++c) out.push_back(list.GetItemText(row, c));
    return out;
  }
  static void Check(wl::TWindow& d, int id, bool on) {
    auto& box = dynamic_cast<wl::TCheckBox&>(*wl::testing::FindControl(d, id));
    if ((box.GetCheck() == wl::TCheckBox::BF_CHECKED) != on) wl::testing::Click(d, id);
  }
  static bool Enabled(wl::TWindow& d, int id) { return wl::testing::FindControl(d, id)->IsWindowEnabled(); }
  static bool Visible(wl::TWindow& d, int id) { return wl::testing::FindControl(d, id)->IsWindowVisible(); }

  int previousMode_ = 0;
  int answer_ = wl::IDYES;
  std::vector<wl::testing::BoxRecord> boxes_;
};

// Before its minute the fault is scheduled and shows only with class 1
// checked; once it fired it is active and shows on the objects tab with
// its object, station and start, and not on the trains tab.
TEST_F(FullFaultListTest, TheSectionsFaultIsListedWithItsPlaceOnceActive) {
  StepTo(kFaultSecond - 1);
  int before = -1, scheduled = -1;
  Run([&](wl::TWindow& d) {
    before = List(d, 101).GetItemCount();
    Check(d, 106, true);
    scheduled = List(d, 101).GetItemCount();
  });
  EXPECT_EQ(before, 0) << "only active faults at first";
  EXPECT_EQ(scheduled, 1);

  StepTo(kFaultSecond);
  std::vector<std::string> headers, row;
  int trains = -1, image = -1;
  bool objectsShown = false, trainsShown = true;
  Run([&](wl::TWindow& d) {
    wl::TListView& objects = List(d, 101);
    for (int c = 0; c < objects.GetColumnCount(); ++c) headers.push_back(objects.GetColumnHeader(c));
    ASSERT_EQ(objects.GetItemCount(), 1);
    row = Row(objects, 0);
    image = objects.GetItemImage(0);
    objectsShown = objects.IsWindowVisible();
    trainsShown = List(d, 102).IsWindowVisible();
    trains = List(d, 102).GetItemCount();
  });
  EXPECT_EQ(headers, (std::vector<std::string>{"", U("Тип неисправности"), U("Неисправный объект"), U("Станция"),
                                                U("Начало")}));
  ASSERT_EQ(row.size(), 5u);
  EXPECT_EQ(row[2], U("4СП"));
  EXPECT_NE(row[3].find(U("Березино")), std::string::npos) << row[3];
  EXPECT_NE(row[4].find("08:01"), std::string::npos) << row[4];
  EXPECT_FALSE(row[1].empty());
  EXPECT_EQ(image, 1) << "switched on";
  EXPECT_TRUE(objectsShown);
  EXPECT_FALSE(trainsShown);
  EXPECT_EQ(trains, 0);
}

// Forced completion asks first; No leaves the fault, Yes completes it with
// the teacher's event, releases the section and shows it as finished.
TEST_F(FullFaultListTest, AForcedCompletionAsksThenCompletesTheFault) {
  StepTo(kFaultSecond);
  ASSERT_EQ(State(A("4СП")) & 1, 1);
  bool completeEnabled = false, deleteEnabled = false;
  int afterNo = -1, afterYes = -1;
  answer_ = wl::IDNO;
  Run([&](wl::TWindow& d) {
    wl::TListView& objects = List(d, 101);
    EXPECT_FALSE(Enabled(d, 930)) << "nothing selected";
    ASSERT_TRUE(objects.SetItemSelected(0, true));
    wl::testing::Pump();
    completeEnabled = Enabled(d, 930);
    deleteEnabled = Enabled(d, 903);
    wl::testing::Click(d, 930);
    afterNo = Faults().FindByKey(fault_)->status;
    answer_ = wl::IDYES;
    wl::testing::Click(d, 930);
    afterYes = Faults().FindByKey(fault_)->status;
    Check(d, 104, false);
    EXPECT_EQ(objects.GetItemCount(), 0) << "finished faults are not shown without their check box";
  });
  EXPECT_TRUE(completeEnabled);
  EXPECT_TRUE(deleteEnabled);
  EXPECT_EQ(afterNo, kStatusFired);
  EXPECT_EQ(afterYes, kStatusRepairedToo);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].text, U("Вы действительно хотите завершить неисправность?"));
  EXPECT_EQ(boxes_[0].caption, U("Предупреждение"));
  EXPECT_EQ(State(A("4СП")) & 1, 0) << "the section is released";
  bool logged = false;
  for (const FaultEvent& e : Faults().EventsOf(fault_, 255))
    if (e.message == "Принудительное завершение неисправности") {
      logged = true;
      EXPECT_EQ(qz::Value(e.head.authorPost), 130);
      EXPECT_EQ(std::string(e.head.authorSurname), "Преподаватель");
      EXPECT_EQ(qz::Value(e.head.kind), 2);
    }
  EXPECT_TRUE(logged);
}

// A forced deletion removes the fault from the game and from the list.
TEST_F(FullFaultListTest, AForcedDeletionRemovesTheFault) {
  StepTo(kFaultSecond);
  int rows = -1;
  Run([&](wl::TWindow& d) {
    ASSERT_TRUE(List(d, 101).SetItemSelected(0, true));
    wl::testing::Click(d, 903);
    rows = List(d, 101).GetItemCount();
  });
  EXPECT_EQ(Faults().FindByKey(fault_), nullptr);
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(State(A("4СП")) & 1, 0) << "completed before it was removed";
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_[0].text, U("Вы действительно хотите удалить неисправность?"));
}

// A double click switches the scheduled fault off; OK hands the mark to the
// fault, which then does not start at its minute; closing without OK
// keeps it.
TEST_F(FullFaultListTest, TheOffMarkReachesTheFaultOnlyWithOk) {
  const auto toggle = [&](int closeWith) {
    return Run([&](wl::TWindow& d) {
      Check(d, 106, true);
      wl::TListView& objects = List(d, 101);
      ASSERT_EQ(objects.GetItemCount(), 1);
      ASSERT_TRUE(objects.SetItemSelected(0, true));
      wl::SendMessage(d.GetHandle(), wl::WM_COMMAND, wl::MakeWParam(101, wl::LVN_DBLCLK),
                      static_cast<wl::LPARAM>(objects.GetHandle()));
      EXPECT_EQ(objects.GetItemImage(0), 0) << "the image shows it off";
      wl::testing::Click(d, closeWith);
    });
  };
  EXPECT_EQ(toggle(902), 902);
  EXPECT_EQ(Faults().FindByKey(fault_)->enabled, 1);
  EXPECT_EQ(toggle(901), 901);
  EXPECT_EQ(Faults().FindByKey(fault_)->enabled, 0);
  StepTo(kFaultSecond + 1);
  EXPECT_EQ(State(A("4СП")) & 1, 0) << "a fault switched off does not start";
}

// A user who is no administrator on a workstation that is not the server
// sees neither scheduled nor started faults, nor the force buttons, the OK
// button and the check boxes of those classes.
TEST_F(FullFaultListTest, TheRestrictedUserSeesNoScheduledFaultNorForceButtons) {
  SetTeamMode(0);
  ASSERT_TRUE(FullFaultListRestricted());
  EXPECT_TRUE(LoadFullFaultList(true).empty()) << "the fault is only scheduled";
  EXPECT_EQ(LoadFullFaultList(false).size(), 1u);
  std::vector<bool> shown;
  int rows = -1;
  Run([&](wl::TWindow& d) {
    for (int id : {930, 903, 901, 106, 103, 909, 114}) shown.push_back(Visible(d, id));
    Check(d, 104, true);
    rows = List(d, 101).GetItemCount();
  });
  EXPECT_EQ(shown, (std::vector<bool>{false, false, false, false, false, true, true}));
  EXPECT_EQ(rows, 0);
}

// The menu command opens the dialog.
TEST_F(FullFaultListTest, TheShellsCommandOpensTheDialog) {
  std::string caption;
  wl::testing::SetModalHook([&](wl::TWindow& d) {
    caption = d.GetCaption();
    wl::testing::Click(d, 902);
  });
  RunFullFaultList(nullptr);
  EXPECT_EQ(caption, "Неисправности");
}

}  // namespace
