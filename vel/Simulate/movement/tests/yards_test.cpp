// The yards on the sample polygon: the depots-and-sidings file and its
// lines, the depots' saved block, a lone locomotive running into a depot
// and out again, the yard rule at the end of a run, the route requests'
// state watch and the model interface's yard routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "movement/Hump.h"
#include "Net/ClientRights.h"
#include "Net/ModelInterface.h"
#include "Net/NxConn.h"
#include "Net/PeerExchange.h"
#include "Net/TeamFeature.h"
#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "Simulate/MovementEventQueue.h"
#include "Simulate/SimulationClock.h"
#include "Simulate/SimulationStep.h"
#include "Simulate/TimedCommandQueue.h"
#include "movement/InitialState.h"
#include "movement/SpeedProfile.h"
#include "qzlib/GameClock.h"
#include "qzlib/trace.h"
#include "Se/composition/StationLoading.h"
#include "movement/CPe.h"
#include "movement/MovementEvents.h"
#include "movement/UnitSnapshot.h"
#include "movement/Waiting.h"
#include "movement/Yards.h"
#include "platform/codepage.h"
#include "qzlib/ByteImage.h"
#include "recstore/engine.h"
#include "sample_fixture.h"
#include "unit_fixture.h"
#include "testsupport/support.h"
#include "testsupport/wait.h"
#include "qzlib/Packed.h"
#include "qzlib/profile.h"
#include "peer_process.h"

namespace {

using recstore::DbAddr;

TEST(YardBase, NamesAreCutTo35BytesAndTheStateRoundTrips) {
  Twilight yard(std::string(40, 'x'), kYardLocomotiveDepot);
  EXPECT_EQ(yard.Name(), std::string(35, 'x'));
  yard.SetName("ТЧ-1");
  EXPECT_EQ(yard.Name(), "ТЧ-1");
  EXPECT_EQ(yard.YardName[34], '\0');
  yard.AddSection(7);
  yard.AddSection(9);

  qz::ByteWriter out;
  yard.SaveState(out);
  ASSERT_EQ(out.Out().size(), 35u + 4 + 4 + 8);
  Twilight back;
  qz::ByteReader in(out.Out());
  ASSERT_TRUE(back.LoadState(in));
  EXPECT_EQ(back.Name(), "ТЧ-1");
  EXPECT_EQ(back.YardNumber, kYardLocomotiveDepot);
  EXPECT_EQ(back.Members, (std::vector<int32_t>{7, 9}));
  // A count that the bytes cannot hold is refused, not allocated.
  std::string cut = out.Out().substr(0, 43);
  Twilight damaged;
  qz::ByteReader short_(cut);
  EXPECT_FALSE(damaged.LoadState(short_));

  Twilight copy;
  copy.AddSection(1);
  copy.Assign(yard);
  EXPECT_EQ(copy.Members, (std::vector<int32_t>{1, 7, 9}));
  EXPECT_TRUE(YardList().empty()) << "yards made here are not filed";
}

TEST(YardBase, NameVariants) {
  const std::string names[3] = {"депо", "депо-2", "депо-3"};
  EXPECT_EQ(NameVariant(names, 0), "депо-2");
  EXPECT_EQ(NameVariant(names, 2), "депо-3");
  EXPECT_EQ(NameVariant(names, 1), "депо");
  EXPECT_EQ(NameVariant(names, 7), "депо");
}

class Yards : public SampleUnitsFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SampleUnitsFixture::SetUp());
    // Two track sections of a station 3, which the sample does not have.
    for (const char* name : {"1Д", "2Д"}) {
      recstore::ObjRec rec{};
      const std::string key = std::string(name) + '\x03';
      std::memcpy(rec.OBJNAME, key.data(), key.size());
      rec.OBJTYPE = 3;
      ASSERT_EQ(recstore::CreateRecord(rec), recstore::kOk);
      DbAddr at = 0;
      recstore::GetCurrentRecord(&at);
      depotSections_.push_back(static_cast<int32_t>(at));
    }
  }
  void TearDown() override {
    ClearLocomotiveYards();
    WatchClear();
    SampleUnitsFixture::TearDown();
  }

  static int32_t I(const std::string& base) { return static_cast<int32_t>(A(base)); }
  static LocomotiveYard* Depot(size_t i) { return LocomotiveYards().at(i); }

  // A unit of the members ('L' locomotive, 'W' wagon) standing on 3П of
  // Березино, head and tail on it.
  // The wagons of "W" kinds are bound for the tracks of `targets` in turn.
  DbAddr Unit(int32_t number, const std::string& kinds, DbAddr on = 0, const std::vector<int32_t>& targets = {}) {
    return UnitOfMembers(number, kinds, on != 0 ? on : A("3П"), targets);
  }
  static recstore::LokRec Locomotive(DbAddr unit) {
    const std::vector<CPe::Member> members = CPe(unit).Members();
    recstore::LokRec lok{};
    recstore::SetCurrentRecord(members.at(0).address);
    recstore::ReadRecord(lok);
    return lok;
  }

  std::vector<int32_t> depotSections_;  // 1Д and 2Д of station 3
};

TEST_F(Yards, ADepotLineMakesADepotOfItsSections) {
  ASSERT_TRUE(LoadDepotLine("d: 3, ТЧ-1,\t2, 4, 30, 1Д, 2Д\n"));
  ASSERT_EQ(LocomotiveYards().size(), 1u);
  const LocomotiveYard& depot = *Depot(0);
  EXPECT_EQ(depot.Name(), "ТЧ-1");
  EXPECT_EQ(depot.YardNumber, kYardLocomotiveDepot);
  EXPECT_EQ(depot.Capacity, 2);
  EXPECT_EQ(depot.StandCount, 4);
  EXPECT_EQ(depot.Stands, std::vector<uint8_t>(4, 0));
  EXPECT_EQ(depot.TimeValue, 1800);
  EXPECT_EQ(depot.Members, depotSections_);
  EXPECT_EQ(FindYardBySection(depotSections_[1]), &depot);
  EXPECT_EQ(FindYardBySection(static_cast<int32_t>(A("3П"))), nullptr);

  const std::string name40(40, 'N');
  ASSERT_TRUE(LoadDepotLine("d:3," + name40 + ",1,1,1,1Д"));
  EXPECT_EQ(Depot(1)->Name(), name40.substr(0, 35));
}

TEST_F(Yards, LinesThatDoNotDescribeADepotMakeNone) {
  for (const char* line : {
           "d:3,ТЧ-1,0,4,30,1Д",   // no capacity
           "d:3,ТЧ-1,2,0,30,1Д",   // no stands
           "d:3,ТЧ-1,2,4,0,1Д",    // no minutes
           "d:3,ТЧ-1,2,-4,30,1Д",  // a sign is no number
           "d:3,ТЧ-1,2,4,30,1Д,9Д",  // a section that does not exist
           "d:4,ТЧ-1,2,4,30,1Д",   // 1Д is not a section of station 4
           "d:3,ТЧ-1,2,4",          // too few fields
           "d:0,ТЧ-1,2,4,30",       // no station
           "d:3,ТЧ-1,2,4,999999999,1Д",  // minutes whose seconds do not fit
           "x:3,ТЧ-1,2,4,30,1Д",
           "d",
           "",
       })
    EXPECT_FALSE(LoadDepotLine(line)) << line;
  EXPECT_TRUE(YardList().empty());
}

TEST_F(Yards, TheDepotsFileReadTwiceKeepsOneDepotPerName) {
  const std::string path = dir_.Write("depots.txt",
                                      "; depots of the lesson\n"
                                      "d:3,ТЧ-1,2,4,30,1Д,2Д\n"
                                      "d:3,ТЧ-2,1,1,10,2Д\n"
                                      "d:3,ТЧ-3,0,1,10,2Д\n"
                                      // Too long a line is left out whole, not read in pieces.
                                      "d:3,ТЧ-4,1,1,1," + std::string(200, ' ') + "d:3,ТЧ-5,1,1,1,1Д\n");
  ASSERT_TRUE(LoadDepotsFile(path));
  ASSERT_TRUE(LoadDepotsFile(path));
  ASSERT_EQ(LocomotiveYards().size(), 2u);
  EXPECT_EQ(Depot(0)->Name(), "ТЧ-1");
  EXPECT_EQ(Depot(1)->Name(), "ТЧ-2");
  EXPECT_EQ(YardList().size(), 2u);
  EXPECT_FALSE(LoadDepotsFile((dir_ / "missing.txt").string()));
  EXPECT_EQ(LocomotiveYards().size(), 2u);

  // The settings name the file.
  ClearLocomotiveYards();
  UseSettings(StoreSettings() + "[вводные]\r\nфайл_дп_и_пп=" + path + "\r\n");
  LoadDepotsFromSettings();
  EXPECT_EQ(LocomotiveYards().size(), 2u);
}

