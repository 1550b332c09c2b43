// The service lookups and the timed commands on the sample polygon: routes
// by their buttons, spans, paths along the track, objects by station and
// the objects sharing a state byte, and the commands that complete locks
// and crank throws.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/o_base.h"
#include "Se/SimulationServices.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/NeighbourServices.h"
#include "Simulate/SimulationClock.h"
#include "Simulate/TimedCommandQueue.h"
#include "Se/composition/StationLoading.h"
#include "movement/MovementEvents.h"
#include "qzlib/trace.h"
#include "recstore/engine.h"
#include "wl/lang.h"
#include "sample_fixture.h"
#include "qzlib/Packed.h"

namespace {

using recstore::DbAddr;

std::string Named(const std::string& base, int station) { return base + static_cast<char>(station); }

std::string g_bar;
void CaptureBar(const std::string& text) { g_bar = text; }

class SampleServicesTest : public SampleFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings()));
    LoadObjectTable(false);
    ClearSharingCache();
  }

  static DbAddr A(const std::string& base, int station = 1) {
    return o_base(Named(base, station), true).Address();
  }
  static DbAddr Button(const std::string& base, int32_t code = 12340) { return FindStationButton(base.c_str(), code); }
  static std::string NameOf(DbAddr a) {
    if (a == 0) return "";
    const std::string full = o_base(a).FullName();
    return full.substr(0, full.size() - 1);
  }
  // The objects of a route in its order, by their names.
  static std::vector<std::string> RouteObjects(DbAddr route) {
    std::vector<DbAddr> links;
    recstore::SetCurrentOwner(recstore::ROUTE_OR_SET, route);
    for (int rc = recstore::FirstMember(recstore::ROUTE_OR_SET); rc == 0; rc = recstore::NextMember(recstore::ROUTE_OR_SET)) {
      DbAddr at = 0;
      recstore::GetCurrentRecord(&at);
      links.push_back(at);
    }
    std::vector<std::string> names;
    for (DbAddr link : links) {
      DbAddr owner = 0;
      recstore::SetCurrentRecord(link);
      if (recstore::FindOwner(recstore::OBJ_OR_SET) == 0) recstore::GetCurrentRecord(&owner);
      names.push_back(NameOf(owner));
    }
    return names;
  }
  static long RouteObjectCount(DbAddr object) {
    long count = -1;
    recstore::SetCurrentRecord(object);
    recstore::SetCurrentOwner(recstore::OBJ_OR_SET, object);
    recstore::MemberCount(recstore::OBJ_OR_SET, &count);
    return count;
  }
  // A route of its own whose buttons are `buttons` in order, linked as the
  // composition builder links them.
  static DbAddr MakeRoute(const std::vector<DbAddr>& buttons) {
    EXPECT_EQ(recstore::CreateRecord(recstore::RouteRec{}), 0);
    DbAddr route = 0;
    recstore::GetCurrentRecord(&route);
    int16_t order = 1;
    for (DbAddr button : buttons) {
      EXPECT_EQ(recstore::CreateRecord(recstore::BrRec{order++, 0}), 0);
      EXPECT_EQ(recstore::SetCurrentOwner(recstore::BUTN_BR_SET, button), 0);
      EXPECT_EQ(recstore::Connect(recstore::BUTN_BR_SET), 0);
      EXPECT_EQ(recstore::SetCurrentOwner(recstore::ROUTE_BR_SET, route), 0);
      EXPECT_EQ(recstore::Connect(recstore::ROUTE_BR_SET), 0);
    }
    return route;
  }
};

