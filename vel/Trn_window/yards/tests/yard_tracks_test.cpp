// The yard tracks' own operations: the automatic selection of a front, the
// completion message, the wagons and times a front reports, and what names
// a front.
#include <gtest/gtest.h>

#include "Net/ModelInterface.h"
#include "qzlib/Exchange.h"
#include "yard_fixture.h"

namespace {

// The tests put wagons on tracks with Place, then call a front's methods directly or let Run move
// the model clock until a cargo operation ends. Results come from newly made PnpWagon holders,
// from the yard's journal and totals, and from the siding messages sent after a noted count. A
// front keeps its own list of wagons, so Reload has to follow a change of the records before the
// front is asked about them. The second fixture also switches the exchange mode, which decides
// where the holders read.
class YardTracks : public YardFixture {};

TEST_F(YardTracks, AutoSelectMarksTheFrontAndTheExhibitWagonsItHasRoomFor) {
  TShippingFront& front = *yard->FindFront(1);
  front.capacity = 3;
  const std::vector<int32_t> onFront = Place(front, {20000101, 20000102});
  TExhibitPath& exhibit = *yard->FindExhibitTrack(0);
  // A wagon of type 4 (front 2's first) in between is not this front's.
  const std::vector<int32_t> waiting =
      Place(exhibit, {20000201, 40000201, 20000202, 20000203, 20000204, 20000205});
  front.AutoSelect();
  for (int32_t wagon : onFront) EXPECT_EQ(PnpWagon(wagon).Mark(), 1) << "the front's own wagon";
  // Five waiting wagons suit the front, but its capacity of 3 stops the selection after the first
  // three. The two wagons already on the front do not reduce that room, and the unsuitable one is
  // passed over without using a place.
  const int expected[] = {1, 0, 1, 1, 0, 0};
  for (size_t i = 0; i < waiting.size(); ++i) EXPECT_EQ(PnpWagon(waiting[i]).Mark(), expected[i]) << i;
}

TEST_F(YardTracks, TheCompletionMessageNamesTheWagonsOnlyOnce) {
  TShippingFront& front = *yard->FindFront(1);
  const std::vector<int32_t> wagons = Place(front, {20000101, 20000102});
  // Only units registered as pending are named by the message; sending it empties the list, which
  // is why the second message has no wagons.
  for (int32_t wagon : wagons) front.AddPendingUnit(wagon);
  front.SendCompletionMessage();
  ASSERT_EQ(yard->entries.back().kind, 9);
  EXPECT_EQ(yard->entries.back().text, "Сообщение о завершении грузовых операций на фронте\"" + front.Title() + "\"");
  EXPECT_EQ(yard->entries.back().wagons, "2/0 кр, всего 2/0");
  front.SendCompletionMessage();
  EXPECT_EQ(yard->entries.back().kind, 9);
  EXPECT_EQ(yard->entries.back().wagons, "") << "the second names no wagons";
  EXPECT_TRUE(front.pendingUnits.empty());
}

TEST_F(YardTracks, TheLastOfTwoOperationsEndsTheFrontsWork) {
  TExhibitPath& exhibit = *yard->FindExhibitTrack(0);
  TShippingFront& front = *yard->FindFront(1);
  front.unloadTime = 100;
  front.loadTime = 200;
  const int32_t full = Place(exhibit, {20000101}, true)[0];
  const int32_t empty = Place(exhibit, {20000102}, false)[0];
  // The target has to be set before the move that uses it. Arrival on the front starts the
  // operation that fits the wagon: the full one is unloaded, the empty one loaded.
  for (int32_t address : {full, empty}) {
    PnpWagon wagon(address);
    ASSERT_TRUE(wagon.SetTarget(front.record));
    ASSERT_EQ(wagon.SetMark(2), 0);
    ASSERT_TRUE(wagon.MoveToTarget());
  }
  front.Reload();
  // The clock stands at 36000, so unloading ends at 36000 + 100 and loading at 36000 + 200. The
  // argument picks the cargo state whose latest end is wanted, and 0 means that no wagon is in it.
  EXPECT_EQ(front.LatestEndTime(2), 36100) << "unloading";
  EXPECT_EQ(front.LatestEndTime(1), 36200) << "loading";
  EXPECT_EQ(front.LatestEndTime(3), 0) << "none done";
  EXPECT_EQ(front.CurrentWagons().size(), 2u);

  const size_t entries = yard->entries.size();
  const size_t sent = SentSidingMessages().size();
  // Reaches 36100: the full wagon is done (state 3), but the journal and the messages stay as they
  // were until 36200, when the last operation ends.
  Run(100);
  EXPECT_EQ(PnpWagon(full).State(), 3);
  EXPECT_EQ(yard->entries.size(), entries) << "the other wagon still loads";
  EXPECT_EQ(SentSidingMessages().size(), sent);
  Run(100);
  // One entry covers both wagons, and the yard's totals rise by one each for loading and
  // unloading.
  ASSERT_EQ(yard->entries.size(), entries + 1);
  EXPECT_EQ(yard->entries.back().kind, 8);
  EXPECT_EQ(yard->entries.back().wagons, "1/1 кр, всего 1/1");
  EXPECT_EQ(yard->loaded, 1);
  EXPECT_EQ(yard->unloaded, 1);
  int ends = 0;
  for (const SentSidingMessage& m : SentSince(sent)) ends += m.kind == 1 ? 1 : 0;
  EXPECT_EQ(ends, 1) << "one message that the front's work ended";
}

TEST_F(YardTracks, AFrontIsNamedByItsFirstKindAndLoadsItsFirstCargo) {
  TShippingFront& front = *yard->FindFront(2);
  ASSERT_NE(front.FirstKind(), nullptr);
  EXPECT_EQ(front.FirstKind()->type, 4);
  EXPECT_EQ(front.Title(), front.FirstKind()->plural);
  ASSERT_NE(front.FirstCargo(), nullptr);
  EXPECT_EQ(front.FirstCargo()->code, front.cargos.front());

  // A front made directly, with no kinds or cargos given to it: the lookups answer null and the
  // title is empty, so callers must test the pointers.
  TShippingFront bare(9, yard);
  EXPECT_EQ(bare.FirstKind(), nullptr);
  EXPECT_EQ(bare.FirstCargo(), nullptr);
  EXPECT_EQ(bare.Title(), "");

  struct Case {
    int32_t load, unload;
    // A zero time means not set and takes the default (600 for loading, 900 for unloading); each
    // time is decided alone, so 120/0 becomes 120/900.
    int32_t wantLoad, wantUnload;
  } const cases[] = {{0, 0, 600, 900}, {120, 0, 120, 900}, {0, 30, 600, 30}, {5, 6, 5, 6}};
  for (const Case& c : cases) {
    // Both times are set anew for each case, because the call overwrites the zeros in place.
    bare.loadTime = c.load;
    bare.unloadTime = c.unload;
    bare.ApplyDefaultTimes(600, 900);
    EXPECT_EQ(bare.loadTime, c.wantLoad) << c.load << "/" << c.unload;
    EXPECT_EQ(bare.unloadTime, c.wantUnload) << c.load << "/" << c.unload;
  }
}

}  // namespace

