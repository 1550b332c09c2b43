// The panels of a "Setun" desk on the sample polygon, offscreen: the
// identifiers of the route buttons, their commands on the command road and
// their availability, the station openers, the bounds of a description, the
// title bar's tool bar and the game time switch.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Operator/SetunMonitors.h"
#include "SetunDesk/PanelDescriptions.h"
#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "SetunDesk/SetunPanels.h"
#include "SetunDesk/TitleBar.h"
#include "engine/CommandRoad.h"
#include "interlocking/RouteRequestSetup.h"
#include "movement/InitialState.h"
#include "qzlib/ByteImage.h"
#include "qzlib/GameClock.h"
#include "qzlib/Exchange.h"
#include "Simulate/SimulationClock.h"
#include "wl/geometry.h"
#include "wl/mdi.h"
#include "wl/menu.h"
#include "vel/CommandIds.h"
#include "sample_route_fixture.h"
#include "qzlib/Packed.h"

namespace {

// Leaves the item's name unset; for a root, Description fills it in.
PanelItem Item(int32_t kind, double x, double y, double w, double h, uint32_t flags = 0, std::string caption = {},
               std::string list = {}) {
  PanelItem i;
  i.kind = kind;
  i.x = x;
  i.y = y;
  i.width = w;
  i.height = h;
  i.flags = flags;
  i.caption = std::move(caption);
  i.buttonList = std::move(list);
  return i;
}

// Replaces the children the parent had. Parent and children are taken by value, so calls nest into
// a whole tree in one expression.
PanelItem With(PanelItem parent, std::vector<PanelItem> children) {
  parent.children = std::move(children);
  return parent;
}

PanelDescription Description(std::string name, std::string station, PanelItem root) {
  PanelDescription d;
  d.name = std::move(name);
  d.root = std::move(root);
  // The station code travels in the name of the root item, so it is set after the root is moved
  // in; the other way round the move would overwrite it. The menu and the title bar pass no code.
  d.root.name = std::move(station);
  return d;
}

// Goes through the written table form rather than handing the structures over, so the tests that
// use it also exercise writing and reading of descriptions.
void LoadPanels(const std::vector<PanelDescription>& descriptions) {
  qz::ByteWriter out;
  // The count comes first, ahead of the entries.
  out.U32(static_cast<uint32_t>(descriptions.size()));
  for (const PanelDescription& d : descriptions) WritePultExtEntry(out, PultExtEntryOf(d));
  const std::string bytes = out.Take();
  LoadPultExtTable(bytes);
}

// Березино's panel: a group of buttons by list (3000), a group by route
// state (4000), a single command outside both and a station opener.
PanelDescription BerezinoPanel() {
  return Description(
      "Березино", "12340",
      With(Item(kPanelFrame, 0, 0, 8, 1.2, 0, "Пульт"),
           {With(Item(kPanelGroupBox, 0, 0.2, 3, 1, kGroupByButtons, "Маршруты"),
                 {Item(kPanelButton, 0.1, 0.5, 1, 0.4, kRouteTwoRequests, "Ч", "^Ч,^Ч2")}),
            With(Item(kPanelGroupBox, 3, 0.2, 3, 1, kGroupByState, "Отмена"),
                 {Item(kPanelButton, 3.1, 0.5, 1, 0.4, kRouteTwoRequests, "Ч2", "^Ч,^Ч2")}),
            Item(kPanelButton, 6.2, 0.5, 0.8, 0.4, 0, "x", "xЧ\x01"),
            Item(kPanelButton, 7.1, 0.5, 0.8, 0.4, kButtonOpensStation, "Оз", "12350")}));
}

// Every text the road was given, in order.
std::vector<std::string>& Sent() {
  // One list for the whole test process, since the sink is a plain function with no object to
  // write to; SetUp therefore empties it for each test.
  static std::vector<std::string> sent;
  return sent;
}
// Notes the text and changes nothing in the model, so a test that needs a route to be set must set
// it by other means.
const char* RecordingSink(uint8_t*, uint32_t, const char* text, int, int, int, int) {
  Sent().push_back(text);
  return nullptr;
}

class SetunPanelTest : public SampleRouteFixture {
 protected:
  void SetUp() override {
    // A fatal failure in the base set-up ends this one here, so the panels are not built on a
    // half-made sample.
    ASSERT_NO_FATAL_FAILURE(SampleRouteFixture::SetUp());
    Sent().clear();
    // Only the object is made here. Its window is created by the first Make, together with the
    // first panel.
    host_ = std::make_unique<wl::TWindow>(nullptr, "desk");
    host_->Attr.Style = wl::WS_VISIBLE;
    host_->Attr.W = 1000;
    host_->Attr.H = 400;
  }
  void TearDown() override {
    // The host goes first, while the panel table and the sample its panels were built from still
    // stand.
    host_.reset();
    // Replaces the table with an empty one, so the descriptions of one test do not reach the next.
    LoadPultExtTable({});
    SampleRouteFixture::TearDown();
  }
  template <class Panel, class... A>
  Panel* Make(A&&... a) {
    auto* panel = new Panel(host_.get(), std::forward<A>(a)...);
    // Creating the host also creates the panel already attached to it. Once the host has a window,
    // a further panel has to be created by itself.
    if (!host_->IsWindow()) host_->Create();
    else panel->Create();
    return panel;
  }
  // Gives the first match. A missing caption is recorded as a non-fatal failure and null is
  // returned, so a test that goes on to use the button asserts on it first where it matters.
  static CRouteButton* ButtonWithCaption(CBase_Trn_DC_Setun_Win& panel, const std::string& caption) {
    for (CRouteButton* b : panel.RouteButtons())
      if (b->GetCaption() == caption) return b;
    ADD_FAILURE() << caption;
    return nullptr;
  }
  static void Press(CRouteButton* b) { static_cast<wl::TButton*>(b)->Click(); }