TEST_F(Yards, ALoneLocomotiveRunsIntoTheDepotAndOutAgain) {
  ASSERT_TRUE(LoadDepotLine("d:3,ТЧ-1,1,2,30,1Д,2Д"));
  LocomotiveYard& depot = *Depot(0);
  const DbAddr train = Unit(10, "LW");
  const DbAddr loco = Unit(11, "L");
  const DbAddr other = Unit(12, "L");

  EXPECT_FALSE(CanEnterYard(depot, static_cast<int32_t>(train)));
  EXPECT_FALSE(depot.EnterYard(static_cast<int32_t>(train), 0)) << "a locomotive with a wagon";
  EXPECT_TRUE(CanEnterYard(depot, static_cast<int32_t>(loco)));
  ASSERT_TRUE(EnterYardByName("ТЧ-1", static_cast<int32_t>(loco)));
  EXPECT_EQ(depot.Units, (std::vector<int32_t>{static_cast<int32_t>(loco)}));
  EXPECT_EQ(depot.Stands, (std::vector<uint8_t>{1, 0}));
  const CPe in(loco);
  EXPECT_TRUE(in.IsOffTrack());
  EXPECT_EQ(qz::Value(in.SG_PE), 0u);
  EXPECT_EQ(qz::Value(in.OUT_OF_OBSCURE_PE), 1);
  EXPECT_EQ(qz::Value(in.V_LIMIT), 40);
  const recstore::LokRec lok = Locomotive(loco);
  EXPECT_EQ(qz::Value(lok.STATUS_TO_LOK), 2);
  EXPECT_EQ(qz::Value(lok.POINT_TO_LOK), -1);
  EXPECT_EQ(qz::Value(lok.ENTRY_TIME_LOK), 1000);
  // Full: the next one is refused.
  EXPECT_FALSE(CanEnterYard(depot, static_cast<int32_t>(other)));
  EXPECT_FALSE(depot.EnterYard(static_cast<int32_t>(other), 0));
  EXPECT_FALSE(EnterYardByName("ТЧ-9", static_cast<int32_t>(other)));

  EXPECT_FALSE(depot.LeaveYard(static_cast<int32_t>(other), depotSections_[0])) << "not in the depot";
  ASSERT_TRUE(depot.LeaveYard(static_cast<int32_t>(loco), depotSections_[0]));
  EXPECT_TRUE(depot.Units.empty());
  const CPe out(loco);
  EXPECT_EQ(qz::Value(out.SG_PE), static_cast<DbAddr>(depotSections_[0]));
  EXPECT_EQ(qz::Value(out.SH_PE), static_cast<DbAddr>(depotSections_[0]));
  EXPECT_EQ(qz::Value(out.OUT_OF_OBSCURE_PE), 0);
  EXPECT_EQ(qz::Value(out.T_BEG), 1001);
  EXPECT_EQ(qz::Value(out.V_BEG), 20);
  EXPECT_EQ(qz::Value(out.DISTANCEH_TO_JOINT), 20);
  // Head at the start, tail after its 20 m at 0.18 s a metre, speed after.
  std::vector<std::pair<int32_t, int32_t>> events;
  for (const MovementEvent& e : MovementEventQueue::Instance().Events())
    if (e.unit == static_cast<int32_t>(loco)) events.emplace_back(e.type, e.second);
  EXPECT_EQ(events, (std::vector<std::pair<int32_t, int32_t>>{{3, 1001}, {4, 1004}, {6, 1005}}));
}

