// The automatic joining: which lost and found passages of a span are paired
// (between two complete passages of one direction, one for one, the lost
// one entering before the found one arrives), that a thread changed after
// the copy is left alone, and the one-at-a-time start with its worker.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/VectThread.h"
#include "HemWindow/HemTrainAnalysis.h"
#include "Net/HemNetState.h"
#include "hem_support.h"

namespace {

// Run writes these as the two stations of its ha_MOVE event, so each thread built here moves from
// A towards B and none runs the other way.
constexpr int32_t A = 12340, B = 12350;

// The threads go into the global vReal, so a test that runs several cases has to clear it between
// them or the earlier passages take part in the grouping.
class TrainAnalysisTest : public HemGameTest {
 protected:
  void SetUp() override {
    HemGameTest::SetUp();
    HemNetState::Instance().Clear();
  }
  void TearDown() override {
    // The poster set by a test is a lambda of that test, one of them writing to a static there, so
    // it is taken out before the next test starts.
    SetTrainAnalysisPoster(nullptr);
    HemNetState::Instance().Clear();
  }
  // Returns the id of the stored thread, or 0 when Append refuses it. The HemThread points into
  // the by-value vector, which lives until the return, and the id is read from the entry in vReal
  // and not from the local thread.
  uint16_t Add(std::vector<HemEvent> events, int32_t unit) {
    HemThread t = Thread(events.data(), int32_t(events.size()));
    t.PeDBA = unit;
    const int32_t i = HEM_global().vReal.Append(t);
    return i < 0 ? 0 : HEM_global().vReal.At(i)->ThId;
  }
  static HemEvent Through(time_t t, int32_t station) {
    HemEvent e = Event(ha_THROUGH, t, station, 1);
    e.Waynum = 1;
    return e;
  }
  static HemEvent Run(time_t t) {
    HemEvent e = Event(ha_MOVE, t, A, B);
    e.Waynum = 3000;
    return e;
  }
  // A complete passage A -> B entering at `t`.
  uint16_t Complete(time_t t, int32_t unit) { return Add({Through(t, A), Run(t + 300), Through(t + 600, B)}, unit); }
  // Lost on the span after entering at `t`.
  uint16_t Lost(time_t t, int32_t unit) { return Add({Through(t, A), Run(t + 300)}, unit); }
  // Found on the span, arriving at B at `t`.
  uint16_t Found(time_t t, int32_t unit) { return Add({Run(t - 200), Through(t, B)}, unit); }

  // Counts from the lost side alone, so a pair counts once whatever the found passage holds. A
  // negative partner means that the passage is unpaired.
  static int32_t Pairs(const CAnalizeTrainInfo& info) {
    int32_t n = 0;
    for (const CAnalizePlace& p : info.places)
      for (const auto& list : p.lists)
        for (const CAnalizePassage& x : list) n += x.code == kPassageLost && x.partner >= 0;
    return n;
  }
};

// Not a value type: built in place.
#define ANALYSE(name)                            \
  CAnalizeTrainInfo name;                        \
  name.copy.CopyFrom(HEM_global().vReal);        \
  name.Collect();                                \
  name.NumberGroups();                           \
  name.Match()

// The three threads give one passage of each code: 1000 to 1600 has both ends, the one of 1200 has
// no arrival at B, and the one arriving at 1900 has no entry at A.
TEST_F(TrainAnalysisTest, PassagesOfAThreadAreItsStaysAndRuns) {
  Complete(1000, 1);
  Lost(1200, 2);
  Found(1900, 3);
  ANALYSE(info);
  // Station A, the span A-B, station B.
  ASSERT_EQ(info.places.size(), 3u);
  // The span is looked up by its kind and not by an index, so the order in which Collect lists the
  // places does not matter.
  const CAnalizePlace* span = nullptr;
  for (const CAnalizePlace& p : info.places)
    if (p.kind == 1) span = &p;
  ASSERT_NE(span, nullptr);
  EXPECT_EQ(span->a, A);
  EXPECT_EQ(span->b, B);
  ASSERT_EQ(span->lists[0].size(), 3u) << "all three run A -> B";
  EXPECT_TRUE(span->lists[1].empty());
  std::vector<int32_t> codes;
  for (const CAnalizePassage& p : span->lists[0]) codes.push_back(p.code);
  // Sorting removes the dependence on the order of the list. The expected vector therefore has to
  // name the constants in ascending order of their values.
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, (std::vector<int32_t>{kPassageComplete, kPassageFound, kPassageLost}));
}