// One button finds the first of its routes with or without the reverse
// flag; the reverse flag matches the list from its end; a list that no
// route begins with, and an empty list, find none.
TEST_F(SampleServicesTest, RoutesByTheirButtons) {
  const DbAddr ch = Button("=Ч"), n1 = Button("=Н1"), m1 = Button("=М1");
  ASSERT_NE(ch, 0u);
  ASSERT_NE(n1, 0u);
  // A button's set lists its routes newest first.
  const DbAddr first = FindRouteByButtons({ch}, false);
  EXPECT_EQ(RouteObjects(first), (std::vector<std::string>{"4СП", "IIП", "4"}));
  EXPECT_EQ(FindRouteByButtons({ch}, true), first);
  EXPECT_EQ(RouteObjects(FindRouteByButtons({n1}, false)), (std::vector<std::string>{"3СП", "Н1П", "3"}));

  const DbAddr m1n1 = MakeRoute({m1, n1});
  struct Case {
    std::vector<DbAddr> list;
    bool reverse;
    DbAddr route;
  } cases[] = {
      {{m1, n1}, false, m1n1}, {{n1, m1}, true, m1n1}, {{n1, m1}, false, 0},
      {{m1, n1}, true, 0},     {{m1, ch}, false, 0},   {{}, false, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FindRouteByButtons(c.list, c.reverse), c.route) << c.list.size() << c.reverse;
  // М1 alone now finds the newer route first; Н1 alone its own, as the
  // newer one does not begin with Н1.
  EXPECT_EQ(FindRouteByButtons({m1}, false), m1n1);
  EXPECT_EQ(RouteObjects(FindRouteByButtons({n1}, false)), (std::vector<std::string>{"3СП", "Н1П", "3"}));
}

TEST_F(SampleServicesTest, ObjectsByStationAndSharedStates) {
  struct Case {
    const char* name;
    int32_t stationOrCode;
    DbAddr object;
  } cases[] = {{"IП", 12350, A("IП", 2)}, {"IП", 2, A("IП", 2)}, {"IП", 12340, A("IП", 1)},
               {"IП", 0, 0},            {"нет", 12340, 0},       {nullptr, 12340, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(FindObjectByStationCode(c.name, c.stationOrCode), c.object) << (c.name ? c.name : "null");

  // Озёрная's lamp КП repeats its track IП.
  const DbAddr track = A("IП", 2);
  EXPECT_EQ(ObjectsSharingStateByte(track), (std::vector<uint32_t>{track, A("КП", 2)}));
  EXPECT_EQ(SharingObjectAt(track, 1), A("КП", 2));
  EXPECT_EQ(SharingObjectAt(track, 2), 0u);
  EXPECT_EQ(StationsOfSharingObjects(track), (std::vector<int32_t>{12350}));
  EXPECT_TRUE(SharesStateWithStation(track, 12350));
  EXPECT_FALSE(SharesStateWithStation(track, 12340));
  EXPECT_EQ(ResolveObject(track), track);

  // An address that holds no object: index 0 and the error-log line.
  EXPECT_EQ(ObjectMemoryIndex(A("IП", 2)), qz::Value(o_base(A("IП", 2)).HARD_POS));
  EXPECT_EQ(ObjectMemoryIndex(0x7F00FFFF), 0);
  EXPECT_NE(testsupport::ReadFile(dir_ / "serious.err").find("vel/Simulate/Service : 138"), std::string::npos);
}

// The haul's sections lie between Березино (1) and Озёрная (2), which the
// last section of each track names.
TEST_F(SampleServicesTest, SpansOfApproachSections) {
  for (const char* section : {"Н1П", "Н2П", "Н3П'2", "Ч2П", "Ч1П'2"})
    EXPECT_EQ(SpanBoundaryCodes(A(section)), (1u << 16) | 2u) << section;
  const uint32_t one = SpanBoundaryCodes(A("Н2П"), 5), other = SpanBoundaryCodes(A("Н2П"), 0);
  EXPECT_EQ(one, (other >> 16) | (other << 16));
  EXPECT_EQ(SpanBoundaryCodes(A("IП")), 0u);
  int32_t first = -1, second = -1;
  EXPECT_TRUE(SpanStationsOfObject(A("Н2П"), first, second));
  EXPECT_EQ(first, 12340);
  EXPECT_EQ(second, 12350);
  EXPECT_FALSE(SpanStationsOfObject(A("IП"), first, second));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
}

// A haul's end that runs out of the drawing names its station by the number
// after the apostrophe of its last section's name: the odd and even haul
// tracks name Озёрная (station 2) at their end beyond the drawing; the
// one-section haul Ч4П'3 names station 3 ([ИВЦ] gives it its code), and
// both of its stations come back, the one first in the station table first.
class SampleSpanNamesTest : public SampleServicesTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings() + "[ИВЦ]\r\n3=12330\r\n12330=3\r\n"));
    LoadObjectTable(false);
  }
};

