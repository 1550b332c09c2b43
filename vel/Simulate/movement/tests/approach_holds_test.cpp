// The approach directory built from the sample's span table and the holds
// of its approaches, with the trains that wait in the approach queue.
#include <gtest/gtest.h>

#include <vector>

#include "Dspr/SpanTable.h"
#include "Operator/ApproachDirectory.h"
#include "Se/Adjacency.h"
#include "Simulate/ModelState.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/TQueueQuery.h"
#include "movement/Waiting.h"
#include "platform/codepage.h"
#include "qzlib/Packed.h"
#include "unit_fixture.h"

namespace {

using recstore::DbAddr;

class ApproachHoldsTest : public SampleUnitsFixture {
 protected:
  void SetUp() override { Read({}); }
  void Read(const Replacements& replacements) {
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings(), replacements));
    LoadObjectTable(false);
    SetExchangeMode(Exchange::Local);
    SeGlobal().SetModelCommandSink(true);
    InitSimulationParameters(false, false);
    MovementEventQueue::Instance().Clear();
    SimSecond() = 1000;
    ClearWaitingLists();
    BuildSpanTable();
    BuildApproachDirectory();
  }
  void TearDown() override {
    ClearWaitingLists();
    SampleUnitsFixture::TearDown();
  }
  // A train outside the polygon due at the entry Ч1П'2 at `second`.
  DbAddr Outside(int32_t number, int32_t second) {
    recstore::PeRec pe{};
    pe.NOMER_PE = number;
    pe.VBAD_PE = -1;
    pe.KODF_PE = 60;
    pe.LEN_PE = 100;
    pe.SG_PE = Entry();
    pe.T_BEG = second;
    pe.TIMEG_PE = second;
    pe.V_BEG = pe.V_END = 60;
    pe.FEATURES = kPeHasLocomotive;
    return Create(pe);
  }
  static DbAddr Entry() { return A("Ч1П'2"); }
  // The second of the unit's entry event; 0 without one.
  static int32_t EntryEvent(DbAddr unit) {
    for (const MovementEvent& e : MovementEventQueue::Instance().Events())
      if (e.unit == static_cast<int32_t>(unit) && e.type == 3) return e.second;
    return 0;
  }
  static int32_t HoldUntil(DbAddr section) {
    const ApproachHold* h = ApproachHoldLookup(section);
    return h != nullptr ? h->holdUntil : -1;
  }
  // Declared first: the game of the test is in hand before the sample is
  // read and ends after it is closed.
  ModelState game_;
};

// Both spans of the sample end at the polygon's edge beside Березино: one
// approach per track from Озёрная, found by its end section and listed
// between the two stations either way round.
TEST_F(ApproachHoldsTest, TheSampleSpansGiveOneApproachPerTrackTowardsTheirOtherStation) {
  const ApproachSet& directory = ApproachDirectory();
  ASSERT_EQ(directory.size(), 2u);
  std::vector<int32_t> tracks;
  for (const ApproachDirectoryEntry& e : directory) {
    EXPECT_EQ(e.station, 12340);
    EXPECT_EQ(e.otherStation, 12350);
    EXPECT_NE(e.neighbour, 0u);
    EXPECT_TRUE(AdjacencyIsNeighbour(e.neighbour, e.section) || AdjacencyIsNeighbour(e.section, e.neighbour));
    tracks.push_back(e.track);
  }
  EXPECT_EQ(tracks, (std::vector<int32_t>{1, 2}));
  const std::optional<ApproachDirectoryEntry> even = FindApproach(Entry());
  ASSERT_TRUE(even.has_value());
  EXPECT_EQ(even->track, 2);
  EXPECT_FALSE(FindApproach(A("Ч2П")).has_value()) << "a section inside the span";
  EXPECT_EQ(ApproachesBetween(12350, 12340).size(), 2u);
  EXPECT_TRUE(ApproachesBetween(12340, 12340).empty());
  EXPECT_EQ(ApproachNeighbourCodes(12340), (std::vector<int32_t>{12350}));
  EXPECT_TRUE(ApproachNeighbourCodes(12350).empty());
  EXPECT_TRUE(ApproachNeighbourCodes(0).empty());
  EXPECT_TRUE(IsApproachNeighbourStation(12350));
  EXPECT_FALSE(IsApproachNeighbourStation(12340));
  // The loading pass builds it once: a second build keeps it.
  BuildApproachDirectory();
  EXPECT_EQ(ApproachDirectory().size(), 2u);
}

