// The telecontrol command window and the bars that open it, on the sample:
// Березино's "poezdn.wcm" laid out in a real window whose keys send their
// commands, the object menu over a station window (its places, its slides
// and its buttons) and the station bar over the main window's client.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "Tu/TelecontrolLayer.h"
#include "Tu/TuCommandWindow.h"
#include "Tu/TuMenus.h"
#include "Tu/TuOptions.h"
#include "Tu/TuWindowServices.h"
#include "Tu/TuWindows.h"
#include "qzlib/error.h"
#include "qzlib/text_utils.h"
#include "tu_fixture.h"
#include "tu_sample_input.h"
#include "vel/CommandIds.h"
#include "wl/geometry.h"
#include "wl/lang.h"
#include "wl/mdi.h"
#include "wl/testing.h"
#include "wl/window.h"

namespace {

using namespace tutest;

// The options text with the given options on.
std::string OptionsOn(std::initializer_list<int> on) {
  // The text has one character for each position of kTuOptionAtPosition, and the value at a
  // position says which option that character switches. A requested option missing from the table
  // leaves the text unchanged, without an error.
  std::string text(kTuOptionAtPosition.size(), '0');
  for (size_t i = 0; i < kTuOptionAtPosition.size(); ++i)
    for (int option : on)
      if (kTuOptionAtPosition[i] == option) text[i] = '1';
  return text;
}

// The toolkit's screens, with a cursor the test places.
class CursorAt : public TScreenFacts {
 public:
  // The wrapped facts are kept by reference, so they must outlive this object. Everything but the
  // cursor position is passed through, which leaves monitor and work area arithmetic running on
  // the real values while a test puts the cursor where it likes.
  explicit CursorAt(TScreenFacts& real) : real_(real) {}
  bool DisplayDevice(unsigned i, TDisplayDevice& out) override { return real_.DisplayDevice(i, out); }
  bool DisplaySettings(unsigned i, wl::TPoint& p, wl::TSize& s) override { return real_.DisplaySettings(i, p, s); }
  int MonitorFromRect(const wl::TRect& r) override { return real_.MonitorFromRect(r); }
  int MonitorFromPoint(const wl::TPoint& p) override { return real_.MonitorFromPoint(p); }
  bool MonitorInfo(int m, wl::TRect& r, wl::TRect& w) override { return real_.MonitorInfo(m, r, w); }
  wl::TPoint CursorPos() override { return cursor; }
  wl::TSize ScreenSize() override { return real_.ScreenSize(); }
  wl::TSize FullScreenSize() override { return real_.FullScreenSize(); }
  bool TaskbarRect(wl::TRect& r) override { return real_.TaskbarRect(r); }
  wl::TRect DesktopClientRect() override { return real_.DesktopClientRect(); }
  wl::TPoint cursor{0, 0};

 private:
  TScreenFacts& real_;
};

// Березино's station window: a real window of the toolkit that the
// telecontrol sees as a station window.
class StationWindow : public wl::TWindow, public TuStationView {
 public:
  // The road is held by reference and has to outlive the window. The fixed place and size give the
  // docking and menu tests a window of known extent once Create has run.
  explicit StationWindow(CommandRoad& road) : wl::TWindow(nullptr, "Березино"), road_(road) {
    Attr.X = 100, Attr.Y = 100, Attr.W = 800, Attr.H = 300;
  }
  int TuStationNumber() const override { return number; }
  wl::TPoint TuMouseCell() const override { return {0, 0}; }
  wl::TPoint TuMouseScreenPoint() const override { return {}; }
  CommandRoad& TuRoad() override { return road_; }
  TuCodeKeyState& TuKeys() override { return keys_; }
  void TuSetCursor(int) override {}
  void TuRefresh() override {}
  wl::TWindow* TuWindow() override { return this; }
  int number = 1;