TEST_F(Yards, TheSavedBlockKeepsTheDepotsAndReplacesTheFilesOnes) {
  ASSERT_TRUE(LoadDepotLine("d:3,ТЧ-1,2,4,30,1Д,2Д"));
  ASSERT_TRUE(LoadDepotLine("d:3,ТЧ-2,1,1,10,2Д"));
  const DbAddr loco = Unit(11, "L");
  ASSERT_TRUE(Depot(0)->EnterYard(static_cast<int32_t>(loco), 0));
  qz::ByteWriter out;
  WriteYards(out);
  const std::string block = out.Out();

  // A restored game: the depots file has made fresh depots again.
  ClearLocomotiveYards();
  ASSERT_TRUE(LoadDepotLine("d:3,ТЧ-1,2,4,30,1Д,2Д"));
  qz::ByteReader in(block);
  ASSERT_TRUE(ReadYards(in));
  ASSERT_EQ(LocomotiveYards().size(), 2u);
  EXPECT_EQ(Depot(0)->Name(), "ТЧ-1");
  EXPECT_EQ(Depot(0)->Units, (std::vector<int32_t>{static_cast<int32_t>(loco)}));
  EXPECT_EQ(Depot(0)->Stands, (std::vector<uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(Depot(0)->Members, depotSections_);
  EXPECT_EQ(Depot(1)->Name(), "ТЧ-2");
  EXPECT_EQ(Depot(1)->TimeValue, 600);

  // Cut short after the first depot: the block is refused whole, the first
  // depot is not placed either.
  ClearLocomotiveYards();
  qz::ByteReader cut(std::string_view(block).substr(0, block.size() - 3));
  EXPECT_FALSE(ReadYards(cut));
  EXPECT_EQ(LocomotiveYards().size(), 0u);
  // A stand count beyond the bytes is refused before anything is made.
  qz::ByteWriter huge;
  huge.I32(1);
  huge.I32(2);
  huge.I32(0x7FFFFFFF);
  qz::ByteReader hugeIn(huge.Out());
  EXPECT_FALSE(ReadYards(hugeIn));
}

TEST_F(Yards, TheEndOfARunAsksTheYardOfItsSection) {
  ASSERT_TRUE(LoadDepotLine("d:3,ТЧ-1,1,1,30,1Д"));
  CPe loco(Unit(11, "L"));
  CPe second(Unit(12, "L"));
  CPe train(Unit(13, "LW"));
  EXPECT_EQ(YardAtTailEnd(A("Н1П"), loco), 0) << "a haul block section lets the unit leave";
  EXPECT_EQ(YardAtTailEnd(A("3П"), loco), 2) << "no yard there";
  const auto depot = static_cast<DbAddr>(depotSections_[0]);
  EXPECT_EQ(YardAtTailEnd(depot, train), 2) << "refused";
  EXPECT_EQ(YardAtTailEnd(depot, loco), 1);
  EXPECT_EQ(YardAtTailEnd(depot, second), 2) << "the depot is full";
}

// A hidden unit stays hidden at a new motion segment only while its head
// has run past the joint into a yard or its tail is still inside one.
TEST_F(Yards, AHiddenUnitComesOutOfTheYardAtItsNextSegment) {
  ASSERT_TRUE(LoadDepotLine("d:3,ТЧ-1,1,1,30,1Д"));
  const auto depot = static_cast<DbAddr>(depotSections_[0]);  // no length of its own
  struct Case {
    const char* what;
    bool inDepot;
    int32_t head, tail;
    int16_t hidden;
  } cases[] = {
      {"head past the joint in the depot", true, -5, 0, 1},
      {"tail still inside the depot", true, 0, 30, 1},
      {"head and tail at the depot's joints", true, 0, 0, 0},
      {"head past the joint outside any yard", false, -5, 0, 0},
  };
  for (const Case& c : cases) {
    CPe unit(Unit(20, "L", c.inDepot ? depot : 0));
    unit.DISTANCEG_TO_JOINT = c.head;
    unit.DISTANCEH_TO_JOINT = c.tail;
    unit.OUT_OF_OBSCURE_PE = 1;
    unit.Rebase(0, 0);
    EXPECT_EQ(qz::Value(CPe(unit.address).OUT_OF_OBSCURE_PE), qz::Value(c.hidden)) << c.what;
  }
}

TEST_F(Yards, TheModelInterfaceTellsTheYardOfAUnitAndWhetherItMayGoOn) {
  ASSERT_TRUE(LoadDepotLine("d:3,ТЧ-1,1,1,30,1Д,2Д"));
  CPe unit(Unit(20, "L"));
  EXPECT_EQ(rpcgetPeYardState(20, 0), 0) << "on 3П, no yard";
  unit.G_PE = static_cast<DbAddr>(depotSections_[1]);
  unit.CheckJointDistance();
  EXPECT_EQ(rpcgetPeYardState(20, 0), depotSections_[1]) << "by the head";
  EXPECT_EQ(rpcgetPeYardState(20, kYardLocomotiveDepot), depotSections_[1]);
  EXPECT_EQ(rpcgetPeYardState(20, kYardHump), 0) << "no hump holds it";
  unit.G_PE = A("3П");
  unit.H_PE = static_cast<DbAddr>(depotSections_[0]);
  unit.CheckJointDistance();
  EXPECT_EQ(rpcgetPeYardState(20, 0), depotSections_[0]) << "by the tail";
  EXPECT_EQ(rpcgetPeYardState(999, 0), 0) << "no such unit";

  EXPECT_EQ(rpcgetPeRouteState(999), 0);
  EXPECT_EQ(rpcgetPeRouteState(20), 1) << "no yard holds its head";
}

TEST_F(Yards, ACargoYardSectionIsFreeOnlyWhenItIsATrack) {
  EXPECT_EQ(CargoYardSectionState(A("3П")), 1);
  EXPECT_EQ(CargoYardSectionState(A("Ч")), 0) << "a signal is no track";
  EXPECT_EQ(CargoYardSectionState(0), 0);
}

TEST_F(Yards, ADepotTakesUnitsUpToItsCapacityWhetherAStandIsFreeOrNot) {
  ASSERT_TRUE(LoadDepotLine("d:3,ТЧ-1,2,1,30,1Д"));
  LocomotiveYard& depot = *Depot(0);
  struct Entry {
    std::string kinds;
    bool taken;
    std::vector<uint8_t> stands;
  } entries[] = {
      {"LW", false, {0}},  // not a lone locomotive
      {"LL", false, {0}},
      {"L", true, {1}},
      {"L", true, {1}},  // no stand left, taken all the same
      {"L", false, {1}},  // full
  };
  int32_t number = 20;
  for (const Entry& e : entries) {
    const DbAddr unit = Unit(++number, e.kinds);
    EXPECT_EQ(depot.EnterYard(static_cast<int32_t>(unit), 0), e.taken) << number << " " << e.kinds;
    EXPECT_EQ(depot.Stands, e.stands) << number;
  }
  EXPECT_EQ(depot.Units.size(), 2u);
}

TEST_F(Yards, ALocomotiveLeavesWithItsTailAfterItsLengthAtTheLeavingSpeed) {
  ASSERT_TRUE(LoadDepotLine("d:3,ТЧ-1,2,2,30,1Д"));
  const DbAddr loco = Unit(11, "L");
  ASSERT_TRUE(Depot(0)->EnterYard(static_cast<int32_t>(loco), 0));
  CPe view(loco);
  view.LEN_PE = 100;
  view.CheckJointDistance();
  ASSERT_TRUE(Depot(0)->LeaveYard(static_cast<int32_t>(loco), depotSections_[0]));
  std::vector<std::pair<int32_t, int32_t>> events;
  double tailExact = 0;
  for (const MovementEvent& e : MovementEventQueue::Instance().Events())
    if (e.unit == static_cast<int32_t>(loco)) {
      events.emplace_back(e.type, e.second);
      if (e.type == 4) tailExact = e.exact;
    }
  EXPECT_EQ(events, (std::vector<std::pair<int32_t, int32_t>>{{3, 1001}, {4, 1019}, {6, 1020}}));
  EXPECT_DOUBLE_EQ(tailExact, 1019.0);
}

TEST_F(Yards, TheDepotRecordListsTheTrackNamesThatFitAndEndsInsideTheRecord) {
  auto depot = std::make_unique<LocomotiveYard>("ТЧ-9", 3, 2, 600);
  // 45 names of 12 bytes with their station: 39 fit with the closing name.
  std::vector<std::string> names;
  for (int i = 0; i < 45; ++i) {
    recstore::ObjRec rec{};
    char name[13] = {};
    std::snprintf(name, sizeof name, "ДЕПО%07d", i);
    std::memcpy(rec.OBJNAME, name, 12);
    rec.OBJTYPE = 3;
    ASSERT_EQ(recstore::CreateRecord(rec), recstore::kOk);
    DbAddr at = 0;
    recstore::GetCurrentRecord(&at);
    depot->AddSection(static_cast<int32_t>(at));
    names.emplace_back(name);
  }
  DepotRecord record;
  std::memset(&record, 0x55, sizeof record);
  FillYardInfo(record, *depot);
  EXPECT_STREQ(record.name, "ТЧ-9");
  EXPECT_EQ(qz::Value(record.values[0]), 3);
  EXPECT_EQ(qz::Value(record.values[1]), 2);
  EXPECT_EQ(qz::Value(record.values[2]), 600);
  std::vector<std::string> listed;
  size_t at = 0;
  while (at < sizeof record.text && record.text[at] != '\0') {
    listed.emplace_back(record.text + at);
    at += listed.back().size() + 1;
  }
  ASSERT_LT(at, sizeof record.text) << "the closing empty name lies inside";
  EXPECT_EQ(listed, std::vector<std::string>(names.begin(), names.begin() + 39));
  EXPECT_EQ(std::string(record.text + at + 1, sizeof record.text - at - 1), std::string(sizeof record.text - at - 1, '\0'));
}

TEST_F(Yards, OtherWorkstationsReadTheDepotAndSendALocomotiveOut) {
  ASSERT_TRUE(LoadDepotLine("d:3,ТЧ-1,3,2,30,1Д,2Д"));
  const DbAddr first = Unit(11, "L"), second = Unit(12, "L"), outside = Unit(13, "L");
  ASSERT_TRUE(Depot(0)->EnterYard(static_cast<int32_t>(first), 0));
  ASSERT_TRUE(Depot(0)->EnterYard(static_cast<int32_t>(second), 0));

  // Procedure 12: the depot of a unit in it and of each of its tracks (the
  // depot dialog and the object menu ask by the track); zeros for a unit
  // outside and for an address that is neither.
  DepotRecord record{};
  for (const int32_t address : {static_cast<int32_t>(second), depotSections_[0], depotSections_[1]}) {
    std::memset(&record, 0x55, sizeof record);
    EXPECT_EQ(rpcgetDepotInfo(address, &record), 1);
    EXPECT_STREQ(record.name, "ТЧ-1") << address;
    EXPECT_STREQ(record.text, "1Д\x03") << address;
  }
  for (const int32_t address : {static_cast<int32_t>(outside), 0x7ffffff0}) {
    std::memset(&record, 0x55, sizeof record);
    EXPECT_EQ(rpcgetDepotInfo(address, &record), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record), sizeof record), std::string(sizeof record, '\0'))
        << address;
  }
  EXPECT_EQ(rpcgetDepotInfo(static_cast<int32_t>(first), nullptr), 0);

  // Procedure 13: one item a stand, never more than the caller's room.
  struct Case {
    const char* name;
    int32_t room;
    int32_t count;
  } cases[] = {{"ТЧ-1", 5, 2}, {"ТЧ-1", 1, 1}, {"ТЧ-1", 0, 0}, {"ТЧ-7", 5, 0}};
  for (const Case& c : cases) {
    std::vector<DepotUnitItem> items(6);
    std::memset(items.data(), 0x55, items.size() * sizeof(DepotUnitItem));
    int32_t count = c.room;
    EXPECT_EQ(rpcgetDepotPeList(c.name, &count, items.data()), 1);
    EXPECT_EQ(count, c.count) << c.name << " " << c.room;
    for (int32_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(qz::Value(items[static_cast<size_t>(i)].values[0]), static_cast<int32_t>(i == 0 ? first : second));
      EXPECT_EQ(qz::Value(items[static_cast<size_t>(i)].values[1]), i == 0 ? 11 : 12) << "the locomotive's number";
      EXPECT_EQ(qz::Value(items[static_cast<size_t>(i)].values[2]), 1000) << "its entry second";
      EXPECT_EQ(qz::Value(items[static_cast<size_t>(i)].values[5]), 2);
    }
    EXPECT_EQ(qz::Value(items[static_cast<size_t>(c.count)].values[0]), 0x55555555) << "nothing beyond the count";
  }

  // Procedure 14: the unit goes out onto the named track.
  int32_t result = -1;
  EXPECT_EQ(rpcdepotOperation("ТЧ-7", static_cast<int32_t>(first), "2Д\x03", &result), 1);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(rpcdepotOperation("ТЧ-1", static_cast<int32_t>(outside), "2Д\x03", &result), 1);
  EXPECT_EQ(result, 0) << "not in the depot";
  EXPECT_EQ(rpcdepotOperation("ТЧ-1", static_cast<int32_t>(first), "нет\x03", &result), 1);
  EXPECT_EQ(result, 0) << "no such track";
  EXPECT_EQ(rpcdepotOperation("ТЧ-1", static_cast<int32_t>(first), "2Д\x03", &result), 1);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(qz::Value(CPe(first).SG_PE), static_cast<DbAddr>(depotSections_[1]));
  EXPECT_EQ(Depot(0)->Units, (std::vector<int32_t>{static_cast<int32_t>(second)}));
}