TEST_F(SampleSpanNamesTest, AHaulEndBeyondTheDrawingNamesItsStationInTheSectionName) {
  struct Case {
    const char* section;
    int32_t first, second;
  } cases[] = {{"Н1П", 12340, 12350}, {"Н3П'2", 12340, 12350}, {"Ч1П'2", 12340, 12350}, {"Ч4П'3", 12340, 12330}};
  for (const Case& c : cases) {
    int32_t first = -1, second = -1;
    EXPECT_TRUE(SpanStationsOfObject(A(c.section), first, second)) << c.section;
    EXPECT_EQ(first, c.first) << c.section;
    EXPECT_EQ(second, c.second) << c.section;
  }
}

TEST_F(SampleServicesTest, PathsAlongTheTrack) {
  using Names = std::vector<std::string>;
  struct Case {
    const char *start, *next;
    int32_t limit;
    const char* target;
    Names path;
  } cases[] = {
      {"IП", "3СП", 10, nullptr, {"IП", "3СП", "Н1П", "Н2П", "Н3П'2"}},
      {"IП", "3СП", 1, nullptr, {"IП", "3СП", "Н1П"}},
      {"IП", "3СП", 10, "Н1П", {"IП", "3СП", "Н1П"}},
      {"IП", "3СП", 1, "Н2П", {}},
      {"IП", "3СП", 10, "2СП", {}},
      {"IП", "3СП", 0, nullptr, {}},
      {"IП", "3СП", 10, "IП", {}},
  };
  for (const Case& c : cases) {
    Names names;
    for (uint32_t s : SectionPath(A(c.start), A(c.next), c.limit, c.target ? A(c.target) : 0)) names.push_back(NameOf(s));
    EXPECT_EQ(names, c.path) << c.start << " " << c.limit << " " << (c.target ? c.target : "");
  }
  EXPECT_TRUE(SectionPath(0, A("3СП"), 10).empty());

  struct End {
    const char* object;
    bool end;
  } ends[] = {{"1СП", true}, {"Н3П'2", true}, {"IП", false}, {"Н2П", false}, {"Ч", false}};
  for (const End& e : ends) EXPECT_EQ(IsTrackEndSection(A(e.object)), e.end) << e.object;
}

// The block signal 11 (a haul's route signal, type 30) stands on Н1П; put
// at the end towards Н2П (its HARD_BITS that end's code) it faces Н2П and
// nothing else does, and only an ask for its own type (or any) finds it.
TEST_F(SampleServicesTest, SignalsFacingASection) {
  const DbAddr section = A("Н1П"), signal = A("11");
  int32_t first = -1, second = -1;
  StationPairOfObject(section, first, second);
  ASSERT_NE(first, second);
  std::vector<std::string> beyond{NameOf(AdjacentTrackSection(section, first)),
                                  NameOf(AdjacentTrackSection(section, second))};
  std::sort(beyond.begin(), beyond.end());
  ASSERT_EQ(beyond, (std::vector<std::string>{"3СП", "Н2П"}));
  const int32_t towardsN2 = AdjacentTrackSection(section, first) == A("Н2П") ? first : second;
  const char bits = static_cast<char>(towardsN2);
  ASSERT_EQ(recstore::SetCurrentRecord(signal), 0);
  ASSERT_EQ(recstore::WriteField(recstore::HARD_BITS, &bits, 1), 0);

  struct Case {
    const char* facing;
    int32_t wanted;
    std::vector<DbAddr> signals;
  } cases[] = {{"Н2П", 0, {signal}}, {"Н2П", 30, {signal}}, {"Н2П", 7, {}},
               {"Н2П", 6, {}},        {"3СП", 0, {}},         {"IП", 0, {}}};
  for (const Case& c : cases) {
    const std::vector<uint32_t> found = ObjectsFacingSection(section, A(c.facing), c.wanted);
    EXPECT_EQ(std::vector<DbAddr>(found.begin(), found.end()), c.signals) << c.facing << " " << c.wanted;
  }
}

