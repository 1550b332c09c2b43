// The yard's tracks on their pseudo-consists: a train with one locomotive
// moving onto the arrival track, the members a pseudo-consist gives up, the
// wagons' freight marks and a cargo operation that ends in game time.
#include <gtest/gtest.h>

#include "TrnYards/SidingRegistry.h"
#include "movement/Yards.h"
#include "yard_fixture.h"

namespace {

// Each case builds trains with Unit or wagons on a track with Place, lets the yard act on them,
// and compares the stored records with the yard's log entries and sent messages. Place returns
// record addresses, and a PnpWagon or PnpUnit built on an address serves to read the stored state
// back after a change. The yard's track objects keep their own wagon lists, so a case that alters
// records behind a track calls Reload before it looks at the list again. Game time moves only when
// a case calls Run, which is why end times can be checked to the second.
class PnpRecords : public YardFixture {};

TEST_F(PnpRecords, ATrainWithOneLocomotiveMovesOntoTheArrivalTrack) {
  // The count is taken before the entry so that SentSince(sent) later yields just the messages
  // that this train caused.
  const size_t sent = SentSidingMessages().size();
  // The third argument is the number of locomotives, so this unit has four members: one locomotive
  // and three wagons.
  const int32_t train = Unit(1, 52, 1, {20000101, 20000102, 20000103});
  Twilight* place = FindYardBySection(yard->JoinObject());
  ASSERT_EQ(place, yard);
  ASSERT_TRUE(place->EnterYard(train, 0));

  TExhibitPath& arrival = *yard->FindExhibitTrack(0);
  ASSERT_EQ(arrival.wagons.size(), 3u);
  EXPECT_EQ(arrival.locomotiveCount, 1);
  const int32_t front = yard->FindFront(1)->record;
  for (size_t i = 0; i < arrival.wagons.size(); ++i) {
    const PnpWagon& wagon = arrival.wagons[i];
    SCOPED_TRACE(i);
    // Positions on a track count from 1 while the vector counts from 0, so wagons[0] must hold 1
    // and wagons[2] must hold 3.
    EXPECT_EQ(qz::Value(wagon.record.NPP_WAG), static_cast<int16_t>(i + 1));
    EXPECT_EQ(qz::Value(wagon.record.NOMER_WAG), 20000101 + static_cast<int32_t>(i));
    EXPECT_EQ(wagon.Mark(), 1) << "selected for delivery";
    EXPECT_EQ(wagon.Target(), front) << "to the first front of type 2";
    // 36000 is the game second of the entry itself, since no Run comes before it.
    EXPECT_EQ(qz::Value(wagon.record.BEGIN_TO_TIME_VAN), 36000);
  }
  ASSERT_FALSE(yard->entries.empty());
  EXPECT_EQ(yard->entries.back().text.rfind("Заезд ", 0), 0u) << yard->entries.back().text;
  // Each pair is loaded/empty: three loaded wagons of one type give 3/0, and the total repeats it
  // because no other type came in.
  EXPECT_EQ(yard->entries.back().wagons, "3/0 кр, всего 3/0");
  EXPECT_EQ(yard->supplied, 3);
  const std::vector<SentSidingMessage> messages = SentSince(sent);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].kind, 7);
  EXPECT_EQ(messages[1].kind, 2);
  EXPECT_EQ(messages[1].value, 1);
  // The train's record is gone from the store.
  EXPECT_EQ(PnpUnit(train).SidingKey(), "");
  EXPECT_EQ(PnpUnit(train).Members(MemberKind::All).size(), 0u);

  // With the locomotive in the yard the next train is refused untouched.
  const int32_t second = Unit(1, 53, 1, {20000104});
  // The refusal must come before anything is moved: the second train still has both its members,
  // one locomotive and one wagon.
  EXPECT_FALSE(yard->TrainTriesToEnter(second));
  EXPECT_EQ(PnpUnit(second).Members(MemberKind::All).size(), 2u);
}

