// The fault windows over the sample lesson's fault on Березино's 4СП: the
// full fault list as the teacher opens it, its filters, the forced
// completion and deletion, the on/off marks, the restricted dialog of a
// user who is no administrator; the protocol views; the quick fault entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "Lgk/FaultDialogs.h"
#include "Lgk/FaultEventViews.h"
#include "Lgk/LgkCommands.h"
#include "Net/FaultListRenewal.h"
#include "Net/ModelInterface.h"
#include "Lgk/FullFaultList.h"
#include "Lgk/QuickFaultEntry.h"
#include "platform/codepage.h"
#include "Se/Boards.h"
#include "Se/o_base.h"
#include "qzlib/Packed.h"
#include "recstore/engine.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/mdi.h"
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
    // A crew's report that an earlier game queued for the GUI thread (a
    // repaired section's "Рельсовая цепь исправлена") is shown now, not in
    // the middle of this test's dialog.
    wl::testing::Pump();
    boxes_.clear();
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

// Beside the lesson's active fault on 4СП a second fault on 3П, started at
// the same second, waits for its section's transition into occupied. The
// list starts in the faults' order; a click on the object column sorts by
// the objects' names, a second click on it reverses them, and the type
// column compares all rows as equal (the faults' order again). An active
// row is red, a started one pale yellow. A single click on the image
// column toggles the row's mark; one on another column does not.
TEST_F(FullFaultListTest, ColumnClicksSortRowsAreColouredByClassAndTheImageColumnToggles) {
  BlankFault_t waiting;
  waiting.names = {"ждёт занятия 3П"};
  waiting.kind = kFaultOfObject;
  waiting.objects = {static_cast<int32_t>(FindObjectByName(A("3П")))};
  waiting.criteria = {FaultCriterion{9, 1, 1, 0, 0}};
  Facade().ScheduleStart(kFaultSecond, Faults().Add(waiting));
  StepTo(kFaultSecond);

  std::vector<std::vector<std::string>> orders;
  std::vector<uint32_t> colours;
  std::vector<int> marks, images;  // images: row 0's times 10 plus row 1's
  Run([&](wl::TWindow& d) {
    Check(d, 103, true);
    auto& objects = dynamic_cast<wl::TListWindowEx&>(List(d, 101));
    const auto order = [&] {
      std::vector<std::string> names;
      for (int r = 0; r < objects.GetItemCount(); ++r) names.push_back(objects.GetItemText(r, 2));
      orders.push_back(names);
      marks.push_back(objects.SortImageOf(2));
    };
    order();
    for (int column : {2, 2, 1}) {
      ASSERT_TRUE(wl::testing::ClickColumnHeader(objects, column));
      order();
    }
    for (int r = 0; r < objects.GetItemCount(); ++r) colours.push_back(objects.GetItemBackground(r));
    const auto both = [&] { images.push_back(objects.GetItemImage(0) * 10 + objects.GetItemImage(1)); };
    ASSERT_TRUE(wl::testing::ClickListCell(objects, 0, 2));
    both();
    ASSERT_TRUE(wl::testing::ClickListCell(objects, 0, 0));
    both();
    ASSERT_TRUE(wl::testing::ClickListCell(objects, 1, 0));
    both();
  });
  const std::vector<std::string> byFault{U("4СП"), U("3П")}, byName{U("3П"), U("4СП")};
  EXPECT_EQ(orders, (std::vector<std::vector<std::string>>{byFault, byName, byFault, byFault}));
  EXPECT_EQ(marks, (std::vector<int>{-1, 1, 0, -1})) << "the mark moves to the clicked column, its arrow turned";
  EXPECT_EQ(colours, (std::vector<uint32_t>{0x5050FF, 0xB4FFFF})) << "active red, started pale yellow";
  EXPECT_EQ(images, (std::vector<int>{11, 1, 0})) << "only the image column toggles, and only the clicked row";
}

