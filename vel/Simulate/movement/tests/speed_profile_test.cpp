// The restriction profile ahead of a unit and the phase computation. On
// the sample's even track trains run west towards Березино: the block
// signal 12 stands at the joint of Ч1П'2 and Ч2П, 14 at the joint of Ч2П and
// Ч3П, and the entry signal Ч at the joint of Ч3П and 4СП.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Dspr/WarningRecord.h"
#include "Lgk/FaultManager.h"
#include "Lgk/FaultService.h"
#include "movement/MovementCycle.h"
#include "movement/MovementServices.h"
#include "movement/SpeedProfile.h"
#include "track_fixture.h"
#include "qzlib/Packed.h"

namespace {

TEST(RestrictionItems, RestrictAndShorten) {
  InitSimulationParameters(false, false);  // stop margin 7 m
  RestrictionItem item;
  EXPECT_TRUE(item.Restrict(60, 0));
  EXPECT_EQ(item.limitAtEnd, 60);
  EXPECT_FALSE(item.Restrict(60, kLimitSignal)) << "equal, and no reason yet: nothing";
  EXPECT_EQ(item.reasons, 0);
  EXPECT_TRUE(item.Restrict(40, kLimitSwitch));
  EXPECT_FALSE(item.Restrict(40, kLimitWarning));
  EXPECT_EQ(item.reasons, kLimitSwitch | kLimitWarning) << "equal with reasons: the reason joins";
  EXPECT_TRUE(item.RestrictEnd(0, kLimitSignal));
  EXPECT_EQ(item.reasons, kLimitSignal) << "a lower end limit replaces the reasons";
  EXPECT_EQ(item.limitWithin, 40);
  item.length = 100;
  item.Shorten();
  EXPECT_EQ(item.length, 93);
  item.length = 5;
  item.Shorten();
  EXPECT_EQ(item.length, 0) << "never below 0";
}

class SpeedProfileTest : public TrackFixture {
 protected:
  // A train heading west on the even track, 400 m before the joint ahead.
  CPe West(const char* section, const char* ahead) {
    return CPe(Create(OnSection(section, ahead, "", 400, 300)));
  }
};

// On the haul the block signals 12 and 14 are the automatic block's own
// (type 30), which the profile does not read: every block section opens a
// block of its own, and a free one takes the aspect of the block after it.
// With the entry signal Ч closed beyond Ч3П, block 1 (from Ч2П's end) is
// closed: the items of block 0 end with a stop 7 m short of Ч2П's end, the
// last 30 m before it at 5 km/h.
TEST_F(SpeedProfileTest, AClosedSignalTwoSectionsAheadEndsInAStop) {
  CPe unit = West("Ч1П'2", "Ч2П");
  RestrictionProfile profile;
  ASSERT_TRUE(RebuildRestrictionProfile(unit, profile));
  EXPECT_EQ(profile.blocks.blocks[0].aspect, 1);
  EXPECT_EQ(qz::Value(profile.blocks.blocks[0].signal), 0u) << "a block signal is no train signal";
  EXPECT_EQ(qz::Value(profile.blocks.blocks[1].aspect), 0);
  EXPECT_EQ(qz::Value(profile.blocks.blocks[1].section), A("Ч2П"));
  EXPECT_EQ(qz::Value(profile.blocks.blocks[2].signal), A("Ч"));
  ASSERT_GE(profile.items.size(), 3u);
  const RestrictionItem& head = profile.items[0];
  EXPECT_EQ(head.section, A("Ч1П'2"));
  EXPECT_EQ(head.length, 400) << "from the head to the section's joint";
  const RestrictionItem& before = profile.items[1];
  const RestrictionItem& last = profile.items[2];
  EXPECT_EQ(before.section, A("Ч2П"));
  EXPECT_EQ(last.section, A("Ч2П"));
  EXPECT_EQ(before.length + last.length, 1500 - 7) << "shortened by the stop margin";
  EXPECT_EQ(last.length, 30);
  EXPECT_EQ(last.limitWithin, 5);
  EXPECT_EQ(last.limitAtEnd, 0);
  EXPECT_EQ(last.reasons & kLimitSignal, kLimitSignal);
  EXPECT_EQ(before.limitAtEnd, 5);
  EXPECT_LE(before.limitWithin, 60) << "towards a closed signal a train runs at most 60 km/h";
  EXPECT_EQ(RestrictionProfiles().count(qz::Value(unit.address)), 1u) << "kept by the unit's address";
  // A change of the warnings table or a completed switch throw empties the
  // profiles; the unit builds its own again.
  WarningsSingleton::Instance().EmptyUnitCache();
  EXPECT_TRUE(RestrictionProfiles().empty());
  RestrictionProfile again;
  RebuildRestrictionProfile(unit, again);
  EXPECT_EQ(RestrictionProfiles().count(qz::Value(unit.address)), 1u);
  EXPECT_EQ(again.items.size(), profile.items.size());
}

// The next block section free and the entry signal beyond it closed:
// block 0 shows the caution aspect (at most 60 km/h) and the train stops at
// the end of block 1; with the next block section occupied it stops at the
// end of its head section.
TEST_F(SpeedProfileTest, AnOpenSignalBeforeAClosedOneGivesCaution) {
  CPe unit = West("Ч2П", "Ч3П");
  RestrictionProfile profile;
  RebuildRestrictionProfile(unit, profile);
  EXPECT_EQ(profile.blocks.blocks[0].aspect, 1);
  EXPECT_EQ(qz::Value(profile.blocks.blocks[1].aspect), 0);
  EXPECT_EQ(qz::Value(profile.blocks.blocks[1].signal), A("Ч"));
  bool caution = false, stopOnCh3 = false;
  for (const RestrictionItem& item : profile.items) {
    if (item.section == A("Ч2П") && (item.reasons & kLimitCaution) != 0) caution = item.limitWithin <= 60;
    if (item.section == A("Ч3П") && item.limitAtEnd == 0) stopOnCh3 = true;
  }
  EXPECT_TRUE(caution);
  EXPECT_TRUE(stopOnCh3);

  Live("Ч3П") = 1;
  RebuildRestrictionProfile(unit, profile);
  EXPECT_EQ(profile.blocks.blocks[0].aspect, 0);
  ASSERT_GE(profile.items.size(), 2u);
  EXPECT_EQ(profile.items[0].section, A("Ч2П"));
  EXPECT_EQ(profile.items[1].section, A("Ч2П"));
  EXPECT_EQ(profile.items[0].length + profile.items[1].length, 400 - 7);
  EXPECT_EQ(profile.items[1].limitAtEnd, 0);
}

// A shunting unit with another unit standing 30 m ahead: the items end at
// that unit with a stop, and the item before is held to 20 km/h.
TEST_F(SpeedProfileTest, AShuntingUnitStopsBeforeTheUnitAhead) {
  recstore::PeRec pe = OnSection("IП", "3СП", "1СП", 20, 100);
  pe.TIP_PE = 1;
  pe.V_LIMIT = 40;
  CPe unit(Create(pe));
  recstore::PeRec other = OnSection("3СП", "Н1П", "IП", 45, 5);
  other.NOMER_PE = 2003;
  other.FEATURES = 0;
  Create(other);
  RestrictionProfile profile;
  RebuildRestrictionProfile(unit, profile);
  ASSERT_EQ(profile.ahead.distance, 30);
  ASSERT_GE(profile.items.size(), 2u);
  int32_t total = 0;
  bool stop = false;
  for (const RestrictionItem& item : profile.items) {
    total += item.length;
    if ((item.reasons & kLimitUnitAhead) != 0 && item.limitAtEnd == 0) stop = true;
  }
  EXPECT_TRUE(stop);
  EXPECT_LE(total, 30);
  EXPECT_LE(profile.items[profile.items.size() - 2].limitWithin, 20);
}

// The phase computation on its own.
TEST_F(SpeedProfileTest, PhasesOfAPlan) {
  CPe unit = West("Ч2П", "Ч3П");
  AddLocomotive(unit.address);
  struct Case {
    const char* what;
    int32_t within, atEnd, length, speed;
    int32_t target;
    bool t1, t2, t3;
  } cases[] = {
      {"cruise", 60, 60, 1000, 60, 60, false, true, false},
      {"brake to a stop at the end", 60, 0, 1000, 60, 60, false, true, true},
      {"too short to stop: brake at once, arriving faster", 60, 0, 200, 60, 37, false, false, true},
      {"speed up and cruise", 60, 60, 2000, 0, 60, true, true, false},
      {"at the end, standing", 60, 0, 0, 0, 0, false, false, false},
      {"at the end, moving on", 60, 40, 0, 30, 30, false, false, false},
  };
  for (const Case& c : cases) {
    MotionPlan plan;
    plan.item.limitWithin = c.within;
    plan.item.limitAtEnd = c.atEnd;
    plan.item.length = c.length;
    plan.speed = c.speed;
    EXPECT_EQ(PlanPhases(unit, plan), c.target) << c.what;
    EXPECT_EQ(plan.t1 >= kPhaseCounts, c.t1) << c.what;
    EXPECT_EQ(plan.t2 >= kPhaseCounts, c.t2) << c.what;
    EXPECT_EQ(plan.t3 >= kPhaseCounts, c.t3) << c.what;
  }
  // A first phase that covers less than a metre is ended at once by the
  // planner and the unit planned again in the same second; when that phase
  // leaves the speed as it is, the new plan is the same one, for ever. No
  // plan of a slow unit short of a stop begins so, light or heavy (a lone
  // locomotive and one with a train's mass behind it).
  recstore::PeRec train = OnSection("Ч1П'2", "Ч2П", "", 400, 300);
  train.NOMER_PE = 2003;
  const DbAddr heavyAt = Create(train);
  AddLocomotive(heavyAt);
  for (int32_t n = 1; n <= 12; ++n) {
    recstore::WagRec w{};
    w.NOMER_WAG = 50000000 + n, w.LEN_WAG = 14, w.NETTO_WAG = 60, w.BRUTTO_WAG = 25;
    AddMember(heavyAt, MakeMember(w));
  }
  const CPe heavy(heavyAt);
  MotionPlan start;
  start.item.limitWithin = 60, start.item.limitAtEnd = 60, start.item.length = 1000, start.speed = 0;
  PlanPhases(heavy, start);
  ASSERT_LT(start.a1, 1000) << "the heavy train speeds up slowly";
  for (const CPe* u : {static_cast<const CPe*>(&unit), &heavy})
  for (int32_t speed = 1; speed <= 40; ++speed)
    for (int32_t length = 1; length <= 60; ++length)
      for (int32_t within : {5, 20, 60}) {
        MotionPlan p;
        p.item.limitWithin = within, p.item.limitAtEnd = 0, p.item.length = length, p.speed = speed;
        const int32_t target = PlanPhases(*u, p);
        const bool first = p.t1 >= kPhaseCounts;
        if (!first && p.t2 < kPhaseCounts) continue;
        const bool covers = PeDistanceIn(first ? p.t1 : p.t2, speed, first ? p.a1 : 0) > 0;
        EXPECT_TRUE(covers || target != speed)
            << (u == &heavy ? "heavy, " : "light, ") << speed << " km/h, " << length << " m to a stop, limit " << within
            << ": t1 " << p.t1 << ", t2 " << p.t2;
      }

  // Braking from 60 km/h to 0 at the service deceleration takes 16.7 /
  // 0.425 s.
  MotionPlan plan;
  plan.item.limitWithin = 60, plan.item.limitAtEnd = 0, plan.item.length = 1000, plan.speed = 60;
  PlanPhases(unit, plan);
  EXPECT_EQ(plan.a3, -425);
  EXPECT_NEAR(plan.t3, 60 / 3.6 / 0.425, 1e-6);
  EXPECT_NEAR(plan.t2 * 60 / 3.6 + PeDistanceIn(plan.t3, 60, -425), 1000, 2.0);
}

// Without traction a standing unit cannot start and without brakes a
// moving one cannot slow down: no phase is planned for it and nothing is
// divided by zero. The error log says why for a unit with a locomotive;
// a group of wagons has neither by rule, which is no error.
TEST_F(SpeedProfileTest, NoAccelerationMeansNoChange) {
  recstore::PeRec pe = OnSection("IП", "3СП", "1СП", 400, 300);
  pe.FEATURES = 0;  // no locomotive: no traction, no brakes
  CPe unit(Create(pe));
  MotionPlan plan;
  plan.item.limitWithin = 60, plan.item.limitAtEnd = 60, plan.item.length = 500, plan.speed = 0;
  EXPECT_EQ(PlanPhases(unit, plan), 0) << "it stands";
  EXPECT_LT(plan.t1, kPhaseCounts);
  plan.item.limitAtEnd = 0, plan.speed = 30;
  EXPECT_EQ(PlanPhases(unit, plan), 30) << "it runs on";
  EXPECT_GE(plan.t2, kPhaseCounts);
  EXPECT_LT(plan.t3, kPhaseCounts);
  EXPECT_TRUE(std::isfinite(plan.t2));
  EXPECT_EQ(Serious().find("нет ускорения"), std::string::npos) << Serious();

  // A consist without mass (no mass counted for its locomotive) gets no
  // traction, and stands.
  recstore::PeRec light = OnSection("IП", "3СП", "1СП", 400, 20);
  light.NOMER_PE = 2011;
  const DbAddr lone = Create(light);
  AddLocomotive(lone);
  EXPECT_GT(TractionAcceleration(CPe(lone)), 0);
  SimulationParameters().Values[2] = 0;
  EXPECT_EQ(TractionAcceleration(CPe(lone)), 0);
  EXPECT_NE(Serious().find("масса состава 0"), std::string::npos);
  MotionPlan start;
  start.item.limitWithin = 60, start.item.limitAtEnd = 60, start.item.length = 500, start.speed = 0;
  EXPECT_EQ(PlanPhases(CPe(lone), start), 0) << "the locomotive stands";
  EXPECT_NE(Serious().find("нет ускорения для разгона с 0 до 60"), std::string::npos) << Serious();
  InitSimulationParameters(false, false);

  // A zero acceleration and a speed still to reach: no time, logged only
  // for a unit with a locomotive.
  unit.V_BEG = 30, unit.V_END = 0, unit.SPEEDING_UP_ACC = 0, unit.T_BEG = SimSecond();
  EXPECT_EQ(unit.TimeToEndSpeed(), -1);
  EXPECT_EQ(Serious().find("не достигается"), std::string::npos) << Serious();
  unit.V_END = 30;
  EXPECT_EQ(unit.TimeToEndSpeed(), 0);
  CPe driven(lone);
  driven.V_BEG = 30, driven.V_END = 0, driven.SPEEDING_UP_ACC = 0, driven.T_BEG = SimSecond();
  EXPECT_EQ(driven.TimeToEndSpeed(), -1);
  EXPECT_NE(Serious().find("скорость 0 км/ч не достигается без ускорения (30 км/ч)"), std::string::npos) << Serious();
}

// A fault under way on a section ahead, or on a switch of a station's
// section ahead, gives that section's item the limit 0 as faulty: the
// aspects are applied no further and no item follows it. The fault's
// completion lifts it.
TEST_F(SpeedProfileTest, AFaultySectionAheadPermitsNoSpeed) {
  StartFaultService();
  FaultManagerFacade& faults = *GetFaultManager();
  struct Case {
    const char* faultOn;
    const char* head;
    const char* ahead;
    const char* behind;
    int8_t kind;
  } cases[] = {{"Ч2П", "Ч1П'2", "Ч2П", "", 0}, {"3", "IП", "3СП", "1СП", 1}};
  int32_t number = 2001;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.faultOn);
    recstore::PeRec pe = OnSection(c.head, c.ahead, c.behind, 400, 100);
    pe.NOMER_PE = number++;
    pe.TIP_PE = c.kind;
    CPe unit(Create(pe));
    const DbAddr faulty = A(c.ahead);
    auto itemsOn = [&](const RestrictionProfile& p) {
      std::vector<RestrictionItem> on;
      for (const RestrictionItem& item : p.items)
        if (item.section == faulty) on.push_back(item);
      return on;
    };
    RestrictionProfile profile;
    RebuildRestrictionProfile(unit, profile);
    ASSERT_FALSE(itemsOn(profile).empty());
    for (const RestrictionItem& item : profile.items) EXPECT_EQ(item.reasons & kLimitFaulty, 0);

    BlankFault_t b;
    b.names = {std::string("неисправность ") + c.faultOn};
    b.kind = kFaultOfObject;
    b.objects = {static_cast<int32_t>(A(c.faultOn))};
    const int32_t key = faults.Manager().Add(b, 0);
    faults.ScheduleStart(SimSecond(), key);
    faults.Tick(SimSecond());
    RebuildRestrictionProfile(unit, profile);
    const std::vector<RestrictionItem> on = itemsOn(profile);
    ASSERT_FALSE(on.empty());
    EXPECT_EQ(on.back().limitWithin, 0);
    EXPECT_EQ(on.back().limitAtEnd, 0);
    EXPECT_EQ(on.back().reasons & kLimitFaulty, kLimitFaulty);
    EXPECT_EQ(profile.items.back().section, faulty) << "nothing is planned beyond the faulty section";
    ASSERT_GE(profile.items.size(), 2u);
    EXPECT_EQ(profile.items[profile.items.size() - on.size() - 1].section, A(c.head));

    ASSERT_TRUE(faults.CompleteFault(key));
    RebuildRestrictionProfile(unit, profile);
    for (const RestrictionItem& item : profile.items) EXPECT_EQ(item.reasons & kLimitFaulty, 0);
  }
}

}  // namespace
