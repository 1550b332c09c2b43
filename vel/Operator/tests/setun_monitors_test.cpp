// The monitor layout of a "Setun" desk: the order setting, the strips of one
// monitor, the roles of the slots, and the lookups over the game's slots,
// on a desktop of fake monitors.
#include "Operator/SetunMonitors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "qzlib/GameSlots.h"
#include "qzlib/profile.h"
#include "wl/geometry.h"

namespace {

// A desktop of the given monitors, side by side as given.
class FakeMonitors : public TScreenFacts {
 public:
  explicit FakeMonitors(std::vector<wl::TRect> monitors) : monitors_(std::move(monitors)) {}
  bool DisplayDevice(unsigned, TDisplayDevice&) override { return false; }
  bool DisplaySettings(unsigned, wl::TPoint&, wl::TSize&) override { return false; }
  int MonitorFromRect(const wl::TRect&) override { return monitors_.empty() ? -1 : 0; }
  int MonitorFromPoint(const wl::TPoint&) override { return monitors_.empty() ? -1 : 0; }
  bool MonitorInfo(int monitor, wl::TRect& monitorRect, wl::TRect& workArea) override {
    if (monitor < 0 || static_cast<size_t>(monitor) >= monitors_.size()) return false;
    // The work area equals the whole monitor, as if no taskbar took space, so the expected
    // rectangles can use the full height of 1080.
    monitorRect = workArea = monitors_[static_cast<size_t>(monitor)];
    return true;
  }
  wl::TPoint CursorPos() override { return {0, 0}; }
  wl::TSize ScreenSize() override { return {1920, 1080}; }
  wl::TSize FullScreenSize() override { return {1920, 1080}; }
  bool TaskbarRect(wl::TRect&) override { return false; }
  wl::TRect DesktopClientRect() override { return {0, 0, 1920, 1080}; }

 private:
  std::vector<wl::TRect> monitors_;
};

// Three monitors start at 0, 1920 and 3840 and touch each other without a gap.
std::vector<wl::TRect> Monitors(int count) {
  std::vector<wl::TRect> out;
  for (int i = 0; i < count; ++i) out.push_back({1920 * i, 0, 1920 * (i + 1), 1080});
  return out;
}

// A game of its own, a settings file of its own and the fake desktop.
class SetunDesk : public testing::Test {
 protected:
  // Call it before SetupSetunMonitors, which takes its settings and monitors from here. It may run
  // again within a test to change both. A failed ASSERT leaves only this helper, and the fake
  // desktop is then not put in place.
  void Use(const std::string& settings, int monitors) {
    // The counter is static and outlives each fixture, so a second Use in the same process gets a
    // file of its own instead of the earlier one.
    path_ = testing::TempDir() + "setun_desk_" + std::to_string(++count_) + ".ini";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the profile functions are pointed at it.
    std::ofstream(path_, std::ios::binary) << settings;
    ASSERT_TRUE(ProfileSetFile(path_.c_str()));
    facts_ = std::make_unique<FakeMonitors>(Monitors(monitors));
    // The assignment above has freed the desktop of an earlier Use, so the pointer has to be set
    // anew each time.
    SetScreenFacts(facts_.get());
  }
  // Reads the order back through the profile functions, which shows whether the setup rewrote the
  // operator's text.
  std::string OrderInFile() {
    char text[257] = {};
    ProfileReadString("Раскладка окон для Сетуни", "ПорядокОкон", "", text, sizeof text);
    return text;
  }
  // Runs before the fixture's members are destroyed, so the screen facts do not keep a pointer to
  // a freed desktop.
  void TearDown() override { SetScreenFacts(nullptr); }

  GameSlots game_;
  std::string path_;
  std::unique_ptr<FakeMonitors> facts_;
  static inline int count_ = 0;