  // A press through this road acts on the simulated station, so tests can look at the signals
  // afterwards.
  CommandRoad road_{RoadMode::LocalModel, &SimExecuteCommand};
  // A press through this road only leaves its texts in Sent(), which shows the exact commands and
  // their order.
  CommandRoad recording_{RoadMode::FieldEquipment, &RecordingSink};
  std::unique_ptr<wl::TWindow> host_;
};

TEST_F(SetunPanelTest, IdentifiersFollowTheItemNumbersAndTheGroupFrames) {
  // The second station's one button stands outside any group and counts from its own root, which
  // shows that numbering starts afresh for each panel.
  LoadPanels({BerezinoPanel(), Description("Озёрная", "12350",
                                           With(Item(kPanelFrame, 0, 0, 3, 1), {Item(kPanelButton, 0, 0.5, 1, 0.4, 0, "Н")}))});
  ASSERT_TRUE(IsSetunPanelMode());
  auto* berezino = Make<CPult_Trn_DC_Setun_Win>(1, road_);
  auto* ozernaya = Make<CPult_Trn_DC_Setun_Win>(2, road_);
  // The root is number 2; the items count on in depth-first order.
  struct Case {
    CBase_Trn_DC_Setun_Win* panel;
    const char* caption;
    int id;
  } cases[] = {
      {berezino, "Ч", 3004},
      {berezino, "Ч2", 4006},
      {berezino, "x", 6007},
      {berezino, "Оз", 5008},
      {ozernaya, "Н", 6003},
  };
  // In Березино's panel the first group is 3, Ч 4, the second group 5, Ч2 6, x 7 and Оз 8. The
  // thousands come from the place or purpose of the button: 3000 in the list group, 4000 in the
  // state group, 5000 for an opener, 6000 for a button outside a group. Озёрная's button is item
  // 3, hence 6003.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    const CRouteButton* b = ButtonWithCaption(*c.panel, c.caption);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetId(), c.id);
    EXPECT_EQ(b->GetWindowRect().Width() > 0, true);
  }
  // The description is 1.2 units high and the bound is in pixels, so this checks that the height
  // was scaled and not merely copied.
  EXPECT_GT(berezino->PanelHeight(), 100);
}