// A forced deletion of an active fault asks besides whether to remove it
// from the protocols: No keeps its entries, Yes removes them.
TEST_F(FullFaultListTest, ADeletionAsksWhetherTheProtocolsKeepTheFaultsEntries) {
  for (const int answer : {wl::IDNO, wl::IDYES}) {
    BlankFault_t b;
    b.names = {answer == wl::IDYES ? "удаляется из протоколов" : "остаётся в протоколах"};
    b.kind = kFaultOfObject;
    b.objects = {static_cast<int32_t>(FindObjectByName(A("3П")))};
    const int32_t key = Faults().Add(b);
    Facade().ScheduleStart(LastSimulatedSecond() + 1, key);
    Step();
    ASSERT_EQ(Faults().FindByKey(key)->status, kStatusFired);
    ASSERT_FALSE(Faults().EventsOf(key, 255).empty());
    boxes_.clear();
    wl::testing::SetMessageBoxHook([&](const wl::testing::BoxRecord& box) {
      boxes_.push_back(box);
      return boxes_.size() == 1 ? wl::IDYES : answer;
    });
    Run([&](wl::TWindow& d) {
      wl::TListView& objects = List(d, 101);
      ASSERT_EQ(objects.GetItemCount(), 1) << "the lesson's fault is only scheduled";
      ASSERT_TRUE(objects.SetItemSelected(0, true));
      wl::testing::Click(d, 903);
    });
    EXPECT_EQ(Faults().FindByKey(key), nullptr) << b.names[0];
    ASSERT_EQ(boxes_.size(), 2u) << b.names[0];
    EXPECT_EQ(boxes_[1].text, U("Удалить из протоколов?"));
    EXPECT_EQ(boxes_[1].caption, U("Предупреждение"));
    EXPECT_EQ(Faults().EventsOf(key, 255).empty(), answer == wl::IDYES) << b.names[0];
  }
}

// The menu command opens the dialog.
// The main menu's full fault list is enabled while the game has a fault.
// Its enabler runs at every idle pass (a remote call each on a pupil's
// workstation), so it asks the list at most once a second: a change shows
// within that second, not at the very next pass.
TEST_F(FullFaultListTest, TheFaultListMenuAsksTheListAtMostOnceASecond) {
  CommandRows rows;
  AddFaultCommands(rows);
  const auto row = std::find_if(rows.begin(), rows.end(), [](const CommandRow& r) { return r.first == kCmFaultReconcile; });
  ASSERT_NE(row, rows.end());
  ASSERT_NE(row->enabled, nullptr);
  wl::TMDIClient client;
  const ShellFacts facts{};
  const CommandCall call{client, kCmFaultReconcile, facts};
  ASSERT_TRUE(row->enabled(call)) << "the lesson's fault is listed";
  ASSERT_TRUE(Faults().DeleteFault(fault_));
  EXPECT_TRUE(row->enabled(call)) << "the answer of the last second stands";
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool enabled = true;
  while ((enabled = row->enabled(call)) && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(enabled) << "waited 30 s for the menu to see that the game has no fault left";
}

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

namespace {

// The protocol views over the sample's fault: its journal entry signed by
// the station's duty officer, a crew's report and the forced completion.
class FaultEventViewTest : public FullFaultListTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(FullFaultListTest::SetUp());
    StepTo(kFaultSecond);
    // A pupil's journal entry (ДУ-46) and a crew's report.
    ASSERT_NE(Faults().AddEvent(fault_, FaultEvent("4СП занят без поезда", 8, "Дежурный", 2, 1, 0)), 0);
    ASSERT_NE(Faults().AddEvent(fault_, FaultEvent::Request("Электромеханик прибыл на место", "", kRequestAnswer)),
              0);
  }
  static TListFaultEventView& View(wl::TWindow& d) {
    return dynamic_cast<TListFaultEventView&>(*wl::testing::FindControl(d, 102));
  }
  static std::vector<std::string> Lines(wl::TWindow& d) {
    auto& box = dynamic_cast<wl::TListBox&>(*wl::testing::FindControl(d, 113));
    std::vector<std::string> out;
    for (int i = 0; i < box.GetCount(); ++i) out.push_back(box.GetStringUtf8(i));
    return out;
  }
};