// Березино's tracks turn back into the station on both sides; the haul
// ends at its last drawn section; the answer owns a route-object record
// afterwards (3П is in no route before).
TEST_F(SampleServicesTest, StationExits) {
  EXPECT_EQ(RouteObjectCount(A("3П")), 0);
  struct Case {
    const char *object, *exit;
  } cases[] = {{"IП", "IП"}, {"3П", "3П"}, {"Н2П", "Н3П'2"}, {"Н1П", "Н3П'2"}, {"Н3П'2", "Н3П'2"}, {"1СП", "1СП"}, {"Ч", "Ч"}};
  for (const Case& c : cases) EXPECT_EQ(NameOf(StationExitObject(A(c.object))), c.exit) << c.object;
  EXPECT_EQ(RouteObjectCount(A("3П")), 1);
  EXPECT_EQ(NameOf(StationExitObject(A("3П"))), "3П");
  EXPECT_EQ(RouteObjectCount(A("3П")), 1);  // once, however often asked
}

// A lock goes on and off once each, and only a change is told; the crank
// throw's completion names the switch and its side; a signal's delayed
// change makes its station current.
TEST_F(SampleServicesTest, TimedCommandsOfLocksCranksAndSignals) {
  SetMessageBarHook(&CaptureBar);
  const o_base sw(Named("1", 1), true);
  ASSERT_GT(qz::Value(sw.HARD_POS), 0);
  TimedCommandQueue& q = TimedCommandQueue::Instance();
  q.Clear();
  SimSecond() = 5000;
  LoadLanguage(25);  // the messages' texts come from the Russian pack
  using K = TimedCommandKind;
  struct Case {
    K kind;
    int32_t flags;
    const char* told;  // none: nothing is told
  } cases[] = {{K::Lock, 1, "На объект 1 установлен замок"},
               {K::Lock, 1, nullptr},
               {K::Unlock, 0, "С объекта 1 снят замок"},
               {K::Unlock, 0, nullptr}};
  for (const Case& c : cases) {
    g_bar.clear();
    q.AddAfter(0, c.kind, static_cast<int32_t>(sw.Address()), 1);
    DrainTimedCommands();
    const int kind = static_cast<int>(c.kind);
    EXPECT_EQ(ObjectFlagWord(static_cast<uint16_t>(sw.HARD_POS)) & 1, c.flags) << kind;
    if (c.told)
      EXPECT_NE(g_bar.find(c.told), std::string::npos) << kind << " " << g_bar;
    else
      EXPECT_TRUE(g_bar.empty()) << kind << " " << g_bar;
  }
  // A lock for an object that is not there changes nothing.
  q.AddAfter(0, K::Lock, 0x7F00FFFF, 1);
  DrainTimedCommands();

  g_bar.clear();
  q.AddAfter(0, K::ThrowMinusByCrank, static_cast<int32_t>(sw.Address()), 0);
  DrainTimedCommands();
  EXPECT_NE(g_bar.find("Перевод курбелем стрелки 1 в минус, завершён"), std::string::npos) << g_bar;
  EXPECT_EQ(g_bar.rfind("ст.", 0), 0u) << g_bar;
  // Under a lock the crank throw does not complete, and is not told done.
  q.AddAfter(0, K::Lock, static_cast<int32_t>(sw.Address()), 1);
  DrainTimedCommands();
  g_bar.clear();
  q.AddAfter(0, K::ThrowPlusByCrank, static_cast<int32_t>(sw.Address()), 0);
  DrainTimedCommands();
  EXPECT_EQ(g_bar.find("завершён"), std::string::npos) << g_bar;
  EXPECT_NE(ModelMemory::Instance().LiveView()[static_cast<size_t>(qz::Value(sw.HARD_POS))] & 3, 2);
  q.AddAfter(0, K::Unlock, static_cast<int32_t>(sw.Address()), 1);
  q.AddAfter(0, K::ThrowPlusByCrank, static_cast<int32_t>(sw.Address()), 0);
  DrainTimedCommands();
  EXPECT_NE(g_bar.find("Перевод курбелем стрелки 1 в плюс, завершён"), std::string::npos) << g_bar;

  q.AddAfter(0, K::RouteCancelShunting, static_cast<int32_t>(A("М1")), 2);
  DrainTimedCommands();
  EXPECT_EQ(CurrentStationSuffix(), 2);
  EXPECT_EQ(std::string(ObjectNameWithStation("man_can")), Named("man_can", 2));
  EXPECT_EQ(q.Size(), 0u);
  SetMessageBarHook(nullptr);
}

