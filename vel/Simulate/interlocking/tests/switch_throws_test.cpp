// Switch throws on a small station model: the button, route and crank
// throws with their refusals, the emergency under a rolling unit, the
// completions run by the timed-command queue, and a route's switch
// positions.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>

#include "Dspr/WarningRecord.h"
#include "interlocking/InterlockingCommands.h"
#include "Simulate/NeighbourServices.h"
#include "Simulate/SimulationClock.h"
#include "Simulate/TimedCommandQueue.h"
#include "buttons_fixture.h"
#include "interlocking/ButtonHandlers.h"
#include "interlocking/ElementAccess.h"
#include "interlocking/SwitchThrows.h"
#include "platform/codepage.h"
#include "qzlib/EventPro.h"
#include "testsupport/protocol.h"
#include "wl/testing.h"
#include "qzlib/Packed.h"

int32_t rpcgetObjectState(int32_t kind, int32_t sw, int32_t station, int32_t* code, int32_t* flag);

namespace {

using recstore::DbAddr;

// Indexes of the model: switches 12 and 13 in their sections, each with
// its "+", "-" and "!" lamps; a switch 5 with a namesake; the lock lamps
// and the auxiliary throw element of station 1.
enum : int {
  kSection12 = 10, kSwitch12, kPlus12, kMinus12, kBang12,
  kSection13 = 20, kSwitch13, kPlus13, kMinus13, kBang13,
  kSection5 = 30, kSwitch5, kSwitch5b, kPlus5, kMinus5, kBang5,
  kLockAll = 40, kLockOdd, kLockEven, kWk,
};

class SwitchThrowsTest : public StationModelFixture {
 protected:
  // A rolling unit standing with its head and tail on the section.
  static void UnitOn(DbAddr section) {
    recstore::PeRec pe{};
    pe.NOMER_PE = 2001;
    pe.G_PE = pe.H_PE = section;
    EXPECT_EQ(recstore::CreateRecord(pe), recstore::kOk);
  }
  void SetUp() override {
    StationModelFixture::SetUp();
    section12_ = Element("1СП", 1, 3, 1, kSection12);
    sw12_ = Element("12", 1, 2, 4, kSwitch12);
    Slave(section12_, sw12_);
    Lamps("12", kPlus12);
    section13_ = Element("2СП", 1, 3, 1, kSection13);
    sw13_ = Element("13", 1, 2, 4, kSwitch13);
    Slave(section13_, sw13_);
    Lamps("13", kPlus13);
    section5_ = Element("5СП", 1, 3, 1, kSection5);
    sw5_ = Element("5", 1, 2, 4, kSwitch5);
    sw5b_ = Element("5", 1, 2, 4, kSwitch5b);
    Slave(section5_, sw5_);
    Lamps("5", kPlus5);
    Element("ЗС", 1, 22, 8, kLockAll);
    Element("ЗСН", 1, 23, 8, kLockOdd);
    Element("ЗСЧ", 1, 24, 8, kLockEven);
    Element("wk", 1, 9, 8, kWk);
    StationRecord& station = StationTable()[0];
    station.LockAllLamp = kLockAll;
    station.LockOddLamp = kLockOdd;
    station.LockEvenLamp = kLockEven;
    for (int i : {kSwitch12, kSwitch13, kSwitch5, kSwitch5b}) Live(i) = 2;
    SetExchangeMode(Exchange::Local);
    SeGlobal().SetModelCommandSink(true);
    TimedCommandQueue::Instance().Clear();
    SimSecond() = 1000;
    ASSERT_EQ(EventPro::Instance().Open((folder_ / "system.pro").string(), "test", 86400), 0);
    wl::testing::BoxLog().clear();
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return 1; });
  }
  void TearDown() override {
    wl::testing::SetMessageBoxHook(nullptr);
    EventPro::Instance().Close();
    std::filesystem::remove(folder_ / "system.pro");
    TimedCommandQueue::Instance().Clear();
    for (int i = 0; i < 64; ++i) ObjectFlagWord(static_cast<uint16_t>(i)) = 0;
    StationModelFixture::TearDown();
  }
  void Lamps(const std::string& name, int plusIndex) {
    Element("+" + name, 1, 14, 8, plusIndex);
    Element("-" + name, 1, 14, 8, plusIndex + 1);
    Element("!" + name, 1, 14, 8, plusIndex + 2);
  }
  // The element belongs to a route (OBJ_IN_ROUTE names one of its records).
  void ClaimByRoute(DbAddr element) {
    recstore::ObjRec rec{};
    ASSERT_EQ(recstore::SetCurrentRecord(element), recstore::kOk);
    ASSERT_EQ(recstore::ReadRecord(rec), recstore::kOk);
    rec.OBJ_IN_ROUTE = section12_;
    ASSERT_EQ(recstore::WriteRecord(rec), recstore::kOk);
  }
  static std::vector<uint8_t> Memory() { return ModelMemory::Instance().Live(); }
  // The protocol's records (code, flags) written since the test began.
  static std::vector<std::pair<int, uint32_t>> Events() {
    std::vector<std::pair<int, uint32_t>> found;
    for (const EventRecord& r : testsupport::ProtocolRecords(EventPro::Instance()))
      found.emplace_back(qz::Value(r.body.code), qz::Value(r.body.flags));
    return found;
  }
  static int Button(const std::string& name, char sign, int confirm) {
    ModelAccessScope access;
    return ThrowSwitchByButton(name, sign, confirm);
  }
  // Works the timed commands due up to `seconds` from now, second by second.
  static void RunSeconds(int seconds) {
    for (int i = 0; i <= seconds; ++i, ++SimSecond()) DrainTimedCommands();
    --SimSecond();
  }
  static std::vector<TimedCommand> Pending() {
    std::vector<TimedCommand> out;
    TimedCommandQueue& q = TimedCommandQueue::Instance();
    q.Sort();
    while (q.Size() > 0) out.push_back(q.PopFront());
    for (const TimedCommand& c : out) q.Add(c);
    return out;
  }

  DbAddr section12_ = 0, sw12_ = 0, section13_ = 0, sw13_ = 0, section5_ = 0, sw5_ = 0, sw5b_ = 0;
};