// The details of a forcibly completed fault open its completed view: the
// crew's report with its game time, the outcome last; the protocol view
// shows only the journal entry, as a sender row (the duty officer's name
// gives "ДСП") and an empty recipient row.
TEST_F(FaultEventViewTest, TheDetailsOfACompletedFaultShowHowItWasRepaired) {
  ASSERT_NE(rpcfaultCreate(fault_, 0, nullptr, "Принудительное завершение неисправности", kStatusRepairedToo), 0);
  std::vector<std::string> lines, sender, recipient;
  int rows = -1;
  std::string caption;
  wl::testing::SetModalHook([&](wl::TWindow& d) {
    if (wl::testing::FindControl(d, 113) == nullptr) {  // the list
      Check(d, 104, true);
      ASSERT_TRUE(List(d, 101).SetItemSelected(0, true));
      wl::testing::Click(d, 907);
      wl::testing::Click(d, 902);
      return;
    }
    caption = d.GetCaption();
    lines = Lines(d);
    wl::TListView& view = View(d);
    rows = view.GetItemCount();
    if (rows == 2) {
      sender = Row(view, 0);
      recipient = Row(view, 1);
    }
    wl::testing::Click(d, 112);
  });
  RunFullFaultListDialog(nullptr);
  EXPECT_EQ(caption, "Устранение неисправности.");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("08:01:")) << lines[0];
  EXPECT_NE(lines[0].find(U("Электромеханик прибыл на место")), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1], U("НЕИСПРАВНОСТЬ ЗАВЕРШЕНА ПРИНУДИТЕЛЬНО"));
  ASSERT_EQ(rows, 2);
  EXPECT_EQ(sender, (std::vector<std::string>{U("4СП занят без поезда"), "08:01", U("ДСП"), U("Дежурный")}));
  EXPECT_EQ(recipient, (std::vector<std::string>{"", "", "", ""}));
}

// An open view of the fault reloads when the fault's protocol changes (a
// renewal of another fault changes nothing); the view of an active fault's
// completed view is not shown at all.
TEST_F(FaultEventViewTest, AnOpenViewReloadsWhenItsFaultsProtocolChanges) {
  int activeRuns = 0;
  wl::testing::SetModalHook([&](wl::TWindow& d) {
    ++activeRuns;
    EXPECT_TRUE(Lines(d).empty()) << "an active fault's lines are not filled";
    wl::testing::Click(d, 112);
  });
  RunFaultCompletedView(nullptr, fault_);
  EXPECT_LE(activeRuns, 1);

  ASSERT_NE(rpcfaultCreate(fault_, 0, nullptr, "Принудительное завершение неисправности", kStatusRepairedToo), 0);
  std::vector<int> counts;
  wl::testing::SetModalHook([&](wl::TWindow& d) {
    TListFaultEventView& view = View(d);
    counts.push_back(view.GetItemCount());
    Faults().AddEvent(fault_, FaultEvent("Путь свободен", 8, "Дежурный", 2, 1, 0));
    RenewFaultLists(fault_ + 1);
    counts.push_back(view.GetItemCount());
    RenewFaultLists(fault_);
    counts.push_back(view.GetItemCount());
    const std::vector<std::string> last = Row(view, view.GetItemCount() - 2);
    EXPECT_EQ(last[0], U("Путь свободен"));
    wl::testing::Click(d, 112);
  });
  EXPECT_EQ(RunFaultCompletedView(nullptr, fault_), 935);
  EXPECT_EQ(counts, (std::vector<int>{2, 2, 4}));
}

// The duty column: the built-in duty officer's name and the teacher's
// default name read "ДСП", any other name the duty's short name.
TEST_F(FullFaultListTest, TheDutyOfficerAndTheTeacherShowAsDspInProtocols) {
  DutyRecord shn{};
  ASSERT_TRUE(DutyByName("ШН", shn));
  char officer[30] = "Дежурный", teacher[30] = "Преподаватель", other[30] = "Иванов";
  EXPECT_EQ(EventDutyText(shn, officer, sizeof officer), "ДСП");
  EXPECT_EQ(EventDutyText(shn, teacher, sizeof teacher), "ДСП");
  EXPECT_EQ(EventDutyText(shn, other, sizeof other), "ШН");
}

}  // namespace

