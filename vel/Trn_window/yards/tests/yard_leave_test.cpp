// The yard's locomotive leaves for the station: the consist it takes along,
// the train it becomes on the join object, the journal and statistics, and
// the speeds a release cannot divide by.
#include <gtest/gtest.h>

#include <map>

#include "Net/ModelInterface.h"
#include "Simulate/MovementEventQueue.h"
#include "movement/Yards.h"
#include "yard_fixture.h"

namespace {

class YardLeave : public YardFixture {
 protected:
  // The unit records that hold this locomotive (its consist after a leave).
  static int32_t OwnerOfLocomotive(int32_t locomotive) {
    recstore::DbAddr owner = 0;
    if (recstore::SetCurrentRecord(static_cast<recstore::DbAddr>(locomotive)) != recstore::kOk ||
        recstore::FindOwner(recstore::WL_SET) != recstore::kOk || recstore::GetCurrentRecord(&owner) != recstore::kOk)
      return 0;
    return static_cast<int32_t>(owner);
  }
  // The pending movement events of the unit: type → second.
  static std::map<int32_t, int32_t> EventsOf(int32_t unit) {
    std::map<int32_t, int32_t> events;
    MovementEventQueue::Instance().VisitInOrder([&](const MovementEvent& e) {
      if (e.unit == unit) events.emplace(e.type, e.second);
      return true;
    });
    return events;
  }
};

TEST_F(YardLeave, TheLocomotiveLeavesWithTheWagonsAsATrainOnTheJoinObject) {
  ASSERT_TRUE(yard->TrainTriesToEnter(Unit(8, 52, 1, {20000101, 20000102, 20000103})));
  TExhibitPath& arrival = *yard->FindExhibitTrack(0);
  const std::vector<int32_t> locomotives = PnpUnit(arrival.record).Members(MemberKind::Locomotives);
  ASSERT_EQ(locomotives.size(), 1u);
  // The wagons are 100 m each and were marked for delivery on arrival.
  for (PnpWagon& wagon : arrival.wagons) {
    wagon.record.LEN_WAG = 100;
    ASSERT_TRUE(wagon.Save());
  }
  const PnpLocomotive locomotive(locomotives[0]);
  ASSERT_TRUE(locomotive.Valid());
  EXPECT_EQ(locomotive.Number(), 1000);

  Run(600);
  const size_t sent = SentSidingMessages().size();
  // The operator lets the locomotive out (procedure 123): a second later it
  // goes.
  EXPECT_EQ(rpcshipOut(key.c_str()), 1);
  EXPECT_EQ(rpcshipOut("ПНП9"), 0) << "no such siding";
  EXPECT_EQ(yard->entries.back().kind, 2) << "not before the task runs";
  Run(1);
  const int32_t now = 36601;

  ASSERT_EQ(yard->entries.back().kind, 10);
  EXPECT_EQ(yard->entries.back().text, "Выезд на станцию");
  EXPECT_EQ(yard->entries.back().wagons, "3/0 кр, всего 3/0");
  EXPECT_EQ(yard->removed, 3);
  // Each wagon stood 601 s on the siding.
  EXPECT_EQ(yard->idleSeconds, 3 * 601);
  const std::vector<SentSidingMessage> messages = SentSince(sent);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].kind, 7);
  EXPECT_EQ(messages[1].kind, 2);
  EXPECT_EQ(messages[1].value, -1);

  EXPECT_TRUE(arrival.wagons.empty());
  EXPECT_EQ(arrival.locomotiveCount, 0);
  yard->RefreshTracks();
  EXPECT_TRUE(yard->ShipYardWithoutLocomotive());

  const int32_t train = OwnerOfLocomotive(locomotives[0]);
  ASSERT_NE(train, 0);
  ASSERT_NE(train, arrival.record);
  const PnpUnit leaving(train);
  EXPECT_EQ(qz::Value(leaving.record.TIP_PE), 1);
  EXPECT_EQ(qz::Value(leaving.record.NOMER_PE), 52) << "the number it came with";
  EXPECT_EQ(leaving.SidingKey(), "");
  EXPECT_EQ(leaving.Locomotives(), 0);
  EXPECT_EQ(qz::Value(leaving.record.LEN_PE), 300);
  EXPECT_EQ(qz::Value(leaving.record.V_BEG), 40);
  EXPECT_EQ(qz::Value(leaving.record.T_BEG), now);
  EXPECT_EQ(qz::Value(leaving.record.TIMEG_PE), now + 1);
  EXPECT_EQ(qz::Value(leaving.record.TIMEH_PE), now + 1 + 27) << "300 m at 40 km/h";
  EXPECT_EQ(qz::Value(leaving.record.SG_PE), static_cast<recstore::DbAddr>(yard->JoinObject()));
  EXPECT_EQ(qz::Value(leaving.record.SH_PE), static_cast<recstore::DbAddr>(yard->JoinObject()));
  EXPECT_EQ(qz::Value(leaving.record.G_PE), 0u);
  EXPECT_EQ(qz::Value(leaving.record.DISTANCEH_TO_JOINT), 300);
  EXPECT_EQ(qz::Value(leaving.record.OUT_OF_OBSCURE_PE), 0);
  const std::map<int32_t, int32_t> events = EventsOf(train);
  EXPECT_EQ(events.count(3) ? events.at(3) : 0, now + 1) << "the head's event";
  EXPECT_EQ(events.count(4) ? events.at(4) : 0, now + 28) << "the tail's event";

  // The wagons follow the locomotive, numbered from 1 without their marks.
  const std::vector<int32_t> wagons = leaving.Members(MemberKind::Wagons);
  ASSERT_EQ(wagons.size(), 3u);
  for (size_t i = 0; i < wagons.size(); ++i) {
    SCOPED_TRACE(i);
    const PnpWagon wagon(wagons[i]);
    EXPECT_EQ(qz::Value(wagon.record.NOMER_WAG), 20000101 + static_cast<int32_t>(i));
    EXPECT_EQ(qz::Value(wagon.record.NPP_WAG), static_cast<int16_t>(i + 1));
    EXPECT_EQ(qz::Value(wagon.record.HREN_WAG), 0);
    EXPECT_EQ(wagon.Target(), 0);
  }
  EXPECT_EQ(PnpUnit(train).Members(MemberKind::All).front(), locomotives[0]) << "the locomotive leads";
  // The track's pseudo-consist is still the track's, found by its key.
  EXPECT_EQ(PnpUnit::Find(key, 0, kTrackExhibit), arrival.record);

  // The yard is empty again: the next train is taken in.
  EXPECT_TRUE(yard->TrainTriesToEnter(Unit(8, 54, 1, {20000104})));
}

