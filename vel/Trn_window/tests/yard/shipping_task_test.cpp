// The shunting task and work windows on the sample's siding: the two check
// trees with the fronts' places, the summaries with the planned times, the
// buttons by the yard's locomotive, the start through its confirmation, and
// the work window that pauses the work, continues it or interrupts it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Net/ModelInterface.h"
#include "Net/PeerExchange.h"
#include "Se/composition/StationLoading.h"
#include "Trn_window/StationHeirs.h"
#include "qzlib/Exchange.h"
#include "Trn_window/ShippingQueries.h"
#include "Trn_window/ShippingTask.h"
#include "Trn_window/ShippingYards.h"
#include "Trn_window/UserBox.h"
#include "TrnYards/ShipYard.h"
#include "TrnYards/ShuntingWork.h"
#include "TrnYards/SidingMessages.h"
#include "platform/codepage.h"
#include "testsupport/wait.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/uicp.h"
#include "wl/testing.h"
#include "yard_fixture.h"

namespace {

// Runs the shunting windows against the yard that YardFixture brings up, inside a real application
// and main window. Tests place wagons on the arrival track or a front, open a window for the
// siding, click its controls through the helpers here and then read three things: the window's own
// text, the tree nodes, and the wagon records fetched again by address. The task window and the
// work window are both found under the same key, so a test tells them apart by type. Messages must
// be pumped before a closed or reopened window is looked for.
class ShippingTaskWindow : public YardFixture {
 protected:
  void SetUp() override {
    // A fatal assertion inside the base set-up leaves only that function; the wrapper makes this
    // one stop too, before it uses a yard that did not come up.
    ASSERT_NO_FATAL_FAILURE(YardFixture::SetUp());
    LoadLanguage(25);
    app_ = std::make_unique<wl::TApplication>("vel");
    frame_ = std::make_unique<wl::TWindow>(nullptr, "main");
    ASSERT_TRUE(frame_->Create());
    app_->SetMainWindow(frame_.get());
  }
  void TearDown() override {
    // A test may end with a task window or a question still open. These are destroyed first; the
    // frame is passed over because frame_ owns it and frees it below.
    for (wl::TWindow* w : wl::TopLevelWindows())
      if (w != frame_.get()) w->Destroy(wl::IDCANCEL);
    for (int i = 0; i < 5; ++i) wl::testing::Pump();
    // The application lets go of the frame before the frame is freed, so it never holds a pointer
    // to a dead main window.
    app_->SetMainWindow(nullptr);
    frame_.reset();
    app_.reset();
    YardFixture::TearDown();
  }
  // The result is dereferenced unchecked: the sample yard must have track 0, and Front() relies in
  // the same way on the number it is given.
  TExhibitPath& Arrival() { return *yard->FindExhibitTrack(0); }
  TShippingFront& Front(int32_t number) { return *yard->FindFront(number); }
  // A locomotive on the arrival track, as a train that entered leaves it.
  void LocomotiveArrives() {
    // Tests call this before opening the task, so that the window finds the locomotive at once and
    // shows it as "Локомотив №1000".
    const int32_t unit = Unit(1, 52, 1, {});
    Arrival().TakeUnits(unit);
    yard->RefreshTracks();
  }
  // The whole text must match; an entry that merely contains it does not count.
  bool HasEntry(const std::string& text) const {
    for (const auto& entry : yard->entries)
      if (entry.text == text) return true;
    return false;
  }
  static void Pump() {
    // Handling one message can post another, so a single round might leave a close or an enable
    // half done.
    for (int i = 0; i < 5; ++i) wl::testing::Pump();
  }
  static std::string Text(wl::TWindow& window, int id) {
    wl::TWindow* control = wl::testing::FindControl(window, id);
    return control ? plat::FromUtf8(wl::testing::TextOf(*control)) : "<none>";
  }
  static bool Enabled(wl::TWindow& window, int id) {
    wl::TWindow* control = wl::testing::FindControl(window, id);
    // A missing control reads as disabled, so only a true result shows that the control exists.
    return control && control->IsWindowEnabled();
  }
  static std::vector<std::string> Lines(wl::TWindow& window, int id) {
    auto* list = dynamic_cast<wl::TListBox*>(wl::testing::FindControl(window, id));
    std::vector<std::string> lines;
    if (list)
      for (int i = 0; i < list->GetCount(); ++i) lines.push_back(list->GetString(i));
    return lines;
  }
  // Direct children only, in tree order; the group's own state is not in the list and is checked
  // apart.
  static std::vector<int> States(const ShippingTreeNode& root) {
    std::vector<int> states;
    for (const auto& child : root.children) states.push_back(child->state);
    return states;
  }
  // A click on the node's check picture.
  static void Check(ShippingTree& tree, const ShippingTreeNode& node) {
    // The click goes through the tree control and does not set the state, so the window's own
    // rules decide whether the node changes. A failure here ends only this helper, hence the
    // node's name in the message.
    ASSERT_TRUE(wl::testing::ClickTreeItemPicture(tree, node.item)) << node.name;
  }