namespace {

using QuickFaultEntryTest = FullFaultListTest;

// On a track section only the section's template is offered, on a switch
// only the switch's, on a unit the unit templates of its kind; the faults
// the simulation raises itself never.
TEST_F(QuickFaultEntryTest, EachObjectIsOfferedTheTemplatesOfItsKind) {
  const auto offered = [&](const std::string& name) {
    const o_base o(static_cast<recstore::DbAddr>(FindObjectByName(A(name))));
    QuickEntryTarget t;
    t.nature = qz::Value(o.OBJ_NATURE);
    t.objectType = qz::Value(o.OBJTYPE);
    return QuickTemplates(Faults(), t, true, 2);
  };
  EXPECT_EQ(offered("4СП"), std::vector<std::string>{"Занятость участка"});
  EXPECT_EQ(offered("4"), std::vector<std::string>{"Потеря контроля стрелки"});
  const std::vector<std::string> brakes{"Неисправность тормозов"};
  // A train (kind 0) and a shunting unit (1) are of the template's types, a
  // kind of no template type (4) is not, and without a unit nothing is.
  for (const auto& [kind, want] : {std::pair{0, brakes}, std::pair{1, brakes}, std::pair{4, std::vector<std::string>{}},
                                   std::pair{-1, std::vector<std::string>{}}}) {
    QuickEntryTarget unit;
    unit.unitMode = true;
    unit.unitKind = kind;
    EXPECT_EQ(QuickTemplates(Faults(), unit, false, 1), want) << "kind " << kind;
  }
}

// A switch's templates by its type: a switch whose name more than one
// object carries (a paired switch) is offered the templates of type 4
// ("спаренная"), a single one those of the other types ("одиночная" 3); a
// template of both types, or of none, is offered on either.
TEST(QuickFaultEntryRule, APairedSwitchIsOfferedThePairedTemplatesAndASingleOneTheOthers) {
  struct Case {
    std::vector<int32_t> types;
    bool onSingle, onPaired;
  } cases[] = {
      {{4}, false, true},
      {{3}, true, false},
      {{3, 4}, true, true},
      {{}, true, true},
  };
  for (const Case& c : cases) {
    BlankFault_t t("Потеря контроля стрелки", "", 0, 0);
    t.faultClass = 2;
    t.types = c.types;
    QuickEntryTarget target;
    target.nature = 4;
    SCOPED_TRACE(testing::PrintToString(c.types));
    EXPECT_EQ(QuickTemplateOffered(t, target, true, 2), c.onSingle);
    target.pairedSwitch = true;
    EXPECT_EQ(QuickTemplateOffered(t, target, true, 2), c.onPaired);
    // A section is offered no switch template, paired or not.
    target.nature = 1;
    EXPECT_FALSE(QuickTemplateOffered(t, target, true, 2));
  }
}

// Opened on a unit that a station window lists for its object, the entry
// has the units' tab alone, shows the unit's description, offers the unit
// templates of the unit's kind, and the fault it makes is the unit's. A
// unit the model does not have offers no template.
TEST_F(QuickFaultEntryTest, OnAUnitTheEntryOffersItsKindsTemplatesAndMakesTheUnitsFault) {
  // Train 2001 standing on 4П, as the lesson has it.
  const recstore::DbAddr track = FindObjectByName(A("4П"));
  recstore::PeRec train{};
  train.NOMER_PE = 2001;
  train.G_PE = train.H_PE = track;
  ASSERT_EQ(recstore::CreateRecord(train), recstore::kOk);
  const std::vector<recstore::DbAddr> units = UnitsOnSection(track, 5);
  ASSERT_EQ(units.size(), 1u);
  struct Seen {
    std::string heading, radio;
    int tabs = 0;
    bool radioShown = false;
  };
  std::vector<Seen> seen;
  const size_t before = Faults().Count();
  wl::testing::SetModalHook([&](wl::TWindow& d) {
    if (wl::testing::FindControl(d, 618) == nullptr) {
      ADD_FAILURE() << "another dialog: " << d.GetCaption();
      return;
    }
    Seen s;
    s.heading = wl::testing::TextOf(*wl::testing::FindControl(d, 618));
    s.radio = wl::testing::TextOf(*wl::testing::FindControl(d, 619));
    s.radioShown = wl::testing::FindControl(d, 619)->IsWindowVisible();
    s.tabs = dynamic_cast<wl::TTabControl&>(*wl::testing::FindControl(d, 628)).GetCount();
    seen.push_back(s);
    if (seen.size() > 1) {
      wl::testing::Click(d, 902);
      return;
    }
    // "Любая ПЕ", then create.
    auto& selection = dynamic_cast<wl::TComboBox&>(*wl::testing::FindControl(d, 611));
    selection.SetSelIndex(1);
    wl::SendMessage(d.GetHandle(), wl::WM_COMMAND, wl::MakeWParam(611, wl::CBN_SELCHANGE),
                    static_cast<wl::LPARAM>(selection.GetHandle()));
    wl::testing::Click(d, 901);
    if (d.IsWindow()) wl::testing::Click(d, 902);
  });
  RunExpressDialog(nullptr, track, units[0]);
  RunExpressDialog(nullptr, track, track);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].tabs, 1);
  EXPECT_EQ(seen[0].heading.rfind(U("ПЕ: "), 0), 0u) << seen[0].heading;
  EXPECT_NE(seen[0].heading.find("2001"), std::string::npos) << seen[0].heading;
  EXPECT_TRUE(seen[0].radioShown);
  EXPECT_EQ(seen[0].radio, U("Неисправность тормозов"));
  EXPECT_EQ(seen[1].tabs, 1);
  EXPECT_FALSE(seen[1].radioShown) << "no unit, no template";
  ASSERT_EQ(Faults().Count(), before + 1);
  const BodyFault& f = *Faults().At(Faults().Count() - 1);
  EXPECT_EQ(f.unitAddress, static_cast<int32_t>(units[0]));
  EXPECT_EQ(f.kind, kFaultOfUnit);
  EXPECT_EQ(f.Name().rfind("Неисправность тормозов(", 0), 0u) << f.Name();
  ASSERT_EQ(f.unitBehaviour.size(), 1u);
  EXPECT_EQ(f.unitBehaviour[0].speed, 25);
}