TEST_F(SetunPanelTest, AButtonOfTheListGroupSetsItsRouteOnTheRoadAndIsRefusedWhenTheRouteCannotBeSet) {
  LoadPanels({BerezinoPanel()});
  auto* panel = Make<CPult_Trn_DC_Setun_Win>(1, road_);
  CRouteButton* entry = ButtonWithCaption(*panel, "Ч");
  ASSERT_NE(entry, nullptr);
  // A zero route means the two names matched no route; the rest of the test would then prove
  // nothing.
  ASSERT_NE(qz::Value(entry->first.route), 0u) << "the route of ^Ч, ^Ч2";
  EXPECT_EQ(qz::Value(entry->names), (std::vector<std::string>{A("^Ч"), A("^Ч2")}));
  // Set before both halves of the test, so that the occupied track is the only difference between
  // the refusal and the success.
  State(A("4")) = 2;

  // An occupied track: the road's trial refuses the route, the button is
  // disabled and a press sets nothing.
  State(A("IIП")) = 1;
  // Writing a state does not touch the buttons; their availability is worked out again only on a
  // refresh.
  panel->RefreshRouteButtons();
  EXPECT_FALSE(entry->IsWindowEnabled());
  Press(entry);
  EXPECT_NE(State(A("Ч")), 1) << "the signal stays closed";
  // Asks for the route directly, past the disabled button, so the refusal is seen to come from the
  // route itself as well.
  EXPECT_EQ(rpcsetRouteButton(static_cast<int32_t>(entry->first.route), 7), 0);

  State(A("IIП")) = 0;
  // With the track free the same button must come back; being refused once leaves no mark on it.
  panel->RefreshRouteButtons();
  EXPECT_TRUE(entry->IsWindowEnabled());
  Press(entry);
  EXPECT_EQ(State(A("Ч")), 1) << "the entry signal opens";
  // The same call that gave 0 for the refused route gives a nonzero result now that the route
  // stands.
  EXPECT_NE(rpcsetRouteButton(static_cast<int32_t>(entry->first.route), 7), 0);
  // Set, it cannot be set again.
  EXPECT_FALSE(entry->IsWindowEnabled());
}

TEST_F(SetunPanelTest, AButtonOfTheStateGroupSetsOrCancelsByTheRouteState) {
  LoadPanels({BerezinoPanel()});
  // On the recording road the first press sends its commands but sets no route, so the state for
  // the second half is made by hand below.
  auto* panel = Make<CPult_Trn_DC_Setun_Win>(1, recording_);
  CRouteButton* byState = ButtonWithCaption(*panel, "Ч2");
  ASSERT_NE(byState, nullptr);
  Press(byState);
  // Setting sends the clearing command twice and then both names of the route in the order of the
  // list.
  EXPECT_EQ(Sent(), (std::vector<std::string>{A("nabor_can"), A("nabor_can"), A("^Ч"), A("^Ч2")})) << "not set: set it";
  Sent().clear();
  State(A("4")) = 2;
  // The fixture's own button calls set the route in the model, which is what the state group looks
  // at to choose between setting and cancelling.
  Button(A("^Ч"), 1);
  Button(A("^Ч2"), 1);
  // Without an open signal the next press would take the setting branch again, and the cancelling
  // branch would go untested.
  ASSERT_EQ(State(A("Ч")), 1);
  Press(byState);
  // Cancelling names only the first button of the route, after one clearing command and the cancel
  // command.
  EXPECT_EQ(Sent(), (std::vector<std::string>{A("nabor_can"), A("route_can"), A("^Ч")})) << "set: cancel it";
  // The single command sends its one name; a list button of an unknown
  // route sends nothing at all.
  Sent().clear();
  // The button's list ends in a \x01 character, which must not appear in the text sent.
  Press(ButtonWithCaption(*panel, "x"));
  EXPECT_EQ(Sent(), (std::vector<std::string>{A("xЧ")}));
}

TEST_F(SetunPanelTest, StationOpenersAndTokensFromTheDescription) {
  PanelDescription d = BerezinoPanel();
  // A token longer than eleven characters leaves the button without names.
  d.root.children.push_back(Item(kPanelButton, 0.1, 0.9, 1, 0.2, kRouteTwoRequests, "long", "^Ч,очень_длинное_имя"));
  // An opener with a code that no station of the sample has; it is built all the same, but
  // disabled.
  d.root.children.push_back(Item(kPanelButton, 7.1, 0.9, 0.8, 0.2, kButtonOpensStation, "none", "99999"));
  LoadPanels({d});
  auto* panel = Make<CPult_Trn_DC_Setun_Win>(1, recording_);
  // One token of 17 characters discards the whole list: ^Ч alone would be a valid name, yet it is
  // not kept either.
  EXPECT_TRUE(ButtonWithCaption(*panel, "long")->names.empty());
  EXPECT_EQ(qz::Value(ButtonWithCaption(*panel, "long")->first.route), 0u);
  Press(ButtonWithCaption(*panel, "long"));
  EXPECT_TRUE(Sent().empty());
  // Only Березино's description is loaded here, so an opener is enabled for a known station even
  // when that station has no panel description.
  EXPECT_EQ(ButtonWithCaption(*panel, "Оз")->State(), CRouteButton::Decision::Enabled);
  EXPECT_EQ(ButtonWithCaption(*panel, "none")->State(), CRouteButton::Decision::Disabled);
}