  // Members are destroyed in reverse order, so the frame goes before the application here too, as
  // in TearDown.
  std::unique_ptr<wl::TApplication> app_;
  std::unique_ptr<wl::TWindow> frame_;
};

// A disabled child keeps a group from being fully checked: checked with disabled gives partly,
// while unchecked with disabled gives plain unchecked. The group is disabled only when all its
// children are, and a group without children keeps the state it had.
TEST(ShippingTreeNodes, AGroupsStateFollowsItsChildren) {
  struct Case {
    std::vector<int> children;
    // Except for the empty group, the state before differs from the one expected after, so a
    // recomputation that did nothing would fail.
    int before, after;
  } const cases[] = {
      {{}, kNodeDisabled, kNodeDisabled},
      {{kNodeChecked, kNodeChecked}, kNodeUnchecked, kNodeChecked},
      {{kNodeUnchecked, kNodeDisabled}, kNodeChecked, kNodeUnchecked},
      {{kNodeDisabled, kNodeDisabled}, kNodeChecked, kNodeDisabled},
      {{kNodeChecked, kNodeUnchecked}, kNodeUnchecked, kNodePartly},
      {{kNodeChecked, kNodeDisabled}, kNodeUnchecked, kNodePartly},
  };
  for (const Case& c : cases) {
    ShippingTreeNode group;
    group.state = c.before;
    for (int state : c.children) {
      auto child = std::make_unique<ShippingTreeNode>();
      child->state = state;
      group.AddChild(std::move(child));
    }
    group.RecomputeState();
    EXPECT_EQ(group.state, c.after) << ::testing::PrintToString(c.children);
  }
}

TEST(ShippingWorkText, TheProgressNamesTheFrontsByTheirPart) {
  const std::vector<std::string> names = {"крытые", "платформы", "полувагоны"};
  struct Case {
    // Entry i belongs to names[i]. A positive value is the seconds of work left, -1 a front
    // already done, and 0 a front left out of the text.
    std::vector<int32_t> times;
    std::string text;
  } const cases[] = {
      {{400, 0, 200},
       "По заданию на маневровую работу:\r\n- продолжается обработка фронта крытые (завершение через 6 мин.)\r\n"
       "- ожидается обработка фронтов: полувагоны\r\nЗавершение всех работ и возвращение на станцию через 10 мин."},
      {{-1, 30, 0},
       "По заданию на маневровую работу:\r\n- уже обработаны фронты: крытые\r\n- продолжается обработка фронта "
       "платформы (завершение через 1 мин.)\r\nЗавершение всех работ и возвращение на станцию через 1 мин."},
      {{-1, -1, 0}, "По заданию на маневровую работу:\r\n- уже обработаны фронты: крытые,платформы\r\n"},
  };
  // In the first row 400 s shows as 6 min, cut down from 6.67, and 400 + 200 = 600 s gives 10 min
  // for the whole work. In the second, 30 s still shows as 1 min, not 0. With nothing left to do
  // the closing sentence is dropped, but the line break after the finished fronts stays.
  for (const Case& c : cases) EXPECT_EQ(ShippingWorkProgress(c.times, names), c.text);
}

// Two adjacent wagons checked: their counts and the planned minutes; an
// unknown kind goes under "Возврат" and cannot be checked; without a
// locomotive neither button works.
TEST_F(ShippingTaskWindow, CheckedWagonsShowTheirCountsAndTheTimeOfTheWork) {
  // The addresses come back in the order of the numbers, so w[0] is wagon 20000101, the first
  // child of its group.
  const std::vector<int32_t> w = Place(Arrival(), {20000101, 20000102, 20000103, 50000104});
  TShippingTask* task = OpenShippingTask(yard, 0);
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(FindShippingWindow(key, 1), task);
  EXPECT_EQ(task->GetCaption(), "Задание на маневровую работу на ПНП " + Cp1251ToUi(task->Title()));
  EXPECT_EQ(Text(*task, TShippingTask::kLocomotive), "  ----");
  ShippingTree& delivery = task->Delivery();
  ASSERT_EQ(delivery.roots.size(), 2u);
  ShippingTreeNode& covered = *delivery.roots[0];
  EXPECT_EQ(covered.name, Front(1).Title());
  EXPECT_EQ(States(covered), (std::vector<int>{kNodeUnchecked, kNodeUnchecked, kNodeUnchecked}));
  EXPECT_EQ(covered.children[0]->name, "20000101");
  EXPECT_EQ(plat::FromUtf8(delivery.GetItemText(covered.item)), covered.name);
  ShippingTreeNode& back = *delivery.roots[1];
  EXPECT_EQ(back.name, "Возврат");
  EXPECT_EQ(States(back), (std::vector<int>{kNodeDisabled}));
  // The collection tree has one root for each front of the yard, which is why later tests take
  // roots[0] as front 1. The delivery tree is built from the wagons that arrived.
  ASSERT_EQ(task->Collection().roots.size(), yard->fronts.size());
  EXPECT_EQ(Text(*task, TShippingTask::kDeliveryText), "");
  EXPECT_TRUE(Lines(*task, TShippingTask::kSummary).empty());

  Check(delivery, *covered.children[0]);
  Check(delivery, *covered.children[1]);
  // This click must change nothing: the node stays disabled and the counts below still show two
  // wagons.
  Check(delivery, *back.children[0]);
  EXPECT_EQ(States(covered), (std::vector<int>{kNodeChecked, kNodeChecked, kNodeUnchecked}));
  EXPECT_EQ(covered.state, kNodePartly);
  EXPECT_EQ(back.children[0]->state, kNodeDisabled) << "a kind no front takes";
  // The picture's index equals the state constant, so this compares what the control draws with
  // what the node holds.
  EXPECT_EQ(wl::testing::ShownTreeImage(delivery, covered.children[0]->item), kNodeChecked);
  EXPECT_EQ(Text(*task, TShippingTask::kDeliveryText), "К подаче:  2/0 кр.\nВремя на подачу: 3 мин");
  EXPECT_EQ(Lines(*task, TShippingTask::kSummary),
            (std::vector<std::string>{"вагонов для обработки 2/0", "время маневровой работы 3 мин"}));
  // The choice is kept in the wagon's own record and not just in the window, so it is read back
  // through a new PnpWagon.
  EXPECT_EQ(PnpWagon(w[0]).Mark(), 1);
  EXPECT_EQ(PnpWagon(w[2]).Mark(), 0);
  EXPECT_EQ(task->ShippingTaskSelection(), (std::vector<int32_t>{w[0], w[1]}));
  wl::testing::SaveScreenshot(*task, std::string(VEL_SCREENSHOT_DIR) + "/shipping_task.png");
  EXPECT_FALSE(Enabled(*task, TShippingTask::kStart)) << "no locomotive in the yard";
  EXPECT_FALSE(Enabled(*task, TShippingTask::kLeave));
  // The consist sheet is the arrival track's (the start-up gives the sheet).
  static uint32_t shown = 0;
  // The lambda captures nothing and can still write to shown because that variable is static.
  SetSidingConsistSheet([](wl::TWindow*, uint32_t unit) { shown = unit; });
  ASSERT_TRUE(wl::testing::Click(*task, TShippingTask::kConsist));
  EXPECT_EQ(shown, static_cast<uint32_t>(Arrival().record));
  // The hook is set through a free function and outlives this test, so it is taken out again.
  SetSidingConsistSheet(nullptr);

  // The space bar toggles the caret item; the group toggles its wagons.
  ASSERT_TRUE(delivery.SelectItem(covered.children[0]->item));
  ASSERT_TRUE(wl::testing::PressTreeKey(delivery, wl::VK_SPACE));
  EXPECT_EQ(covered.children[0]->state, kNodeUnchecked);
  // The count falls from 2 to 1 but the time stays 3 min: the planned time does not simply follow
  // the number of wagons.
  EXPECT_EQ(Text(*task, TShippingTask::kDeliveryText), "К подаче:  1/0 кр.\nВремя на подачу: 3 мин");
  // One of the three wagons is still checked here, so the group is partly checked; a click on such
  // a group clears it and does not fill it.
  Check(delivery, covered);
  EXPECT_EQ(States(covered), (std::vector<int>{kNodeUnchecked, kNodeUnchecked, kNodeUnchecked}));
  EXPECT_EQ(Text(*task, TShippingTask::kDeliveryText), "");
  EXPECT_TRUE(yard->plan.empty()) << "an empty delivery plans no step";
}

// A front of five places holding five wagons takes no delivery until one
// of them is chosen for collection, and then only one.
TEST_F(ShippingTaskWindow, AFrontsFreePlacesBoundTheDelivery) {
  const std::vector<int32_t> onFront = Place(Front(1), {20000201, 20000202, 20000203, 20000204, 20000205});
  Place(Arrival(), {20000101, 20000102});
  TShippingTask* task = OpenShippingTask(yard, 0);
  ASSERT_NE(task, nullptr);
  ShippingTreeNode& group = *task->Delivery().roots[0];
  ShippingTreeNode& front = *task->Collection().roots[0];
  ASSERT_EQ(front.children.size(), 5u);
  // Five places less five wagons leaves 0. Checking one wagon for collection below counts its
  // place as free already, before any work is done, which gives 1.
  EXPECT_EQ(task->Counters()[0]->free, 0);
  EXPECT_EQ(States(group), (std::vector<int>{kNodeDisabled, kNodeDisabled}));
  Check(task->Delivery(), *group.children[0]);
  EXPECT_EQ(group.children[0]->state, kNodeDisabled) << "no place on the front";

  Check(task->Collection(), *front.children[4]);
  // Both delivery wagons open up although there is room for one: each of them could be the one
  // that takes the place.
  EXPECT_EQ(task->Counters()[0]->free, 1);
  EXPECT_EQ(States(group), (std::vector<int>{kNodeUnchecked, kNodeUnchecked}));
  EXPECT_EQ(Text(*task, TShippingTask::kCollectionText), "К уборке:  1/0 кр.\nВремя на уборку: 3 мин");
  Check(task->Delivery(), *group.children[1]);
  // The chosen wagon uses the single free place, 1 - 1 = 0, so the other one is disabled while the
  // checked one stays checked.
  EXPECT_EQ(States(group), (std::vector<int>{kNodeDisabled, kNodeChecked}));
  // Collection uses the same mark on the wagon as delivery does.
  EXPECT_EQ(PnpWagon(onFront[4]).Mark(), 1);
}

// With a locomotive in the yard the start asks, then starts the work with
// the window's selection and closes both; the same command then opens the
// work window, which pauses the work while it is open.
TEST_F(ShippingTaskWindow, TheStartAsksThenTheWorkWindowPausesAndContinues) {
  const std::vector<int32_t> w = Place(Arrival(), {20000101, 20000102});
  LocomotiveArrives();
  TShippingTask* task = OpenShippingTask(yard, 0);
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(Text(*task, TShippingTask::kLocomotive), "Локомотив №1000");
  EXPECT_TRUE(Enabled(*task, TShippingTask::kLeave));
  // Leaving needs only a locomotive; starting needs a locomotive and at least one chosen wagon.
  EXPECT_FALSE(Enabled(*task, TShippingTask::kStart)) << "nothing chosen";
  // A click on an unchecked group checks all its wagons at once, here both.
  Check(task->Delivery(), *task->Delivery().roots[0]);
  EXPECT_TRUE(Enabled(*task, TShippingTask::kStart));

  ASSERT_TRUE(wl::testing::Click(*task, TShippingTask::kStart));
  // The list must not be empty before back() is called on it.
  ASSERT_FALSE(TUserBox::OpenBoxes().empty());
  auto* confirm = dynamic_cast<TShippingManevrValid*>(TUserBox::OpenBoxes().back());
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(confirm->Question(), "Подтверждаете начало маневровой работы?");
  EXPECT_FALSE(task->IsWindowEnabled()) << "the task waits for the answer";
  ASSERT_TRUE(wl::testing::Click(*confirm, wl::IDOK));
  // The answer's effects are looked for only after pumping, so whatever goes through the message
  // queue has been handled.
  Pump();
  EXPECT_EQ(FindShippingWindow(key, 1), nullptr) << "the task window closed";
  EXPECT_TRUE(TUserBox::OpenBoxes().empty());
  // The check gives 1 while a work runs and 0 once it is cancelled. It is fatal here because the
  // work window below needs a running work.
  ASSERT_EQ(model::rpcshipCheck(key.c_str()), 1) << "the work runs";

  OpenShippingWindow(key, 1, 0);
  // The same call would find a task window as well; the cast gives null for one, so the assertion
  // below also proves which window opened.
  auto* work = dynamic_cast<TShippingWork*>(FindShippingWindow(key, 1));
  ASSERT_NE(work, nullptr);
  // Front 1 is the only one with work, so the time to its end and the time to the end of
  // everything are the same 3 min.
  EXPECT_EQ(work->Progress(),
            "По заданию на маневровую работу:\r\n- продолжается обработка фронта " + Front(1).Title() +
                " (завершение через 3 мин.)\r\nЗавершение всех работ и возвращение на станцию через 3 мин.");
  // This is twice the Run(200) that finishes the work after kContinue, so the missing end entry
  // comes from the pause and not from too short a run.
  Run(400);
  EXPECT_TRUE(HasEntry("Начало маневровой работы"));
  EXPECT_FALSE(HasEntry("Конец маневровой работы")) << "paused while the window is open";
  ASSERT_TRUE(wl::testing::Click(*work, TShippingWork::kContinue));
  Pump();
  EXPECT_EQ(FindShippingWindow(key, 1), nullptr);
  Run(200);
  EXPECT_TRUE(HasEntry("Конец маневровой работы"));
  // The delivered wagon now belongs to the front and no longer to the arrival track.
  EXPECT_EQ(PnpWagon(w[0]).Owner(), Front(1).record);
}

// Interrupting asks; Yes cancels the work and the task window comes back;
// the close box continues the work.
TEST_F(ShippingTaskWindow, InterruptingCancelsTheWorkAndReopensTheTask) {
  const std::vector<int32_t> w = Place(Arrival(), {20000101, 20000102});
  // The work is started directly, without the task window and its question, since only the work
  // window matters here.
  ASSERT_TRUE(StartWork(*yard, w));
  OpenShippingWindow(key, 1, 0);
  auto* work = dynamic_cast<TShippingWork*>(FindShippingWindow(key, 1));
  ASSERT_NE(work, nullptr);
  work->CloseWindow(wl::IDCANCEL);
  Pump();
  EXPECT_EQ(FindShippingWindow(key, 1), nullptr);
  // Short enough that the work has not ended: the second work window below needs it still running.
  Run(100);
  EXPECT_EQ(model::rpcshipCheck(key.c_str()), 1) << "the close box continued the work";

  OpenShippingWindow(key, 1, 0);
  work = dynamic_cast<TShippingWork*>(FindShippingWindow(key, 1));
  ASSERT_NE(work, nullptr);
  ASSERT_TRUE(wl::testing::Click(*work, TShippingWork::kInterrupt));
  auto* confirm = dynamic_cast<TShippingEscWork*>(TUserBox::OpenBoxes().back());
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(confirm->Question(), "Подтверждаете прерывание маневровой работы?");
  ASSERT_TRUE(wl::testing::Click(*confirm, wl::IDOK));
  // The task window does not come back at once, so the test waits. It asks for the type because
  // the work window is found under the same key.
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        // The condition pumps by itself; a window that is created while messages are handled could
        // not appear during the wait otherwise.
        wl::testing::Pump();
        return dynamic_cast<TShippingTask*>(FindShippingWindow(key, 1)) != nullptr;
      },
      "the task window to come back"));
  EXPECT_EQ(model::rpcshipCheck(key.c_str()), 0);
  EXPECT_EQ(PnpWagon(w[0]).Mark(), 0) << "the cancel cleared the marks";
}