namespace {

// The quick entry's choice of the section-occupancy template: the object's
// condition, the unit's selection with its number, the criterion's parameter.
QuickEntryChoice Occupancy(int objectCondition, int unitSelection = 0, const std::string& unitNumber = "",
                           int parameter = 0) {
  QuickEntryChoice choice;
  choice.templateName = "Занятость участка";
  choice.objectCondition = objectCondition;
  choice.unitSelection = unitSelection;
  choice.unitNumber = unitNumber;
  choice.parameter = parameter;
  return choice;
}

}  // namespace

// The refusals of the entry, and a fault made with an object condition
// that starts at once, or at the chosen time of the game's day.
TEST_F(QuickFaultEntryTest, TheEntryRefusesIncompleteConditionsAndSchedulesTheFault) {
  const int32_t section = static_cast<int32_t>(FindObjectByName(A("5П")));
  struct Refusal {
    QuickEntryChoice choice;
    const char* box;
  } refusals[] = {
      {Occupancy(0), "Необходимо указать условия возникновения неисправности!"},
      {Occupancy(0, 2, ""), "Введите номер ПЕ!"},
      {Occupancy(0, 2, "12a"), "Введите номер ПЕ!"},
      {Occupancy(0, 1, "", 1), "Введите параметр критерия для ПЕ!"},
  };
  const size_t before = Faults().Count();
  for (const Refusal& r : refusals) {
    const QuickEntryResult result = CreateQuickFault(Faults(), section, 0, r.choice, kStart);
    EXPECT_EQ(result.key, 0) << r.box;
    EXPECT_EQ(result.box, r.box);
  }
  EXPECT_EQ(Faults().Count(), before);

  // ".состояние <свободен>" of a section is row 1 of its table.
  ASSERT_STREQ(QuickObjectCriteria(1)[1].text, ".состояние <свободен>");
  QuickEntryChoice now = Occupancy(1);
  const QuickEntryResult made = CreateQuickFault(Faults(), section, 0, now, kStart + 5);
  ASSERT_NE(made.key, 0) << made.box;
  const BodyFault& f = *Faults().FindByKey(made.key);
  EXPECT_EQ(f.start, kStart + 5);
  EXPECT_EQ(f.Name(), "Занятость участка(" + std::to_string(made.key) + ")");
  ASSERT_EQ(f.criteria.size(), 1u);
  EXPECT_EQ(qz::Value(f.criteria[0].type), 1);
  EXPECT_EQ(qz::Value(f.criteria[0].subject), 1);
  EXPECT_EQ(qz::Value(f.criteria[0].value), 0);
  EXPECT_NE(f.criteriaText.find("\t.состояние <свободен>\n"), std::string::npos);
  StepTo(kStart + 6);
  EXPECT_EQ(State(A("5П")) & 1, 1) << "the template's behaviour holds the section";

  QuickEntryChoice later{"Занятость участка", 0, 3, "", 1, 6, "60"};
  later.startNow = false;
  later.startTimeOfDay = 9 * 3600 + 30 * 60;
  const QuickEntryResult timed = CreateQuickFault(Faults(), section, 0, later, kStart + 10);
  ASSERT_NE(timed.key, 0);
  const BodyFault& g = *Faults().FindByKey(timed.key);
  EXPECT_EQ(g.start, 9 * 3600 + 30 * 60) << "the chosen time of the game's day";
  ASSERT_EQ(g.criteria.size(), 2u);
  EXPECT_EQ(qz::Value(g.criteria[0].type), 11) << ".тип";
  EXPECT_EQ(qz::Value(g.criteria[0].value), 1) << "<маневровый>";
  EXPECT_EQ(qz::Value(g.criteria[1].type), 20) << ".скорость>";
  EXPECT_EQ(qz::Value(g.criteria[1].value), 60);
  EXPECT_NE(g.criteriaText.find(".пе.тип=<маневровый>"), std::string::npos) << g.criteriaText;
  EXPECT_NE(g.criteriaText.find(".пе.скорость>60"), std::string::npos) << g.criteriaText;
}