TEST_F(SetunPanelTest, DescriptionsFromFilesAreBounded) {
  // A tree deeper than the bound is built down to it; a control off the
  // panel is cut to it; an empty root gives an empty panel.
  PanelItem deep = Item(kPanelButton, 0.1, 0.1, 0.2, 0.2, 0, "deep");
  // Wraps the button in four more group boxes than the bound allows, which puts it below the
  // deepest level that is built.
  for (int i = 0; i < kMaxPanelDepth + 4; ++i) deep = With(Item(kPanelGroupBox, 0, 0, 4, 1), {deep});
  // The second item has a width of 1e9 and a height of -5, to try both ends of the clipping: past
  // the right edge and below zero.
  PanelDescription d = Description("Березино", "12340",
                                   With(Item(kPanelFrame, 0, 0, 4, 1), {deep, Item(kPanelButton, 2, 0.5, 1e9, -5, 0, "wide")}));
  LoadPanels({d, Description("Меню", "", Item(kPanelFrameNoCaption, 0, 0, 4, 1))});
  auto* panel = Make<CPult_Trn_DC_Setun_Win>(1, road_);
  // The outer groups are built, but the button inside them lies beyond the bound and must be
  // absent.
  for (CRouteButton* b : panel->RouteButtons()) EXPECT_NE(b->GetCaption(), "deep");
  const CRouteButton* wide = ButtonWithCaption(*panel, "wide");
  ASSERT_NE(wide, nullptr);
  EXPECT_LE(qz::Value(wide->Attr.X + wide->Attr.W), panel->Attr.W);
  EXPECT_GE(qz::Value(wide->Attr.H), 0);
  auto* menu = Make<CMenu_DC_Setun>(1, road_);
  // Separates an empty description from a missing one: the menu was found by its name although it
  // holds no buttons.
  EXPECT_TRUE(menu->HasDescription());
  EXPECT_TRUE(menu->RouteButtons().empty());
}