// A locomotive that runs into Березино's depot and out again is told to
// every pupil who views Березино, over its own connection of the peer
// exchange: message 'l' with the depot's 35 name bytes and the station's
// ESR code, once for the entry and once for the leaving. A pupil who views
// Озёрная only is told nothing.
TEST_F(Yards, ThePupilsWhoViewTheDepotsStationAreToldOfItsChanges) {
  constexpr int32_t kBerezino = 12340;
  const uint16_t port = testsupport::ReservedPortBlock();
  ProfileWriteString("СвязьГИД", "Порт_Обмена", std::to_string(port).c_str());
  // The teacher's server of a networked game, with the pupils' rows.
  struct Server {
    Server() { SetExchangeMode(Exchange::Server); }
    ~Server() {
      ClientTable::Instance().Clear();
      ClientTable::Instance().ResetRights(0, 0);
      SetExchangeMode(Exchange::Field);
      NxConn_Shutdown();
    }
  } server;
  ASSERT_TRUE(NxConn_Init());
  struct Pupil {
    const char* address;
    uint16_t port;
    const char* role;
    const char* views;  // ESR code
    size_t told;
    nxtest::RawPeer peer;
  } pupils[] = {{"127.0.0.2", static_cast<uint16_t>(port + 1), "ДСП_1", "12340", 2, {}},
                {"127.0.0.3", static_cast<uint16_t>(port + 2), "ДСП_2", "12350", 0, {}}};
  ClientTable& table = ClientTable::Instance();
  table.Clear();
  table.ResetRights(0, 0);
  AddServerOwnRecord();
  for (Pupil& p : pupils) {
    ASSERT_TRUE(p.peer.ConnectFrom(p.address, port));
    ASSERT_TRUE(p.peer.Write(nxtest::Identify(p.port, kNxPeerModel)));
    ProfileWriteString(p.role, "Просмотр", p.views);
    ClientRecordView v;
    v.roleName = p.role;
    v.address = inet_addr(p.address);
    v.port = htons(p.port);
    v.connected = true;
    ASSERT_TRUE(LoadClientRights(table.Add(MakeClientRecord(v)), p.role));
    // The layer takes the pupil in once it read its identification.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return (NxPeerState(v.address, v.port) & kNxPeerModel) != 0; },
                                       std::string("the layer to take in the pupil at ") + p.address));
  }

  const std::string name = "ТЧ-Березино";
  ASSERT_TRUE(LoadDepotLine("d:1," + name + ",2,2,30,7П"));
  const DbAddr loco = Unit(21, "L", A("7П"));
  ASSERT_TRUE(Depot(0)->EnterYard(static_cast<int32_t>(loco), 0));
  ASSERT_TRUE(Depot(0)->LeaveYard(static_cast<int32_t>(loco), I("7П")));

  std::string notice = name;
  notice.resize(35, '\0');
  notice.append(reinterpret_cast<const char*>(&kBerezino), 4);
  for (Pupil& p : pupils) {
    SCOPED_TRACE(p.address);
    std::vector<std::string> told;
    uint32_t highest = 0;
    const uint32_t until = nxtest::Ms() + (p.told ? 5000 : 500);
    while (int32_t(until - nxtest::Ms()) > 0 && (p.told == 0 || told.size() < p.told))
      for (const nxtest::RawPeer::Frame& f : p.peer.Read(50)) {
        if (f.kind == kNxKindAck) continue;
        p.peer.Write(nxtest::Ack(f.number));
        if (f.number <= highest) continue;  // sent again
        highest = f.number;
        if (f.kind == kNxKindModelBlock && !f.data.empty() && f.data[0] == 'l') told.push_back(f.data.substr(1));
      }
    EXPECT_EQ(told, std::vector<std::string>(p.told, notice));
  }
}

TEST_F(Yards, TheStateWatchSeesItsObjectsChange) {
  const auto a = static_cast<int32_t>(A("3П")), b = static_cast<int32_t>(A("4П"));
  auto& live = ModelMemory::Instance();
  const auto index = [](int32_t object) { return static_cast<uint32_t>(o_base(static_cast<DbAddr>(object)).HARD_POS); };
  auto setState = [&](int32_t object, uint8_t state) { live.StateView()[index(object)] = state; };
  setState(a, 2);
  setState(b, 2);

  EXPECT_TRUE(WatchAnyChanged()) << "an empty watch";
  EXPECT_EQ(WatchFirstUnchanged(), 0);
  WatchPut(a, 2);
  WatchPut(b, 2);
  EXPECT_FALSE(WatchAnyChanged());
  EXPECT_EQ(WatchFirstUnchanged(), a);
  setState(a, 3);
  EXPECT_TRUE(WatchSlotChanged(0));
  EXPECT_FALSE(WatchSlotChanged(1));
  EXPECT_EQ(WatchFirstUnchanged(), b);
  EXPECT_TRUE(WatchAnyChanged());
  EXPECT_EQ(WatchFirstUnchanged(), 0) << "a change clears both slots";
  EXPECT_TRUE(WatchAnyChanged());

  // Both slots taken: the first is overwritten; a removal frees every slot
  // of the object.
  WatchPut(a, 3);
  WatchPut(b, 2);
  WatchPut(b, 2);
  EXPECT_EQ(WatchFirstUnchanged(), b);
  WatchRemove(b);
  EXPECT_TRUE(WatchAnyChanged()) << "no slot used";
}

// The sample's hump yard at Березино: 3П the approach over the hump, 4П the
// exit to the shunting area; 1С (20) and 2С (15) sort for Озёрная, 3С (10)
// for Лесная, 4С (8) is the running track.
class HumpYardUnits : public Yards {
 protected:
  static constexpr int32_t kNow = 5000;
  void SetUp() override {
    Yards::SetUp();
    UseSettings(StoreSettings() + "[вводные]\r\nфайл_горки=" + (dir_ / "out" / "hill_def.qzm").string() + "\r\n");
    YardList().clear();  // the hump lists of earlier tests live on
    StationTable()[0].HumpList = nullptr;
    LoadHumpYard();
    ASSERT_TRUE(StationTable()[0].HumpList);
    SimSecond() = kNow;
  }
  void TearDown() override {
    // What a run of the simulation leaves behind, and the clock running
    // with real time again, as the other tests find it.
    ClearWaitingLists();
    RestrictionProfiles().clear();
    TimedCommandQueue::Instance().Clear();
    GameClock::Instance().Set(static_cast<int32_t>(std::time(nullptr)), 1);
    Yards::TearDown();
  }
  CHill& Hump() const { return StationTable()[0].HumpList->Yards.at(0); }
  int32_t Track(int n) const { return Hump().SortingTracks.at(static_cast<size_t>(n - 1)).Object; }

  // A unit of wagons on the object, bound in WL_SET order for the tracks;
  // with `leadingFirst` the list is given from the end that leads over the
  // hump (the order of the set follows from the unit's direction there).
  DbAddr Wagons(int32_t number, DbAddr on, std::vector<int32_t> targets, bool leadingFirst = false) {
    if (leadingFirst) {
      recstore::PeRec probe{};
      probe.G_PE = probe.H_PE = on;
      CPe view;
      view.Record() = probe;
      if (view.Direction() != 1) std::reverse(targets.begin(), targets.end());
    }
    return Unit(number, std::string(targets.size(), 'W'), on, targets);
  }
  static std::vector<int32_t> Targets(DbAddr unit) {
    std::vector<int32_t> out;
    for (const CPe::Member& m : CPe(unit).Members()) {
      recstore::WagRec w{};
      recstore::SetCurrentRecord(m.address);
      recstore::ReadRecord(w);
      out.push_back(static_cast<int32_t>(w.WAY_DEST_WAG));
    }
    return out;
  }
  static std::vector<std::pair<int32_t, int32_t>> Events(DbAddr unit) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const MovementEvent& e : MovementEventQueue::Instance().Events())
      if (e.unit == static_cast<int32_t>(unit)) out.emplace_back(e.type, e.second);
    return out;
  }
  // The unit made last: the record with the highest address.
  static DbAddr NewestUnit() {
    DbAddr at = 0;
    if (recstore::LastRecord(recstore::PE_REC) == recstore::kOk) recstore::GetCurrentRecord(&at);
    return at;
  }
  // A shunting unit running at 10 km/h with its head at the joint at the
  // end of the track `on`, its locomotive (when it has one) at the rear and
  // the wagons' ways given from the leading end.
  DbAddr Arriving(int32_t number, DbAddr on, std::vector<int32_t> targets, bool locomotive = true) {
    recstore::PeRec probe{};
    probe.G_PE = probe.H_PE = on;
    CPe view;
    view.Record() = probe;
    const bool leadingFirst = view.Orientation() == 1;
    if (!leadingFirst) std::reverse(targets.begin(), targets.end());
    std::string kinds(targets.size(), 'W');
    kinds.insert(leadingFirst ? kinds.end() : kinds.begin(), 'L');
    CPe unit(Unit(number, kinds, on, targets));
    if (locomotive) unit.FEATURES |= kPeHasLocomotive;
    unit.DISTANCEG_TO_JOINT = 0;
    unit.V_BEG = unit.V_END = unit.V_LIMIT = 10;
    unit.T_BEG = kNow;
    unit.CheckJointDistance();
    return unit.address;
  }
  using Timed = std::vector<std::pair<int32_t, int32_t>>;
  // The cuts on their way over the hump: for each unit with its arrival on
  // a sorting track due, that track and its member count.
  using Cuts = std::vector<std::pair<DbAddr, long>>;
  static Cuts CutsMade() {
    Cuts out;
    for (const MovementEvent& e : MovementEventQueue::Instance().Events())
      if (e.type == 13) {
        const CPe cut(static_cast<DbAddr>(e.unit));
        out.emplace_back(qz::Value(cut.ARRIVAL_WAY_PE), cut.MemberCount(true));
      }
    return out;
  }
  // A shunting unit of a locomotive and three wagons bound for `ways`
  // (consist order, after the locomotive), standing on 6П, started
  // eastwards and run by the simulation (StartedEastwards).
  DbAddr PushedTowardsTheHump(const std::vector<int32_t>& ways) {
    GameClock::Instance().Set(kNow, 0);
    LastSimulatedSecond() = SimSecond() = kNow;
    CPe unit(Unit(61, "LWWW", A("6П"), ways));
    unit.FEATURES |= kPeHasLocomotive;
    unit.DISTANCEG_TO_JOINT = 20;
    unit.DISTANCEH_TO_JOINT = 100;
    unit.CheckJointDistance();
    StartedEastwards(61, unit.address);
    return unit.address;
  }
  // Starts the unit eastwards as a pupil does (procedure 2, direction 2)
  // and runs the simulation step until it has moved and stands with no cut
  // on its way, for at most 1500 game seconds.
  static void StartedEastwards(int32_t number, DbAddr unit) {
    rpcdoPeOperation(number, 2);
    bool moved = false, stopped = false;
    for (int i = 0; i < 1500 && !stopped; ++i) {
      GameClock::Instance().Set(LastSimulatedSecond() + 1, 0);
      SimulationStep(nullptr);
      const bool moving = CPe(unit).IsMoving();
      moved = moved || moving;
      stopped = moved && !moving && CutsMade().empty();
    }
    EXPECT_TRUE(stopped);
  }
  // The wagons standing on the sorting track n: the member count of the
  // unit there (0 on an empty track).
  long OnSortingTrack(int n) const {
    SortingTrackState state;
    if (!Hump().ForTrackOfObject(Track(n), state) || state.FirstUnit == 0) return 0;
    return CPe(static_cast<DbAddr>(state.FirstUnit)).MemberCount(true);
  }
};