namespace {

// Keeps the exchange mode found when the fixture was constructed and puts it back even after a
// failed assertion, so that pupil mode does not reach later tests. It is restored before the base
// TearDown, which then runs in the mode it started with.
class YardHolders : public YardFixture {
 protected:
  void TearDown() override {
    SetExchangeMode(before_);
    YardFixture::TearDown();
  }
  Exchange before_ = ExchangeMode();
};

// On a pupil's workstation the holders ask the server, never the local
// store: with no server to answer they read, list and make nothing, and the
// same records read again once the model runs here.
TEST_F(YardHolders, OnAPupilsWorkstationTheHoldersAskTheServer) {
  TShippingFront& front = *yard->FindFront(1);
  const int32_t wagon = Place(front, {20000101})[0];
  ASSERT_TRUE(yard->TrainTriesToEnter(Unit(8, 52, 1, {20000102})));
  // The address is taken while the model is still local, since in pupil mode the member list comes
  // back empty. The at call throws if the train brought no locomotive.
  const int32_t locomotive = PnpUnit(yard->FindExhibitTrack(0)->record).Members(MemberKind::Locomotives).at(0);

  SetExchangeMode(Exchange::Pupil);
  ASSERT_FALSE(IsModelLocal());
  EXPECT_FALSE(PnpWagon(wagon).Valid());
  EXPECT_FALSE(PnpLocomotive(locomotive).Valid());
  EXPECT_EQ(PnpUnit(front.record).SidingKey(), "") << "an unread record is an empty pseudo-consist";
  EXPECT_EQ(PnpUnit(front.record).Members(MemberKind::All), std::vector<int32_t>{});
  // Address 0 means that no record was found or made.
  EXPECT_EQ(PnpUnit::FindOrCreate(key, 1, kTrackFront).address, 0);
  front.Reload();
  EXPECT_TRUE(front.wagons.empty());
  EXPECT_EQ(front.locomotiveCount, 0);

  SetExchangeMode(Exchange::Local);
  EXPECT_TRUE(PnpWagon(wagon).Valid());
  EXPECT_EQ(PnpWagon(wagon).Owner(), front.record);
  EXPECT_EQ(PnpLocomotive(locomotive).Number(), 1000);
  EXPECT_EQ(PnpUnit(front.record).Members(MemberKind::Wagons), std::vector<int32_t>{wagon});
  // The same key, number and track kind lead to the front's existing record again, not to a second
  // one.
  EXPECT_EQ(PnpUnit::FindOrCreate(key, 1, kTrackFront).address, front.record);
  // The reload in pupil mode emptied the front's list, so it has to be read again before the wagon
  // reappears.
  front.Reload();
  EXPECT_EQ(front.wagons.size(), 1u);
}

}  // namespace