TEST_F(SetunPanelTest, TheTitleBarOfAPupilHasNoSpeedListAndTheSwitchKeepsItsButtonsUpToDate) {
  // The menu toggle is the one item the bar cannot do without here: its constructor makes the tool
  // controls only when the toggle exists.
  const PanelDescription title = Description(
      "Заголовок", "", With(Item(kPanelFrameNoCaption, 0, 0, 9, 0.4), {Item(kPanelButton, 0, 0, 0.3, 0.3, kButtonMenuToggle)}));
  LoadPanels({BerezinoPanel(), title});
  {
    // The mode matters only while the bar is constructed, so it is put back before the checks.
    SetExchangeMode(Exchange::Pupil);
    // A local object, inside braces so that it is gone before the next bar is made. The
    // constructor deletes the bar that is still current, which must not happen to an object on the
    // stack.
    CTopMenu_DC_Setun pupil(host_.get(), 1, road_);
    SetExchangeMode(Exchange::Local);
    EXPECT_EQ(qz::Value(pupil.speedList), nullptr);
    EXPECT_EQ(qz::Value(pupil.stop), nullptr);
    ASSERT_NE(qz::Value(pupil.graph), nullptr) << "the tool bar starts with the graph button";
    // With no speed list and no pause pair, the graph button takes the first place, 3 pixels after
    // the toggle.
    EXPECT_EQ(qz::Value(pupil.graph->Attr.X), pupil.MenuToggle()->Attr.X + pupil.MenuToggle()->Attr.W + 3);
  }
  auto* bar = Make<CTopMenu_DC_Setun>(1, road_);
  ASSERT_NE(qz::Value(bar->speedList), nullptr);
  EXPECT_EQ(CTopMenu_DC_Setun::Current(), bar);
  EXPECT_FALSE(bar->stop->IsWindowVisible()) << "the tool bar starts hidden";
  GameClock& clock = GameClock::Instance();
  // A known starting speed, so that the later choice of 3 is a real change.
  clock.SetSpeed(1);
  // The shown flag belongs to the process and not to the bar, so the test presses the toggle once
  // more at the end to leave it hidden.
  bar->MenuToggle()->Click();
  EXPECT_TRUE(bar->stop->IsWindowVisible());
  EXPECT_FALSE(bar->resume->IsWindowVisible());

  // The resume button does nothing while the clock runs; the stop button
  // pauses it, and the buttons show the state after each toggle.
  bar->resume->Click();
  // The click reaches the handler even though the button is hidden, so it is the handler's check
  // of the clock that must ignore it.
  EXPECT_FALSE(clock.IsPaused());
  bar->stop->Click();
  ASSERT_TRUE(clock.IsPaused());
  const int32_t stopped = clock.Now();
  // The pause itself copies the clock's second to the model second, with no timer tick in between.
  EXPECT_EQ(CurrentModelSecond(), stopped);
  EXPECT_FALSE(bar->stop->IsWindowVisible());
  EXPECT_TRUE(bar->resume->IsWindowVisible());
  // While real time goes on, the game second holds.
  const int64_t start = GameClock::PlatformRealTime();
  // Bounds the busy wait below, should the platform's time stand still.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The count is in units of 100 nanoseconds, so this is 1.2 seconds: longer than one game second
  // at speed 1, so a clock that still ran would show a different value.
  while (GameClock::PlatformRealTime() - start < 12'000'000) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "waited for real time to pass 1.2 s";
  }
  EXPECT_EQ(clock.Now(), stopped);
  bar->resume->Click();
  EXPECT_FALSE(clock.IsPaused());
  EXPECT_EQ(CurrentModelSecond(), stopped) << "the game goes on from the second where it stopped";
  EXPECT_TRUE(bar->stop->IsWindowVisible());

  // Choosing "3" sets the speed.
  ASSERT_EQ(bar->speedList->GetCount(), 10);
  // Item 2 is speed 3, as the list starts at 1.
  bar->speedList->SetSelIndex(2);
  // Hands the bar the notification of an accepted choice directly; the bar then reads the selected
  // item, so the selection has to be made first.
  bar->EvCommand(kSpeedListId, bar->speedList->GetHandle(), 9);
  EXPECT_EQ(clock.RunningSpeed(), 3);
  // The main menu button pops up the main frame's menu.
  {
    auto* client = new wl::TMDIClient;
    wl::TMDIFrame main("main", 0u, *client);
    main.SetMenu(std::make_unique<wl::TMenu>(std::vector<wl::TMenuItem>{wl::TMenu::MakeCommand(kCmExit, "Выход")}));
    ASSERT_TRUE(main.Create());
    // The menu button finds the frame through this pointer and not through its own parents.
    SetSetunMainWindow(&main);
    // The number is compared with its earlier value because popups of earlier tests may have
    // raised it already.
    const unsigned before = wl::LastPopupMenu();
    ASSERT_FALSE(bar->tools.empty());
    // The main menu button is the last one the constructor adds to the tools.
    bar->tools.back()->Click();
    EXPECT_GT(wl::LastPopupMenu(), before) << "the main menu popped up";
    // The frame is a local object; the pointer must be cleared before it goes out of scope.
    SetSetunMainWindow(nullptr);
  }
  bar->MenuToggle()->Click();
  EXPECT_FALSE(bar->stop->IsWindowVisible()) << "a second press hides the tool bar";
}

// The sample's Setun desk as mkcomposition writes it (--panels) and the
// program loads it from the composition's table "T.PultExt".
class SetunSampleDeskTest : public SetunPanelTest {
 protected:
  // Set in the constructor, which GoogleTest runs before SetUp, so the argument is in place when
  // the base fixture starts.
  SetunSampleDeskTest() { toolArgs_ = {std::string("--panels=") + VEL_SAMPLE_POLYGON + "/setun-panels.txt"}; }
};