// The model interface tells whether a hump holds a unit, and the unit's
// snapshot carries the answer: the place of the head section counts first,
// then the tail's, and a depot or no place at all is not a hump.
TEST_F(HumpYardUnits, TheModelInterfaceTellsWhetherAHumpHoldsTheUnit) {
  ASSERT_TRUE(LoadDepotLine("d:3,ТЧ-1,1,1,30,1Д"));
  const auto depot = static_cast<DbAddr>(depotSections_[0]);
  const auto free = static_cast<DbAddr>(depotSections_[1]);  // in no yard
  struct Case {
    const char* what;
    DbAddr head, tail;
    int32_t answer;
  } cases[] = {
      {"head and tail on the approach over the hump", A("3П"), A("3П"), 1},
      {"the exit track is the hump's too", A("4П"), A("4П"), 1},
      {"head in no yard, tail on the hump", free, A("3П"), 1},
      {"head in the depot, tail on the hump", depot, A("3П"), 0},
      {"head and tail in the depot", depot, depot, 0},
      {"in no yard", free, free, 0},
      {"off the track", 0, 0, 0},
  };
  int32_t number = 300;
  for (const Case& c : cases) {
    CPe unit(Unit(++number, "L"));
    unit.G_PE = c.head;
    unit.H_PE = c.tail;
    unit.SG_PE = unit.SH_PE = unit.PG_PE = unit.PH_PE = 0;
    unit.CheckJointDistance();
    EXPECT_EQ(rpcfindPeYard(number), c.answer) << c.what;
    UnitSnapshot snapshot;
    snapshot.Clear();
    snapshot.Fill(CPe(unit.address), "");
    EXPECT_EQ(int32_t{qz::Value(snapshot.inYard)}, c.answer) << c.what;
  }
  EXPECT_EQ(rpcfindPeYard(999), 0) << "no such unit";
}

TEST_F(HumpYardUnits, ACutGoesOverTheHumpToItsTrackOrASubstitute) {
  const DbAddr train = Wagons(1, A("3П"), {Track(1), Track(1), Track(1), Track(3), Track(3)}, true);
  ASSERT_TRUE(Hump().Enter(static_cast<int32_t>(train), I("3П")));
  const DbAddr cut = NewestUnit();
  ASSERT_NE(cut, train);
  EXPECT_EQ(Targets(train), (std::vector<int32_t>{Track(3), Track(3)}));
  EXPECT_EQ(CPe(cut).MemberCount(true), 3);
  EXPECT_EQ(qz::Value(CPe(cut).ARRIVAL_WAY_PE), A("1С"));
  EXPECT_EQ(qz::Value(CPe(cut).DEPARTURE_WAY_PE), A("3П"));
  EXPECT_EQ(Events(cut), (Timed{{13, kNow + 120}}));
  EXPECT_TRUE(Events(train).empty());

  // 1С holds 19 now: a cut of 2 for it goes to 2С, of the same destination.
  Wagons(2, A("1С"), std::vector<int32_t>(19, 0));
  const DbAddr second = Wagons(3, A("3П"), {Track(1), Track(1)});
  ASSERT_TRUE(Hump().Enter(static_cast<int32_t>(second), I("3П")));
  EXPECT_EQ(qz::Value(CPe(NewestUnit()).ARRIVAL_WAY_PE), A("2С"));
}

