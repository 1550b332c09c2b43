// The operations on a loaded hump yard: the states of its sorting tracks
// with the units that stand on them, the room for a cut and the choice of a
// substitute, the operator's message of a refused cut, the remote
// procedures, and the yard's block of the saved game.
#include "hump_fixture.h"

#include "Se/ModelMemory.h"
#include "qzlib/ByteImage.h"

// The hump-yard routines of the model interface (Net/ModelInterface.h).
int32_t rpcgetHill(int32_t code, int32_t* textSize, char* name, int32_t* count);
int32_t rpcgetHillPark(int32_t code, const char* hillName, int32_t index, int32_t* size, char* report);
int32_t rpcgetHillWays(int32_t object, int32_t* code, int32_t* textSize, char* name, int32_t* size, char* report);
int32_t rpcgetHillWayList(int32_t object, int32_t index, int32_t* size, char* record);
int32_t rpcsetHillWay(int32_t object, int32_t* size, const char* record);
int32_t rpcisHillStation(int32_t code);
int32_t rpcgetTrainHillSheet(int32_t object, int32_t index, int32_t* size, char* report);
int32_t rpcgetHillList(int32_t* code, int32_t* textSize, char* name);

namespace {

// Sorting tracks 1С to 5С, the approach track Н1 reaching all of them and
// the exit track М1 reaching 1С and 4С. 1С, 2С, 3С and 5С sort for Озёрная
// (3С names it, the others give its code), 4С is the running track.
const std::string kYard =
    "[Горка 1]\n"
    "Станция: 12340\n"
    "путь_сорт_парка: 1С, 10, 12350\n"
    "путь_сорт_парка: 2С, 5, 12350\n"
    "путь_сорт_парка: 3С, 8, Озёрная\n"
    "путь_сорт_парка: 4С, 20, Ходовой\n"
    "путь_сорт_парка: 5С, 0, 12350\n"
    "путь_надвига: Н1\n"
    "{1С, 2С, 3С, 4С, 5С}\n"
    "путь_маневр: М1\n"
    "{1С, 4С}\n"
    "Станции_назначения\n"
    "{\n"
    "Озёрная (12350)\n"
    "}\n";

class HumpOperations : public HumpYard {
 protected:
  void SetUp() override {
    HumpYard::SetUp();
    StationRecord second{};
    second.EsrCode = 12350;
    second.Number = 2;
    StationTable().push_back(second);
    ResetStationIdentityCaches();
    PlaceYard();
  }
  void TearDown() override {
    ModelMemory::Instance().Clear();
    HumpYard::TearDown();
  }

  // A fresh store with the yard parsed into it and placed at station 1.
  void PlaceYard() {
    FreshStore();
    StationTable()[0].HumpList = nullptr;
    std::string error;
    ASSERT_TRUE(Parse(kYard, yard_, error)) << plat::ToUtf8(error);
    ASSERT_TRUE(AddHumpYard(StationTable()[0], yard_, error));
  }
  const CHill& Placed() const { return StationTable()[0].HumpList->Yards.at(0); }
  int32_t Track(int n) const { return yard_.SortingTracks.at(static_cast<size_t>(n - 1)).Object; }
  int32_t Approach() const { return objects_[0]; }
  int32_t Exit() const { return objects_[1]; }

  // A unit of `wagons` wagons and `locomotives` locomotives whose head
  // stands on the object.
  int32_t Unit(int32_t object, int wagons, int locomotives = 0) {
    recstore::PeRec unit{};
    unit.NOMER_PE = ++units_;
    unit.G_PE = static_cast<recstore::DbAddr>(object);
    EXPECT_EQ(recstore::CreateRecord(unit), recstore::kOk);
    recstore::DbAddr address = 0;
    recstore::GetCurrentRecord(&address);
    auto connect = [&] {
      EXPECT_EQ(recstore::SetCurrentOwner(recstore::WL_SET, address), recstore::kOk);
      EXPECT_EQ(recstore::Connect(recstore::WL_SET), recstore::kOk);
    };
    for (int i = 0; i < locomotives; ++i) {
      EXPECT_EQ(recstore::CreateRecord(recstore::LokRec{}), recstore::kOk);
      connect();
    }
    for (int i = 0; i < wagons; ++i) {
      recstore::WagRec wagon{};
      wagon.NPP_WAG = static_cast<int16_t>(i + 1);
      EXPECT_EQ(recstore::CreateRecord(wagon), recstore::kOk);
      connect();
    }
    return static_cast<int32_t>(address);
  }