 private:
  CommandRoad& road_;
  TuCodeKeyState keys_;
};

// Station windows made here are owned by the fixture: a test may delete one early, but must then
// null the pointer, because TearDown deletes whatever is left.
class TuWindowsTest : public TuInputTest {
 protected:
  // The sample with Березино's command windows of kind 1 beside the
  // composition, and the options given.
  void StartWithWindows(std::initializer_list<int> options) {
    // The file has to be in place before Start, since the last check here expects kind 1 to be
    // loaded once Start returns. A fatal failure in this helper ends only the helper, so callers
    // wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
    std::filesystem::create_directories(dir_ / "out");
    std::filesystem::copy_file(std::filesystem::path(VEL_SAMPLE_POLYGON) / "poezdn.wcm", dir_ / "out" / "poezdn.wcm",
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_NO_FATAL_FAILURE(Start(OptionsOn(options)));
    ASSERT_TRUE(TheTuSystem().windowKindLoaded[1]);
  }
  // Kind `kind` gets the windows of kind 1 too.
  void AlsoKind(int kind) {
    // Copies the loaded descriptions in memory, so the other kind gets a panel with the same
    // elements and needs no file of its own. Call it after StartWithWindows, when kind 1 has
    // something to copy.
    TuSystem& system = TheTuSystem();
    system.windows[size_t(kind)] = system.windows[1];
    system.windowKindLoaded[size_t(kind)] = true;
  }
  void SetUp() override {
    TuInputTest::SetUp();
    SetScreenFacts(&cursor_);
  }
  // Only the given options on.
  static void SetOptions(std::initializer_list<int> on) {
    // Replaces the whole set before switching on the listed options, so nothing carries over from
    // the previous case of a table. An option set by hand must therefore be set after this call.
    TuSystem& system = TheTuSystem();
    system.options = TuOptions{};
    for (int option : on) system.options[size_t(option)] = 1;
  }
  void TearDown() override {
    // The windows go first, while the road they refer to and the replaced screen facts are still
    // there. The facts are then reset because they point at cursor_, a member that dies with the
    // fixture. Deleting a null pointer does nothing, so tests that made no window need no check.
    delete station_;
    delete other_;
    SetScreenFacts(nullptr);
    TuInputTest::TearDown();
  }
  StationWindow& Station() {
    // Made on first use and kept until a test deletes it and nulls the pointer; the next call then
    // makes a fresh one. Creation is checked with EXPECT because an ASSERT cannot be used in a
    // function that returns a value.
    if (!station_) {
      station_ = new StationWindow(road_);
      EXPECT_TRUE(station_->Create());
      station_->Show(wl::SW_SHOW);
    }
    return *station_;
  }
  static const WcmElement& ElementNamed(const std::string& text, WcmElementKind kind) {
    // Looks only in the first description of kind 1, and compares the kind too, since a group and
    // a key could carry the same text. When nothing matches the test is marked failed and a static
    // empty element is returned, so the reference stays valid.
    for (const WcmElement& e : TheTuSystem().windows[1].front().elements)
      if (e.text == text && e.kind == kind) return e;
    ADD_FAILURE() << AnsiToUtf8(text);
    static WcmElement none;
    return none;
  }
  static void PumpWhile(const std::function<bool()>& condition) {
    // Gives up after 300 rounds of 5 ms, at least 1.5 seconds of waiting, and reports nothing when
    // it does. Callers therefore check the awaited state themselves afterwards.
    for (int i = 0; i < 300 && condition(); ++i) {
      wl::testing::Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // Initialised when the fixture is constructed, before SetUp installs it, so it wraps the facts
  // in force until then and not itself. Wrapping itself would make each forwarded call recurse
  // without end.
  CursorAt cursor_{ScreenFacts()};
  StationWindow* station_ = nullptr;
  StationWindow* other_ = nullptr;
};

TEST(CommandWindowRules, LayoutUnitsScaleByTheFirstKeyAndAreCutTowardZero) {
  // The default key is 36 by 12 units, so a first key of 72 by 24 doubles everything. In the last
  // case x is 5 * 54 / 36 = 7.5, cut to 7, and the width 7 * 54 / 36 = 10.5, cut to 10, giving a
  // right edge of 17. Position and size are cut separately: scaling the right edge 5 + 7 = 12 in
  // one step would give 18.
  struct Case {
    bool key;
    wl::TSize firstKey;
    int x, y, w, h;
    wl::TRect placed;
  } cases[] = {
      {true, {72, 24}, 36, 12, 18, 6, {72, 24, 108, 36}},  // twice the default key
      {false, {}, 36, 12, 18, 6, {36, 12, 54, 18}},          // no key: layout units are pixels
      {true, {54, 19}, 5, 5, 7, 3, {7, 7, 17, 11}},          // 7.5, 7.9, 10.5, 4.75 cut
  };
  for (const Case& c : cases) {
    const TuLayoutScale scale = CommandWindowScale(c.key ? &c.firstKey : nullptr);
    EXPECT_EQ(scale.Place(c.x, c.y, c.w, c.h), c.placed) << c.firstKey.cx << "x" << c.firstKey.cy;
  }
}

TEST(CommandWindowRules, TheWindowDocksAtTheStationWindowsBottomAndNeverLeftOfIt) {
  // The parent is 800 wide, so a panel of 200 starts at 100 + (800 - 200) / 2 = 400. The third
  // argument is added to the panel's height: 100 + 26 puts the top at 450 - 126 = 324. For a panel
  // of 1000 centring would give 0, left of the parent, so the left edge stays at 100 and the panel
  // sticks out on the right.
  const wl::TRect parent(100, 50, 900, 450);
  struct Case {
    wl::TSize panel;
    wl::TRect docked;
  } cases[] = {
      {{200, 100}, {400, 450 - 100 - 26, 600, 450}},  // centred
      {{800, 100}, {100, 450 - 100 - 26, 900, 450}},  // as wide
      {{1000, 60}, {100, 450 - 60 - 26, 1100, 450}},  // wider: at the left edge
  };
  for (const Case& c : cases) EXPECT_EQ(DockCommandWindow(parent, c.panel, 26), c.docked) << c.panel.cx;
}

TEST(CommandWindowRules, APlacedWindowStaysInsideTheWorkArea) {
  TScreenFacts& facts = ScreenFacts();
  wl::TRect monitor, work;
  // The expected places are built from the work area of the monitor at (200, 200), so the test
  // does not depend on the screen's size. A rectangle 50 pixels too low is moved up by 50 with its
  // size kept; one wider than the work area is cut to its width, since no move could make it fit.
  ASSERT_TRUE(facts.MonitorInfo(facts.MonitorFromPoint({200, 200}), monitor, work));
  const wl::TRect below(work.left + 10, work.bottom - 50, work.left + 210, work.bottom + 50);
  EXPECT_EQ(KeepInWorkArea(below), wl::TRect(work.left + 10, work.bottom - 100, work.left + 210, work.bottom));
  const wl::TRect wide(work.left - 40, work.top + 10, work.right + 40, work.top + 60);
  EXPECT_EQ(KeepInWorkArea(wide), wl::TRect(work.left, work.top + 10, work.right, work.top + 60));
  const wl::TRect inside(work.left + 5, work.top + 5, work.left + 50, work.top + 50);
  EXPECT_EQ(KeepInWorkArea(inside), inside);
}

TEST_F(TuWindowsTest, OnlyAKindWithAPanelForTheStationHasACommandWindow) {
  ASSERT_NO_FATAL_FAILURE(StartWithWindows({kTuOptMouseControl}));
  EXPECT_TRUE(HasTuCommandWindow(1, 1));
  EXPECT_FALSE(HasTuCommandWindow(2, 1)) << "no description of that station";
  EXPECT_FALSE(HasTuCommandWindow(1, 2)) << "no file of that kind";
  // The arguments are the station and then the kind. Kinds 0 and 6 lie just outside 1 to 5 and
  // must give a plain false, not an access beyond the kinds.
  EXPECT_FALSE(HasTuCommandWindow(1, 0));
  EXPECT_FALSE(HasTuCommandWindow(1, 6));
  TheTuSystem().windows[1].front().elements.clear();
  EXPECT_FALSE(HasTuCommandWindow(1, 1)) << "a description without elements";
}

TEST_F(TuWindowsTest, TheSamplesPanelIsLaidOutAndItsKeySendsItsCommand) {
  ASSERT_NO_FATAL_FAILURE(StartWithWindows({kTuOptMouseControl}));
  StationWindow& station = Station();
  ASSERT_TRUE(OpenTuCommandWindow(&station, 1, TheTuSystem().current));
  CWindowComm* window = TheTuCommandWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetParent(), &station);
  EXPECT_NE(window->GetCaption().find(ResourceText(kTextTuCommandWindowKind1).narrow), std::string::npos);

  // The keys by column and row, the group, the unused keys hidden; every
  // place scaled by the first key's size.
  wl::TWindow* first = wl::testing::FindControl(*window, 42);
  ASSERT_NE(first, nullptr);
  // The scale comes from the size the first key really got, so the expected places hold whatever
  // pixel size the toolkit gives that key.
  const wl::TSize key = first->GetWindowRect().Size();
  const TuLayoutScale scale = CommandWindowScale(&key);
  const struct {
    int id;
    const char* text;
  } shown[] = {{42, "Ч на IIП"}, {43, "Отмена"}, {44, "Ч2"}, {31, "Чётные маршруты"}};
  for (const auto& s : shown) {
    wl::TWindow* control = wl::testing::FindControl(*window, s.id);
    ASSERT_NE(control, nullptr) << s.id;
    EXPECT_EQ(wl::testing::TextOf(*control), AnsiToUtf8(s.text));
    EXPECT_TRUE(control->IsWindowVisible()) << s.id;
    // Control ids below kFirstKeyId belong to groups and the rest to keys, so 31 is looked up as a
    // group and 42 to 44 as keys.
    const WcmElement& e = ElementNamed(s.text, s.id < CWindowComm::kFirstKeyId ? WcmElementKind::Group : WcmElementKind::Key);
    EXPECT_EQ(wl::testing::PlaceOf(*control), scale.Place(e.x, e.y, e.width, e.height)) << s.text;
  }
  // Controls the description does not use still exist, only hidden: the panel has three keys and
  // one group, so 45 and 32 are the next ones of each sort.
  EXPECT_FALSE(wl::testing::FindControl(*window, 45)->IsWindowVisible());
  EXPECT_FALSE(wl::testing::FindControl(*window, 32)->IsWindowVisible());

  // Docked on the station window's bottom, inside it sideways.
  const wl::TRect placed = window->GetWindowRect(), parent = station.GetWindowRect();
  EXPECT_EQ(placed.bottom, parent.bottom);
  EXPECT_GE(placed.left, parent.left);

  // The key of the exit route Ч2 presses the route's button; Escape closes.
  g_pressed.clear();
  // The recorded presses are emptied first, so the comparison sees what this click sent and
  // nothing from the start of the sample.
  wl::testing::Click(*window, 44);
  EXPECT_EQ(g_pressed, (std::vector<std::string>{"=Ч2:1/1@515"}));
  // The key is only queued here, so the window closes while messages are pumped. After that the
  // local pointer to it must not be used; the test asks TheTuCommandWindow instead.
  wl::testing::QueueKey(*window, 0x1B);
  PumpWhile([&] { return TheTuCommandWindow() != nullptr; });
  EXPECT_EQ(TheTuCommandWindow(), nullptr);
}

TEST_F(TuWindowsTest, OneCommandWindowAtATimeAndOnlyForItsStationWindow) {
  ASSERT_NO_FATAL_FAILURE(StartWithWindows({kTuOptMouseControl}));
  // Kind 2 needs a panel of its own, otherwise the second opening could be refused for lack of one
  // and the rule of a single window would go untested.
  AlsoKind(2);
  StationWindow& station = Station();
  ASSERT_TRUE(OpenTuCommandWindow(&station, 1, TheTuSystem().current));
  CWindowComm* kindOne = TheTuCommandWindow();
  // Opening another kind for the same station window still returns true, although the window that
  // stays is of kind 1. The result therefore says that a command window is open, not that it is of
  // the kind asked for.
  EXPECT_TRUE(OpenTuCommandWindow(&station, 2, TheTuSystem().current));
  EXPECT_EQ(TheTuCommandWindow(), kindOne) << "the open one comes to the top";
  EXPECT_EQ(kindOne->Kind(), 1);

  CloseTuCommandWindowOfOther(&station);
  EXPECT_EQ(TheTuCommandWindow(), kindOne) << "its own station window became active";
  other_ = new StationWindow(road_);
  ASSERT_TRUE(other_->Create());
  CloseTuCommandWindowOfOther(other_);
  EXPECT_EQ(TheTuCommandWindow(), nullptr) << "another station window became active";

  ASSERT_TRUE(OpenTuCommandWindow(&station, 1, TheTuSystem().current));
  // With a different station window the open one is replaced instead of kept, so both the parent
  // and the kind change to those of this call.
  ASSERT_TRUE(OpenTuCommandWindow(other_, 2, TheTuSystem().current));
  ASSERT_NE(TheTuCommandWindow(), nullptr);
  EXPECT_EQ(TheTuCommandWindow()->GetParent(), other_) << "the first closed, the second opened";
  EXPECT_EQ(TheTuCommandWindow()->Kind(), 2);
}

TEST_F(TuWindowsTest, ConfirmationOfAKeyFollowsTheOptionOfItsCommandsKind) {
  // Command 2 (Ч2) is an ordinary command: option 28 asks for the window,
  // option 23 (responsible commands) does not; the window's cancel sends
  // nothing, a responsible command without option 23 goes at once.
  struct Case {
    std::initializer_list<int> options;
    bool responsible;
    int windows;
    size_t presses;
  } cases[] = {
      {{kTuOptMouseControl, kTuOptConfirmOrdinary}, false, 1, 0},
      {{kTuOptMouseControl, kTuOptConfirmResponsible}, false, 0, 1},
      {{kTuOptMouseControl, kTuOptConfirmOrdinary}, true, 0, 1},
  };
  ASSERT_NO_FATAL_FAILURE(StartWithWindows({}));
  // In the first case the command is ordinary and option 28 is on: one window appears, the hook
  // cancels it and no press is recorded. In the other two the option that is on belongs to the
  // other sort of command, so no window appears and the press goes straight out.
  for (const Case& c : cases) {
    SetOptions(c.options);
    g_pressed.clear();
    int windows = 0;
    // Answers each modal window with Cancel and counts it. The hook holds a reference to the local
    // counter, so it is removed before the counter goes out of scope at the end of the round.
    wl::testing::SetModalHook([&](wl::TWindow& d) {
      ++windows;
      wl::testing::Click(d, wl::IDCANCEL);
    });
    // The record is fetched anew for each case, so the responsible flag added to it for one case
    // does not reach the next, and the table itself stays as loaded.
    TuCommand record{};
    ASSERT_EQ(FindStationCommand(TheTuSystem(), 1, 2, false, record), 1);
    if (c.responsible) record.flags |= kTuFlagResponsible;
    RunTuWindowCommand(&Station(), 1, record);
    wl::testing::SetModalHook(nullptr);
    EXPECT_EQ(windows, c.windows) << c.responsible;
    EXPECT_EQ(g_pressed.size(), c.presses) << c.responsible;
    delete station_;
    station_ = nullptr;
  }
}

TEST_F(TuWindowsTest, AKeyWhoseCommandIsNotInTheTableSendsNothing) {
  ASSERT_NO_FATAL_FAILURE(StartWithWindows({kTuOptMouseControl}));
  // An all-zero record is what the window's command routine is given here in place of one found in
  // the table; it has to be ignored without a press.
  TuCommand zeroed{};
  RunTuWindowCommand(&Station(), 1, zeroed);
  EXPECT_TRUE(g_pressed.empty());
  // A key id past the window's keys does nothing either.
  ASSERT_TRUE(OpenTuCommandWindow(&Station(), 1, TheTuSystem().current));
  // The handler is called directly because 45 is a hidden key, which a user could not click. The
  // sample uses 42 to 44, so 45 is the first id without a command.
  TheTuCommandWindow()->EvCommand(45, wl::kNoHandle, 0);
  TheTuCommandWindow()->EvCommand(242, wl::kNoHandle, 0);
  EXPECT_TRUE(g_pressed.empty());
}

TEST_F(TuWindowsTest, AKeysTipIsItsCommandsNameOnlyWithTheOptionOfItsKind) {
  struct Case {
    std::initializer_list<int> options;
    const char* tip;  // of the key Ч2
  } cases[] = {
      {{kTuOptWindow1, kTuOptWindow1Tips}, "Маршрут Ч2"},
      {{kTuOptWindow1}, ""},
      {{kTuOptWindow1, kTuOptWindow2Tips, kTuOptWindow3Tips, kTuOptWindow4Tips, kTuOptWindow5Tips}, ""},
  };
  ASSERT_NO_FATAL_FAILURE(StartWithWindows({}));
  for (const Case& c : cases) {
    // The options are set before the window is opened, and each round ends by deleting the station
    // window. Opening again for the same station window would only bring up the old command
    // window, with the tips of the previous round.
    SetOptions(c.options);
    ASSERT_TRUE(OpenTuCommandWindow(&Station(), 1, TheTuSystem().current));
    EXPECT_EQ(wl::testing::ToolTipOf(*wl::testing::FindControl(*TheTuCommandWindow(), 44)), AnsiToUtf8(c.tip));
    delete station_;  // its command window goes with it
    station_ = nullptr;
  }
}

TEST(CommandWindowRules, AKeysTipDropsTheCommandsMarkAndNamesACommandWithoutAName) {
  // The system tables are shared by the whole program, so they are saved here and put back at the
  // end. The checks between are all EXPECT, which lets the test reach the restoring line even when
  // one fails.
  const TuSystem saved = TheTuSystem();
  TheTuSystem() = TuSystem{};
  LoadLanguage(25);
  // The length is given because the pool contains zero bytes that would otherwise end the string.
  // In the one-byte code page the names start at 0, 4 and 13: three characters and a zero, eight
  // and a zero, then seven and a zero, 21 bytes in all.
  const std::string pool("Ч2\xB7\0Сигнал d\0Стрелка\0", 21);
  ConvertTuTables(TheTuSystem(), {tutest::Station("Один", 1, {}, pool), tutest::Station("Два", 2, {}, "")},
                  std::nullopt, 1104);
  const std::string noName = ResourceText(kTextTuCommandWindowNoName).narrow;
  struct Case {
    int32_t offset, station;
    std::string tip;
  } cases[] = {
      {0, 1, "Ч2"}, {4, 1, "Сигнал "}, {13, 1, "Стрелка"}, {-1, 1, noName}, {0, 2, noName}, {40, 1, noName},
  };
  for (const Case& c : cases) {
    TuCommand record = NewTuCommand();
    record.textOffset = c.offset;
    EXPECT_EQ(CommandKeyTip(record, c.station), c.tip) << c.offset << " " << c.station;
  }
  TheTuSystem() = saved;
}

// The object menu.

TEST(ObjectMenuRules, ButtonsShareTheBarsWidth) {
  EXPECT_EQ(ObjectMenuButtonPlaces(1, 300), (std::vector<std::pair<int, int>>{{4, 295}})) << "left 4, right W - 5";
  const int width = 301;
  const auto two = ObjectMenuButtonPlaces(2, width);
  ASSERT_EQ(two.size(), 2u);
  // The 12 is three gaps of 4: left, between and right. For a width of 301 that leaves 289 / 2 =
  // 144, less one is 143, so the buttons run from 4 to 147 and from 151 to 294.
  for (const auto& [left, right] : two) EXPECT_EQ(right - left, (width - 12) / 2 - 1);
  EXPECT_EQ(two[1].first, two[0].second + 4);
  EXPECT_TRUE(ObjectMenuButtonPlaces(0, 300).empty());
}

TEST(ObjectMenuRules, TheCursorKeepsTheBarOpenWithinThirtyPixels) {
  // The limits differ by side. Above the bar 29 pixels is near and 30 is not, so 471 passes and
  // 470 fails; below it 30 still counts, so 560 passes and 561 fails. Sideways there is no
  // tolerance, but both edges, 100 and 400, belong to the bar.
  const wl::TRect bar(100, 500, 400, 530);
  struct Case {
    wl::TPoint cursor;
    bool near;
  } cases[] = {
      {{200, 500 - 29}, true}, {{200, 500 - 30}, false}, {{200, 530 + 30}, true},
      {{200, 530 + 31}, false}, {{100, 510}, true},       {{400, 510}, true},
      {{99, 510}, false},       {{401, 510}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(NearObjectMenu(bar, c.cursor), c.near) << c.cursor.x << "," << c.cursor.y;
}

TEST_F(TuWindowsTest, TheObjectMenuOffersTheKindsWithAPanelLeftToRightInItsOrder) {
  ASSERT_NO_FATAL_FAILURE(
      StartWithWindows({kTuOptMouseControl, kTuOptCommandMenu, kTuOptWindow1, kTuOptWindow5, kTuOptWindow2}));
  // Kind 5 is given a panel in memory while kind 2 is left without one, so the menu has to drop a
  // kind that the options allow.
  AlsoKind(5);
  StationWindow& station = Station();
  OpenOverviewTuMenu(&station, TheTuSystem().current, true);
  CMenuOvTU* menu = OpenOverviewTuMenuOf(&station);
  ASSERT_NE(menu, nullptr);
  // Kind 2 is allowed but has no file: kinds 5 and 1 only.
  EXPECT_EQ(menu->UsedButtons(), (std::vector<int>{102, 101}));
  const int width = menu->Place().Width();
  const wl::TRect five = wl::testing::PlaceOf(*wl::testing::FindControl(*menu, 102));
  const wl::TRect one = wl::testing::PlaceOf(*wl::testing::FindControl(*menu, 101));
  EXPECT_EQ(five.left, 4);
  EXPECT_EQ(five.Width(), (width - 12) / 2 - 1);
  EXPECT_EQ(one.left, five.right + 4);
  EXPECT_EQ(one.Width(), (width - 12) / 2 - 1);
  for (int hidden : {103, 104, 105}) EXPECT_FALSE(wl::testing::FindControl(*menu, hidden)->IsWindowVisible());
  // Shown at once: at full height over the window's client bottom.
  const wl::TRect client(station.ClientToScreen({0, 0}), station.GetClientRect().Size());
  EXPECT_EQ(menu->Place(), wl::TRect(client.left, client.bottom - menu->FullHeight(), client.right, client.bottom));
  OpenOverviewTuMenu(&station, TheTuSystem().current, true);
  EXPECT_EQ(OpenOverviewTuMenuOf(&station), menu) << "one menu per station window";
}

TEST_F(TuWindowsTest, TheObjectMenuSlidesInTenPixelsATickAndOutFourOnceTheCursorLeaves) {
  ASSERT_NO_FATAL_FAILURE(StartWithWindows({kTuOptMouseControl, kTuOptCommandMenu, kTuOptWindow1}));
  StationWindow& station = Station();
  OpenOverviewTuMenu(&station, TheTuSystem().current, false);
  CMenuOvTU* menu = OpenOverviewTuMenuOf(&station);
  ASSERT_NE(menu, nullptr);
  const int bottom = menu->StationClient().bottom, target = bottom - menu->FullHeight();
  ASSERT_GT(menu->FullHeight(), 10);
  EXPECT_EQ(menu->Place().top, bottom) << "no height before it slides";
  // The cursor is put over the bar's coming place before the first tick, so the hover check after
  // the slide finds it there. The ticks are made by calling the timer handler, and no messages are
  // pumped until the end, so each step can be measured exactly.
  cursor_.cursor = {menu->Place().left + 20, bottom - 5};
  std::vector<int> tops;
  for (int i = 0; i < 100 && menu->Place().top > target; ++i) {
    menu->EvTimer(CMenuOvTU::kSlideInTimer);
    tops.push_back(menu->Place().top);
  }
  ASSERT_FALSE(tops.empty());
  EXPECT_EQ(tops.back(), target) << "it stops exactly at its full height";
  // The last step is left out because it may be shorter than 10. With a full height of 34, for
  // example, the tops would be 10, 20 and 30 pixels above the bottom and then 34, not 40.
  for (size_t i = 0; i + 1 < tops.size(); ++i) EXPECT_EQ(tops[i], bottom - 10 * int(i + 1));
  menu->EvTimer(CMenuOvTU::kHoverTimer);
  EXPECT_TRUE(menu->IsWindow()) << "the cursor is over it";

  // Thirty pixels above the bar is the first distance that no longer counts as near. The hover
  // tick notices that the cursor has left, and the slide-out tick after it lowers the top by 4.
  cursor_.cursor = {menu->Place().left + 20, target - 30};
  menu->EvTimer(CMenuOvTU::kHoverTimer);
  menu->EvTimer(CMenuOvTU::kSlideOutTimer);
  EXPECT_EQ(menu->Place().top, target + 4);
  // The timers run it out and close it.
  PumpWhile([&] { return OpenOverviewTuMenuOf(&station) != nullptr; });
  EXPECT_EQ(OpenOverviewTuMenuOf(&station), nullptr);
}

TEST_F(TuWindowsTest, AKindButtonOpensTheCommandWindowAndClosesTheMenu) {
  ASSERT_NO_FATAL_FAILURE(StartWithWindows({kTuOptMouseControl, kTuOptCommandMenu, kTuOptWindow1}));
  StationWindow& station = Station();
  OpenOverviewTuMenu(&station, TheTuSystem().current, true);
  CMenuOvTU* menu = OpenOverviewTuMenuOf(&station);
  ASSERT_NE(menu, nullptr);
  wl::testing::Click(*menu, 101);
  ASSERT_NE(TheTuCommandWindow(), nullptr);
  EXPECT_EQ(TheTuCommandWindow()->Kind(), 1);
  // The menu is looked up again through its station window, since the pointer taken before the
  // click may no longer be used once the menu has closed.
  EXPECT_EQ(OpenOverviewTuMenuOf(&station), nullptr);
}

TEST_F(TuWindowsTest, TheObjectMenusButtonsHaveTheirKindsTipsOnlyWithItsOption) {
  ASSERT_NO_FATAL_FAILURE(StartWithWindows({}));
  AlsoKind(5);
  for (const bool on : {false, true}) {
    SetOptions({kTuOptCommandMenu, kTuOptWindow1, kTuOptWindow5});
    // Set after SetOptions, which clears all options. The first round runs without it and shows
    // that the buttons have no tips by default.
    if (on) TheTuSystem().options[kTuOptCommandMenuTips] = 1;
    StationWindow& station = Station();
    OpenOverviewTuMenu(&station, TheTuSystem().current, true);
    CMenuOvTU* menu = OpenOverviewTuMenuOf(&station);
    ASSERT_NE(menu, nullptr);
    const auto tip = [&](int id) { return wl::testing::ToolTipOf(*wl::testing::FindControl(*menu, id)); };
    EXPECT_EQ(tip(101), on ? AnsiToUtf8(ResourceText(12135).narrow) : "");
    EXPECT_EQ(tip(102), on ? AnsiToUtf8(ResourceText(12134).narrow) : "");
    delete station_;
    station_ = nullptr;
  }
}

TEST_F(TuWindowsTest, ABarShownAtOnceWatchesTheCursorOnlyAfterTheMouseMovedOverIt) {
  ASSERT_NO_FATAL_FAILURE(StartWithWindows({kTuOptMouseControl, kTuOptCommandMenu, kTuOptWindow1}));
  StationWindow& station = Station();
  OpenOverviewTuMenu(&station, TheTuSystem().current, true);
  CMenuOvTU* menu = OpenOverviewTuMenuOf(&station);
  ASSERT_NE(menu, nullptr);
  menu->Show(wl::SW_SHOW);
  // A hundred pixels above the bar is well beyond the distance that keeps it open, so a watch
  // already running would slide it out during the wait that follows. Messages are pumped all that
  // time to let such a timer fire.
  cursor_.cursor = {menu->Place().left + 20, menu->Place().top - 100};  // far above it
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
  while (std::chrono::steady_clock::now() < deadline) {
    wl::testing::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(OpenOverviewTuMenuOf(&station), menu) << "no mouse move yet: it stays";
  EXPECT_EQ(menu->Place().top, menu->StationClient().bottom - menu->FullHeight());
  // A move over one of its buttons reaches the bar: the watch starts, sees
  // the cursor far away and slides the bar out.
  wl::testing::QueueMouseMove(*wl::testing::FindControl(*menu, 101), {3, 3});
  PumpWhile([&] { return OpenOverviewTuMenuOf(&station) != nullptr; });
  EXPECT_EQ(OpenOverviewTuMenuOf(&station), nullptr);
}

TEST_F(TuWindowsTest, TheDefaultWindowKeyOpensTheChosenWindowOfTheCurrentStation) {
  enum Opens { kNothing, kKind1, kMenu };
  struct Case {
    std::initializer_list<int> options;
    Opens opens;
  } cases[] = {
      {{kTuOptWindow1, kTuOptDefault1}, kKind1},
      {{kTuOptWindow1}, kNothing},                                 // no default chosen
      {{kTuOptDefault1}, kNothing},                                // the kind may not be used
      {{kTuOptWindow1, kTuOptWindow4, kTuOptDefault4, kTuOptDefault1}, kNothing},  // kind 4 first, no panel
      {{kTuOptDefaultMenu, kTuOptCommandMenu, kTuOptWindow1}, kMenu},
      {{kTuOptDefaultMenu, kTuOptCommandMenu, kTuOptWindow1, kTuOptDefault1}, kMenu},
      {{kTuOptDefaultMenu, kTuOptWindow1, kTuOptDefault1}, kNothing},  // the menu's option off
  };
  ASSERT_NO_FATAL_FAILURE(StartWithWindows({}));
  TelecontrolLayer& layer = TelecontrolLayer::Instance();
  for (const Case& c : cases) {
    SetOptions(c.options);
    StationWindow& station = Station();
    EXPECT_FALSE(layer.KeyDown(station, 0x75)) << "F6 is not the layer's";
    // The key is reported as handled in every case, including those where nothing opens; what
    // counts is that the window belongs to the current station.
    EXPECT_TRUE(layer.KeyDown(station, TelecontrolLayer::kDefaultWindowKey));
    CMenuOvTU* menu = OpenOverviewTuMenuOf(&station);
    EXPECT_EQ(TheTuCommandWindow() != nullptr, c.opens == kKind1) << int(c.opens);
    if (TheTuCommandWindow()) {
      EXPECT_EQ(TheTuCommandWindow()->Kind(), 1);
    }
    EXPECT_EQ(menu != nullptr, c.opens == kMenu) << int(c.opens);
    if (menu) {
      EXPECT_EQ(menu->Place().top, menu->StationClient().bottom - menu->FullHeight()) << "shown at once";
    }
    delete station_;
    station_ = nullptr;
  }
  // Another station's window: the key is not telecontrol's.
  SetOptions({kTuOptWindow1, kTuOptDefault1});
  // The options would open kind 1 for the current station, so the refusal comes from the station
  // number alone.
  Station().number = 2;
  EXPECT_FALSE(layer.KeyDown(Station(), TelecontrolLayer::kDefaultWindowKey));
  EXPECT_EQ(TheTuCommandWindow(), nullptr);
}

TEST_F(TuWindowsTest, AClickIntoTheLowestThirtyPixelsOpensTheObjectMenu) {
  struct Case {
    std::initializer_list<int> options;
    int aboveBottom;
    bool opens;
  } cases[] = {
      {{kTuOptMouseControl, kTuOptCommandMenu, kTuOptWindow1}, 30, true},
      {{kTuOptMouseControl, kTuOptCommandMenu, kTuOptWindow1}, 1, true},
      {{kTuOptMouseControl, kTuOptCommandMenu, kTuOptWindow1}, 31, false},
      {{kTuOptMouseControl, kTuOptWindow1}, 10, false},  // the menu's option off
  };
  ASSERT_NO_FATAL_FAILURE(StartWithWindows({}));
  for (const Case& c : cases) {
    SetOptions(c.options);
    StationWindow& station = Station();
    // The strip is measured from the bottom of the client area: a point 30 pixels above it still
    // opens the menu, one 31 above does not.
    const int bottom = station.GetClientRect().bottom;
    TelecontrolLayer::Instance().LeftButtonUp(station, {50, bottom - c.aboveBottom});
    EXPECT_EQ(OpenOverviewTuMenuOf(&station) != nullptr, c.opens) << c.aboveBottom;
    delete station_;
    station_ = nullptr;
  }
}

// The station bar.

class TuStationBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLanguage(25);
    // The tables are global, so the old ones are kept and restored in TearDown. The bar tests then
    // build their own stations from an empty system, without loading the sample.
    saved_ = TheTuSystem();
    TheTuSystem() = TuSystem{};
    client_.Attr.W = 1000, client_.Attr.H = 600;
    ASSERT_TRUE(client_.Create());
  }
  void TearDown() override { TheTuSystem() = saved_; }
  void Stations(int count, const std::string& settings = "") {
    ASSERT_TRUE(tutest::UseSettings(folder_, "[настройка]\r\n" + settings));
    std::vector<TuStationSource> sources;
    for (int i = 1; i <= count; ++i)
      sources.push_back(tutest::Station(("Ст" + std::to_string(i)).c_str(), int16_t(i), {}, ""));
    // Station 47 is added unless the count already reaches it, so 12 gives 13 stations with a gap
    // in their numbers. Buttons are thus told apart from station numbers: the last one has id 113
    // but station 47.
    if (count < 47) sources.push_back(tutest::Station("Сорок седьмая", 47, {}, ""));
    ConvertTuTables(TheTuSystem(), sources, std::nullopt, 1104);
    // Set by hand because these tests convert their tables directly and do not run the sample's
    // start.
    TheTuSystem().ready = true;
  }

  // The main window's client: records the commands posted to it.
  class Client : public wl::TWindow {
   public:
    Client() : wl::TWindow(nullptr, "client") {}
    wl::LRESULT EvCommand(unsigned id, wl::THandle, unsigned) override {
      // Records the command and passes it no further. Commands are posted, so a test has to pump
      // messages before it looks at the list.
      commands.push_back(id);
      return 0;
    }
    std::vector<unsigned> commands;
  };
  Client client_;
  testsupport::TempFolder folder_{"tu-bar"};
  TuSystem saved_;
};

TEST_F(TuStationBarTest, ThirteenStationsGiveTwoRowsOfButtonsDockedAtTheClientsBottom) {
  ASSERT_NO_FATAL_FAILURE(Stations(12));  // twelve and station 47
  CMenuStTU bar(&client_);
  ASSERT_TRUE(bar.Create());
  ASSERT_EQ(bar.Items().size(), 13u);
  const int width = client_.GetClientRect().Width();
  for (int i = 0; i < 13; ++i) {
    wl::TWindow* button = wl::testing::FindControl(bar, 101 + i);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->IsWindowVisible()) << i;
    const wl::TRect place = wl::testing::PlaceOf(*button);
    // Ten buttons share a row, and the 22 matches eleven gaps of 2. In a client 1000 wide that is
    // 978 / 10 = 97, less one, 96 pixels for each button. Buttons 101 and 111 begin the two rows.
    EXPECT_EQ(place.Width(), (width - 22) / 10 - 1) << i;
    if (i % 10 == 0) {
      EXPECT_EQ(place.left, 2) << "each row starts at the left " << i;
    }
  }
  for (int i = 13; i < 48; ++i) EXPECT_FALSE(wl::testing::FindControl(bar, 101 + i)->IsWindowVisible()) << i;
  const wl::TRect client(client_.ClientToScreen({0, 0}), client_.GetClientRect().Size());
  const wl::TRect placed = bar.GetWindowRect();
  EXPECT_EQ(placed.bottom, client.bottom);
  EXPECT_EQ(placed.left, client.left);
  EXPECT_EQ(placed.right, client.right);
  // Cut below the second row: the second row's bottom plus the margin under
  // the template's last row.
  const int secondRow = wl::testing::PlaceOf(*wl::testing::FindControl(bar, 111)).bottom;
  // Button 121 would begin the third row. It is hidden but keeps its place, so it can serve as the
  // mark that the bar's lower edge must stay above.
  const int thirdRow = wl::testing::PlaceOf(*wl::testing::FindControl(bar, 121)).bottom;
  EXPECT_GT(bar.GetClientRect().bottom, secondRow);
  EXPECT_LT(bar.GetClientRect().bottom, thirdRow);
}

TEST_F(TuStationBarTest, EachButtonsTipIsItsCaptionOnlyWithItsOption) {
  ASSERT_NO_FATAL_FAILURE(Stations(2));
  for (const bool on : {false, true}) {
    // The option is set before the bar is created, and each round makes its own bar. With two
    // stations and station 47 the third button, 103, carries the last caption.
    TheTuSystem().options[kTuOptStationMenuTips] = on ? 1 : 0;
    CMenuStTU bar(&client_);
    ASSERT_TRUE(bar.Create());
    EXPECT_EQ(wl::testing::ToolTipOf(*wl::testing::FindControl(bar, 101)), on ? AnsiToUtf8("Ст1") : "");
    EXPECT_EQ(wl::testing::ToolTipOf(*wl::testing::FindControl(bar, 103)), on ? AnsiToUtf8("Сорок седьмая") : "");
  }
}

TEST_F(TuStationBarTest, AReplacedStationOpensTheOtherWindowUnderItsOwnCaption) {
  ASSERT_NO_FATAL_FAILURE(Stations(12, "[замена]\r\n12=47\r\n"));
  CMenuStTU bar(&client_);
  ASSERT_TRUE(bar.Create());
  // The replacement changes the station that item 12 opens and leaves its caption, so the button
  // still reads Ст12 while the posted command and the current station are both 47.
  EXPECT_EQ(bar.Items()[11].station, 47);
  EXPECT_EQ(bar.Items()[11].caption, "Ст12");
  EXPECT_EQ(wl::testing::TextOf(*wl::testing::FindControl(bar, 112)), AnsiToUtf8("Ст12"));
  wl::testing::Click(bar, 112);
  wl::testing::Pump();
  EXPECT_EQ(client_.commands, (std::vector<unsigned>{kCmTrainGraphWindow + 47}));
  EXPECT_EQ(TheTuSystem().CurrentStation(), 47);

  client_.commands.clear();
  // The list was emptied just before, and the pump afterwards gives a wrongly posted command time
  // to arrive; without it the list would be empty in either case.
  SelectStationFromMenu(&client_, 0);
  wl::testing::Pump();
  EXPECT_TRUE(client_.commands.empty()) << "station 0 does nothing";
}

}  // namespace