// The cut arrives on its sorting track (MS_SETPE_ON_SORTSTATION_WAY): on
// an empty track its wagons become a unit standing there; on a track with a
// unit they go after that unit's last member; the cut leaves the model
// either way, its wagons no longer bound anywhere. A cut bound for a drawn
// section stays as it is.
TEST_F(HumpYardUnits, ACutOnItsSortingTrackStandsThereOrJoinsTheUnitThere) {
  const DbAddr standing = Wagons(2, A("3С"), {0});
  const DbAddr firstOfStanding = CPe(standing).Members().at(0).address;
  const DbAddr train = Wagons(1, A("3П"), {Track(1), Track(1), Track(1), Track(3), Track(3)}, true);

  // The cut that the next push over the hump makes: the one unit with an
  // event then (its arrival on the track).
  auto overTheHump = [&] {
    MovementEventQueue::Instance().Clear();
    if (!Hump().Enter(static_cast<int32_t>(train), I("3П"))) return DbAddr{0};
    const auto& events = MovementEventQueue::Instance().Events();
    return events.size() == 1 ? static_cast<DbAddr>(events[0].unit) : DbAddr{0};
  };
  const DbAddr toEmpty = overTheHump();
  ASSERT_NE(toEmpty, 0u);
  CPe cut(toEmpty);
  OnSetOnSortingWay(cut);
  // The unit made for the track: the only one standing on it.
  struct SortingTrackState onTrack;
  ASSERT_TRUE(Hump().ForTrackOfObject(Track(1), onTrack));
  const auto placed = static_cast<DbAddr>(onTrack.FirstUnit);
  ASSERT_NE(placed, 0u);
  ASSERT_NE(placed, toEmpty);
  const CPe onFirst(placed);
  EXPECT_EQ(qz::Value(onFirst.G_PE), A("1С"));
  EXPECT_EQ(qz::Value(onFirst.H_PE), A("1С"));
  EXPECT_EQ(qz::Value(onFirst.PG_PE), 0u);
  EXPECT_EQ(onFirst.MemberCount(true), 3);
  EXPECT_EQ(Targets(placed), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_FALSE(CPe(toEmpty).Bound()) << "the emptied cut left the model";

  const DbAddr toStanding = overTheHump();
  ASSERT_NE(toStanding, 0u);
  ASSERT_EQ(qz::Value(CPe(toStanding).ARRIVAL_WAY_PE), A("3С"));
  CPe second(toStanding);
  OnSetOnSortingWay(second);
  const CPe joined(standing);
  EXPECT_EQ(joined.MemberCount(true), 3);
  EXPECT_EQ(joined.Members().at(0).address, firstOfStanding) << "the cut goes after the last member";
  EXPECT_EQ(Targets(standing), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_FALSE(CPe(toStanding).Bound());

  CPe drawn(Wagons(3, A("3П"), {I("4П")}));
  drawn.ARRIVAL_WAY_PE = A("4П");
  drawn.DEPARTURE_WAY_PE = A("3П");
  drawn.CheckJointDistance();
  OnSetOnSortingWay(drawn);
  EXPECT_EQ(CPe(drawn.address).MemberCount(true), 1);
  EXPECT_EQ(Targets(drawn.address), (std::vector<int32_t>{I("4П")}));
}

// Dissolving a shunting unit that pushes from the approach 3П, its
// locomotive at the rear: each step sends the wagons at the leading end
// that share a way over the hump as one cut, the unit pushes on at 3 km/h,
// and its next MS_SHUNTING is due when it has pushed the cut's length
// (15 m a wagon) and its head's distance to the joint. The event on the
// approach sends the next cut; with nothing left to cut the unit stops.
TEST_F(HumpYardUnits, EachDissolvingStepPushesTheNextCutOverTheHump) {
  recstore::PeRec probe{};
  probe.G_PE = probe.H_PE = A("3П");
  CPe view;
  view.Record() = probe;
  const bool leadingFirst = view.Orientation() == 1;
  const std::string kinds = leadingFirst ? "WWWL" : "LWWW";
  auto make = [&](int32_t number, std::vector<int32_t> targets) {
    if (!leadingFirst) std::reverse(targets.begin(), targets.end());
    CPe unit(Unit(number, kinds, A("3П"), targets));
    unit.DISTANCEG_TO_JOINT = 0;
    unit.V_BEG = unit.V_END = 3;
    unit.T_BEG = kNow;
    unit.CheckJointDistance();
    return unit.address;
  };

  const DbAddr shunter = make(7, {Track(1), Track(1), Track(3)});
  MovementEventQueue::Instance().Clear();
  CPe unit(shunter);
  ASSERT_TRUE(unit.DissolveStep(nullptr));
  EXPECT_EQ(CutsMade(), (Cuts{{A("1С"), 2}}));
  const CPe pushing(shunter);
  EXPECT_EQ(pushing.MemberCount(true), 1);
  EXPECT_EQ(qz::Value(pushing.V_LIMIT), 3);
  EXPECT_EQ(qz::Value(pushing.CAUSE_LIMIT), 1);
  EXPECT_EQ(qz::Value(pushing.OUT_OF_OBSCURE_PE), 1);
  // 2 x 15 m and the 40 m the cut left at the head, at 3 km/h: 84 s.
  EXPECT_EQ(Events(shunter), (Timed{{16, kNow + 84}}));

  MovementEventQueue::Instance().Clear();
  CPe next(shunter);
  OnShunting(next);
  EXPECT_EQ(CutsMade(), (Cuts{{A("3С"), 1}}));
  EXPECT_EQ(CPe(shunter).MemberCount(true), 0);

  MovementEventQueue::Instance().Clear();
  CPe done(shunter);
  OnShunting(done);
  EXPECT_TRUE(CutsMade().empty());
  EXPECT_FALSE(CPe(shunter).IsMoving()) << "nothing left to cut: it stops";

  // Wagons without a way are no cut; nothing changes.
  const DbAddr unbound = make(8, {0, 0, 0});
  MovementEventQueue::Instance().Clear();
  CPe refused(unbound);
  EXPECT_FALSE(refused.DissolveStep(nullptr));
  EXPECT_TRUE(MovementEventQueue::Instance().Events().empty());
  EXPECT_EQ(CPe(unbound).MemberCount(true), 3);
}

// A shunting unit pushing its wagons along the approach 3П, its locomotive
// at the rear, reaches the end of the track (no section ahead): the head
// event there starts the dissolving, the first cut goes over the hump and
// the unit pushes on at 3 km/h with its next MS_SHUNTING due. A unit that
// may not be dissolved stops at the end with its wagons; so does a unit at
// the end of the exit track 4П that is not bound for the sorting park.
TEST_F(HumpYardUnits, AUnitReachingTheEndOfTheApproachIsPushedOverTheHump) {
  const DbAddr shunter = Arriving(7, A("3П"), {Track(1), Track(1), Track(3)});
  MovementEventQueue::Instance().Clear();
  CPe unit(shunter);
  ASSERT_EQ(qz::Value(unit.SG_PE), 0u);
  OnHeadEvent(unit);
  EXPECT_EQ(CutsMade(), (Cuts{{A("1С"), 2}}));
  const CPe pushing(shunter);
  EXPECT_TRUE(pushing.IsMoving());
  EXPECT_EQ(pushing.MemberCount(true), 1);
  EXPECT_EQ(qz::Value(pushing.V_LIMIT), 3);
  int shunting = 0;
  for (const auto& [type, second] : Events(shunter)) shunting += type == 16 && second > kNow;
  EXPECT_EQ(shunting, 1) << "one next push is due";

  struct Refused {
    const char* what;
    DbAddr on;
    std::vector<int32_t> targets;
    bool locomotive;
  } refused[] = {
      {"a wagon without its sorting way", A("3П"), {Track(1), 0}, true},
      {"no locomotive", A("3П"), {Track(1), Track(1)}, false},
      {"the exit track, not bound for the park", A("4П"), {Track(1), Track(1)}, true},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.what);
    const DbAddr at = Arriving(20, c.on, c.targets, c.locomotive);
    MovementEventQueue::Instance().Clear();
    CPe view(at);
    OnHeadEvent(view);
    EXPECT_TRUE(CutsMade().empty());
    EXPECT_FALSE(CPe(at).IsMoving());
    EXPECT_EQ(CPe(at).MemberCount(true), static_cast<long>(c.targets.size()));
  }
}

// The sample's second approach ГП ends at the hump with no section beyond
// it. A shunting unit standing on its lead-in 6П, its locomotive at the
// west end and three wagons bound (from the east end) for 1С, 1С and 3С, is
// started eastwards as a pupil starts it and left to the simulation: it
// runs onto ГП up to its end, where its wagons go over the hump in two
// cuts, and the locomotive stays alone at the end of ГП.
TEST_F(HumpYardUnits, AUnitStartedTowardsTheHumpIsDissolvedOntoTheSortingTracks) {
  const CPe after(PushedTowardsTheHump({Track(3), Track(1), Track(1)}));
  EXPECT_FALSE(after.IsMoving());
  EXPECT_EQ(qz::Value(after.G_PE), A("ГП"));
  EXPECT_EQ(qz::Value(after.DISTANCEG_TO_JOINT), 0) << "at the end of the approach";
  EXPECT_EQ(after.MemberCount(true), 0) << "no wagon left";
  EXPECT_EQ(after.Members().size(), 1u) << "the locomotive";
  EXPECT_EQ(OnSortingTrack(1), 2);
  EXPECT_EQ(OnSortingTrack(2), 0);
  EXPECT_EQ(OnSortingTrack(3), 1);
}

// The same unit without the wagons' ways is refused at the hump: it stops
// on ГП with all its wagons and nothing goes over.
TEST_F(HumpYardUnits, AUnitWithoutItsWagonsWaysStopsAtTheHump) {
  const CPe after(PushedTowardsTheHump({Track(3), 0, Track(1)}));
  EXPECT_FALSE(after.IsMoving());
  EXPECT_EQ(qz::Value(after.G_PE), A("ГП"));
  EXPECT_EQ(after.MemberCount(true), 3);
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(OnSortingTrack(n), 0) << n;
}

// Whether a unit on ГП that may not be dissolved (a wagon without its
// sorting way) may go on (procedure 124): the hump's refusal is told to the
// station, and at the end of ГП the unit may not go on. With another unit
// standing ahead of it within reach, that unit and not the hump is what it
// meets: it may go on, and nothing is told.
TEST_F(HumpYardUnits, AUnitStandingAheadComesBeforeTheHumpsRefusal) {
  static std::vector<std::string> told;
  SetMessageBarHook([](const std::string& text) { told.push_back(text); });
  struct Case {
    const char* what;
    int32_t head;
    bool unitAhead;
    int32_t answer;
    bool refusalTold;
  } cases[] = {
      {"at the end of ГП", 0, false, 0, true},
      {"30 m before the end", 30, false, 1, true},
      {"30 m before the end, a unit standing 10 m ahead", 30, true, 1, false},
  };
  int32_t number = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    told.clear();
    CPe unit(Arriving(++number, A("ГП"), {0}));
    unit.V_BEG = unit.V_END = 0;
    unit.T_BEG = 0;
    unit.PG_PE = unit.PH_PE = A("6П");
    unit.DISTANCEG_TO_JOINT = c.head;
    unit.DISTANCEH_TO_JOINT = c.head + unit.LEN_PE;
    unit.CheckJointDistance();
    DbAddr ahead = 0;
    if (c.unitAhead) {
      CPe wagon(Unit(90, "W", A("ГП")));
      wagon.PG_PE = wagon.PH_PE = A("6П");
      wagon.DISTANCEG_TO_JOINT = 0;
      wagon.DISTANCEH_TO_JOINT = wagon.LEN_PE;
      wagon.CheckJointDistance();
      ahead = wagon.address;
    }
    EXPECT_EQ(rpcgetPeRouteState(number), c.answer);
    const bool refused = std::any_of(told.begin(), told.end(), [](const std::string& text) {
      return text.find("не указан путь сорт. парка") != std::string::npos;
    });
    EXPECT_EQ(refused, c.refusalTold);
    for (DbAddr u : {unit.address, ahead}) {
      if (u == 0) continue;
      CPe view(u);
      RemoveUnitFromModel(view, 0, true);
    }
  }
  SetMessageBarHook(nullptr);
}

// The sample lesson's shunting locomotive 53 stands on 6П with three
// wagons ahead of it. A pupil gives the wagons their sorting ways (procedure
// 23, one call a wagon, from the locomotive's end: 3С, 1С, 1С) and starts it
// eastwards: the lesson runs on, the wagons go over the hump onto 1С and 3С,
// and 53 is a lone locomotive at the end of ГП.
TEST_F(HumpYardUnits, TheLessonsShuntingUnitIsDissolvedAtTheHump) {
  StartLessonClock();
  LastSimulatedSecond() = SimSecond();
  ReadInitialMovementFile((std::filesystem::path(VEL_SAMPLE_POLYGON).parent_path() / "lesson" / "trains.txt").string());
  CPe unit;
  ASSERT_TRUE(unit.FindByNumber(53));
  EXPECT_EQ(qz::Value(unit.G_PE), A("6П"));
  EXPECT_FALSE(unit.IsMoving());
  const std::vector<CPe::Member> members = unit.Members();
  ASSERT_EQ(members.size(), 4u);
  ASSERT_EQ(members[0].type, recstore::LOK_REC);
  const int32_t ways[] = {Track(3), Track(1), Track(1)};
  for (size_t i = 1; i < members.size(); ++i)
    EXPECT_EQ(rpcgetDbField(static_cast<int32_t>(members[i].address), ways[i - 1]), 1) << i;

  StartedEastwards(53, unit.address);
  const CPe after(unit.address);
  EXPECT_EQ(qz::Value(after.G_PE), A("ГП"));
  EXPECT_EQ(after.Members().size(), 1u) << "the locomotive alone";
  EXPECT_EQ(OnSortingTrack(1), 2);
  EXPECT_EQ(OnSortingTrack(3), 1);
}