// The lock lamps: the lock-all lamp covers every switch, the last digit of
// the name before the suffix chooses between the lock-odd and lock-even
// lamps, a name without a digit counts as even.
TEST_F(SwitchThrowsTest, LockLampsCoverByLastDigit) {
  const DbAddr plain = Element("Аб", 1, 2, 4, 50);
  struct Case {
    int litLamp;
    DbAddr sw;
    int32_t covered;
  } cases[] = {
      {kLockEven, sw12_, kLockEven}, {kLockEven, sw13_, 0}, {kLockOdd, sw13_, kLockOdd}, {kLockOdd, sw12_, 0},
      {kLockEven, plain, kLockEven}, {kLockOdd, plain, 0},  {kLockAll, sw12_, kLockAll}, {kLockAll, sw13_, kLockAll},
      {0, sw12_, 0},
  };
  for (const Case& c : cases) {
    for (int i : {kLockAll, kLockOdd, kLockEven}) Live(i) = i == c.litLamp ? 1 : 0;
    EXPECT_EQ(SwitchLockLampLit(c.sw), c.covered) << o_base(c.sw).FullName() << " lamp " << c.litLamp;
  }
}

// "+" on a switch that stands at plus lights +N, writes the event and
// throws nothing; "-" takes it out of position at once and completes after
// the single throw time with -N lit; the namesake's throw takes 6 s.
TEST_F(SwitchThrowsTest, ButtonThrowsAndTheirCompletion) {
  EXPECT_EQ(Button(Named("12", 1), '+', 1), 0);
  EXPECT_EQ(Live(kPlus12), 1);
  EXPECT_EQ(Live(kSwitch12), 2);
  EXPECT_EQ(TimedCommandQueue::Instance().Size(), 0u);
  EXPECT_EQ(Events(), (std::vector<std::pair<int, uint32_t>>{{8, 2u}}));

  struct Case {
    std::string name;
    int index, plus;
    int32_t seconds;
  } cases[] = {{Named("12", 1), kSwitch12, kPlus12, 3}, {Named("5", 1), kSwitch5, kPlus5, 6}};
  for (const Case& c : cases) {
    const int32_t start = SimSecond();
    EXPECT_EQ(Button(c.name, '-', 1), 0) << c.name;
    EXPECT_EQ(Live(c.index), 0) << c.name;
    EXPECT_EQ(Live(c.plus), 0) << c.name;
    EXPECT_EQ(Live(c.plus + 2), 1) << c.name << ": !N lit while without position";
    const std::vector<TimedCommand> pending = Pending();
    ASSERT_EQ(pending.size(), 1u) << c.name;
    EXPECT_EQ(qz::Value(pending[0].kind), kThrowMinusByButton);
    EXPECT_EQ(pending[0].due, start + c.seconds) << c.name;
    RunSeconds(c.seconds - 1);
    EXPECT_EQ(Live(c.index), 0) << c.name << ": not yet";
    RunSeconds(1);
    EXPECT_EQ(Live(c.index), 1) << c.name;
    EXPECT_EQ(Live(c.plus + 1), 1) << c.name << ": -N lit";
    EXPECT_EQ(Live(c.plus + 2), 0) << c.name;
    ++SimSecond();
  }
}