// The station window's command opens the dialog on 4СП: it names the
// object and its station, offers the section's template, refuses a fault
// without a condition and makes one with the condition chosen.
TEST_F(QuickFaultEntryTest, TheDialogMakesTheFaultOfTheChosenCondition) {
  const int32_t section = static_cast<int32_t>(FindObjectByName(A("4СП")));
  std::string station, object, radio;
  bool secondRadioShown = true;
  int conditions = 0;
  std::string chosen;
  const size_t before = Faults().Count();
  wl::testing::SetModalHook([&](wl::TWindow& d) {
    station = wl::testing::TextOf(*wl::testing::FindControl(d, 614));
    object = wl::testing::TextOf(*wl::testing::FindControl(d, 618));
    radio = wl::testing::TextOf(*wl::testing::FindControl(d, 619));
    secondRadioShown = wl::testing::FindControl(d, 620)->IsWindowVisible();
    wl::testing::Click(d, 901);
    auto& condition = dynamic_cast<wl::TComboBox&>(*wl::testing::FindControl(d, 609));
    conditions = condition.GetCount();
    ASSERT_EQ(condition.SetSelIndex(2), 2);
    chosen = condition.GetString(2);
    wl::testing::Click(d, 901);
    if (d.IsWindow()) wl::testing::Click(d, 902);
  });
  RunExpressDialog(nullptr, static_cast<uint32_t>(section), 0);
  EXPECT_EQ(station, U("ст. Березино"));
  EXPECT_EQ(object, U("Участок: 4СП"));
  EXPECT_EQ(radio, U("Занятость участка"));
  EXPECT_FALSE(secondRadioShown);
  EXPECT_EQ(conditions, 10) << "\"Нет\" and the nine conditions of a section";
  EXPECT_EQ(chosen, ".состояние <занят>");
  ASSERT_EQ(boxes_.size(), 1u) << boxes_.back().text;
  EXPECT_EQ(boxes_[0].text, U("Необходимо указать условия возникновения неисправности!"));
  ASSERT_EQ(Faults().Count(), before + 1);
  const BodyFault& f = *Faults().At(Faults().Count() - 1);
  ASSERT_EQ(f.criteria.size(), 1u);
  EXPECT_EQ(qz::Value(f.criteria[0].type), 1);
  EXPECT_EQ(qz::Value(f.criteria[0].value), 1) << "<занят>";
}