  CHill_with_ESR yard_;
  int32_t units_ = 0;
};

TEST_F(HumpOperations, TrackStatesCountTheFirstUnitAndGiveTheRoom) {
  // The locomotive counts as the wagons do; a second unit on the track does
  // not count.
  const int32_t unit = Unit(Track(1), 6, 1);
  Unit(Track(1), 2);
  SortingTrackState state;
  ASSERT_TRUE(Placed().SortingTrackState(0, state));
  EXPECT_EQ(state.FirstUnit, unit);
  EXPECT_EQ(state.Occupied, 7);
  EXPECT_EQ(state.FillPercent, 70);
  ASSERT_EQ(state.ApproachTracks.size(), 1u);
  EXPECT_EQ(+state.ApproachTracks[0].Object, Approach());
  ASSERT_EQ(state.ExitTracks.size(), 1u);
  EXPECT_STREQ(state.ExitTracks[0].Name, "М1");
  EXPECT_FALSE(Placed().SortingTrackState(5, state));
  EXPECT_FALSE(Placed().ForTrackOfObject(Approach(), state));
  EXPECT_FALSE(Placed().ForTrackOfObject(0, state));

  const HumpTrackReport report = MakeHumpTrackReport(state);
  EXPECT_STREQ(report.TrackName, "1С");
  EXPECT_EQ(+report.DestinationCode, 12350);
  EXPECT_EQ(+report.Capacity, 10);
  EXPECT_EQ(+report.Occupied, 7);
  EXPECT_STREQ(report.ApproachNames, "Н1");
  EXPECT_STREQ(report.ExitNames, "М1");

  // A capacity of 0 is full.
  ASSERT_TRUE(Placed().ForTrackOfObject(Track(5), state));
  EXPECT_EQ(state.FillPercent, 100);
  EXPECT_EQ(state.FirstUnit, 0);

  struct Case {
    int32_t track, length, from;
    bool room;
  } cases[] = {
      {Track(1), 3, Approach(), true},     // 7 + 3 = 10 fits exactly
      {Track(1), 4, Approach(), false},    // 11 does not
      {Track(1), -20, Approach(), true},   // taking wagons off needs no room
      {Track(1), 3, 0, true},        // no from-track: no reach to check
      {Track(2), 1, Exit(), false},    // М1 does not reach 2С
      {Track(4), 20, Exit(), true},
      {Track(5), 1, Approach(), false},    // capacity 0
      {Approach(), 1, 0, false},           // not a sorting track
  };
  for (const Case& c : cases)
    EXPECT_EQ(Placed().HasRoom(c.track, c.length, c.from), c.room) << c.track << " " << c.length << " " << c.from;
}

TEST_F(HumpOperations, ASubstituteIsTheTightestTrackOfTheSameDestination) {
  // 1С is full; a cut of 3 looks among 2С (capacity 5) and 3С (capacity 8)
  // for the smallest room left, stopping at a room of 0. 4С sorts for
  // another destination and is never taken, however much room it has.
  struct Case {
    int on2, on3;
    int expected;  // the substitute's track number, 0 for none
  } cases[] = {
      {0, 5, 3},  // rooms 2 and 0: the walk stops at 0
      {2, 3, 2},  // rooms 0 and 2: stops at the first
      {0, 4, 3},  // rooms 2 and 1: the smaller wins
      {1, 4, 2},  // rooms 1 and 1: the earlier wins
      {3, 6, 0},  // neither fits
  };
  for (const Case& c : cases) {
    PlaceYard();
    Unit(Track(1), 10);
    if (c.on2) Unit(Track(2), c.on2);
    if (c.on3) Unit(Track(3), c.on3);
    const int32_t expected = c.expected ? Track(c.expected) : 0;
    EXPECT_EQ(Placed().ChooseSortingTrack(Approach(), Track(1), 3), expected) << c.on2 << " " << c.on3;
    std::string message;
    int32_t substitute = -1;
    EXPECT_EQ(Placed().PlaceCut(Track(1), Approach(), 3, message, substitute), expected != 0);
    EXPECT_EQ(substitute, expected);
    // From the shunting area there is never a substitute.
    EXPECT_EQ(Placed().ChooseSortingTrack(Exit(), Track(1), 3), 0);
  }
}

TEST_F(HumpOperations, ARefusedCutTellsTheOperatorWhy) {
  Unit(Track(1), 10);
  Unit(Track(2), 5);
  Unit(Track(3), 8);
  std::string message;
  int32_t substitute = -1;
  ASSERT_FALSE(Placed().PlaceCut(Track(1), Approach(), 4, message, substitute));
  EXPECT_EQ(substitute, 0);
  EXPECT_EQ(message,
            "Горка 1: отцеп не размещён\r\nОтцеп в 4 вагона с пути надвига Н1\r\nна путь 1С не помещается\r\n"
            "Свободного пути того же назначения нет");
  ASSERT_FALSE(Placed().PlaceCut(Track(1), Exit(), 5, message, substitute));
  EXPECT_EQ(message,
            "Горка 1: заезд из маневрового района не размещён\r\nЗаезд в 5 вагонов с выхода в маневровый район "
            "М1\r\nна путь 1С не помещается");
  // A wanted track that is none of the yard's.
  ASSERT_FALSE(Placed().PlaceCut(Exit(), Approach(), 1, message, substitute));
  EXPECT_NE(message.find("на путь (путь не указан) не помещается"), std::string::npos) << plat::ToUtf8(message);
}

TEST_F(HumpOperations, RemoteProceduresAnswerAboutTheYard) {
  Unit(Track(2), 2);
  char name[50] = {};
  int32_t textSize = sizeof name, count = -1;
  ASSERT_EQ(rpcgetHill(12340, &textSize, name, &count), 1);
  EXPECT_STREQ(name, "Горка 1");
  EXPECT_EQ(count, 5);
  std::strcpy(name, "Горка 2");
  EXPECT_EQ(rpcgetHill(12340, &textSize, name, &count), 0);
  // A name buffer of 4 bytes gets 3 characters and the end.
  int32_t small = 4;
  name[0] = '\0';
  ASSERT_EQ(rpcgetHill(1, &small, name, &count), 1);
  EXPECT_STREQ(name, "Гор");
  EXPECT_EQ(rpcisHillStation(12340), 1);
  EXPECT_EQ(rpcisHillStation(12350), 0);

  HumpTrackReport report{};
  int32_t size = sizeof report;
  ASSERT_EQ(rpcgetHillPark(12340, "", 1, &size, reinterpret_cast<char*>(&report)), 1);
  EXPECT_STREQ(report.TrackName, "2С");
  EXPECT_EQ(+report.Occupied, 2);
  EXPECT_EQ(+report.FillPercent, 40);

  int32_t code = 0;
  ASSERT_EQ(rpcgetHillWays(Track(3), &code, &textSize, name, &size, reinterpret_cast<char*>(&report)), 1);
  EXPECT_EQ(code, 12340);
  EXPECT_STREQ(report.TrackName, "3С");
  EXPECT_STREQ(report.Destination, "Озёрная");

  ASSERT_EQ(rpcgetTrainHillSheet(Exit(), 1, &size, reinterpret_cast<char*>(&report)), 1);
  EXPECT_STREQ(report.TrackName, "4С");
  EXPECT_EQ(rpcgetTrainHillSheet(Exit(), 2, &size, reinterpret_cast<char*>(&report)), 0);

  HumpDestination destination{};
  int32_t destinationSize = sizeof destination;
  ASSERT_EQ(rpcgetHillWayList(Track(1), 0, &destinationSize, reinterpret_cast<char*>(&destination)), 1);
  EXPECT_STREQ(destination.Name, "Озёрная");
  EXPECT_EQ(+destination.Code, 12350);
  EXPECT_EQ(rpcgetHillWayList(Track(1), 1, &destinationSize, reinterpret_cast<char*>(&destination)), 0);

  // A new destination given by name is completed with its code; the special
  // destinations are not taken here.
  HumpDestination byName{};
  std::strcpy(byName.Name, "Озёрная");
  ASSERT_EQ(rpcsetHillWay(Track(4), &destinationSize, reinterpret_cast<const char*>(&byName)), 1);
  EXPECT_STREQ(Placed().SortingTracks[3].Destination, "Озёрная");
  EXPECT_EQ(+Placed().SortingTracks[3].DestinationCode, 12350);
  HumpDestination running{};
  std::strcpy(running.Name, "Ходовой");
  EXPECT_EQ(rpcsetHillWay(Track(1), &destinationSize, reinterpret_cast<const char*>(&running)), 0);

  // Wrong record sizes, negative indexes and missing buffers do no work.
  int32_t wrong = 365;
  EXPECT_EQ(rpcgetHillPark(12340, "", 0, &wrong, reinterpret_cast<char*>(&report)), 0);
  EXPECT_EQ(rpcgetHillPark(12340, "", -1, &size, reinterpret_cast<char*>(&report)), 0);
  EXPECT_EQ(rpcgetHillPark(12340, "", 0, &size, nullptr), 0);
  EXPECT_EQ(rpcgetHillWayList(Track(1), -1, &destinationSize, reinterpret_cast<char*>(&destination)), 0);
  EXPECT_EQ(rpcsetHillWay(Track(1), &wrong, reinterpret_cast<const char*>(&byName)), 0);
  EXPECT_EQ(rpcgetTrainHillSheet(Approach(), 0, &wrong, reinterpret_cast<char*>(&report)), 0);
}

TEST_F(HumpOperations, AStationWithoutAYardFindsTheYardThatServesIt) {
  // Н1 is repeated by an object of station 2: the yard serves station 2.
  recstore::ObjRec approach{};
  ASSERT_EQ(recstore::SetCurrentRecord(static_cast<recstore::DbAddr>(Approach())), recstore::kOk);
  ASSERT_EQ(recstore::ReadRecord(approach), recstore::kOk);
  approach.HARD_POS = 5;
  ASSERT_EQ(recstore::WriteRecord(approach), recstore::kOk);
  recstore::ObjRec repeater{};
  std::memcpy(repeater.OBJNAME, "Н1\x02", 3);
  repeater.HARD_POS = 6;
  ASSERT_EQ(recstore::CreateRecord(repeater), recstore::kOk);
  recstore::DbAddr repeaterAt = 0;
  recstore::GetCurrentRecord(&repeaterAt);
  ModelMemory& memory = ModelMemory::Instance();
  memory.SetCount(7);
  memory.Repeaters()[6] = 5;
  memory.RecordAddresses()[6] = repeaterAt;

  EXPECT_EQ(rpcisHillStation(12350), 1);
  char name[50] = {};
  int32_t textSize = sizeof name;
  int32_t code = 12350;
  ASSERT_EQ(rpcgetHillList(&code, &textSize, name), 1);
  EXPECT_STREQ(name, "Горка 1");
  EXPECT_EQ(code, 12340);
  // The yard's own station answers without a change of code.
  ASSERT_EQ(rpcgetHillList(&code, &textSize, name), 1);
  EXPECT_EQ(code, 12340);
  // A station that no yard serves.
  memory.Repeaters()[6] = 0;
  code = 12350;
  EXPECT_EQ(rpcgetHillList(&code, &textSize, name), 0);
  EXPECT_EQ(code, 12350);
}

TEST_F(HumpOperations, TheSavedBlockRoundTripsAndADamagedOneIsRefused) {
  const std::string block = HumpYardsSaveBlock();
  StationTable()[0].HumpList = nullptr;
  std::string error;
  ASSERT_TRUE(HumpYardsRestoreBlock(block, error)) << plat::ToUtf8(error);
  const CHill& restored = Placed();
  EXPECT_STREQ(restored.Name, "Горка 1");
  ASSERT_EQ(restored.SortingTracks.size(), yard_.SortingTracks.size());
  for (size_t i = 0; i < restored.SortingTracks.size(); ++i)
    EXPECT_EQ(std::memcmp(&restored.SortingTracks[i], &yard_.SortingTracks[i], sizeof(SortingTrack)), 0) << i;
  ASSERT_EQ(restored.ApproachTracks.size(), 1u);
  EXPECT_EQ(restored.ApproachTracks[0].Object, Approach());
  EXPECT_EQ(restored.ApproachTracks[0].Refs.size(), 5u);
  EXPECT_EQ(+restored.ExitTracks.at(0).Refs.at(1).Object, Track(4));
  EXPECT_EQ(restored.Members, yard_.Members);
  EXPECT_EQ(restored.YardNumber, 4);
  // The destinations are not part of the block.
  EXPECT_TRUE(restored.Destinations.empty());
  // Header: count 4, code 4, name 50, five counts 20 (the destinations' at
  // offset 74), yard name 35, number 4, member count 4 at offset 117.
  auto patched = [&](size_t at, int32_t value) {
    std::string damaged = block;
    std::memcpy(damaged.data() + at, &value, 4);
    return damaged;
  };
  // Saved again, the same bytes but for the destinations.
  EXPECT_EQ(HumpYardsSaveBlock(), patched(74, 0));

  std::string unterminated = block;
  std::memset(unterminated.data() + 8, 'x', 50);
  const std::string damaged[] = {
      block.substr(0, block.size() - 1),  // cut short
      block + '\0',                       // bytes after the last yard
      patched(0, -1),                     // yard count
      patched(0, 2),                      // a second yard that is not there
      patched(4, 55555),                  // a station not in the table
      patched(117, 1 << 30),              // member count
      patched(117, -3),
      unterminated,                       // a name without its end
  };
  // A block that places a yard where one of its name stands already places
  // nothing: not the yard, nor a second one with it.
  std::string twice = block;
  std::memcpy(twice.data(), "\x02\0\0\0", 4);
  twice += block.substr(4);
  error.clear();
  EXPECT_FALSE(HumpYardsRestoreBlock(block, error));
  EXPECT_FALSE(error.empty());
  StationTable()[0].HumpList = nullptr;
  EXPECT_FALSE(HumpYardsRestoreBlock(twice, error));
  EXPECT_EQ(StationTable()[0].HumpList, nullptr);

  for (const std::string& bytes : damaged) {
    StationTable()[0].HumpList = nullptr;
    error.clear();
    EXPECT_FALSE(HumpYardsRestoreBlock(bytes, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(StationTable()[0].HumpList, nullptr);
  }
}

}  // namespace