 public:
  // The slots are kept in the installed game, so one has to be in place before a test body sets up
  // the monitors.
  SetunDesk() { game_.Install(); }
};

TEST(SetunWindowOrder, WordsReadInOrderUpToTheFirstUnknownOne) {
  // Roles are bits: 1 the graph, 2 the board, 4 the stations. An order is complete when it names
  // each of the three exactly once; a repeat, a missing word or a fourth word makes it incomplete,
  // yet the roles read up to there are kept. Case and the spaces around a word do not matter.
  struct Case {
    const char* text;
    std::vector<int32_t> roles;
    bool complete;
  } cases[] = {
      {"табло, график , станция", {2, 1, 4}, true},
      {"ГРАФИК,Табло,станциЯ", {1, 2, 4}, true},
      {"график,график,станция", {1, 1, 4}, false},
      {"график,поезд,станция", {1}, false},
      {"график,табло", {1, 2}, false},
      {"график,табло,станция,табло", {1, 2, 4, 2}, false},
      {"", {}, false},
      {",,,", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const SetunWindowOrder order = ParseSetunWindowOrder(c.text);
    EXPECT_EQ(order.roles, c.roles);
    EXPECT_EQ(order.Complete(), c.complete);
  }
}

TEST(SetunMonitorStrips, StripsFollowTheirWeightsAndBadWeightsKeepTheMonitorWhole) {
  const DeskRect monitor{0, 0, 1920, 1080};
  // Weights 1, 2, 1 add up to 4, so 1920 is cut at 1920 * 1 / 4 = 480 and 1920 * 3 / 4 = 1440. One
  // zero among the weights, or no weights, gives a single strip over the whole width.
  struct Case {
    std::vector<int32_t> widths;
    std::vector<int32_t> edges;  // left edges, then the last right edge
  } cases[] = {
      {{1, 2, 1}, {0, 480, 1440, 1920}},
      {{1, 1, 1}, {0, 640, 1280, 1920}},
      {{1, 2}, {0, 640, 1920}},
      {{2}, {0, 1920}},
      {{1, 0, 1}, {0, 1920}},
      {{}, {0, 1920}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.widths));
    const std::vector<DeskRect> strips = SplitMonitorByWidths(monitor, c.widths);
    std::vector<int32_t> edges;
    for (const DeskRect& s : strips) {
      edges.push_back(s.left);
      EXPECT_EQ(s.top, 0);
      EXPECT_EQ(s.bottom, 1080);
    }
    // back() needs at least one strip, which even an empty list of weights has to give.
    edges.push_back(strips.back().right);
    EXPECT_EQ(edges, c.edges);
  }
}

TEST(SetunMonitorRoles, RolesAndStationsByTheNumberOfMonitorsAndTheOrder) {
  const auto rects = [](int n) {
    std::vector<DeskRect> out;
    for (int i = 0; i < n; ++i) out.push_back({i * 100, 0, i * 100 + 100, 100});
    return out;
  };
  const auto roles = [](const std::vector<MonitorSlot>& slots) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const MonitorSlot& s : slots) out.emplace_back(s.roles, s.stationCode);
    return out;
  };
  using P = std::vector<std::pair<int32_t, int32_t>>;
  // Each pair is a slot's roles and its station code. The own station 701 goes with the board
  // wherever that lands, and other slots get 0. With two monitors the board and the stations share
  // one, 2 + 4 = 6. An incomplete order is dropped as a whole for graph, board, stations: "табло"
  // alone still puts the graph first.
  struct Case {
    const char* what;
    int monitors;
    const char* order;
    P expected;
  } cases[] = {
      {"one monitor shows everything", 1, "график,табло,станция", {{7, 701}}},
      {"two, the board first: board and stations, then the graph", 2, "табло,график,станция", {{6, 701}, {1, 0}}},
      {"two, the graph first", 2, "график,табло,станция", {{1, 0}, {6, 701}}},
      {"three by the order", 3, "табло,график,станция", {{2, 701}, {1, 0}, {4, 0}}},
      {"four: the rest show stations", 4, "станция,табло,график", {{4, 0}, {2, 701}, {1, 0}, {4, 0}}},
      {"three, incomplete order", 3, "график", {{1, 0}, {2, 701}, {4, 0}}},
      {"two, incomplete order", 2, "табло", {{1, 0}, {6, 701}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(roles(AssignSetunRoles(rects(c.monitors), ParseSetunWindowOrder(c.order), 701)), c.expected);
  }
}

TEST_F(SetunDesk, ADuplicateInTheOrderIsRewrittenOnceToTheDefault) {
  Use("[Раскладка окон для Сетуни]\nПорядокОкон=график,график,станция\n", 3);
  // The setup both stores the default order and uses it in the same call, so the file and the
  // slots agree afterwards.
  SetupSetunMonitors();
  EXPECT_EQ(OrderInFile(), "график,табло,станция");
  ASSERT_EQ(SetunMonitorSlots().size(), 3u);
  EXPECT_EQ(SetunMonitorSlots()[0].roles, kSetunRoleGraph);
  EXPECT_EQ(SetunMonitorSlots()[1].roles, kSetunRoleBoard);
  // A complete order stays as the operator wrote it.
  Use("[Раскладка окон для Сетуни]\nПорядокОкон=табло, график , станция\n", 3);
  SetupSetunMonitors();
  EXPECT_EQ(OrderInFile(), "табло, график , станция");
  EXPECT_EQ(SetunMonitorSlots()[0].roles, kSetunRoleBoard);
}

TEST_F(SetunDesk, OneMonitorIsCutIntoStripsOnlyWithTheExactLayout) {
  // The strips take their roles from the order as separate monitors would, so the graph, named
  // second, gets the wide middle strip.
  Use("[Раскладка окон для Сетуни]\nПорядокОкон=табло,график,станция\nТочнаяРаскладка=да\n"
      "ШиринаМониторов=1,2,1\n",
      1);
  SetupSetunMonitors();
  const std::vector<MonitorSlot>& slots = SetunMonitorSlots();
  ASSERT_EQ(slots.size(), 3u);
  EXPECT_EQ(slots[0].rectangle, (DeskRect{0, 0, 480, 1080}));
  EXPECT_EQ(slots[1].rectangle, (DeskRect{480, 0, 1440, 1080}));
  EXPECT_EQ(slots[2].rectangle, (DeskRect{1440, 0, 1920, 1080}));
  EXPECT_EQ(slots[1].roles, kSetunRoleGraph);

  // The same widths are given again, but with the exact layout off they are not used and the
  // monitor stays one slot.
  Use("[Раскладка окон для Сетуни]\nТочнаяРаскладка=нет\nШиринаМониторов=1,2,1\n", 1);
  SetupSetunMonitors();
  ASSERT_EQ(SetunMonitorSlots().size(), 1u);
  EXPECT_EQ(SetunMonitorSlots()[0].roles, kSetunAllRoles);
  // Without stations there is no own station.
  EXPECT_EQ(SetunStationCode(0), -1);
  EXPECT_EQ(SetunMonitorSlots()[0].stationCode, -1);
}

TEST_F(SetunDesk, LookupsAndAssignmentsOverTheSlots) {
  Use("[Раскладка окон для Сетуни]\nПорядокОкон=график,табло,станция\n", 3);
  SetupSetunMonitors();
  // The graph has a monitor of its own; station 1001 none yet.
  EXPECT_TRUE(DcSetunButtonIsOn(0));
  EXPECT_FALSE(DcSetunButtonIsOn(1001));
  // A slot without a station carries code 0, so asking for neither a role nor a station has to
  // answer -1 and not the first such slot.
  EXPECT_EQ(DcSetunButtonIndex(0, 0), -1);
  EXPECT_EQ(DcSetunButtonIndex(kSetunRoleStations, 0), 2);
  AssignMonitorSlot(2, 1001, 1);
  EXPECT_EQ(DcSetunButtonIndex(0, 1001), 2);
  EXPECT_TRUE(DcSetunButtonIsOn(1001));
  // Outside the slots nothing happens.
  const std::vector<MonitorSlot> before = SetunMonitorSlots();
  // Three slots have the indexes 0 to 2, so 3 and -1 lie just outside either end.
  AssignMonitorSlot(3, 1002, 1);
  AssignMonitorSlot(-1, 1002, 1);
  EXPECT_EQ(SetunMonitorSlots(), before);
  // By monitor: the third monitor's slot takes the station; an unknown
  // monitor changes nothing.
  AssignMonitorSlotOf(2, 1002, 1);
  EXPECT_EQ(SetunMonitorSlots()[2].stationCode, 1002);
  AssignMonitorSlotOf(7, 1003, 1);
  EXPECT_EQ(SetunMonitorSlots()[2].stationCode, 1002);
  // A station on a monitor showing everything has none of its own.
  Use("[Раскладка окон для Сетуни]\nПорядокОкон=график,табло,станция\n", 1);
  SetupSetunMonitors();
  AssignMonitorSlot(0, 1001, 1);
  EXPECT_FALSE(DcSetunButtonIsOn(1001));
  // The graph shares the only slot with the other roles, so its button is off here, while it was
  // on with three monitors.
  EXPECT_FALSE(DcSetunButtonIsOn(0));
}

TEST_F(SetunDesk, TheSlotsBelongToTheGame) {
  Use("[Раскладка окон для Сетуни]\nПорядокОкон=график,табло,станция\n", 2);
  {
    // While this second game is installed, the setup fills its slots and not those of the
    // fixture's game.
    GameSlots other;
    other.Install();
    SetupSetunMonitors();
    EXPECT_EQ(SetunMonitorSlots().size(), 2u);
  }
  // The fixture's game is current again and was never set up itself, so its slots are still empty.
  EXPECT_TRUE(SetunMonitorSlots().empty());
}

}  // namespace