// A hold extended twice in one second runs the queue update once; a
// shorter hold later changes nothing, a longer one holds the first train
// again. The queue's first train enters only after the hold.
TEST_F(ApproachHoldsTest, AHoldOnlyGrowsAndHoldsTheFirstWaitingTrainUntilItEnds) {
  const DbAddr first = Outside(3001, 1100), second = Outside(3002, 1200);
  AddWaitingUnit(first, true);
  AddWaitingUnit(second, true);
  ASSERT_EQ(EntryEvent(first), 1100);
  EXPECT_TRUE(ApproachFreeAt(1000, Entry()));
  EXPECT_TRUE(ApproachPermitGiven(Entry())) << "the sample's approach has no permit element";

  ApproachMaxUpdate(300, Entry());
  EXPECT_EQ(HoldUntil(Entry()), 1300);
  EXPECT_EQ(EntryEvent(first), 1301) << "after the hold";
  EXPECT_EQ(EntryEvent(second), 0);

  HoldFirstWaiting(*FindWaitingRecord(first));
  ASSERT_EQ(EntryEvent(first), 0);
  ApproachMaxUpdate(300, Entry());
  EXPECT_EQ(EntryEvent(first), 0) << "the same second: no second update";
  SimSecond() = 1100;
  ApproachMaxUpdate(100, Entry());
  EXPECT_EQ(HoldUntil(Entry()), 1300) << "a shorter hold never lowers it";
  EXPECT_EQ(EntryEvent(first), 0);
  ApproachMaxUpdate(300, Entry());
  EXPECT_EQ(HoldUntil(Entry()), 1400);
  EXPECT_EQ(EntryEvent(first), 1401);
  EXPECT_EQ(qz::Value(FindWaitingRecord(first)->second), 1400);

  EXPECT_FALSE(ApproachFreeAt(1400, Entry()));
  EXPECT_TRUE(ApproachFreeAt(1401, Entry()));
  SimSecond() = 1400;
  EXPECT_EQ(NextUnitToEnter(Entry()), 0u) << "held";
  SimSecond() = 1401;
  EXPECT_EQ(NextUnitToEnter(Entry()), first);

  // The holds are made on demand, never for section 0.
  EXPECT_EQ(ApproachHoldLookup(A("Ч2П")), nullptr);
  ApproachMaxUpdate(300, 0);
  EXPECT_EQ(ApproachHoldGet(0), nullptr);
  EXPECT_EQ(ApproachHoldLookup(0), nullptr);
}

// The block systems recheck an approach by its end section or by the
// section next to it: the first accepted train is scheduled again, not
// before the hold ends; an object of no approach reschedules nothing.
TEST_F(ApproachHoldsTest, ARecheckByTheSectionOrItsNeighbourSchedulesTheFirstTrainAgain) {
  const DbAddr first = Outside(3001, 1100);
  AddWaitingUnit(first, true);
  ApproachMaxUpdate(200, Entry());
  const DbAddr neighbour = FindApproach(Entry())->neighbour;
  struct Case {
    const char* what;
    DbAddr object;
    int32_t entry;
  } cases[] = {{"another section", A("Н2П"), 0}, {"the end section", Entry(), 1201}, {"its neighbour", neighbour, 1201}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HoldFirstWaiting(*FindWaitingRecord(first));
    ApproachRecheck(c.object);
    EXPECT_EQ(EntryEvent(first), c.entry);
  }
}

// A permit element changing state ends the reminder tasks of the trains
// that wait at its approach.
TEST_F(ApproachHoldsTest, ClearingAnApproachsTasksEndsItsWaitingTrainsReminders) {
  const DbAddr unit = Outside(2101, 1300);
  InsertWaitingRecord(MakeWaitingRecord(unit, false), false);
  UpdateWaitingTask(*FindWaitingRecord(unit));
  const int32_t task = FindWaitingRecord(unit)->task;
  ASSERT_NE(TQueueQuery::Instance().Find(task), nullptr);
  ApproachClearTasks(A("Н2П"));
  EXPECT_NE(TQueueQuery::Instance().Find(task), nullptr) << "another approach's";
  ApproachClearTasks(Entry());
  EXPECT_EQ(TQueueQuery::Instance().Find(task), nullptr);
  EXPECT_EQ(qz::Value(FindWaitingRecord(unit)->task), 0);
}

// An approach whose end section has a permit element (the sample's РЗ made
// its slave): a train may enter only while the permit's state is 1, and
// the entry resets it.
class ApproachPermitTest : public ApproachHoldsTest {
 protected:
  void SetUp() override { Read({{"slaves=12 coord=108500", plat::ToUtf8("slaves=12,РЗ coord=108500")}}); }
};

TEST_F(ApproachPermitTest, ThePermitElementDecidesAndIsResetByTheEntry) {
  const ApproachHold* hold = ApproachHoldGet(Entry());
  ASSERT_NE(hold, nullptr);
  EXPECT_EQ(hold->permit, A("РЗ"));
  Live(A("РЗ")) = 0;
  EXPECT_FALSE(ApproachPermitGiven(Entry()));
  Live(A("РЗ")) = 1;
  EXPECT_TRUE(ApproachPermitGiven(Entry()));
  EXPECT_TRUE(hold->PermitGiven());
  Live(A("РЗ")) = 2;
  EXPECT_FALSE(ApproachPermitGiven(Entry())) << "only the state 1 gives it";
  Live(A("РЗ")) = 1;
  ApproachPermitReset(Entry());
  EXPECT_EQ(Live(A("РЗ")), 0);

  // A waiting train at its second does not enter without the permit.
  const DbAddr unit = Outside(3001, 1000);
  AddWaitingUnit(unit, false);
  CPe waiting(unit);
  EXPECT_FALSE(TryEnterWaiting(waiting));
  Live(A("РЗ")) = 1;
  CPe again(unit);
  EXPECT_TRUE(TryEnterWaiting(again));
}

}  // namespace