// "Описание" shows the checked template's description as the lesson's
// templates file has it, a line of it a line of the edit, over the entry,
// and the entry stays open after it.
TEST_F(QuickFaultEntryTest, TheDescriptionShowsTheCheckedTemplateAsTheFileHasIt) {
  const int32_t sw = static_cast<int32_t>(FindObjectByName(A("4")));
  std::string description;
  bool entryOpenAfter = false;
  wl::testing::SetModalHook([&](wl::TWindow& d) {
    if (wl::testing::FindControl(d, 603) != nullptr) {
      description = wl::testing::TextOf(*wl::testing::FindControl(d, 603));
      wl::testing::Click(d, 901);
      return;
    }
    wl::testing::Click(d, 907);
    entryOpenAfter = d.IsWindow();
    if (d.IsWindow()) wl::testing::Click(d, 902);
  });
  RunExpressDialog(nullptr, static_cast<uint32_t>(sw), 0);
  EXPECT_TRUE(entryOpenAfter);
  const std::string want = U("ШАБЛОН:\nПотеря контроля стрелки\nКЛАСС:\nстрелка\nТИП:\nодиночная\nспаренная\n");
  EXPECT_EQ(description.substr(0, want.size()), want) << description;
  EXPECT_NE(description.find(U("- Пауза 15:00\n")), std::string::npos) << description;
  EXPECT_EQ(description.find(U("Занятость участка")), std::string::npos) << "only the checked template";
}

// The arrows beside the parameter step its number and do nothing on an
// empty edit; they are off while no parameter is chosen.
TEST_F(QuickFaultEntryTest, TheArrowsStepTheParametersNumberOnlyWhenThereIsOne) {
  const int32_t section = static_cast<int32_t>(FindObjectByName(A("4СП")));
  std::vector<std::string> values;
  std::vector<bool> enabled;
  wl::testing::SetModalHook([&](wl::TWindow& d) {
    const auto choose = [&](int id, int row) {
      dynamic_cast<wl::TComboBox&>(*wl::testing::FindControl(d, id)).SetSelIndex(row);
      wl::SendMessage(d.GetHandle(), wl::WM_COMMAND, wl::MakeWParam(static_cast<uint16_t>(id), wl::CBN_SELCHANGE),
                      static_cast<wl::LPARAM>(wl::testing::FindControl(d, id)->GetHandle()));
    };
    auto& value = dynamic_cast<wl::TEdit&>(*wl::testing::FindControl(d, 605));
    enabled.push_back(Enabled(d, 625));
    choose(611, 1);  // "Любая ПЕ"
    choose(610, 1);  // ".длина<", 200
    enabled.push_back(Enabled(d, 625));
    values.push_back(value.GetText());
    for (int steps : {2, -3}) {
      wl::testing::StepArrows(d, 625, steps);
      values.push_back(value.GetText());
    }
    value.SetText("");
    wl::testing::StepArrows(d, 625, 1);
    values.push_back(value.GetText());
    choose(610, 0);  // "Нет"
    enabled.push_back(Enabled(d, 625));
    wl::testing::Click(d, 902);
  });
  RunExpressDialog(nullptr, static_cast<uint32_t>(section), 0);
  EXPECT_EQ(enabled, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(values, (std::vector<std::string>{"200", "202", "199", ""}));
}

}  // namespace