// A throw with confirmation flag 0 completes as a route throw: it lights
// its lamp, except at a station of route-button mode 0, where only the old
// lamp goes out. The "!" button puts the lit lamp out, and turns a running
// button throw into a route throw.
TEST_F(SwitchThrowsTest, RouteKindsAndTheControlButton) {
  struct Case {
    int mode, confirm;
    TimedCommandKind kind;
    uint8_t minusLamp;
  } cases[] = {{2, 0, kThrowMinusByRoute, 1}, {0, 0, kThrowMinusByRoute, 0}, {0, 1, kThrowMinusByButton, 1}};
  for (const Case& c : cases) {
    StationTable()[0].RouteButtonMode = c.mode;
    Live(kSwitch12) = 2;
    Live(kPlus12) = 1;
    Live(kMinus12) = 0;
    EXPECT_EQ(Button(Named("12", 1), '-', c.confirm), 0);
    EXPECT_EQ(qz::Value(Pending().at(0).kind), c.kind);
    const uint64_t profiles = WarningsSingleton::Instance().UnitCacheChanges();
    RunSeconds(3);
    EXPECT_EQ(Live(kSwitch12), 1) << "mode " << c.mode;
    EXPECT_EQ(WarningsSingleton::Instance().UnitCacheChanges(), profiles + 1)
        << "the completed throw empties the units' restriction profiles";
    EXPECT_EQ(Live(kPlus12), 0) << "mode " << c.mode;
    EXPECT_EQ(Live(kMinus12), c.minusLamp) << "mode " << c.mode << " confirm " << c.confirm;
    ++SimSecond();
  }

  ModelAccessScope access;
  Live(kMinus12) = 1;
  EXPECT_EQ(SwitchControlButton(Named("12", 1)), 0);
  EXPECT_EQ(Live(kMinus12), 0);
  EXPECT_EQ(Button(Named("12", 1), '+', 1), 0);
  EXPECT_EQ(SwitchControlButton(Named("12", 1)), 1) << "no position: nothing to put out";
  EXPECT_EQ(Pending().at(0).kind, kThrowPlusByRoute);
}

// Every refusal leaves the model memory, the queue and the protocol as
// they were.
TEST_F(SwitchThrowsTest, RefusalsChangeNothing) {
  struct Case {
    const char* why;
    std::string name;
    char sign;
    std::function<void()> prepare;
  } cases[] = {
      {"lock-even lamp", Named("12", 1), '-', [this] { Live(kLockEven) = 1; }},
      {"lock-odd lamp", Named("13", 1), '-', [this] { Live(kLockOdd) = 1; }},
      {"flag word", Named("12", 1), '-', [] { ObjectFlagWord(kSwitch12) = 1; }},
      {"namesake's flag word", Named("5", 1), '-', [] { ObjectFlagWord(kSwitch5b) = 2; }},
      {"claimed by a route", Named("12", 1), '-', [this] { ClaimByRoute(sw12_); }},
      {"occupied, wk off", Named("12", 1), '-', [this] { Live(kSection12) = 1; }},
      {"no such switch", Named("99", 1), '-', [] {}},
  };
  for (const Case& c : cases) {
    c.prepare();
    const std::vector<uint8_t> before = Memory();
    EXPECT_EQ(Button(c.name, c.sign, 1), 1) << c.why;
    EXPECT_EQ(Memory(), before) << c.why;
    EXPECT_EQ(TimedCommandQueue::Instance().Size(), 0u) << c.why;
    EXPECT_TRUE(Events().empty()) << c.why;
    TearDown();
    SetUp();
  }
  // The lock-even lamp does not cover the odd switch.
  Live(kLockEven) = 1;
  EXPECT_EQ(Button(Named("13", 1), '-', 1), 0);
}