TEST_F(SetunSampleDeskTest, TheWrittenDescriptionsReadBackAndTheRouteButtonOfChSetsItsRoute) {
  const std::optional<std::string>& table = TheCompositionTables().PultExt;
  ASSERT_TRUE(table.has_value()) << "the composition carries T.PultExt";
  LoadPultExtTable(*table);
  ASSERT_TRUE(IsSetunPanelMode());
  // The station with a panel description of its own changes to mode 4, while the one without keeps
  // mode 2; the two checks of PanelDescriptionFor below match this.
  EXPECT_EQ(StationRouteButtonMode(1), 4) << "Березино is of kind 4";
  EXPECT_EQ(StationRouteButtonMode(2), 2) << "Озёрная keeps its kind";
  // The table of cases below points into these optionals, so they must outlive it.
  const std::optional<PanelDescription> own = PanelDescriptionFor(1);
  ASSERT_TRUE(own.has_value());
  EXPECT_FALSE(PanelDescriptionFor(2).has_value());
  const std::optional<PanelDescription> menu = PanelDescriptionByName(kMenuPanelName);
  const std::optional<PanelDescription> title = PanelDescriptionByName(kTitlePanelName);
  ASSERT_TRUE(menu.has_value());
  ASSERT_TRUE(title.has_value());
  EXPECT_EQ(own->name, "Пульт Березино");
  EXPECT_EQ(own->root.name, "12340");
  // Every item where the description file puts it: its path of child
  // indexes, kind, caption, flags, button list and rectangle.
  struct Case {
    const PanelDescription* panel;
    std::vector<size_t> path;
    int32_t kind;
    std::string caption;
    uint32_t flags;
    std::string list;
    double x, y, w, h;
  } const cases[] = {
      {&*own, {}, kPanelFrame, "Пульт Березино", 0, "", 0, 0, 3, 0.9},
      {&*own, {0}, kPanelGroupBox, "Маршруты", kGroupByButtons, "", 0.05, 0.25, 1.4, 0.6},
      {&*own, {0, 0}, kPanelButton, "Ч", kRouteTwoRequests, "^Ч,^Ч2", 0.15, 0.45, 1.1, 0.3},
      {&*own, {1}, kPanelText, "", kShowStationName, "", 1.6, 0.45, 1.3, 0.3},
      {&*menu, {0}, kPanelButton, "Озёрная", kButtonOpensStation, "12350", 0.05, 0.04, 1.1, 0.27},
      {&*menu, {1}, kPanelText, "", kShowDate, "", 1.6, 0.04, 1.3, 0.27},
      {&*title, {}, kPanelFrameNoCaption, "", 0, "", 0, 0, 4, 0.3},
      {&*title, {0}, kPanelButton, "", kButtonMenuToggle, "", 0, 0, 0.25, 0.25},
      {&*title, {1}, kPanelText, "", kShowClock, "", 3.1, 0.02, 0.8, 0.25},
  };
  // Walks from the root along the child indexes: an empty path is the root itself, and {0, 0} is
  // the first child of its first child.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.panel->name + " " + testing::PrintToString(c.path));
    const PanelItem* item = &c.panel->root;
    for (size_t i : c.path) {
      // Fatal, because the next line would index past the children of an item that was read back
      // short.
      ASSERT_LT(i, item->children.size());
      item = &item->children[i];
    }
    EXPECT_EQ(item->kind, c.kind);
    EXPECT_EQ(item->caption, c.caption);
    EXPECT_EQ(item->flags, c.flags);
    EXPECT_EQ(item->buttonList, c.list);
    // Allows a difference of a few last digits only; coordinates such as 0.05 would fail if they
    // had been narrowed to float on the way.
    EXPECT_DOUBLE_EQ(item->x, c.x);
    EXPECT_DOUBLE_EQ(item->y, c.y);
    EXPECT_DOUBLE_EQ(item->width, c.w);
    EXPECT_DOUBLE_EQ(item->height, c.h);
  }
  // The paths above visit only expected items; the counts catch an extra one beside them.
  EXPECT_EQ(own->root.children.size(), 2u);
  EXPECT_EQ(menu->root.children.size(), 2u);
  EXPECT_EQ(title->root.children.size(), 2u);

  // The panel built from it: Ч's button is of the 3000 range and sets the
  // entry route onto IIП through the road.
  auto* panel = Make<CPult_Trn_DC_Setun_Win>(1, road_);
  CRouteButton* entry = ButtonWithCaption(*panel, "Ч");
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(IsSetunByButtonsId(entry->GetId())) << entry->GetId();
  ASSERT_NE(qz::Value(entry->first.route), 0u) << "the route of ^Ч, ^Ч2";
  State(A("4")) = 2;
  // The button was built before the state was changed, so it must be refreshed before its
  // availability means anything.
  panel->RefreshRouteButtons();
  ASSERT_TRUE(entry->IsWindowEnabled());
  Press(entry);
  EXPECT_EQ(State(A("Ч")), 1) << "the entry signal opens";
}

