// Signals that open mark the route they lead into, and a section that
// starts showing occupied between two units is explained by what the route,
// the signals and the units beside it say: on Березино's even entry, where
// the entry signal Ч of the approach Ч3П faces the station's first section
// and the route goes on over the station's sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Lgk/KtsController.h"
#include "Lgk/LgkEvents.h"
#include "Lgk/LgkTable.h"
#include "Lgk/ObjectChangeStats.h"
#include "Se/Adjacency.h"
#include "Se/ModelMemory.h"
#include "Spy/SpyActions.h"
#include "Spy/SpyForget.h"
#include "Spy/SpyOccupied.h"
#include "Spy/SpyUnit.h"
#include "qzlib/GameClock.h"
#include "qzlib/Packed.h"
#include "shell/ExchangeMode.h"
#include "spy_sample.h"

namespace {

using recstore::DbAddr;

class SpyRouteTest : public SpySampleTest {
 protected:
  void SetUp() override {
    SpySampleTest::SetUp();
    if (HasFatalFailure()) return;
    // The observers own the unit records against the field.
    SetExchangeMode(Exchange::Field);
    entry_ = Section("Ч");
    approach_ = Section("Ч3П");
    ASSERT_NE(entry_, 0u);
    DbAddr owner = 0, faced = 0;
    ASSERT_NE(SpySignalTarget(entry_, &owner, &faced), 0u);
    ASSERT_EQ(owner, approach_);
    // The route from the signal on: the section it faces and those after it.
    DbAddr previous = approach_;
    for (DbAddr current = faced; current != 0 && route_.size() < 3;) {
      route_.push_back(current);
      const DbAddr next = SpyStep(previous, current);
      previous = current;
      current = next;
    }
    ASSERT_EQ(route_.size(), 3u);
  }
  static void Shows(DbAddr object, uint8_t state) {
    ModelMemory::Instance().StateView()[static_cast<size_t>(Index(object))] = state;
  }
  static SpyObjectStatus& StatusOf(DbAddr section) { return *SpyStatusAt(static_cast<uint32_t>(Index(section))); }
  static uint32_t RouteEntry(DbAddr section) { return SpyTable().routeEntry[static_cast<size_t>(Index(section))]; }
  // The redraw pass hands over the object's change and settles it.
  static void Changes(DbAddr object, uint8_t from, uint8_t to) {
    SpyObjectChanged(object, to, from, o_base(object).OBJTYPE, 0, Index(object));
    SpyObjectChanged(0, 0, 0, 0, 0, 0);
  }
  static void SetType(DbAddr object, char type) {
    ASSERT_EQ(recstore::SetCurrentRecord(object), recstore::kOk);
    ASSERT_EQ(recstore::WriteField(recstore::OBJTYPE, &type, 1), recstore::kOk);
  }
  static void Put(DbAddr unit, DbAddr head, DbAddr aheadOfHead) {
    SpyUnitRecord u;
    ASSERT_TRUE(u.Read(unit));
    u.SetPosition(head, aheadOfHead, head, aheadOfHead);
    u.Edit().LAST_CHANGE_TIME_PE = static_cast<uint32_t>(kTen);
    ASSERT_TRUE(u.WriteBack());
  }
  static SpyUnitRecord Unit(DbAddr unit) {
    SpyUnitRecord u;
    EXPECT_TRUE(u.Read(unit));
    return u;
  }
  DbAddr entry_ = 0, approach_ = 0;
  std::vector<DbAddr> route_;
};

// Each section of the route beyond an opening signal learns the section it
// is entered from, as far as the route goes on unbroken; a closing signal,
// a signal outside any section and a section out of the route mark nothing.
TEST_F(SpyRouteTest, ASignalThatOpensMarksTheSectionsOfItsRoute) {
  struct Case {
    const char* what;
    const char* signal;
    uint8_t from, to;
    std::vector<uint8_t> states;  // of the route's sections, in order
    size_t marked;                // the first sections marked
  };
  const Case cases[] = {
      {"Ч opens into a route of three sections", "Ч", 2, 1, {2, 2, 2}, 3},
      {"Ч opens into a route of one", "Ч", 2, 1, {2, 0, 2}, 1},
      {"a section occupied ends the route", "Ч", 2, 1, {2, 2, 1}, 2},
      {"Ч opens with no route set", "Ч", 2, 1, {0, 0, 0}, 0},
      {"Ч closes", "Ч", 1, 2, {2, 2, 2}, 0},
      {"the shunting signal М1 belongs to no section", "М1", 0, 1, {2, 2, 2}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::fill(SpyTable().routeEntry.begin(), SpyTable().routeEntry.end(), 0u);
    const DbAddr signal = Section(c.signal);
    ASSERT_NE(signal, 0u);
    Shows(signal, c.from);
    for (size_t i = 0; i < route_.size(); ++i) Shows(route_[i], c.states[i]);
    Changes(signal, c.from, c.to);
    EXPECT_EQ(ModelMemory::Instance().StateOf(static_cast<uint32_t>(Index(signal))), c.to);
    for (size_t i = 0; i < route_.size(); ++i)
      EXPECT_EQ(RouteEntry(route_[i]), i < c.marked ? (i == 0 ? approach_ : route_[i - 1]) : 0u) << i;
    EXPECT_EQ(std::count_if(SpyTable().routeEntry.begin(), SpyTable().routeEntry.end(),
                            [](uint32_t e) { return e != 0; }),
              static_cast<std::ptrdiff_t>(c.marked));
  }
}

// A signal that opens gets the logic control's two checks: the section
// beyond it still free (excused once it shows occupied or in a route), or
// its own section still occupied (excused once it is free); the second
// replaces the first as the object's one pending check. No check without
// the controller, and none for a closing signal.
TEST_F(SpyRouteTest, ASignalThatOpensGetsTheLogicControlsTwoChecks) {
  const int32_t station = o_base(entry_).StationNumber();
  InitKtsStationStates(static_cast<int32_t>(kTen) - 1000);
  ASSERT_NE(KtsStationStateOf(station), nullptr);
  KtsStationStateOf(station)->state = 1;
  LgkStationRecord& b = CreateLgkTable().Station(station);
  b.valid = 1;
  std::strcpy(b.name, "Березино");
  b.delay = 5;
  b.ktsDelay = 10;
  auto entry = std::make_unique<LgkObjectEntry>();
  std::strcpy(entry->name, "Ч");
  entry->objectType = kLgkObjectSignal;
  entry->faultType = kLgkSignalAspect;
  entry->checkDelay = 30;
  entry->entryOn = 1;
  b.entries.push_back(std::move(entry));
  const DbAddr beyond = route_[0];

  // Before the controller is made nothing is scheduled.
  Shows(entry_, 2);
  Shows(beyond, 0);
  Changes(entry_, 2, 1);
  KtsController& kts = CreateKtsController();
  EXPECT_TRUE(kts.Pending().empty());

  struct Case {
    const char* what;
    uint8_t beyond, own, from, to;
    DbAddr related;
    std::vector<int32_t> excusing;
  };
  const Case cases[] = {
      {"beyond free", 0, 0, 2, 1, beyond, {1, 2}},
      {"beyond in a route, own free", 2, 0, 2, 1, 0, {}},
      {"own occupied", 2, 1, 2, 1, approach_, {0}},
      {"both: the own check replaces the other", 0, 1, 2, 1, approach_, {0}},
      {"a closing signal", 0, 1, 1, 2, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kts.RemovePending(entry_);
    Shows(entry_, c.from);
    Shows(beyond, c.beyond);
    Shows(approach_, c.own);
    Changes(entry_, c.from, c.to);
    const std::vector<KtsPendingCheck> pending = kts.Pending();
    if (c.related == 0) {
      EXPECT_TRUE(pending.empty());
      continue;
    }
    ASSERT_EQ(pending.size(), 1u);
    const KtsPendingCheck& p = pending[0];
    EXPECT_EQ(p.object, entry_);
    EXPECT_EQ(p.faultType, kLgkSignalAspect);
    EXPECT_EQ(p.dueAt, static_cast<int32_t>(kTen) + 30 + 5);
    ASSERT_EQ(p.relatedCount, 1);
    EXPECT_EQ(p.related[0], c.related);
    EXPECT_EQ(std::vector<int32_t>(p.excusingStates, p.excusingStates + p.stateCount), c.excusing);
  }

  // With the statistics made, each settled change is counted for the alarm
  // step: Ч opened and closed again within its burst is back where it was.
  ObjectChangeStats& changes = CreateObjectChangeStats(ModelMemory::Instance().Count());
  const uint32_t index = static_cast<uint32_t>(Index(entry_));
  Shows(entry_, 2);
  Changes(entry_, 2, 1);
  GameClock::Instance().Set(kTen + 1, 0);
  Changes(entry_, 1, 2);
  ASSERT_NE(changes.At(index), nullptr);
  EXPECT_EQ(changes.At(index)->changeCount, 2);
  EXPECT_TRUE(changes.ReturnedToFormerState(index));
  SpyExpireChangeBursts(static_cast<int32_t>(kTen) + 6);
  EXPECT_EQ(changes.At(index)->burstSecond, 0);
}

// A route set from a fictitious section (one the model does not hold)
// through the open signal Ч: the section it enters shows occupied although
// the unit on the fictitious section has not moved. A unit is placed on
// the section, heading on along the route, and the unit beyond stays. The
// mark is released three seconds after the section was occupied. Without
// the mark, or with the signal closed, both units face the section and
// nobody is known to have entered it.
TEST_F(SpyRouteTest, AUnitComesOutOfAFictitiousSectionWhereTheRouteWasSetFromIt) {
  struct Case {
    const char* what;
    bool marked;
    uint8_t signal;  // Ч's state when the section is occupied
    bool placed;
  };
  const Case cases[] = {
      {"marked and open", true, 1, true},
      {"not marked", false, 1, false},
      {"marked, the signal closed again", true, 2, false},
  };
  ASSERT_NO_FATAL_FAILURE(SetType(approach_, 28));
  const DbAddr x = route_[0], beyond = route_[1];
  const DbAddr other = PlaceUnit({.number = 4, .on = approach_, .ahead = x, .changed = kTen});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameClock::Instance().Set(kTen, 0);
    std::fill(SpyTable().routeEntry.begin(), SpyTable().routeEntry.end(), 0u);
    ASSERT_NO_FATAL_FAILURE(Put(unit_, beyond, route_[2]));
    ASSERT_NO_FATAL_FAILURE(Put(other, approach_, x));
    for (const DbAddr s : {approach_, beyond}) {
      Shows(s, 1);
      StatusOf(s) = {kSpyZn, kTen, 0, 0};
    }
    StatusOf(x) = {kSpySw, kTen, 0, 0};
    Shows(entry_, 2);
    Shows(x, c.marked ? 2 : 0);
    Changes(entry_, 2, 1);
    ASSERT_EQ(RouteEntry(x), c.marked ? approach_ : 0u);
    if (c.signal != 1) {
      Changes(entry_, 1, c.signal);
      // Long enough closed to count as closed.
      GameClock::Instance().Set(kTen + 20, 0);
    }
    const uint8_t before = c.marked ? 2 : 0;
    Shows(x, 1);
    SpyObjectChanged(x, 1, before, o_base(x).OBJTYPE, 0, Index(x));
    SpyObjectChanged(0, 0, 0, 0, 0, 0);
    const DbAddr on = SpyMakeView(x).unit;
    if (c.placed) {
      ASSERT_NE(on, 0u);
      EXPECT_EQ(StatusOf(x).status, kSpyZn);
      EXPECT_NE(on, other);
      EXPECT_NE(on, unit_);
      const SpyUnitRecord placed = Unit(on);
      EXPECT_TRUE(placed.OneSection());
      EXPECT_EQ(placed.AheadOfHead(), beyond);
      EXPECT_EQ(Unit(other).Head(), approach_) << "the unit on the fictitious section stays";
      // The mark goes three seconds after the section was entered.
      const int32_t entered = GameClock::Instance().Now();
      GameClock::Instance().Set(entered + 2, 0);
      SpyRouteEntryTick();
      EXPECT_EQ(RouteEntry(x), approach_);
      GameClock::Instance().Set(entered + 3, 0);
      SpyRouteEntryTick();
      EXPECT_EQ(RouteEntry(x), 0u);
      SpyForgetUnit(on, -1);
    } else {
      // Both units face the section: nobody is known to have entered it.
      EXPECT_EQ(on, 0u);
      EXPECT_EQ(StatusOf(x).status, kSpyLz);
      EXPECT_EQ(Unit(other).Head(), approach_);
    }
    EXPECT_EQ(Unit(unit_).Head(), beyond);
    SpyTable().routeReleases.clear();
  }
}

// Units on both sides of the section the signal faces: the one on the
// station's side heads for it and steps in (result 0); the one on the
// approach counts for nothing without "через_БУ". When the approach is in
// the route with the signal open and its unit was falsely free for too
// long, that unit is dropped and a new one placed there, heading for the
// section; the examination then starts again.
TEST_F(SpyRouteTest, TheOneUnitFacingTheSectionFromEitherSideStepsIn) {
  struct Case {
    const char* what;
    bool stale;  // the approach's unit falsely free for too long
  };
  const Case cases[] = {{"both units explained", false}, {"the approach's unit dropped", true}};
  const DbAddr x = route_[0], station = route_[1];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameClock::Instance().Set(kTen, 0);
    const DbAddr waiting =
        PlaceUnit({.number = 4, .on = approach_, .ahead = x, .changed = c.stale ? kTen - 1000 : kTen});
    ASSERT_NO_FATAL_FAILURE(Put(unit_, station, x));
    StatusOf(station) = {kSpyZn, kTen, 0, 0};
    Shows(station, 1);
    StatusOf(approach_) = {c.stale ? kSpyLs : kSpyZn, kTen, 0, 0};
    Shows(approach_, c.stale ? 2 : 1);
    Shows(entry_, 1);
    StatusOf(x) = {kSpySw, kTen, 0, 0};
    Shows(x, 1);
    EXPECT_EQ(SpyTrackOccupied(x, false), kSpyHandled);
    const SpyUnitRecord u = Unit(unit_);
    EXPECT_EQ(u.Head(), x);
    EXPECT_EQ(u.Tail(), station);
    EXPECT_EQ(StatusOf(x).status, kSpyZn);
    const DbAddr onApproach = SpyMakeView(approach_).unit;
    if (c.stale) {
      SpyUnitRecord dropped;
      EXPECT_FALSE(dropped.Read(waiting)) << "the stale unit is forgotten";
      ASSERT_NE(onApproach, 0u);
      const SpyUnitRecord placed = Unit(onApproach);
      EXPECT_EQ(placed.Head(), approach_);
      EXPECT_EQ(placed.AheadOfHead(), x);
      EXPECT_EQ(StatusOf(approach_).status, kSpyZn);
    } else {
      EXPECT_EQ(onApproach, waiting);
      EXPECT_EQ(Unit(waiting).Head(), approach_);
    }
    if (onApproach != 0) SpyForgetUnit(onApproach, -1);
  }
}

// A unit passing the open signal Ч sets the signal's game-clock alarm; one
// passing it closed, or where no signal faces its way, sets none.
TEST_F(SpyRouteTest, PassingAnOpenSignalSetsItsAlarm) {
  struct Case {
    const char* what;
    bool fromApproach;
    uint8_t signal;
    bool alarm;
  };
  const Case cases[] = {
      {"through Ч open", true, 1, true},
      {"through Ч closed", true, 2, false},
      {"the other way, no signal", false, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameClock::Instance().Set(kTen + 100, 0);
    GameClock& clock = GameClock::Instance();
    while (clock.RemoveAlarm(reinterpret_cast<void*>(static_cast<uintptr_t>(entry_)))) {
    }
    const size_t before = clock.AlarmCount();
    Shows(entry_, c.signal);
    if (c.fromApproach)
      SpySignalPassed(approach_, route_[0]);
    else
      SpySignalPassed(route_[1], route_[0]);
    EXPECT_EQ(clock.AlarmCount(), before + (c.alarm ? 1 : 0));
    EXPECT_EQ(clock.RemoveAlarm(reinterpret_cast<void*>(static_cast<uintptr_t>(entry_))), c.alarm);
  }
}

}  // namespace