// An occupied section is thrown over with the auxiliary element on; a
// rolling unit standing there is the emergency: its text, the kind-11
// event, and the switch stays.
// On the server no pupil receives the text yet, so the server shows it.
TEST_F(SwitchThrowsTest, OccupiedSectionAndTheEmergency) {
  Live(kSection12) = 1;
  Live(kWk) = 1;
  EXPECT_EQ(Button(Named("12", 1), '-', 1), 0) << "occupied, and no unit stands there";
  EXPECT_TRUE(wl::testing::BoxLog().empty());
  TearDown();
  SetUp();
  for (Exchange mode : {Exchange::Local, Exchange::Server}) {
    SetExchangeMode(mode);
    SeGlobal().SetModelCommandSink(true);
    Live(kSection12) = 1;
    Live(kWk) = 1;
    UnitOn(section12_);
    const std::vector<uint8_t> before = Memory();
    EXPECT_EQ(Button(Named("12", 1), '-', 1), 1);
    EXPECT_EQ(Memory(), before);
    EXPECT_EQ(TimedCommandQueue::Instance().Size(), 0u);
    ASSERT_EQ(wl::testing::BoxLog().size(), 1u) << "mode " << static_cast<int>(mode);
    EXPECT_EQ(plat::FromUtf8(wl::testing::BoxLog()[0].caption), "Ошибка");
    EXPECT_EQ(plat::FromUtf8(wl::testing::BoxLog()[0].text),
              "АВАРИЙНАЯ СИТУАЦИЯ:\n Попытка перевода стрелки 12\nпод подвижным составом");
    EXPECT_EQ(Events(), (std::vector<std::pair<int, uint32_t>>{{11, 0u}}));
    TearDown();
    SetUp();
  }
}

// The crank handle: each refusal gives its code and flag and changes
// nothing; a started throw takes 120 s and ends with both lamps dark.
TEST_F(SwitchThrowsTest, CrankThrowRefusalsAndCompletion) {
  struct Case {
    const char* why;
    std::function<void()> prepare;
    int32_t code, flag;
  } cases[] = {
      {"lock lamp", [this] { Live(kLockAll) = 1; }, 1, 1},
      {"claimed by a route", [this] { ClaimByRoute(sw12_); }, 2, 1},
      {"section assigned", [this] { Live(kSection12) = 2; }, 3, 1},
      {"occupied, wk off", [this] { Live(kSection12) = 1; }, 4, 1},
      {"unit on the section",
       [this] {
         Live(kSection12) = 1;
         Live(kWk) = 1;
         UnitOn(section12_);
       },
       6, 0},
  };
  for (const Case& c : cases) {
    c.prepare();
    const std::vector<uint8_t> before = Memory();
    int32_t code = -1, flag = -1;
    EXPECT_EQ(rpcgetObjectState(static_cast<int32_t>(kThrowPlusByCrank), static_cast<int32_t>(sw12_), 1, &code, &flag), 0) << c.why;
    EXPECT_EQ(code, c.code) << c.why;
    EXPECT_EQ(flag, c.flag) << c.why;
    EXPECT_EQ(Memory(), before) << c.why;
    EXPECT_EQ(TimedCommandQueue::Instance().Size(), 0u) << c.why;
    TearDown();
    SetUp();
  }
  int32_t code = -1, flag = -1;
  SetExchangeMode(Exchange::Pupil);
  SeGlobal().SetModelCommandSink(true);
  EXPECT_EQ(rpcgetObjectState(static_cast<int32_t>(kThrowPlusByCrank), static_cast<int32_t>(sw12_), 1, &code, &flag), 0)
      << "a pupil's workstation has no model";
  SetExchangeMode(Exchange::Local);
  SeGlobal().SetModelCommandSink(true);
  EXPECT_EQ(rpcgetObjectState(static_cast<int32_t>(kThrowMinusByButton), static_cast<int32_t>(sw12_), 1, &code, &flag), 0)
      << "not a crank kind";
  EXPECT_EQ(rpcgetObjectState(static_cast<int32_t>(kThrowMinusByCrank), static_cast<int32_t>(section12_), 1, &code, &flag), 0)
      << "not a switch";
  EXPECT_EQ(TimedCommandQueue::Instance().Size(), 0u);

  Live(kPlus12) = 1;
  EXPECT_EQ(rpcgetObjectState(static_cast<int32_t>(kThrowMinusByCrank), static_cast<int32_t>(sw12_), 1, &code, &flag), 1);
  EXPECT_EQ(code, -1) << "a started throw writes no code";
  EXPECT_EQ(Live(kSwitch12), 0);
  EXPECT_EQ(Live(kPlus12), 0);
  EXPECT_EQ(Live(kBang12), 1);
  const std::vector<TimedCommand> pending = Pending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].kind, kThrowMinusByCrank);
  EXPECT_EQ(pending[0].due, SimSecond() + kCrankThrowTime);
  EXPECT_EQ(pending[0].value, 1);
  RunSeconds(kCrankThrowTime);
  EXPECT_EQ(Live(kSwitch12), 1);
  EXPECT_EQ(Live(kBang12), 0);
  EXPECT_EQ(Live(kPlus12) | Live(kMinus12), 0);
}