// The sample lesson's depot ТЧ-Березино holds the depot track 7П; the
// lesson's shunting locomotive 51 stands on its lead-in В7П. Started
// eastwards as a pupil starts it, it runs to 7П's end, where the depot
// takes it off the track, and the depot's procedures for other
// workstations show it on the first of the two stands.
TEST_F(HumpYardUnits, TheLessonsShuntingLocomotiveEndsItsRunInTheSampleDepot) {
  const std::filesystem::path lesson = std::filesystem::path(VEL_SAMPLE_POLYGON).parent_path() / "lesson";
  const int32_t start = StartLessonClock();
  LastSimulatedSecond() = SimSecond();
  ASSERT_TRUE(LoadDepotsFile((lesson / "depots.txt").string()));
  ReadInitialMovementFile((lesson / "trains.txt").string());
  const LocomotiveYard* depot = DepotByName("ТЧ-Березино");
  ASSERT_NE(depot, nullptr);
  EXPECT_EQ(depot->Capacity, 2);
  EXPECT_EQ(depot->StandCount, 2);
  EXPECT_EQ(depot->TimeValue, 1800);
  EXPECT_EQ(depot->Members, (std::vector<int32_t>{I("7П")}));
  CPe unit;
  ASSERT_TRUE(unit.FindByNumber(51));
  const DbAddr at = unit.address;
  EXPECT_EQ(qz::Value(unit.G_PE), A("В7П"));
  EXPECT_FALSE(unit.IsMoving());

  rpcdoPeOperation(51, 2);
  bool reached = false, inside = false;
  for (int i = 0; i < 600 && !inside; ++i) {
    GameClock::Instance().Set(LastSimulatedSecond() + 1, 0);
    SimulationStep(nullptr);
    const CPe now(at);
    reached = reached || qz::Value(now.G_PE) == A("7П");
    inside = DepotOfUnit(static_cast<int32_t>(at)) == depot;
  }
  EXPECT_TRUE(reached) << "the head ran onto the depot track";
  ASSERT_TRUE(inside);
  // What was pending for it on the track does not bring it back.
  for (int i = 0; i < 60; ++i) {
    GameClock::Instance().Set(LastSimulatedSecond() + 1, 0);
    SimulationStep(nullptr);
  }
  const CPe in(at);
  EXPECT_TRUE(in.IsOffTrack());
  EXPECT_EQ(Live(A("В7П")) & 1, 0);
  EXPECT_EQ(Live(A("7П")) & 1, 0) << "the depot track is free again";

  DepotUnitItem items[3]{};
  int32_t count = 3;
  ASSERT_EQ(rpcgetDepotPeList("ТЧ-Березино", &count, items), 1);
  ASSERT_EQ(count, 2) << "one item a stand";
  EXPECT_EQ(qz::Value(items[0].values[0]), static_cast<int32_t>(at));
  EXPECT_EQ(qz::Value(items[0].values[1]), 3001);
  EXPECT_GT(qz::Value(items[0].values[2]), start) << "entered during the run";
  EXPECT_EQ(std::string(items[0].code, strnlen(items[0].code, sizeof items[0].code)), "ЧМЭ2");
  EXPECT_EQ(qz::Value(items[1].values[0]), 0) << "the second stand is free";
  DepotRecord record{};
  ASSERT_EQ(rpcgetDepotInfo(static_cast<int32_t>(at), &record), 1);
  EXPECT_STREQ(record.name, "ТЧ-Березино");
  EXPECT_EQ(std::string(record.text, 4), std::string("7П\x01", 3) + '\0');
  EXPECT_EQ(record.text[4], '\0') << "the list ends with an empty name";
}