// A switch or button record that cannot be read stops the program: the
// queue's adders put only existing objects into it.
TEST_F(SampleServicesTest, UnreadableObjectsOfSwitchAndButtonCommandsStop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TimedCommandQueue& q = TimedCommandQueue::Instance();
  q.Clear();
  SimSecond() = 6000;
  using K = TimedCommandKind;
  struct Case {
    K kind;
    int32_t object;
  } cases[] = {{K::ThrowPlusByButton, 0x7F00FFFF},
               {K::ThrowPlusByCrank, 0x7F00FFFF},
               {K::ButtonPress, 0x7F00FFFF},
               {K::ButtonPress, static_cast<int32_t>(A("1"))}};
  for (const Case& c : cases) {
    EXPECT_DEATH(
        {
          q.AddAfter(0, c.kind, c.object, 0);
          DrainTimedCommands();
        },
        "Sim_main")
        << static_cast<int>(c.kind);
  }
  q.Clear();
}

// Due events are taken off in queue order and handed to their unit; an
// event whose unit the record store does not hold is logged and dropped.
TEST_F(SampleServicesTest, DueMovementEventsReachTheirUnits) {
  // A unit that may start (VBAD_PE -1) and events whose handlers leave the
  // queue as it is: a halt would take the unit's other events off.
  recstore::PeRec pe{};
  pe.VBAD_PE = -1;
  ASSERT_EQ(recstore::CreateRecord(pe), 0);
  DbAddr unit = 0;
  recstore::GetCurrentRecord(&unit);
  MovementEventQueue& q = MovementEventQueue::Instance();
  q.Clear();
  SimSecond() = 7000;
  q.SmenaMS(static_cast<int32_t>(unit), 9, 7000, -1, -1, -1.0);
  q.SmenaMS(0x7F00FFFF, 9, 7000, -1, -1, -1.0);
  q.SmenaMS(static_cast<int32_t>(unit), 5, 7001, -1, -1, 7001.25);
  q.SmenaMS(static_cast<int32_t>(unit), 4, 7002, -1, -1, -1.0);
  ProcessDueMovementEvents();
  ASSERT_EQ(q.Events().size(), 2u);
  SimSecond() = 7001;
  ProcessDueMovementEvents();
  ASSERT_EQ(q.Events().size(), 1u);
  EXPECT_EQ(q.Events()[0].type, 4);
  q.Clear();
  const std::string serious = testsupport::ReadFile(dir_ / "serious.err");
  EXPECT_NE(serious.find("MS_START"), std::string::npos) << serious;
  EXPECT_NE(serious.find(std::to_string(0x7F00FFFF)), std::string::npos) << serious;
}

TEST(MovementEventNames, TypesAndTheirNames) {
  struct Case {
    int32_t type;
    const char* name;
  } cases[] = {{1, "MS_PASS_SWITCH_BYHEAD"}, {9, "MS_START"},      {20, "MS_OBLIGATORY_RECALC"},
               {26, "MS_WAIT_EMPTY_SECTION"}, {27, "неизвестно"},   {28, "MS_SEND_MODEL_SPEED"},
               {29, "MS_STOP_WAITING_MAKET"}, {0, "неизвестно"},    {30, "неизвестно"}};
  for (const Case& c : cases) EXPECT_STREQ(MovementEventTypeName(c.type), c.name) << c.type;
}

}  // namespace