// Route setting: what blocks a route's switch, and the throw it starts.
TEST_F(SwitchThrowsTest, RouteSwitchNeeded) {
  struct Case {
    const char* why;
    int mode, position;
    std::function<void()> prepare;
    int32_t result;
    size_t queued;
  } cases[] = {
      {"stands there", 2, 1, [] {}, 0, 0},
      {"thrown", 2, 2, [] {}, 0, 1},
      {"no position", 2, 2, [this] { Live(kSwitch12) = 0; }, kSwitch12, 0},
      {"section occupied", 2, 2, [this] { Live(kSection12) = 1; }, kSwitch12, 0},
      {"individual control, mode 0", 0, 2, [this] { Live(kMinus12) = 1; }, kMinus12, 0},
      {"individual control, mode 2", 2, 2, [this] { Live(kMinus12) = 1; }, 0, 1},
      {"mode 3 throws nothing", 3, 2, [] {}, 0, 0},
      {"lock lamp", 2, 2, [this] { Live(kLockEven) = 1; }, kLockEven, 0},
      {"flag word", 2, 2, [] { ObjectFlagWord(kSwitch12) = 1; }, 1, 0},
  };
  for (const Case& c : cases) {
    StationTable()[0].RouteButtonMode = c.mode;
    Live(kSwitch12) = 1;
    c.prepare();
    {
      ModelAccessScope access;
      SwitchObstacle obstacle;
      EXPECT_EQ(RouteSwitchNeeded(sw12_, c.position, &obstacle), c.result) << c.why;
      EXPECT_EQ(TimedCommandQueue::Instance().Size(), c.queued) << c.why;
      if (c.queued) {
        EXPECT_EQ(Pending().at(0).kind, kThrowPlusByRoute) << c.why;
      }
      if (c.result == kSwitch12 && Live(kSwitch12) != 0) {
        EXPECT_EQ(obstacle.index, kSection12) << c.why;
        EXPECT_EQ(obstacle.state, 1) << c.why;
      }
    }
    TearDown();
    SetUp();
  }
  // At route-button mode 0 the switch under individual control blocks the
  // route until the "!" button takes it out.
  StationTable()[0].RouteButtonMode = 0;
  Live(kSwitch12) = 1;
  Live(kMinus12) = 1;
  ModelAccessScope access;
  EXPECT_EQ(RouteSwitchNeeded(sw12_, 2, nullptr), kMinus12);
  EXPECT_EQ(SwitchControlButton(Named("12", 1)), 0);
  EXPECT_EQ(RouteSwitchNeeded(sw12_, 2, nullptr), 0);
  EXPECT_EQ(Live(kSwitch12), 0);
  EXPECT_EQ(TimedCommandQueue::Instance().Size(), 1u);
}

// A route's switch positions: the switches at its end, last first, up to
// the first element that is no switch; with a section only its switches.
TEST_F(SwitchThrowsTest, SwitchPositionListOfARoute) {
  const DbAddr route = [] {
    recstore::RouteRec r{};
    EXPECT_EQ(recstore::CreateRecord(r), recstore::kOk);
    DbAddr at = 0;
    recstore::GetCurrentRecord(&at);
    return at;
  }();
  const auto addObject = [&](DbAddr element, char state) {
    recstore::OrRec o{};
    o.OR_STATE = state;
    ASSERT_EQ(recstore::CreateRecord(o), recstore::kOk);
    DbAddr at = 0;
    recstore::GetCurrentRecord(&at);
    for (auto [set, owner] : {std::pair{recstore::ROUTE_OR_SET, route}, std::pair{recstore::OBJ_OR_SET, element}}) {
      ASSERT_EQ(recstore::SetCurrentOwner(set, owner), recstore::kOk);
      ASSERT_EQ(recstore::SetCurrentRecord(at), recstore::kOk);
      ASSERT_EQ(recstore::Connect(set), recstore::kOk);
    }
  };
  addObject(sw13_, 2);
  addObject(section12_, 0);
  addObject(sw12_, 1);
  addObject(sw5b_, 2);

  SwitchPositionList list;
  list.Build(route, 0);
  EXPECT_EQ(list.Entries(), (std::vector<std::pair<int32_t, uint8_t>>{{kSwitch5b, 2}, {kSwitch12, 1}}));
  EXPECT_EQ(list.PositionOf(sw12_), 1);
  EXPECT_FALSE(list.Contains(sw13_)) << "behind the section";
  list.Build(route, section5_);
  EXPECT_EQ(list.Entries(), (std::vector<std::pair<int32_t, uint8_t>>{{kSwitch5, 2}})) << "the namesake in the section";
  list.Set(sw5_, 1);
  list.Set(0, 2);
  EXPECT_EQ(list.Entries(), (std::vector<std::pair<int32_t, uint8_t>>{{kSwitch5, 1}}));
  EXPECT_EQ(list.IndexOf(0), -1);

  // Once the route ends with a track section it has none.
  addObject(section13_, 0);
  list.Build(route, 0);
  EXPECT_TRUE(list.Entries().empty());
}