TEST(SetunTitleRows, ControlsAreOrderedByRowsAndTheFirstRowFillsTheWidth) {
  using R = wl::TRect;
  // Two rows: the date and the clock above, a button below.
  const std::vector<R> collected{R(200, 0, 260, 20), R(10, 0, 80, 20), R(10, 24, 60, 44), R(100, 0, 150, 20)};
  // Control 0 is placed first; 1 lies to its left and goes before it; 2 is a row lower and goes
  // last; 3 starts right of 1 and left of 0, so it lands between them.
  EXPECT_EQ(TitleLayoutOrder(collected), (std::vector<size_t>{1, 3, 0, 2}));
  struct Case {
    const char* what;
    std::vector<R> ordered;
    R client;
    int toggleBottom;
    std::vector<R> expected;
    int height;
  } cases[] = {
      {"the second control takes the room, the later ones move", {R(10, 0, 80, 20), R(100, 0, 150, 20), R(200, 0, 260, 20), R(10, 24, 60, 44)},
       R(0, 0, 300, 50), 24, {R(10, 0, 80, 20), R(100, 0, 190, 20), R(240, 0, 300, 20), R(50, 24, 100, 44)}, 50},
      {"a bar too low grows to its last row", {R(10, 0, 80, 20), R(10, 24, 60, 44)}, R(0, 0, 80, 30), 24,
       {R(10, 0, 80, 20), R(10, 24, 60, 44)}, 44},
      {"one control: nothing moves", {R(10, 0, 80, 20)}, R(0, 0, 300, 30), 24, {R(10, 0, 80, 20)}, 30},
  };
  // In the first case the upper row ends at 260 in a client of 300, so the shift is 40, and the
  // height stays 50 because the last row ends at 44. In the second the shift is 0 and the height
  // is the largest of 30, 44 and 24 + 2, that is 44. The third returns before any of this.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TitleRowLayout layout = LayoutTitleRows(c.ordered, c.client, c.toggleBottom);
    EXPECT_EQ(qz::Value(layout.controls), c.expected);
    EXPECT_EQ(qz::Value(layout.requiredHeight), c.height);
  }
}

}  // namespace