// Whether a unit at the end of its track may run on into the place under
// its head: the hump keeps a pushing shunting unit (its locomotive at the
// rear) for the dissolving; any other unit, or one already stopping, runs
// on, and a unit stopping for a place's work that has not entered it may not.
TEST_F(HumpYardUnits, OnlyAPushingShuntingUnitIsKeptAtTheHumpsEnd) {
  struct Case {
    const char* what;
    std::function<void(CPe&)> change;
    bool answer;
  } cases[] = {
      {"a shunting unit pushing at the hump", [](CPe&) {}, false},
      {"a section ahead", [this](CPe& u) { u.SG_PE = A("IП"); }, true},
      {"standing", [](CPe& u) { u.V_BEG = u.V_END = 0, u.T_BEG = 0; }, true},
      {"standing, stopping for a place not entered",
       [](CPe& u) { u.V_BEG = u.V_END = 0, u.T_BEG = 0, u.FEATURES |= kPeStopBraking; }, false},
      {"coming to a stop", [](CPe& u) { u.V_END = 0; }, true},
      {"a train", [](CPe& u) { u.TIP_PE = 0; }, true},
      {"the locomotive leading", [](CPe& u) { u.ReverseMembers(); }, true},
      {"the locomotive leading, the head past the joint", [](CPe& u) { u.ReverseMembers(), u.DISTANCEG_TO_JOINT = -5; }, false},
      {"no place under the head", [this](CPe& u) { u.G_PE = u.H_PE = A("IП"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPe unit(Arriving(30, A("3П"), {Track(1), Track(3)}));
    c.change(unit);
    unit.CheckJointDistance();
    EXPECT_EQ(MayRunIntoPlace(CPe(unit.address)), c.answer);
  }
}

TEST_F(HumpYardUnits, ARefusedCutStaysOnTheUnit) {
  Wagons(2, A("1С"), std::vector<int32_t>(20, 0));
  Wagons(3, A("2С"), std::vector<int32_t>(15, 0));
  const DbAddr train = Wagons(4, A("3П"), {Track(1)});
  const DbAddr before = NewestUnit();
  EXPECT_FALSE(Hump().Enter(static_cast<int32_t>(train), I("3П")));
  EXPECT_EQ(NewestUnit(), before) << "no cut was made";
  EXPECT_EQ(Targets(train), (std::vector<int32_t>{Track(1)}));
  EXPECT_TRUE(Events(train).empty());

  // Wagons bound nowhere make no cut; no unit, no entry.
  EXPECT_FALSE(Hump().Enter(static_cast<int32_t>(Wagons(5, A("3П"), {0, 0})), I("3П")));
  EXPECT_FALSE(Hump().Enter(0, I("3П")));
}

TEST_F(HumpYardUnits, FromTheShuntingAreaAUnitSetsWagonsDownOrTakesThemAway) {
  auto atExit = [&](int32_t number, int wagons, char arrival, char departure, int32_t way) {
    CPe unit(Wagons(number, A("4П"), std::vector<int32_t>(static_cast<size_t>(wagons), 0)));
    unit.ARRIVAL_PE = arrival;
    unit.DEPARTURE_PE = departure;
    unit.ARRIVAL_WAY_PE = static_cast<DbAddr>(way);
    unit.CheckJointDistance();
    return unit.address;
  };
  // Setting down two wagons of the leading end on 1С.
  const DbAddr setting = atExit(1, 3, 2, 0, Track(1));
  ASSERT_TRUE(Hump().Enter(static_cast<int32_t>(setting), I("4П")));
  const DbAddr setDown = NewestUnit();
  EXPECT_EQ(CPe(setDown).MemberCount(true), 2);
  EXPECT_EQ(qz::Value(CPe(setDown).ARRIVAL_WAY_PE), A("1С"));
  EXPECT_EQ(Events(setDown), (Timed{{13, kNow + 120}}));
  const CPe after(setting);
  EXPECT_EQ(after.ARRIVAL_PE, 0);
  EXPECT_EQ(qz::Value(after.ARRIVAL_WAY_PE), A("4П"));
  EXPECT_EQ(after.MemberCount(true), 1);
  EXPECT_EQ(Events(setting), (Timed{{13, kNow + 240}}));

  // Taking three wagons away from the unit standing on 4С.
  const DbAddr standing = Wagons(2, A("4С"), {0, 0, 0, 0});
  const DbAddr taking = atExit(3, 0, 0, 3, Track(4));
  ASSERT_TRUE(Hump().Enter(static_cast<int32_t>(taking), I("4П")));
  EXPECT_EQ(Targets(standing), (std::vector<int32_t>{I("4П"), I("4П"), I("4П"), 0}));
  EXPECT_EQ(qz::Value(CPe(taking).DEPARTURE_WAY_PE), A("4П"));
  EXPECT_EQ(Events(taking), (Timed{{14, kNow + 120}}));

  // An empty track: the unit runs in itself.
  const DbAddr runIn = atExit(4, 0, 0, 1, Track(2));
  ASSERT_TRUE(Hump().Enter(static_cast<int32_t>(runIn), I("4П")));
  EXPECT_EQ(qz::Value(CPe(runIn).ARRIVAL_WAY_PE), A("4П"));
  EXPECT_EQ(qz::Value(CPe(runIn).DEPARTURE_WAY_PE), A("2С"));
  EXPECT_EQ(Events(runIn), (Timed{{13, kNow + 120}}));

  // 3С is out of the exit's reach; neither setting down nor taking away is
  // nothing to do.
  EXPECT_FALSE(Hump().Enter(static_cast<int32_t>(atExit(5, 1, 1, 0, Track(3))), I("4П")));
  EXPECT_FALSE(Hump().Enter(static_cast<int32_t>(atExit(6, 1, 0, 0, Track(1))), I("4П")));
}

// The unit that ran in to take three wagons away takes them when its event
// comes, from the end of the standing unit that faces it, and leaves the
// yard 120 s later.
TEST_F(HumpYardUnits, TheCollectingUnitTakesTheWagonsMarkedForItAndThenLeaves) {
  const DbAddr standing = Wagons(2, A("4С"), {0, 0, 0, 0});
  CPe taking(Wagons(3, A("4П"), {}));
  taking.DEPARTURE_PE = 3;
  taking.ARRIVAL_WAY_PE = static_cast<DbAddr>(Track(4));
  taking.CheckJointDistance();
  ASSERT_TRUE(Hump().Enter(static_cast<int32_t>(taking.address), I("4П")));
  MovementEventQueue::Instance().Clear();
  CPe collecting(taking.address);
  OnTakeAwayFromHumpWay(collecting);
  EXPECT_EQ(CPe(taking.address).MemberCount(true), 3);
  EXPECT_EQ(CPe(standing).MemberCount(true), 1);
  EXPECT_EQ(Targets(standing), (std::vector<int32_t>{0}));
  EXPECT_EQ(Events(taking.address), (Timed{{15, kNow + 120}}));

  // Nothing is marked for a second unit: it takes nothing and leaves.
  CPe empty(Wagons(4, A("4П"), {}));
  empty.ARRIVAL_WAY_PE = static_cast<DbAddr>(Track(4));
  empty.DEPARTURE_WAY_PE = A("4П");
  empty.CheckJointDistance();
  OnTakeAwayFromHumpWay(empty);
  EXPECT_EQ(CPe(standing).MemberCount(true), 1);
  EXPECT_EQ(Events(empty.address), (Timed{{15, kNow + 120}}));
}

// Dissolving at the hump's approach track 3П: the consist is given from
// its rear end ('L' a locomotive, 'W' a wagon bound for 1С, 'w' one bound
// nowhere, numbered 30000000 + its place).
TEST_F(HumpYardUnits, AUnitMayBeDissolvedOnlyWithItsLocomotiveAtTheRearAndAWayForEachWagon) {
  const std::string refused = " Роспуск невозможен.\n";
  struct Case {
    const char* what;
    std::string rearFirst;
    int kind;
    bool result;
    std::string text;
  } cases[] = {
      {"a shunting unit", "LWWW", 1, true, ""},
      {"a train", "LWWW", 0, false, "Поезда запрещено распускать \n" + refused},
      {"one wagon without a way", "LWwW", 1, false, "Для вагона 30000003 не указан путь сорт. парка \n" + refused},
      {"two wagons without a way", "LwWw", 1, false,
       " Сортировочный листок содержит вагоны, для которых \n не указан путь сортировочного парка.\n" + refused},
      {"the locomotive in front", "WWWL", 1, false, " Все локомотивы должны быть в хвосте состава \n"},
      {"a locomotive between the wagons", "LWLW", 1, false,
       " Все локомотивы должны быть в хвосте состава \n" + refused},
      {"a lone locomotive", "L", 1, false, " В составе маневровой единицы нет вагонов для роспуска \n" + refused},
  };
  recstore::PeRec probe{};
  probe.G_PE = probe.H_PE = A("3П");
  CPe view;
  view.Record() = probe;
  const bool rearIsLast = view.Orientation() == 1;
  int32_t number = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string kinds;
    for (char k : c.rearFirst) kinds += k == 'L' ? 'L' : 'W';
    if (rearIsLast) std::reverse(kinds.begin(), kinds.end());
    std::string order = c.rearFirst;
    if (rearIsLast) std::reverse(order.begin(), order.end());
    CPe unit(Unit(++number, kinds, A("3П")));
    unit.TIP_PE = static_cast<char>(c.kind);
    unit.UpdateTractionFlag();
    unit.CheckJointDistance();
    // Each wagon's number and way, by its place from the rear.
    const std::vector<CPe::Member> members = unit.Members();
    for (size_t i = 0; i < members.size(); ++i) {
      if (members[i].type != recstore::WAG_REC) continue;
      const size_t fromRear = rearIsLast ? members.size() - 1 - i : i;
      recstore::WagRec w{};
      ASSERT_EQ(recstore::SetCurrentRecord(members[i].address), recstore::kOk);
      ASSERT_EQ(recstore::ReadRecord(w), recstore::kOk);
      w.NOMER_WAG = 30000000 + static_cast<int32_t>(fromRear) + 1;
      w.WAY_DEST_WAG = order[i] == 'W' ? static_cast<DbAddr>(Track(1)) : 0;
      ASSERT_EQ(recstore::WriteRecord(w), recstore::kOk);
    }
    const CPe stored(unit.address);
    std::string text;
    EXPECT_EQ(stored.MayDissolve(&text), c.result);
    EXPECT_EQ(plat::ToUtf8(text), plat::ToUtf8(c.text));
    EXPECT_EQ(stored.MayDissolve(nullptr), c.result);
  }
  // Away from a hump there is nothing to dissolve over.
  CPe elsewhere(Unit(++number, "WL", A("IП"), {Track(1)}));
  elsewhere.UpdateTractionFlag();
  elsewhere.CheckJointDistance();
  std::string text;
  EXPECT_FALSE(CPe(elsewhere.address).MayDissolve(&text));
  EXPECT_EQ(text, "");
}

TEST_F(HumpYardUnits, TheHumpIsAYardOfTheMovementEngine) {
  ASSERT_EQ(YardList().size(), 1u);
  EXPECT_EQ(YardList()[0], &Hump());
  EXPECT_EQ(FindYardBySection(I("3П")), &Hump());
  EXPECT_EQ(FindYardBySection(Track(1)), nullptr) << "sorting tracks are no members";

  // A unit whose tail reaches the approach track with both ways set pushes
  // its cut over the hump; without them nothing happens.
  CPe idle(Wagons(1, A("3П"), {Track(1)}));
  EXPECT_EQ(YardAtTailEnd(A("3П"), idle), 2);
  CPe pushing(Wagons(2, A("3П"), {Track(1)}));
  pushing.ARRIVAL_WAY_PE = A("1С");
  pushing.DEPARTURE_WAY_PE = A("3П");
  pushing.CheckJointDistance();
  EXPECT_EQ(YardAtTailEnd(A("3П"), pushing), 1);
  EXPECT_EQ(qz::Value(CPe(NewestUnit()).ARRIVAL_WAY_PE), A("1С"));
  EXPECT_EQ(rpcgetPeYardState(1, kYardHump), I("3П"));
  EXPECT_EQ(rpcgetPeYardState(1, kYardLocomotiveDepot), 0);

  // A saved hump whose yard kind is not a hump's is refused, so that no
  // yard of a kind the movement engine cannot treat is filed.
  std::string block = HumpYardsSaveBlock();
  const size_t kindAt = 4 + 74 + 35;
  ASSERT_GT(block.size(), kindAt + 4);
  block[kindAt] = 9;
  StationTable()[0].HumpList = nullptr;
  std::string error;
  EXPECT_FALSE(HumpYardsRestoreBlock(block, error));
  block[kindAt] = 4;
  EXPECT_TRUE(HumpYardsRestoreBlock(block, error)) << plat::ToUtf8(error);
}

TEST_F(HumpYardUnits, AUnitLeavesTheHumpToTheStation) {
  CPe idle(Wagons(1, A("3П"), {Track(1)}));
  EXPECT_FALSE(Hump().LeaveToStation(0, I("3П")));
  ASSERT_TRUE(Hump().LeaveToStation(static_cast<int32_t>(idle.address), I("4П")));
  // It leaves at once: off the yard's track, heading for the way named.
  const CPe left(idle.address);
  EXPECT_EQ(qz::Value(left.SG_PE), A("4П"));
  EXPECT_EQ(qz::Value(left.G_PE), 0u);
  EXPECT_EQ(qz::Value(left.DEPARTURE_WAY_PE), 0u);
  EXPECT_TRUE(left.IsMoving());
}

}  // namespace
