// The siding's state window on the sample's siding: the readiness lines by
// ready time and wagon type, cumulative; the fronts' pages in its
// placeholder; the completion notice as its check box; the work button by
// the yard's locomotive; siding events that refresh a front's page; and the
// station panel's siding menu that opens it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Net/ModelInterface.h"
#include "Se/StationIdentity.h"
#include "Trn_window/ShipState.h"
#include "Trn_window/ShippingQueries.h"
#include "Trn_window/ShippingYards.h"
#include "Trn_window/UserBox.h"
#include "Trn_window/YardFronts.h"
#include "TrnYards/PnpRecords.h"
#include "TrnYards/ShipYard.h"
#include "TrnYards/SidingMessages.h"
#include "platform/codepage.h"
#include "qzlib/Exchange.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/menu.h"
#include "wl/testing.h"
#include "wl/uicp.h"
#include "yard_fixture.h"

namespace {

// 14:30 and 15:00 of the game's calendar day.
constexpr int32_t k1430 = 52200, k1500 = 54000;

// The wagon exists only in memory and is never saved, which is enough for ReadinessLines, as it
// takes the wagons themselves. The first digit of the number gives the type, and a net load of 60
// or 0 makes the wagon loaded or empty.
PnpWagon Wagon(int32_t number, int state, int32_t endTime, bool loaded) {
  PnpWagon wagon;
  wagon.record.NOMER_WAG = number;
  wagon.record.HREN_WAG = static_cast<char>(state);
  wagon.record.END_TO_TIME_VAN = endTime;
  wagon.record.NETTO_WAG = static_cast<char>(loaded ? 60 : 0);
  return wagon;
}

TEST(ReadinessLines, CountWagonsByReadyTimeAndTypeCumulatively) {
  const CargoDescriptionReader catalogue("");
  ASSERT_FALSE(catalogue.Error().has_value());
  // Counts read loaded/empty. In the mixed case 40000001 and 20000002 are ready now, giving 2/0.
  // At 14:30 the unloading 80000001 joins as empty although it still carries its load, giving 2/1.
  // At 15:00 the loading 20000001 joins as loaded although it is still empty, giving 3/1. State
  // 0x13 counts as ready just as 3 does.
  struct Case {
    const char* what;
    std::vector<PnpWagon> wagons;
    std::vector<std::string> lines;
  } const cases[] = {
      {"no wagons", {}, {"Нет вагонов, готовых к уборке"}},
      {"two emptied now, one unloading until 14:30",
       {Wagon(20000001, 3, 0, false), Wagon(20000002, 0, 0, false), Wagon(20000003, 2, k1430, true)},
       {"Готово к уборке  0/2 кр. Всего 0/2", "В 14:30 будет готово к уборке  0/3 кр. Всего 0/3"}},
      {"only wagons in operation",
       {Wagon(20000001, 2, k1430, true), Wagon(20000002, 2, k1430, true), Wagon(20000003, 2, k1430, true)},
       {"Нет вагонов, готовых к уборке", "В 14:30 будет готово к уборке  0/3 кр. Всего 0/3"}},
      {"types in ascending order, a type without kind under \"другие\", each later line counting the earlier",
       {Wagon(40000001, 3, 0, true), Wagon(20000001, 1, k1500, false), Wagon(80000001, 2, k1430, true),
        Wagon(20000002, 0x13, 0, true)},
       {"Готово к уборке  1/0 кр, 1/0 пл. Всего 2/0",
        "В 14:30 будет готово к уборке  1/0 кр, 1/0 пл, 0/1 другие. Всего 2/1",
        "В 15:00 будет готово к уборке  2/0 кр, 1/0 пл, 0/1 другие. Всего 3/1"}},
      {"a wagon in no cargo state is left out", {Wagon(20000001, 5, 0, true)}, {"Нет вагонов, готовых к уборке"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadinessLines(c.wagons), c.lines) << c.what;
}

// Adds to the yard fixture an application with a main window and a local exchange mode. The mode
// is global, so it is saved before the change and restored after the test.
class ShipStateWindow : public YardFixture {
 protected:
  void SetUp() override {
    // A fatal failure inside the base SetUp returns only from that function; the wrapper makes
    // this one stop as well.
    ASSERT_NO_FATAL_FAILURE(YardFixture::SetUp());
    mode_ = ExchangeMode();
    SetExchangeMode(Exchange::Local);
    LoadLanguage(25);
    app_ = std::make_unique<wl::TApplication>("vel");
    frame_ = std::make_unique<wl::TWindow>(nullptr, "main");
    ASSERT_TRUE(frame_->Create());
    app_->SetMainWindow(frame_.get());
  }
  // The order matters: the windows opened by the test go first, while the frame, the application
  // and the yard still exist, and the queue is run so that their pending work finishes. The frame
  // is then withdrawn as main window before it is deleted, and the yard goes last.
  void TearDown() override {
    for (wl::TWindow* w : wl::TopLevelWindows())
      if (w != frame_.get()) w->Destroy(wl::IDCANCEL);
    Pump();
    app_->SetMainWindow(nullptr);
    frame_.reset();
    app_.reset();
    SetExchangeMode(mode_);
    YardFixture::TearDown();
  }
  static void Pump() {
    // Several rounds, because a message handled in one may queue another.
    for (int i = 0; i < 5; ++i) wl::testing::Pump();
  }
  static std::vector<std::string> Lines(TShipState& window) {
    std::vector<std::string> lines;
    for (int i = 0; i < window.Readiness().GetCount(); ++i) lines.push_back(window.Readiness().GetString(i));
    return lines;
  }
  // Station number 0: a window bound to no station panel, which has the
  // control rights; the fixture's station 1 has none (no control mode).
  TShipState* Open(int32_t stationNumber = 0) {
    // The window is looked up by siding and kind, not by station number. Kind 0 is the state
    // window, 1 the task window and 2 the journal. The result is null if no state window is found.
    OpenShippingWindow(key, 0, stationNumber);
    return dynamic_cast<TShipState*>(FindShippingWindow(key, 0));
  }
  std::unique_ptr<wl::TApplication> app_;
  std::unique_ptr<wl::TWindow> frame_;
  Exchange mode_ = Exchange::Field;
};

TEST_F(ShipStateWindow, ShowsTheFrontsTheReadinessAndTheNotice) {
  // The notice is set before the window opens, so the box has to show the yard's value from the
  // start.
  ASSERT_EQ(model::rpcshipSetState(key.c_str(), 1), 1);
  TShipState* window = Open();
  ASSERT_NE(window, nullptr);
  // The same siding, kind and station again: the existing window has to stay, pointer and all.
  OpenShippingWindow(key, 0, 0);
  EXPECT_EQ(FindShippingWindow(key, 0), window) << "one state window per siding and station";
  EXPECT_EQ(window->GetCaption(), "Положение на ПНП " + window->Title());
  auto* header = dynamic_cast<wl::TListView*>(wl::testing::FindControl(*window, TShipState::kHeader));
  ASSERT_NE(header, nullptr);
  ASSERT_EQ(header->GetColumnCount(), 4);
  EXPECT_EQ(plat::FromUtf8(header->GetColumnHeader(3)), "К уборке");
  ASSERT_NE(window->Fronts(), nullptr);
  EXPECT_EQ(window->Fronts()->Pages().size(), yard->fronts.size());
  EXPECT_EQ(Lines(*window), std::vector<std::string>{"Нет вагонов, готовых к уборке"});
  EXPECT_EQ(window->Notice().GetCheck(), wl::TCheckBox::BF_CHECKED);
  EXPECT_TRUE(window->Notice().IsWindowEnabled());
  EXPECT_FALSE(window->WorkButton().IsWindowEnabled()) << "no locomotive in the yard";

  // The box sets the yard's notice; a kind-9 event reads it back.
  ASSERT_TRUE(wl::testing::Click(*window, TShipState::kNotice));
  // The answer 0 shows that the click cleared the notice in the yard and not just the mark in the
  // box.
  EXPECT_EQ(model::rpcshipSetState(key.c_str(), 255), 0);
  // Set past the window, so the box is out of step with the yard until the event below arrives.
  ASSERT_EQ(model::rpcshipSetState(key.c_str(), 1), 1);
  // The second parameter is the event's kind. The first is the front's number for kind 1 and 0
  // here.
  window->SendMessage(WM_SIDING_NOTIFY, 0, 9);
  EXPECT_EQ(window->Notice().GetCheck(), wl::TCheckBox::BF_CHECKED);

  // Wagons unloading on front 1 until 14:30: its event refreshes the page
  // and the lines; a front the yard lacks is ignored.
  GameClock::Instance().Set(50700, 0);
  // The clock stands at 50700, which is 14:05, so an end at 14:30 is still ahead and the wagons
  // are not ready yet.
  TShippingFront& front = *yard->FindFront(1);
  const std::vector<int32_t> wagons = Place(front, {20000101, 20000102, 20000103});
  // The changes go into the saved records, and the window learns of them only through an event.
  for (int32_t address : wagons) {
    PnpWagon wagon(address);
    wagon.record.HREN_WAG = 2;
    wagon.record.END_TO_TIME_VAN = k1430;
    ASSERT_TRUE(wagon.Save());
  }
  // The records have already changed, so the old line also proves that an event for an unknown
  // front does not refresh the list.
  window->SendMessage(WM_SIDING_NOTIFY, 99, 1);
  EXPECT_EQ(Lines(*window), std::vector<std::string>{"Нет вагонов, готовых к уборке"}) << "front 99 has no page";
  window->SendMessage(WM_SIDING_NOTIFY, 1, 1);
  const std::vector<std::string> expected = {"Нет вагонов, готовых к уборке",
                                             "В 14:30 будет готово к уборке  0/3 кр. Всего 0/3"};
  EXPECT_EQ(Lines(*window), expected);
  // The lines are converted to the interface's text before measuring, since the width has to be
  // that of the text as drawn. The list adds 5 pixels to the widest line.
  int widest = 0;
  for (const std::string& line : expected) widest = std::max(widest, window->Readiness().TextWidth(Cp1251ToUi(line).c_str()));
  EXPECT_EQ(window->Readiness().GetHorizontalExtent(), widest + 5) << "the list scrolls across its widest line";

  ASSERT_TRUE(wl::testing::Click(*window, TShipState::kClose));
  // Lets a close that is still queued take effect before the window is looked up.
  Pump();
  EXPECT_EQ(FindShippingWindow(key, 0), nullptr);
}

TEST_F(ShipStateWindow, TheWorkButtonFollowsTheYardsLocomotiveAndTheRights) {
  // Without the control rights the box and the button are disabled and
  // the window stays open.
  TShipState* window = Open(1);
  ASSERT_NE(window, nullptr);
  // The locomotive is there and its event delivered, so the button stays disabled for the lack of
  // rights alone.
  const int32_t unit = Unit(1, 52, 1, {});
  yard->FindExhibitTrack(0)->TakeUnits(unit);
  window->SendMessage(WM_SIDING_NOTIFY, 0, 2);
  window->RightsChanged();
  Pump();
  EXPECT_FALSE(window->WorkButton().IsWindowEnabled());
  EXPECT_FALSE(window->Notice().IsWindowEnabled());
  // The same pointer: a change of rights updates the window and does not replace it.
  EXPECT_EQ(FindShippingWindow(key, 0), window);

  // Asked for at another station number, the window is made anew.
  window = Open(0);
  // The pointer from station 1 is given up here. The new window enables its button without any
  // event, so it reads the yard when it is made.
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->StationNumber(), 0);
  EXPECT_TRUE(window->WorkButton().IsWindowEnabled()) << "a locomotive in the yard";
  ASSERT_TRUE(wl::testing::Click(*window, TShipState::kWork));
  Pump();
  EXPECT_NE(FindShippingWindow(key, 1), nullptr) << "the task window";
  ASSERT_TRUE(wl::testing::Click(*window, TShipState::kJournal));
  Pump();
  EXPECT_NE(FindShippingWindow(key, 2), nullptr) << "the journal";
}

// The siding menu's items, each enabled as its command runs.
TEST_F(ShipStateWindow, TheSidingMenuOpensTheWindowsItsItemsOffer) {
  // An unknown siding gives an empty list, not a list of disabled items.
  EXPECT_TRUE(SidingMenuItems("нет такого", 0).empty());
  // The rows are in menu order. The notice depends on the rights, while the state and the journal
  // are open to anyone. The work item is disabled in both columns because the yard has no
  // locomotive, whatever the rights.
  struct Case {
    unsigned command;
    bool withRights, withoutRights;
  } const cases[] = {{kCmSidingNotice, true, false},
                     {kCmSidingState, true, true},
                     {kCmSidingWork, false, false},
                     {kCmSidingJournal, true, true}};
  for (int32_t station : {0, 1}) {
    const std::vector<wl::TMenuItem> items = SidingMenuItems(key, station);
    // Has to hold before the loop, which uses the item's index to pick its row in the cases.
    ASSERT_EQ(items.size(), 4u);
    for (size_t i = 0; i < items.size(); ++i) {
      const bool enabled = station == 0 ? cases[i].withRights : cases[i].withoutRights;
      EXPECT_EQ(items[i].id, cases[i].command);
      EXPECT_EQ(!items[i].grayed, enabled) << cases[i].command << " at station " << station;
      // The grayed mark and the command's own check must agree, or an item could look usable and
      // do nothing.
      EXPECT_EQ(SidingCommandEnabled(key, cases[i].command, station), enabled) << cases[i].command;
    }
  }
  EXPECT_FALSE(RunSidingCommand(key, kCmSidingWork, 0)) << "no locomotive: the disabled item does nothing";
  EXPECT_FALSE(RunSidingCommand(key, kCmSidingNotice, 1)) << "no rights";
  // A refused command must leave nothing behind, neither a task window nor a question box.
  EXPECT_EQ(FindShippingWindow(key, 1), nullptr);
  EXPECT_TRUE(TUserBox::OpenBoxes().empty());
  ASSERT_TRUE(RunSidingCommand(key, kCmSidingState, 0));
  EXPECT_NE(dynamic_cast<TShipState*>(FindShippingWindow(key, 0)), nullptr);
  ASSERT_TRUE(RunSidingCommand(key, kCmSidingJournal, 0));
  EXPECT_NE(FindShippingWindow(key, 2), nullptr);
  // The notice command opens a box with a question, so what it leaves to check is an open box and
  // not a shipping window.
  ASSERT_TRUE(RunSidingCommand(key, kCmSidingNotice, 0));
  EXPECT_EQ(TUserBox::OpenBoxes().size(), 1u) << "the notice question";
}

// The siding menu left open hears the siding's messages: kinds 2 to 5
// enable its items anew and show it again when they changed; other kinds,
// an unchanged state or a closed menu show nothing.
TEST_F(ShipStateWindow, AnOpenSidingMenuIsShownAgainWhenItsItemsChange) {
  // One entry for each time the menu is shown, so the length tells whether an event showed it
  // again.
  std::vector<std::vector<wl::TMenuItem>> shown;
  wl::testing::SetPopupMenuHook([&shown](const std::vector<wl::TMenuItem>& items) {
    shown.push_back(items);
    // The menu counts as still open after the hook returns; otherwise the later events would find
    // no menu to refresh.
    return wl::testing::kPopupLeftOpen;
  });
  const auto workEnabled = [](const std::vector<wl::TMenuItem>& items) {
    for (const wl::TMenuItem& item : items)
      if (item.id == kCmSidingWork) return !item.grayed;
    // A menu without the work item counts as one where it is disabled.
    return false;
  };
  // Hands the event straight to the siding's delivery, so its effect can be checked as soon as the
  // call returns.
  const auto deliver = [this](uint32_t kind) {
    SidingMessage message;
    message.kind = kind;
    message.key = yard->sidingKey;
    DeliverSidingEvent(yard, message);
  };
  ShowSidingPopup(*frame_, key, 0, wl::TPoint(40, 50));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_FALSE(workEnabled(shown[0])) << "no locomotive yet";
  deliver(3);
  EXPECT_EQ(shown.size(), 1u) << "nothing changed: the menu stays as it is";

  // The locomotive arrives without an event of its own, so the open menu is out of date until a
  // kind that refreshes it comes.
  yard->FindExhibitTrack(0)->TakeUnits(Unit(1, 52, 1, {}));
  deliver(6);
  EXPECT_EQ(shown.size(), 1u) << "kind 6 does not refresh the menu";
  // Kind 2 comes first and finds the change, taking the count from 1 to 2. Kind 5 then finds the
  // items already up to date and leaves it at 2.
  for (uint32_t kind : {2u, 5u}) {
    const size_t before = shown.size();
    deliver(kind);
    if (kind == 2) {
      ASSERT_EQ(shown.size(), before + 1) << "the locomotive enables the work item";
      EXPECT_TRUE(workEnabled(shown.back()));
    } else {
      EXPECT_EQ(shown.size(), before) << "shown again only on a change";
    }
  }
  // Makes sure the menu is still open, so that the close below is what ends the refreshing.
  EXPECT_TRUE(wl::PopupMenuOpen(wl::LastPopupMenu()));

  // Closed, the menu is not shown again, though the locomotive left.
  wl::ClosePopupMenu(wl::LastPopupMenu());
  TExhibitPath* track = yard->FindExhibitTrack(0);
  // The locomotives are removed through the unit's record, so the track has to be reloaded before
  // it sees that they are gone.
  PnpUnit unit(track->record);
  for (int32_t locomotive : unit.Members(MemberKind::Locomotives)) ASSERT_TRUE(unit.RemoveMember(locomotive));
  track->Reload();
  // Proves that the work item really changed. Without this, the unchanged count below could just
  // mean there was nothing to show.
  ASSERT_FALSE(SidingCommandEnabled(key, kCmSidingWork, 0)) << "the locomotive is gone";
  deliver(4);
  // The first showing and the one after kind 2.
  EXPECT_EQ(shown.size(), 2u);
  // The hook refers to the local list, so it must be removed before the list goes out of scope.
  wl::testing::SetPopupMenuHook(nullptr);
}

}  // namespace