TEST_F(YardLeave, NobodyLeavesWithoutALocomotiveOrOntoAnOccupiedJoinObject) {
  // Wagons alone on the arrival track do not leave.
  Place(*yard->FindExhibitTrack(0), {20000101});
  const size_t entries = yard->entries.size();
  EXPECT_FALSE(yard->LeaveToStation());
  EXPECT_EQ(yard->entries.size(), entries);
  EXPECT_EQ(yard->FindExhibitTrack(0)->wagons.size(), 1u);
  EXPECT_EQ(Twilight::MemberState(0), 0);
  EXPECT_EQ(Twilight::MemberState(0x7FFFFFF0), 0) << "no object there";
  EXPECT_EQ(Twilight::MemberState(yard->JoinObject()), 1) << "the join object is free";
  EXPECT_EQ(Twilight::MemberState(yard->locomotiveLamp), 0) << "a lamp is no track section";

  // With its locomotive in, the yard still waits while a unit stands on
  // the join object.
  ASSERT_TRUE(yard->TrainTriesToEnter(Unit(8, 52, 1, {20000102})));
  const int32_t standing = Unit(8, 60, 1, {});
  recstore::PeRec image{};
  ASSERT_EQ(recstore::SetCurrentRecord(static_cast<recstore::DbAddr>(standing)), recstore::kOk);
  ASSERT_EQ(recstore::ReadRecord(image), recstore::kOk);
  image.G_PE = image.H_PE = static_cast<recstore::DbAddr>(yard->JoinObject());
  ASSERT_EQ(recstore::WriteRecord(image), recstore::kOk);
  EXPECT_EQ(Twilight::MemberState(yard->JoinObject()), 2);
  const size_t before = yard->entries.size();
  EXPECT_FALSE(yard->LeaveToStation());
  EXPECT_EQ(yard->entries.size(), before);
  yard->RefreshTracks();
  EXPECT_EQ(yard->FindExhibitTrack(0)->locomotiveCount, 1);
}

TEST_F(YardLeave, ASpeedTheReleaseCannotDivideByKeepsTheLocomotiveInTheYard) {
  for (const int16_t speed : {int16_t{0}, int16_t{-5}}) {
    SCOPED_TRACE(speed);
    TExhibitPath& arrival = *yard->FindExhibitTrack(0);
    if (arrival.locomotiveCount == 0) ASSERT_TRUE(yard->TrainTriesToEnter(Unit(8, 52, 1, {20000101})));
    PnpUnit track(arrival.record);
    track.record.KODF_PE = speed;
    ASSERT_TRUE(track.Save());
    const size_t entries = yard->entries.size();
    const int32_t removed = yard->removed;
    EXPECT_FALSE(yard->LeaveToStation());
    EXPECT_EQ(yard->entries.size(), entries) << "no leave journaled";
    EXPECT_EQ(yard->removed, removed);
    yard->RefreshTracks();
    EXPECT_EQ(arrival.locomotiveCount, 1) << "the locomotive stays";
    EXPECT_EQ(arrival.wagons.size(), 1u);

    // The consist's own release refuses the same speeds and changes nothing.
    PnpUnit consist = PnpUnit::NewConsist(track.record);
    ASSERT_TRUE(consist.Valid());
    EXPECT_FALSE(consist.ReleaseAsTrain(yard->JoinObject()));
    EXPECT_EQ(qz::Value(PnpUnit(consist.address).record.TIMEG_PE), qz::Value(track.record.TIMEG_PE));
    EXPECT_TRUE(EventsOf(consist.address).empty());
  }
}

TEST_F(YardLeave, TheIdleTimeCountsTheWagonsOnTheTracksUntilNow) {
  ASSERT_TRUE(yard->TrainTriesToEnter(Unit(8, 52, 1, {20000101, 20000102})));
  Run(3600);
  yard->RefreshTracks();
  EXPECT_NE(yard->CommonInfoText().find("Вагоно-часы простоя: 2\r\n"), std::string::npos) << yard->CommonInfoText();
  // A wagon whose arrival lies after now (stored data) adds nothing.
  PnpWagon late(yard->FindExhibitTrack(0)->wagons[0].address);
  late.record.BEGIN_TO_TIME_VAN = 36000 + 100000;
  ASSERT_TRUE(late.Save());
  yard->RefreshTracks();
  EXPECT_NE(yard->CommonInfoText().find("Вагоно-часы простоя: 1\r\n"), std::string::npos) << yard->CommonInfoText();
}

}  // namespace