// A front still loading keeps its wagons out of the task; when its cargo
// operations end (siding message 1) they become checkable in the open
// window, and so do the delivery wagons waiting for that front.
TEST_F(ShippingTaskWindow, AFrontThatFinishesWhileTheTaskIsOpenOffersItsWagons) {
  const std::vector<int32_t> onFront = Place(Front(1), {20000201, 20000202});
  for (int32_t address : onFront) {
    PnpWagon wagon(address);
    wagon.record.HREN_WAG = 1;  // loading
    // The end time lies ahead of the game clock, so the loading is not over when the window opens.
    wagon.record.END_TO_TIME_VAN = GameClock::Instance().Now() + 600;
    // The changes above touch only this object's copy of the record until Save writes them to the
    // store.
    ASSERT_TRUE(wagon.Save());
  }
  Place(Arrival(), {20000101});
  TShippingTask* task = OpenShippingTask(yard, 0);
  ASSERT_NE(task, nullptr);
  ShippingTreeNode& front = *task->Collection().roots[0];
  EXPECT_FALSE(front.available);
  EXPECT_EQ(States(front), (std::vector<int>{kNodeDisabled, kNodeDisabled}));
  // Two wagons on five places leave three free, so it is the loading and not a lack of room that
  // disables the delivery.
  EXPECT_EQ(States(*task->Delivery().roots[0]), (std::vector<int>{kNodeDisabled})) << "its front is busy";
  Check(task->Collection(), *front.children[0]);
  EXPECT_EQ(front.children[0]->state, kNodeDisabled);

  // The records are saved as done before the message goes out, so that the refresh it causes finds
  // them in that state.
  for (int32_t address : onFront) {
    PnpWagon wagon(address);
    wagon.record.HREN_WAG = 3;  // done
    ASSERT_TRUE(wagon.Save());
  }
  ASSERT_TRUE(SendSidingMessage(yard, 1, 1));
  // The root is taken again and not through the earlier reference, so the checks do not depend on
  // the old nodes surviving the refresh.
  ShippingTreeNode& refreshed = *task->Collection().roots[0];
  EXPECT_TRUE(refreshed.available);
  EXPECT_EQ(States(refreshed), (std::vector<int>{kNodeUnchecked, kNodeUnchecked}));
  EXPECT_EQ(refreshed.state, kNodeUnchecked);
  Check(task->Collection(), *refreshed.children[1]);
  EXPECT_EQ(refreshed.children[1]->state, kNodeChecked);
  EXPECT_EQ(PnpWagon(onFront[1]).Mark(), 1);
  EXPECT_TRUE(task->Delivery().roots[0]->children[0]->available) << "the front takes deliveries again";
}