// The times of `complete` and `lost` are entries at A, those of `found` are arrivals at B, as the
// helpers Complete, Lost and Found take them.
struct GroupCase {
  const char* what;
  std::vector<time_t> complete, lost, found;
  int32_t pairs;
};

TEST_F(TrainAnalysisTest, LostAndFoundArePairedOnlyOneForOneBetweenCompletePassages) {
  // In the first case the passage entered at 1200 and the arrival at 1900 both lie between the
  // complete ones of 1000 and 3000, so they pair. In the third the arrival at 1700 precedes the
  // entry at 1800. With two lost and one found the counts differ and neither lost passage gets a
  // partner.
  const GroupCase cases[] = {
      {"one lost, one found between two complete", {1000, 3000}, {1200}, {1900}, 1},
      {"two lost, one found", {1000, 3000}, {1200, 1300}, {1900}, 0},
      {"the found one arrives before the lost one entered", {1000, 3000}, {1800}, {1700}, 0},
      {"before the first complete passage (group 1)", {3000, 5000}, {1200}, {1900}, 0},
      {"after the last complete passage (the highest group)", {1000, 3000}, {3200}, {3900}, 0},
      {"two and two in one group", {1000, 5000}, {1200, 1400}, {2100, 2300}, 2},
  };
  for (const GroupCase& c : cases) {
    // Passages left from the case before would shift the group borders and the counts.
    HEM_global().vReal.Clear(true);
    // Each thread gets a unit of its own, so no two threads of a case share one.
    int32_t unit = 1;
    for (time_t t : c.complete) Complete(t, unit++);
    for (time_t t : c.lost) Lost(t, unit++);
    for (time_t t : c.found) Found(t, unit++);
    ANALYSE(info);
    EXPECT_EQ(Pairs(info), c.pairs) << c.what;
  }
}

TEST_F(TrainAnalysisTest, APairIsCombinedUnlessAThreadChangedSinceTheCopy) {
  for (const bool edit : {false, true}) {
    HEM_global().vReal.Clear(true);
    Complete(1000, 1);
    Complete(3000, 2);
    const uint16_t lost = Lost(1200, 3);
    const uint16_t found = Found(1900, 4);
    ANALYSE(info);
    // Both rounds must have the pair before anything is edited, so that a difference in the
    // outcome can come only from ApplyJoins.
    ASSERT_EQ(Pairs(info), 1);
    if (edit) {
      // The dispatcher moves the found thread's arrival after the copy.
      HemThread* t = HEM_global().vReal.FindById(found);
      // Event 1 of a Found thread is its arrival at B, which goes from 1900 to 1960. That is still
      // later than the entry at 1200, so the times would allow the join; what stops it is the
      // difference from the copy.
      t->ArrayBody[1].Moment += 60;
    }
    info.ApplyJoins(HEM_global());
    Vect_thread& v = HEM_global().vReal;
    if (edit) {
      EXPECT_EQ(info.combined, 0);
      EXPECT_EQ(v.Count(), 4);
      EXPECT_NE(v.FindById(lost), nullptr);
      EXPECT_NE(v.FindById(found), nullptr);
      continue;
    }
    EXPECT_EQ(info.combined, 1);
    // Four threads less the two joined plus the new one make three, and neither old id is kept.
    EXPECT_EQ(v.Count(), 3) << "the two threads became one";
    EXPECT_EQ(v.FindById(lost), nullptr);
    EXPECT_EQ(v.FindById(found), nullptr);
    EXPECT_EQ(info.lost, 1);
    EXPECT_EQ(info.found, 1);
    // The combined thread runs from A at 1200 to B at 1900.
    bool seen = false;
    // ApplyJoins hands back no id, so the new thread is found by its first moment. The complete
    // threads begin at 1000 and 3000, which leaves 1200 to the joined one. The test of fact keeps
    // the loop from reading the first event of a thread without any.
    for (int32_t i = 0; i < v.Count(); ++i) {
      const HemThread* t = v.At(i);
      if (t->fact == 0 || t->ArrayBody[0].Moment != 1200) continue;
      seen = true;
      EXPECT_EQ(t->ArrayBody[0].ESR, A);
      EXPECT_EQ(t->ArrayBody[t->fact - 1].ESR, B);
      EXPECT_EQ(t->ArrayBody[t->fact - 1].Moment, 1900);
    }
    // Without this check the loop could find no such thread and the test would still pass.
    EXPECT_TRUE(seen);
  }
}

