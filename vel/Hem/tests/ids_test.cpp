#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Hem/HemGlobal.h"
#include "Hem/HemReport.h"
#include "Hem/Idtf.h"
#include "hem_support.h"

namespace {

// Ids held outside the graph's vectors (as the undo copies and the speed
// warnings hold them), registered with the allocator as they are.
class HeldIds : public ThreadIdEnumerator {
 public:
  explicit HeldIds(Idtf_t& ids) : ids_(ids) { ids_.Register(this); }
  ~HeldIds() { ids_.Unregister(this); }
  void VisitIds(bool, const Visit& visit) override {
    for (uint16_t id : held) visit(id);
  }
  std::vector<uint16_t> held;

 private:
  Idtf_t& ids_;
};

using HemIds = HemGameTest;

HemThread Blank() { return HemThread(); }

TEST_F(HemIds, TheFirstIdsCountUpAndTheSpentRangeMovesToTheUpperHalf) {
  THemGlobal& g = HEM_global();
  for (uint16_t want = 1; want <= 10; ++want) {
    const int32_t i = g.vReal.Add(Blank());
    ASSERT_EQ(g.vReal.At(i)->ThId, want);
  }
  // The rest of 1..0x7FFF goes elsewhere (copies that hold no id later).
  for (int id = 11; id <= 0x7FFF; ++id) ASSERT_EQ(g.ids.Next(), id);
  const int32_t i = g.vReal.Add(Blank());
  EXPECT_EQ(g.vReal.At(i)->ThId, 0x8000);
}

TEST_F(HemIds, AFullLastWindowRefusesTheThreadAndTheProgramGoesOn) {
  THemGlobal& g = HEM_global();
  g.vReal.Add(Blank());
  HeldIds others(g.ids);
  for (int id = 2; id <= 0xFFFF; ++id) others.held.push_back(static_cast<uint16_t>(id));
  g.ids.ForgetRange();
  EXPECT_EQ(g.vReal.Add(Blank()), -1);
  EXPECT_EQ(g.vReal.Count(), 1);
  EXPECT_EQ(g.ids.Next(), 0);
  const std::string log = SeriousErr();
  EXPECT_NE(log.find("Idtf_t = Overflow"), std::string::npos) << log;
  EXPECT_NE(log.find("Vect_thread vReal=1,vNorm=0,vASOUP=0"), std::string::npos) << log;

  // Ids freed by the others come back at the next refill.
  others.held.resize(100);
  const int32_t i = g.vReal.Add(Blank());
  ASSERT_GE(i, 0);
  EXPECT_GT(g.vReal.At(i)->ThId, 101);
}

// A station way re-occupied after more than a minute starts a new thread;
// with no id left the occupation goes unrecorded and the way keeps its
// thread, live, and the program goes on.
TEST_F(HemIds, AWayReoccupiedWhenNoIdIsLeftKeepsItsThread) {
  THemGlobal& g = HEM_global();
  auto occupation = [&](uint32_t action, time_t moment) {
    HemReport r;
    r.action = action;
    r.object = 77;
    r.moment = moment;
    r.placed = true;
    r.place = {100, 1, 4};
    r.place.stationNumber = 2;
    return HemTakeReport(g, r, moment);
  };
  occupation(ha_EMPTY2USED, 1000);
  occupation(ha_USED2EMPTY, 1100);
  ASSERT_EQ(g.vReal.Count(), 1);
  const int32_t live = g.vReal.At(0)->PeDBA;
  const int32_t events = g.vReal.At(0)->fact;
  HeldIds others(g.ids);
  for (int id = 2; id <= 0xFFFF; ++id) others.held.push_back(static_cast<uint16_t>(id));
  g.ids.ForgetRange();

  EXPECT_EQ(occupation(ha_EMPTY2USED, 1200), 0);
  ASSERT_EQ(g.vReal.Count(), 1);
  EXPECT_EQ(g.vReal.At(0)->PeDBA, live) << "the way's thread is not retired without a successor";
  EXPECT_EQ(g.vReal.At(0)->fact, events);
  EXPECT_NE(SeriousErr().find("Idtf_t = Overflow"), std::string::npos);

  // With ids free again the next occupation retires the old thread.
  others.held.clear();
  occupation(ha_EMPTY2USED, 1400);
  ASSERT_EQ(g.vReal.Count(), 2);
  EXPECT_EQ(g.vReal.At(0)->PeDBA, HemRetagPseudoPe(live, true));
  EXPECT_EQ(g.vReal.At(1)->PeDBA, live);
}

TEST_F(HemIds, TheBitmapWindowHandsItsFreeIdsFromTheTopDown) {
  Idtf_t ids;
  HeldIds others(ids);
  const std::set<int> free = {100, 103, 107};
  for (int id = 1; id <= 0xFFFF; ++id)
    if (!free.count(id)) others.held.push_back(static_cast<uint16_t>(id));
  EXPECT_EQ(ids.Next(), 107);
  EXPECT_EQ(ids.NextSequential(), 0);
  EXPECT_EQ(ids.WindowBase(), 100);
  EXPECT_EQ(ids.Next(), 103);
  EXPECT_EQ(ids.Next(), 100);
}

TEST_F(HemIds, ThreadsLoadedWithTheirIdsAreNeverGivenTheSameIdAgain) {
  THemGlobal& g = HEM_global();
  g.vReal.Add(Blank());  // the range 1..0x7FFF is open
  HemThread saved;
  saved.ThId = 2;
  ASSERT_GE(g.vReal.AddRaw(saved, true), 0);
  std::set<uint16_t> seen;
  for (int n = 0; n < 5; ++n) {
    const int32_t i = g.vReal.Add(Blank());
    seen.insert(g.vReal.At(i)->ThId);
  }
  EXPECT_EQ(seen.count(1) + seen.count(2), 0u);
  EXPECT_EQ(seen.size(), 5u);
}

TEST_F(HemIds, AsoupThreadsThatCollideWithRealThreadsGetNewIds) {
  THemGlobal& g = HEM_global();
  for (int n = 0; n < 3; ++n) g.vReal.Add(Blank());  // ids 1, 2, 3
  for (uint16_t id : {2, 40, 3, 40}) {
    HemThread saved;
    saved.ThId = id;
    saved.flags_data = TF_ASOUP;
    g.vASOUP.AddRaw(saved, false);
  }
  g.ReissueCollidingAsoupIds();
  std::multiset<uint16_t> all;
  for (Vect_thread* v : {&g.vReal, &g.vASOUP}) v->ForEachId([&](uint16_t id) { all.insert(id); });
  EXPECT_EQ(all.size(), 7u);
  for (uint16_t id : all) EXPECT_EQ(all.count(id), 1u) << id;
  EXPECT_EQ(g.vASOUP.At(1)->ThId, 40);
  // The walk that checks for duplicates passes.
  g.ids.ForgetRange();
  EXPECT_NE(g.ids.Next(), 0);
}

TEST_F(HemIds, ShutdownReleasesTheThreadsOnceAndTwoGamesShareNothing) {
  THemGlobal& g = HEM_global();
  g.vReal.Add(Blank());
  g.vReal.Add(Blank());
  {
    GameSlots other;
    other.Install();
    THemGlobal& second = HEM_global();
    EXPECT_NE(&second, &g);
    EXPECT_EQ(second.vReal.Count(), 0);
    EXPECT_EQ(second.vReal.At(second.vReal.Add(Blank()))->ThId, 1);
  }
  EXPECT_EQ(&HEM_global(), &g);
  g.Shutdown();
  EXPECT_TRUE(g.IsShutDown());
  EXPECT_EQ(g.vReal.Count(), 0);
  g.Shutdown();
  EXPECT_EQ(g.vReal.Count(), 0);
}

}  // namespace