// The task window closes when this workstation loses the control of the
// siding's station.
TEST_F(ShippingTaskWindow, TheWindowsCloseWithTheStationsControl) {
  Place(Arrival(), {20000101});
  // Березино controlled by this workstation: a role that the mode admits.
  StationRecord& station = StationTable()[0];
  // A full copy, because the table is shared by the whole program and the record is put back at
  // the end.
  const StationRecord saved = station;
  station.RoleFlags = 2;
  station.ControlMode = 2;
  ASSERT_TRUE(HeirVelStation::HasControlRights(1));
  TShippingTask* task = OpenShippingTask(yard, 1);
  ASSERT_NE(task, nullptr);
  // The first notice goes out with the rights unchanged, to show that the notice alone does not
  // close the window.
  NotifyHeirStations(0);
  Pump();
  EXPECT_EQ(FindShippingWindow(key, 1), task) << "the control is still here";

  const Exchange mode = ExchangeMode();
  ClientTable::Instance().Clear();
  ClientTable::Instance().Add(ClientTable::Record{});  // a pupil's row without rights
  // The station's record stays as it was; the pupil mode, together with a row that has no rights,
  // is what takes the control away.
  SetExchangeMode(Exchange::Pupil);
  ASSERT_FALSE(HeirVelStation::HasControlRights(1));
  NotifyHeirStations(0);
  // The pump comes before the mode and the record are restored, so the window reacts while the
  // rights are still gone.
  Pump();
  SetExchangeMode(mode);
  ClientTable::Instance().Clear();
  station = saved;
  EXPECT_EQ(FindShippingWindow(key, 1), nullptr);
}

// A question refused gives the task window back to use.
TEST_F(ShippingTaskWindow, ARefusedQuestionEnablesTheTaskAgain) {
  Place(Arrival(), {20000101});
  LocomotiveArrives();
  TShippingTask* task = OpenShippingTask(yard, 0);
  ASSERT_NE(task, nullptr);
  ASSERT_TRUE(wl::testing::Click(*task, TShippingTask::kLeave));
  auto* confirm = dynamic_cast<TShippingOutValid*>(TUserBox::OpenBoxes().back());
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(confirm->Question(), "Подтверждаете возвращение на станцию?");
  EXPECT_FALSE(task->IsWindowEnabled());
  ASSERT_TRUE(wl::testing::Click(*confirm, wl::IDCANCEL));
  Pump();
  EXPECT_TRUE(TUserBox::OpenBoxes().empty());
  EXPECT_TRUE(task->IsWindowEnabled());
  // The same object as before: the window was kept, not closed and opened again.
  EXPECT_EQ(FindShippingWindow(key, 1), task);
}

}  // namespace