TEST_F(TrainAnalysisTest, OneAnalysisAtATimeItsWorkerHandsOverAndEnds) {
  // Static so that the poster lambda can reach it without a capture, and atomic because the worker
  // sets it while the test thread polls it.
  static std::atomic<CAnalizeTrainInfo*> posted{nullptr};
  posted = nullptr;
  SetTrainAnalysisPoster([](CAnalizeTrainInfo* info) {
    posted = info;
    // True tells the worker that its message was taken; the next test covers false.
    return true;
  });
  // Nothing to analyse: no analysis starts.
  StartAnalizeTrainInfo();
  EXPECT_EQ(RunningTrainAnalysis(), nullptr);

  Complete(1000, 1);
  Complete(3000, 2);
  Lost(1200, 3);
  Found(1900, 4);
  StartAnalizeTrainInfo();
  CAnalizeTrainInfo* first = RunningTrainAnalysis();
  ASSERT_NE(first, nullptr);
  StartAnalizeTrainInfo();
  EXPECT_EQ(RunningTrainAnalysis(), first) << "a second start while one runs is ignored";
  // A steady clock is used so that a change of the system time cannot stretch or cut the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (posted.load() == nullptr && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(posted.load(), first) << "waited 10 s for the worker's message 1315";

  // The address of an int is not that of an analysis, so ApplyTrainAnalysis has to turn it down by
  // comparing pointers, before it reads anything through it.
  int dummy = 0;
  EXPECT_FALSE(ApplyTrainAnalysis(reinterpret_cast<CAnalizeTrainInfo*>(&dummy))) << "a stale object is ignored";
  EXPECT_EQ(RunningTrainAnalysis(), first);
  EXPECT_TRUE(ApplyTrainAnalysis(first));
  EXPECT_EQ(RunningTrainAnalysis(), nullptr);
  // One run although StartAnalizeTrainInfo was called three times: the call on an empty graph and
  // the one during the run do not count.
  EXPECT_EQ(HemJoiningCounts().runs, 1);
  EXPECT_EQ(HemJoiningCounts().combined, 1);
  EXPECT_EQ(HEM_global().vReal.Count(), 3);

  // After the end the next start works again.
  posted = nullptr;
  StartAnalizeTrainInfo();
  ASSERT_NE(RunningTrainAnalysis(), nullptr);
  // The test does not wait for the poster here, so this call may come before the worker has
  // posted.
  EXPECT_TRUE(ApplyTrainAnalysis(RunningTrainAnalysis()));
}

TEST_F(TrainAnalysisTest, AWorkerWhoseMessageCannotBePostedIsReapedByTheNextStart) {
  SetTrainAnalysisPoster([](CAnalizeTrainInfo*) { return false; });
  Complete(1000, 1);
  StartAnalizeTrainInfo();
  CAnalizeTrainInfo* first = RunningTrainAnalysis();
  ASSERT_NE(first, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // With the poster refusing, no message announces the end of the worker, so the test polls the
  // flag on the object itself.
  while (!first->Abandoned() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(first->Abandoned()) << "waited 10 s for the worker to end";
  StartAnalizeTrainInfo();
  // Checked against null and not against `first`, because the new object may be given the address
  // of the old one.
  EXPECT_NE(RunningTrainAnalysis(), nullptr) << "a new analysis in place of the abandoned one";
}

}  // namespace