namespace {

// A desktop of four monitors side by side.
class FourMonitors : public TScreenFacts {
 public:
  bool DisplayDevice(unsigned, TDisplayDevice&) override { return false; }
  bool DisplaySettings(unsigned, wl::TPoint&, wl::TSize&) override { return false; }
  // Any rectangle or point is reported on monitor 0, so a window can reach another monitor only by
  // an explicit index.
  int MonitorFromRect(const wl::TRect&) override { return 0; }
  int MonitorFromPoint(const wl::TPoint&) override { return 0; }
  bool MonitorInfo(int monitor, wl::TRect& monitorRect, wl::TRect& workArea) override {
    // An index outside 0 to 3 fails and leaves both rectangles as they were.
    if (monitor < 0 || monitor >= 4) return false;
    // The work area equals the whole monitor, so no taskbar has to be allowed for. Monitor 2 spans
    // 2560 to 3840.
    monitorRect = workArea = wl::TRect(1280 * monitor, 0, 1280 * (monitor + 1), 1024);
    return true;
  }
  wl::TPoint CursorPos() override { return {0, 0}; }
  wl::TSize ScreenSize() override { return {1280, 1024}; }
  wl::TSize FullScreenSize() override { return {1280, 1024}; }
  bool TaskbarRect(wl::TRect&) override { return false; }
  wl::TRect DesktopClientRect() override { return {0, 0, 1280, 1024}; }
};

class SetunArrangeTest : public SampleRouteFixture {
 protected:
  // Three kinds of window are listed for four monitors; the first test below expects stations in
  // both of the last two slots.
  std::string MoreSettings() const override { return "[Раскладка окон для Сетуни]\r\nПорядокОкон=график,табло,станция\r\n"; }
  void TearDown() override {
    // Both pointers lead to objects of the test or the fixture, so they are cleared before the
    // next test can use them.
    SetSetunMainWindow(nullptr);
    SetScreenFacts(nullptr);
    SampleRouteFixture::TearDown();
  }
  FourMonitors monitors_;
};

// The graph goes to its monitor, the stations of the polygon (none of them
// a dispatch post) to the station monitors in order.
TEST_F(SetunArrangeTest, TheWindowsOfTheSlotsOpenOnceTheMainWindowIsThere) {
  // Comes before the set-up, which lays out its slots from the monitors reported here.
  SetScreenFacts(&monitors_);
  SetupSetunMonitors();
  // The slots exist already, but without a main window nothing is opened; the same call succeeds
  // further down, so the early one does no harm.
  EXPECT_TRUE(ArrangeSetunWindows().empty()) << "no main window yet";
  wl::TWindow main(nullptr, "main");
  main.Attr.Style = wl::WS_VISIBLE;
  ASSERT_TRUE(main.Create());
  SetSetunMainWindow(&main);
  const auto graph = static_cast<int32_t>(kCmTrainGraphWindow);
  // Three identifiers come back for four slots, the graph's own and the two that follow it.
  EXPECT_EQ(ArrangeSetunWindows(), (std::vector<int32_t>{graph, graph + 1, graph + 2}));
  EXPECT_EQ(qz::Value(SetunMonitorSlots()[2].stationCode), 12340);
  EXPECT_EQ(qz::Value(SetunMonitorSlots()[3].stationCode), 12350);
  EXPECT_TRUE(DcSetunButtonIsOn(12340));
  EXPECT_EQ(SetunStationCode(0), -1) << "the sample has no dispatch post";
}

// A window goes onto its slot's monitor, clipped to the MDI client; no
// slot, no place.
TEST_F(SetunArrangeTest, AWindowIsPutOnTheMonitorOfItsSlot) {
  SetScreenFacts(&monitors_);
  SetupSetunMonitors();
  auto* client = new wl::TMDIClient;
  wl::TMDIFrame frame("frame", 0u, *client);
  frame.Attr.X = 0;
  frame.Attr.Y = 0;
  // As wide as the four monitors together, so the client area reaches the one the child is sent
  // to.
  frame.Attr.W = 4 * 1280;
  frame.Attr.H = 1024;
  ASSERT_TRUE(frame.Create());
  frame.Show(wl::SW_SHOWNORMAL);
  auto* child = new wl::TMDIChild(*client, "station");
  ASSERT_TRUE(child->Create());
  // Brought to screen coordinates, because the child's window rectangle and the monitors are given
  // in them.
  const wl::TRect area(client->ClientToScreen({0, 0}), client->GetClientRect().Size());
  // Otherwise the clipped rectangle would be empty and the comparison below would say nothing.
  ASSERT_GT(area.right, 2 * 1280) << "the client reaches the third monitor";
  ASSERT_TRUE(PlaceOnMonitor(child, 2));
  const wl::TRect placed = child->GetWindowRect();
  // The part of monitor 2 that lies inside the client area: the left edge is the monitor's, the
  // top is the client's, and right and bottom are whichever ends first.
  EXPECT_EQ(placed, wl::TRect(2 * 1280, area.top, std::min(3 * 1280, area.right), std::min(1024, area.bottom)));
  EXPECT_TRUE(child->IsWindowVisible());
  // The slots are numbered 0 to 3, so 4 is the first index without one.
  EXPECT_FALSE(PlaceOnMonitor(child, 4));
  EXPECT_FALSE(PlaceOnMonitor(nullptr, 0));
  // The refused calls must leave the child where the successful one put it.
  EXPECT_EQ(child->GetWindowRect(), placed);

  ClearSetunMonitors();
  // Index 0 had a slot until the clearing, so it is the missing slots, not the index, that refuse
  // the window.
  EXPECT_FALSE(PlaceOnMonitor(child, 0)) << "outside a desk";
}

}  // namespace