// A panel's button press, queued as a timed command for the current
// second, runs in the drain and starts its throw there; the throw's own
// command falls due after the throw time and completes in that drain.
TEST_F(SwitchThrowsTest, PanelPressThrowsFromTheDrain) {
  recstore::ButtonRec button{};
  const std::string name = Named("-12", 1);
  std::memcpy(button.BUTTON_NAME, name.data(), name.size());
  ASSERT_EQ(recstore::CreateRecord(button), recstore::kOk);
  DbAddr at = 0;
  recstore::GetCurrentRecord(&at);
  TimedCommandQueue::Instance().AddAfter(0, TimedCommandKind::ButtonPress, static_cast<int32_t>(at), 0);
  DrainTimedCommands();
  EXPECT_EQ(Live(kSwitch12), 0);
  const std::vector<TimedCommand> pending = Pending();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].kind, kThrowMinusByButton);
  EXPECT_EQ(pending[0].due, SimSecond() + SingleSwitchThrowTime());
  RunSeconds(SingleSwitchThrowTime());
  EXPECT_EQ(Live(kSwitch12), 1);
  EXPECT_EQ(Live(kMinus12), 1);
  EXPECT_EQ(TimedCommandQueue::Instance().Size(), 0u);
}

// A physical panel may throw a switch only when no check would refuse it.
TEST_F(SwitchThrowsTest, PanelAsksWhetherASwitchMayBeThrown) {
  struct Case {
    const char* why;
    int index;
    uint8_t state;
    bool may;
  } cases[] = {{"nothing holds it", 0, 0, true},      {"section occupied", kSection12, 1, false},
               {"lock-even lamp", kLockEven, 1, false}, {"lock-odd lamp", kLockOdd, 1, true},
               {"position lamp", kMinus12, 1, false}};
  for (const Case& c : cases) {
    if (c.index) Live(c.index) = c.state;
    EXPECT_EQ(SwitchMayBeThrown(sw12_), c.may) << c.why;
    if (c.index) Live(c.index) = 0;
  }
  ObjectFlagWord(kSwitch12) = 2;
  EXPECT_FALSE(SwitchMayBeThrown(sw12_)) << "flag word";
}

// Names and markup that a command brings are logged and refused, never the
// program's stop.
TEST_F(SwitchThrowsTest, FaultsFromNamesAndMarkupAreLogged) {
  recstore::ObjRec image{};
  image.HARD_POS = 7;
  EXPECT_EQ(AuxiliaryThrowElement(Named("1234567890", 1), &image), 0u);
  EXPECT_EQ(qz::Value(image.HARD_POS), 0) << "the image is cleared";
  image.HARD_POS = -1;
  EXPECT_EQ(StateOfRecord(image), 0);
  Element("+7", 1, 14, 2, 51);  // a "lamp" that is no lamp
  Live(51) = 1;
  int32_t lamp = 0;
  EXPECT_EQ(SwitchControlLampLit(Named("7", 1), &lamp), 11);
  EXPECT_EQ(lamp, 0);
  const std::string log = SeriousErrors();
  EXPECT_NE(log.find("wk"), std::string::npos) << log;
  EXPECT_NE(log.find("sim_swth : 139"), std::string::npos) << log;
  EXPECT_NE(log.find("sim_swth : 186"), std::string::npos) << log;
}

}  // namespace