TEST_F(PnpRecords, AFullFrontTakesNoMoreArrivals) {
  // Six wagons of one type all bound for front 1, one more than it holds. All six still enter the
  // arrival track; only the marking stops after the fifth.
  const int32_t train = Unit(1, 52, 1, {20000101, 20000102, 20000103, 20000104, 20000105, 20000106});
  ASSERT_TRUE(yard->TrainTriesToEnter(train));
  const TExhibitPath& arrival = *yard->FindExhibitTrack(0);
  ASSERT_EQ(arrival.wagons.size(), 6u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(arrival.wagons[i].Mark(), 1) << i;
  EXPECT_EQ(arrival.wagons[5].Mark(), 0) << "front 1 holds five";
}

TEST_F(PnpRecords, PseudoConsistsAreFoundByKeyNumberAndKind) {
  const int32_t front = yard->FindFront(2)->record;
  EXPECT_EQ(PnpUnit::FindOrCreate(key, 2, kTrackFront).address, front) << "found again, not made twice";
  EXPECT_EQ(PnpUnit(front).Track(), yard->FindFront(2));
  EXPECT_EQ(PnpUnit(front).StationCode(), yard->stationCode);
  EXPECT_EQ(PnpUnit::FindOrCreate(std::string(15, 'x'), 0, kTrackExhibit).address, 0);
  // The key is well formed, with the station's number as its last byte, but it names no siding.
  // The answer is address 0, as for the malformed key above.
  EXPECT_EQ(PnpUnit::FindOrCreate("ПНП9" + std::string(1, '\1'), 0, kTrackExhibit).address, 0);
  EXPECT_EQ(PnpUnit(0x7FFFFFF0).Track(), nullptr) << "no such record";
  PnpUnit unit(front);
  // A refused key is not a no-op: the call returns false and also wipes the stored key. The valid
  // key has to be set again afterwards to restore the record.
  EXPECT_FALSE(unit.SetSidingKey("ПНП9" + std::string(1, '\1')));
  EXPECT_EQ(unit.SidingKey(), "") << "cleared by a key of no siding";
  EXPECT_TRUE(unit.SetSidingKey(key));
  EXPECT_EQ(unit.SidingKey(), key);
}

// The front a siding's wagon belongs to: the one it stands on, else the one
// it is bound for; neither is logged and answers 0.
TEST_F(PnpRecords, AWagonBelongsToTheFrontItStandsOnOrIsBoundFor) {
  const int32_t onFront = Place(*yard->FindFront(2), {20000201})[0];
  const int32_t train = Unit(1, 52, 1, {20000101, 20000102});
  ASSERT_TRUE(yard->TrainTriesToEnter(train));
  TExhibitPath& arrival = *yard->FindExhibitTrack(0);
  ASSERT_EQ(arrival.wagons.size(), 2u);
  int32_t kind = -1;
  PnpWagon standing(onFront);
  EXPECT_EQ(WagonFrontNumber(standing, kind), 2);
  EXPECT_EQ(kind, kTrackFront);
  PnpWagon bound(arrival.wagons[0].address);
  ASSERT_EQ(bound.Target(), yard->FindFront(1)->record);
  // The two answers come from different places. The number is that of the target front, while kind
  // still tells the track the wagon stands on, here the arrival track.
  EXPECT_EQ(WagonFrontNumber(bound, kind), 1);
  EXPECT_EQ(kind, kTrackExhibit);
  PnpWagon nowhere(arrival.wagons[1].address);
  // With the target cleared, a wagon on the arrival track has neither a front under it nor one
  // ahead of it, which is the case that gets logged.
  nowhere.record.WAY_DEST_WAG = 0;
  ASSERT_TRUE(nowhere.Save());
  EXPECT_EQ(WagonFrontNumber(nowhere, kind), 0);
  EXPECT_EQ(kind, kTrackExhibit);
  const std::string log = dir_.Read("serious.err");
  EXPECT_NE(log.find("Разрушены данные в БД для ПНП: вагон по адресу " + std::to_string(nowhere.address)),
            std::string::npos)
      << log;
}

TEST_F(PnpRecords, MembersLeaveTheirPseudoConsist) {
  const int32_t train = Unit(1, 52, 1, {20000101, 20000102, 20000103});
  ASSERT_TRUE(yard->TrainTriesToEnter(train));
  TExhibitPath& arrival = *yard->FindExhibitTrack(0);
  PnpUnit unit(arrival.record);
  ASSERT_EQ(unit.Locomotives(), 1);
  const int32_t first = arrival.wagons[0].address;
  EXPECT_FALSE(unit.RemoveMember(yard->FindFront(1)->record)) << "not a member";
  // The failed removal must leave the consist whole: three wagons and one locomotive.
  EXPECT_EQ(unit.Members(MemberKind::All).size(), 4u);

  // A wagon leaves and the ones behind it close up; the count of
  // locomotives stays.
  PnpWagon wagon(first);
  ASSERT_TRUE(unit.RemoveWagon(wagon));
  // RemoveWagon updates the object passed in as well, so the owner reads 0 here without loading
  // the record again.
  EXPECT_EQ(wagon.Owner(), 0);
  EXPECT_EQ(PnpUnit(arrival.record).Locomotives(), 1);
  // The track still lists three wagons until it is reloaded. The two that remain then carry
  // positions 1 and 2 where they had 2 and 3.
  arrival.Reload();
  ASSERT_EQ(arrival.wagons.size(), 2u);
  EXPECT_EQ(qz::Value(arrival.wagons[0].record.NPP_WAG), 1);
  EXPECT_EQ(qz::Value(arrival.wagons[1].record.NPP_WAG), 2);

  // The only locomotive leaves: the count drops to 0.
  const std::vector<int32_t> locomotives = unit.Members(MemberKind::Locomotives);
  ASSERT_EQ(locomotives.size(), 1u);
  ASSERT_TRUE(unit.RemoveMember(locomotives[0]));
  EXPECT_EQ(PnpUnit(arrival.record).Locomotives(), 0);
  // The yard may still answer from tracks read before the removal, so a first "no" is accepted
  // provided that the answer turns to "yes" once the tracks are refreshed.
  EXPECT_TRUE(yard->ShipYardWithoutLocomotive() || (yard->RefreshTracks(), yard->ShipYardWithoutLocomotive()));
}

TEST_F(PnpRecords, TheMarkFollowsTheCargoState) {
  TShippingFront& front = *yard->FindFront(1);
  const int32_t address = Place(front, {20000101})[0];
  // The byte holds the mark in its high four bits and the cargo state in its low four. 0x23 is
  // mark 2 with state 3; SetMark(1) returns the old mark 2 and leaves 0x13.
  struct Case {
    int state_byte;
    int32_t mark;
    // What SetMark returns: the mark before the call, or -1 when it refuses. A return of 0 does
    // not prove that the mark was set, as the loading case shows.
    int32_t previous;
    int after;
  } const cases[] = {
      {0x00, 1, 0, 0x10},  // no operation: the mark is set
      {0x01, 1, 0, 0x01},  // loading: the mark stays, the record is written all the same
      {0x23, 1, 2, 0x13},  // done: the mark changes, the state stays
      {0x13, 0, 1, 0x03},  // cleared
      {0x30, 1, -1, 0x30}, // no state this program writes: refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state_byte);
    PnpWagon wagon(address);
    wagon.record.HREN_WAG = static_cast<char>(c.state_byte);
    ASSERT_TRUE(wagon.Save());
    EXPECT_EQ(wagon.SetMark(c.mark), c.previous);
    // A new PnpWagon is built on the address so that the stored byte is compared, not the copy
    // that SetMark worked on.
    EXPECT_EQ(static_cast<uint8_t>(qz::Value(PnpWagon(address).record.HREN_WAG)), c.after);
  }
  PnpWagon wagon(address);
  wagon.record.HREN_WAG = 0x13;
  wagon.record.ESR_PNP = 12340;
  ASSERT_TRUE(wagon.SetState(0));
  EXPECT_EQ(qz::Value(PnpWagon(address).record.HREN_WAG), 0) << "state 0 clears the mark too";
  // Going back to state 0 also drops the station code that a finished cargo operation leaves in
  // the record.
  EXPECT_EQ(qz::Value(PnpWagon(address).record.ESR_PNP), 0);
  EXPECT_FALSE(wagon.SetTarget(front.record)) << "its own pseudo-consist";
}

// What a pupil may write of a wagon (the bound of remote procedure 103):
// a yard wagon's task mark and destination track, nothing else, at the
// siding's station.
TEST_F(PnpRecords, APupilsWriteOfAWagonIsAYardWagonsMarkOrNothing) {
  TShippingFront& front = *yard->FindFront(1);
  const int32_t address = Place(front, {20000101})[0];
  const int32_t train = Unit(1, 53, 1, {20000104});
  const std::vector<int32_t> trainWagons = PnpUnit(train).Members(MemberKind::Wagons);
  ASSERT_EQ(trainWagons.size(), 1u);
  const recstore::WagRec stored = PnpWagon(address).record;
  struct Case {
    const char* what;
    void (*change)(recstore::WagRec&);
    // The siding's station number when the write is allowed, 0 when it is refused.
    int32_t station;
  } const cases[] = {
      {"mark 1", [](recstore::WagRec& w) { w.HREN_WAG = 0x10; }, 1},
      {"mark 2 and a target", [](recstore::WagRec& w) { w.HREN_WAG = 0x20; w.WAY_DEST_WAG = 99; }, 1},
      {"unchanged", [](recstore::WagRec&) {}, 1},
      {"mark 3", [](recstore::WagRec& w) { w.HREN_WAG = 0x30; }, 0},
      {"the cargo state", [](recstore::WagRec& w) { w.HREN_WAG = 0x03; }, 0},
      {"the weight", [](recstore::WagRec& w) { w.NETTO_WAG = 17; }, 0},
      {"the number", [](recstore::WagRec& w) { w.NOMER_WAG = 20000199; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from a fresh copy of the stored record, so exactly one kind of change is
    // judged at a time.
    recstore::WagRec image = stored;
    c.change(image);
    EXPECT_EQ(StationOfYardWagonMarkWrite(address, sizeof image, reinterpret_cast<const char*>(&image)), c.station);
  }
  const char* bytes = reinterpret_cast<const char*>(&stored);
  EXPECT_EQ(StationOfYardWagonMarkWrite(address, sizeof stored - 1, bytes), 0) << "a short size";
  EXPECT_EQ(StationOfYardWagonMarkWrite(address, sizeof stored, nullptr), 0);
  EXPECT_EQ(StationOfYardWagonMarkWrite(0, sizeof stored, bytes), 0);
  // This image is the wagon's own unchanged record, so the refusal can only come from where the
  // wagon stands, not from a changed field.
  const recstore::WagRec onTrain = PnpWagon(trainWagons[0]).record;
  EXPECT_EQ(StationOfYardWagonMarkWrite(trainWagons[0], sizeof onTrain, reinterpret_cast<const char*>(&onTrain)), 0)
      << "a train's wagon";
  EXPECT_EQ(StationOfYardWagonMarkWrite(front.record, sizeof stored, bytes), 0) << "the pseudo-consist itself";
  EXPECT_EQ(PnpWagon(address).record.HREN_WAG, stored.HREN_WAG) << "the check writes nothing";
}

TEST_F(PnpRecords, AnEmptyWagonOnAFrontIsLoadedAfterTheLoadingTime) {
  TExhibitPath& arrival = *yard->FindExhibitTrack(0);
  TShippingFront& front = *yard->FindFront(1);
  const int32_t address = Place(arrival, {20000101}, false)[0];
  PnpWagon wagon(address);
  // The target must be set before MoveToTarget, which takes the wagon there and starts the cargo
  // operation on arrival.
  ASSERT_TRUE(wagon.SetTarget(front.record));
  ASSERT_EQ(wagon.SetMark(2), 0);
  const size_t entries = yard->entries.size();
  ASSERT_TRUE(wagon.MoveToTarget());
  EXPECT_EQ(PnpWagon(address).State(), 1) << "loading";
  EXPECT_EQ(PnpWagon(address).Owner(), front.record);
  EXPECT_EQ(PnpWagon(address).EndTime(), 36000 + 1800);
  // The loading takes 1800 seconds. One second short of that the state is still 1 and nothing new
  // is logged; the Run(1) below reaches the end time exactly.
  Run(1799);
  EXPECT_EQ(PnpWagon(address).State(), 1);
  EXPECT_EQ(yard->entries.size(), entries);
  // Counted only now, so that the messages of the move itself stay out of the three checked below.
  const size_t sent = SentSidingMessages().size();
  Run(1);
  const PnpWagon done(address);
  EXPECT_EQ(done.State(), 3);
  EXPECT_EQ(qz::Value(done.record.NETTO_WAG), 60);
  // An empty wagon receives the first cargo in the front's list.
  EXPECT_EQ(qz::Value(done.record.GRUZ_WAG), front.cargos.front());
  EXPECT_EQ(qz::Value(done.record.KLIENT_WAG), 1000);
  EXPECT_EQ(qz::Value(done.record.KODN_WAG), 3000);
  EXPECT_EQ(qz::Value(done.record.ESR_PNP), yard->stationCode);
  ASSERT_EQ(yard->entries.size(), entries + 1);
  EXPECT_EQ(yard->entries.back().text, "Завершение грузовых операций на фронте\"" + front.Title() + "\"");
  EXPECT_EQ(yard->entries.back().kind, 8);
  EXPECT_EQ(yard->loaded, 1);
  const std::vector<SentSidingMessage> messages = SentSince(sent);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[1].kind, 1);
  EXPECT_EQ(messages[1].value, 1);
  EXPECT_EQ(messages[2].kind, 6);
  EXPECT_EQ(messages[2].value, 1) << "one wagon ready for collection";
}

}  // namespace
