// Signals: the open and closed codes of the five kinds, the hump signal's
// button letters and speeds, and the searches along the track on the sample
// polygon (the signal at a joint, the next signal ahead, the nearest unit
// approaching a signal), with the passing signals made for the layout.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Se/Adjacency.h"
#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/Painted.h"
#include "Se/Signals.h"
#include "Se/composition/StationLoading.h"
#include "qzlib/GameClock.h"
#include "recstore/engine.h"
#include "sample_fixture.h"
#include "qzlib/Packed.h"

namespace {

using recstore::DbAddr;
using ::testing::HasSubstr;

std::string Named(const std::string& base, int station) { return base + static_cast<char>(station); }

// A signal of the kind at index 5 with the live state.
o_sema Signal(int type, int hardBits, uint8_t live) {
  ModelMemory& memory = ModelMemory::Instance();
  if (memory.Count() < 8) memory.SetCount(8);
  memory.LiveView()[5] = live;
  o_base e;
  e.OBJTYPE = static_cast<char>(type);
  e.HARD_BITS = static_cast<char>(hardBits);
  e.HARD_POS = 5;
  return o_sema(e);
}

}  // namespace

TEST(SignalKinds, EachKindHasItsOpenAndClosedCodes) {
  struct Case {
    int type, hardBits;
    int openCode, closedCode;
    uint8_t openStates[2];  // the live states that read open (0: none more)
  } cases[] = {
      {6, 1, 1, 0, {1, 0}},      {7, 1, 1, 0, {1, 0}},      {7, 2, 1, 2, {1, 0}},
      {8, 2, 129, 0, {129, 0}},  {20, 2, 2, 0, {1, 2}},     {30, 2, 1, 2, {1, 0}},
  };
  for (const Case& c : cases) {
    const o_sema s = Signal(c.type, c.hardBits, 0);
    EXPECT_EQ(s.OpenStateCode(true), c.openCode) << c.type << "/" << c.hardBits;
    EXPECT_EQ(s.OpenStateCode(false), c.closedCode) << c.type << "/" << c.hardBits;
    for (int live = 0; live < 256; ++live) {
      const bool expected = live != 0 && (live == c.openStates[0] || live == c.openStates[1]);
      EXPECT_EQ(Signal(c.type, c.hardBits, static_cast<uint8_t>(live)).IsOpen(), expected)
          << c.type << " live " << live;
    }
    // The open code of a kind always reads open, the closed code closed.
    EXPECT_TRUE(Signal(c.type, c.hardBits, static_cast<uint8_t>(c.openCode)).IsOpen());
    EXPECT_FALSE(Signal(c.type, c.hardBits, static_cast<uint8_t>(c.closedCode)).IsOpen());
  }
}

TEST(SignalKinds, TheHumpSignalTakesItsDirectionAndSpeedFromNameAndGradient) {
  testsupport::TempFolder dir("vel-hump");
  SetErrorFolder(dir.path().string());
  const std::pair<const char*, int> names[] = {{"hill+", 1}, {"hill-", 2}, {"hill0", 0}, {"hill+3", 1}, {"hillx", 0}, {"hill", 0}};
  for (const auto& [name, direction] : names) EXPECT_EQ(o_sema_h::ButtonDirection(name), direction) << name;
  EXPECT_THAT(dir.Read("serious.err"), HasSubstr("некорректное имя кнопки hillx для управления горочным светофором"));

  ModelMemory::Instance().SetCount(8);
  o_base e;
  e.OBJTYPE = 20;
  e.HARD_POS = 5;
  e.GRADIENT = static_cast<char>(0x93);
  const o_sema_h hump(e);
  const std::pair<uint8_t, int> speeds[] = {{1, 9}, {2, 3}, {0, 0}, {3, 0}};
  for (const auto& [state, speed] : speeds) {
    ModelMemory::Instance().LiveView()[5] = state;
    EXPECT_EQ(hump.AspectSpeed(), speed) << int{state};
  }
}

class SignalSearchTest : public SampleFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings()));
    LoadObjectTable(false);
  }
  void TearDown() override {
    ModelMemory::Instance().Clear();
    SampleFixture::TearDown();
  }
  static DbAddr A(const std::string& base, int station = 1) { return o_base(Named(base, station), true).Address(); }
  static std::string NameOf(DbAddr a) {
    if (a == 0) return "";
    const std::string full = o_base(a).FullName();
    return full.substr(0, full.size() - 1);
  }
  static o_sema SignalNamed(const std::string& base, int station = 1) { return o_sema(o_base(Named(base, station), true)); }
  static void SetType(DbAddr element, char type) {
    ASSERT_EQ(recstore::SetCurrentRecord(element), recstore::kOk);
    ASSERT_EQ(recstore::WriteField(recstore::OBJTYPE, &type, 1), recstore::kOk);
  }
  // A rolling unit with its head on the section, the next element ahead of
  // the head, standing `distance` metres from the end of its section.
  static DbAddr PlaceUnit(int kind, int32_t number, DbAddr head, DbAddr ahead, int32_t distance) {
    recstore::PeRec unit{};
    unit.TIP_PE = static_cast<char>(kind);
    unit.NOMER_PE = number;
    unit.G_PE = unit.H_PE = head;
    unit.SG_PE = ahead;
    unit.SH_PE = ahead;
    unit.DISTANCEG_TO_JOINT = distance;
    unit.DISTANCEH_TO_JOINT = distance + 100;
    EXPECT_EQ(recstore::CreateRecord(unit), recstore::kOk);
    DbAddr a = 0;
    recstore::GetCurrentRecord(&a);
    return a;
  }
  static void RemoveUnit(DbAddr unit) {
    ASSERT_EQ(recstore::SetCurrentRecord(unit), recstore::kOk);
    ASSERT_EQ(recstore::DeleteRecord(), recstore::kOk);
  }
};

TEST_F(SignalSearchTest, ASignalKnowsItsSectionAndTheSectionBeyondItsEnd) {
  struct Case {
    const char* signal;
    int station;
    const char *section, *beyond;
  } cases[] = {
      {"Ч", 1, "Ч3П", "4СП"}, {"11", 1, "Н1П", "Н2П"}, {"13", 1, "Н2П", "Н3П'2"}, {"14", 1, "Ч2П", "Ч3П"},
      {"12", 1, "Ч1П'2", "Ч2П"}, {"Ч1", 2, "IП", "1СП"},
      // The haul's tracks end at Березино's grid: nothing lies beyond Н.
      {"Н", 2, "Н3П'2", ""},
  };
  for (const Case& c : cases) {
    const o_sema s = SignalNamed(c.signal, c.station);
    const auto [section, beyond] = s.TrackSection();
    EXPECT_EQ(NameOf(section), c.section) << c.signal;
    EXPECT_EQ(NameOf(beyond), c.beyond) << c.signal;
    EXPECT_TRUE(s.TrackSectionConsistent()) << c.signal;
  }
  // A signal that no section leads: logged, nothing found.
  const o_sema loose = SignalNamed("М1");
  EXPECT_EQ(loose.TrackSection(), (std::pair<DbAddr, DbAddr>{0, 0}));
  EXPECT_EQ(loose.NextSignalAhead(), 0u);
  EXPECT_THAT(dir_.Read("serious.err"), HasSubstr("Светофор М1\x01 не привязан к участку"));
}

TEST_F(SignalSearchTest, TheSignalAtAJointTakesCompatibleTypesOnly) {
  // 13 stands at the end of Н2П towards Н3П'2; 11 at that of Н1П towards Н2П.
  EXPECT_EQ(SignalAtJoint(A("Н2П"), A("Н3П'2"), 7), A("13"));
  EXPECT_EQ(SignalAtJoint(A("Н2П"), A("Н3П'2"), 0), A("13"));
  EXPECT_EQ(SignalAtJoint(A("Н2П"), A("Н3П'2"), 30), A("13")) << "a route signal is asked, a type-7 one stands";
  EXPECT_EQ(SignalAtJoint(A("Н2П"), A("Н3П'2"), 6), 0u) << "type 6 does not take a type-7 signal";
  EXPECT_EQ(SignalAtJoint(A("Н2П"), A("Н1П"), 7), 0u) << "the other end of Н2П has no signal";
  EXPECT_EQ(SignalAtJoint(A("Н3П'2"), A("Н2П"), 7), 0u) << "13 faces away from Н3П'2";

  SetType(A("13"), 30);
  EXPECT_EQ(SignalAtJoint(A("Н2П"), A("Н3П'2"), 7), A("13")) << "type 7 asked finds the route signal of type 30";
  EXPECT_EQ(SignalAtJoint(A("Н2П"), A("Н3П'2"), 6), 0u);

  EXPECT_EQ(SignalAtJoint(0, A("Н3П'2"), 7), 0u);
  EXPECT_THAT(dir_.Read("serious.err"), HasSubstr("Поиск светофора в пустоте"));
}

TEST_F(SignalSearchTest, EverySignalFindsTheSignalsItsDrawingGives) {
  // Along each track of the haul the next signal ahead is the next block
  // signal, then (on the even track, inside Березино's grid) the entry
  // signal; behind each entry signal stands the last block signal, where
  // the approach search stops.
  struct Case {
    const char* signal;
    int station;
    const char* ahead;   // NextSignalAhead
    const char* behind;  // the signal that ends the approach search
  } cases[] = {
      {"11", 1, "13", ""},   {"13", 1, "", "11"},  {"12", 1, "14", ""},  {"14", 1, "Ч", "12"},
      {"Ч", 1, "Ч2", "14"},  {"Ч2", 1, "", "Ч"},    {"Н", 2, "", "13"},
  };
  for (const Case& c : cases) {
    const o_sema s = SignalNamed(c.signal, c.station);
    const DbAddr ahead = s.NextSignalAhead();
    EXPECT_EQ(NameOf(ahead), c.ahead) << c.signal;
    ApproachResult result;
    DbAddr behind = 1;
    EXPECT_TRUE(s.NearestApproachingUnit(result, behind, 10)) << c.signal;
    EXPECT_EQ(result.unit, 0u) << c.signal;
    EXPECT_EQ(result.distance, INT_MAX) << c.signal;
    EXPECT_EQ(NameOf(behind), c.behind) << c.signal;
  }
}

TEST_F(SignalSearchTest, TheApproachSearchFindsTheNearestUnitOfTheSignalsParity) {
  GameClock::Instance().Set(1000, 1);
  const o_sema entry = SignalNamed("Ч");  // even parity: EXTENT_WAY 0
  ASSERT_EQ(entry.EXTENT_WAY, 0);
  struct Case {
    int kind;
    int32_t number;
    bool found;
  } cases[] = {{0, 2002, true}, {0, 2001, false}, {8, 2001, false}, {1, 2001, true}, {2, 0, true}};
  for (const Case& c : cases) {
    const DbAddr unit = PlaceUnit(c.kind, c.number, A("Ч3П"), A("4СП"), 300);
    ApproachResult result;
    DbAddr behind = 0;
    entry.NearestApproachingUnit(result, behind, 10);
    EXPECT_EQ(result.unit, c.found ? unit : 0u) << c.kind << "/" << c.number;
    if (c.found) {
      EXPECT_EQ(result.distance, 300);
      EXPECT_EQ(result.kind, c.kind);
      EXPECT_EQ(result.foundByTail, 0);
      EXPECT_EQ(result.steps, 0);
    }
    RemoveUnit(unit);
  }
  // Of two units the nearer wins.
  const DbAddr far = PlaceUnit(1, 0, A("Ч3П"), A("4СП"), 900);
  const DbAddr near = PlaceUnit(1, 0, A("Ч3П"), A("4СП"), 120);
  ApproachResult result;
  DbAddr behind = 0;
  entry.NearestApproachingUnit(result, behind, 10);
  EXPECT_EQ(result.unit, near);
  EXPECT_EQ(result.distance, 120);
  RemoveUnit(far);
  RemoveUnit(near);
}

TEST_F(SignalSearchTest, PassingSignalsTakeAFreeNameAndAnIndexBelowTheirStation) {
  const char two = 2;
  EXPECT_EQ(PassingSignalName(1, 1, 2, two), Named("1_2_1", 2));
  o_base made;
  // The joint of Н2П towards Н1П, where no signal stands yet.
  const SectionJoint joint = FindSectionJoint(A("Н2П"), A("Н1П"));
  ASSERT_NE(joint.element, 0u);
  EXPECT_EQ(joint.element, A("Н2П"));
  EXPECT_EQ(NameOf(joint.neighbour), "Н1П");
  EXPECT_EQ(SignalAtJoint(A("Н2П"), A("Н1П"), 7), 0u);

  // Озёрная's range begins right after Березино's: no room below it.
  AddPassingSignal(made, Named("1_2_1", 2), joint);
  EXPECT_EQ(made.Address(), 0u);
  EXPECT_EQ(A("1_2_1", 2), 0u);
  EXPECT_THAT(dir_.Read("serious.err"), HasSubstr("для проходного светофора на станции 2 не хватает места."));

  // With Березино's range ending earlier the index just below Озёрная's is
  // free: the signal is made at the joint, of type 30.
  StationTable()[0].LastIndex = 65;
  const int32_t first = StationTable()[1].FirstIndex;
  AddPassingSignal(made, Named("1_2_1", 2), joint);
  ASSERT_NE(made.Address(), 0u);
  EXPECT_EQ(made.OBJTYPE, 30);
  EXPECT_EQ(qz::Value(made.HARD_POS), first - 1);
  EXPECT_EQ(StationTable()[1].FirstIndex, first - 1);
  EXPECT_EQ(made.MasterAddress(), A("Н2П"));
  EXPECT_EQ(made.STAGE_END, joint.end);
  EXPECT_EQ(ModelMemory::Instance().RecordAddresses().at(made.HARD_POS), made.Address());
  EXPECT_EQ(SignalAtJoint(A("Н2П"), A("Н1П"), 7), made.Address());
  EXPECT_EQ(o_sema(made).NextSignalAhead(), 0u) << "it faces back along the odd track, where none faces it";
  EXPECT_EQ(SignalNamed("11").NextSignalAhead(), A("13")) << "11 still sees 13 ahead";
  EXPECT_EQ(PassingSignalName(1, 1, 2, two), Named("1_2_2", 2));
  // A name that exists is not made twice.
  o_base again;
  AddPassingSignal(again, Named("1_2_1", 2), joint);
  EXPECT_EQ(again.Address(), 0u);
}

TEST_F(SignalSearchTest, TheApproachSearchLooksTwoSectionsBackFromAnApproachTrack) {
  GameClock::Instance().Set(1000, 1);
  // 11 stands on the haul track Н1П (an approach track): behind it lie 3СП
  // and then IП, with no signal between.
  const o_sema block = SignalNamed("11");
  const DbAddr near = PlaceUnit(1, 0, A("3СП"), A("Н1П"), 40);
  ApproachResult result;
  DbAddr behind = 0;
  block.NearestApproachingUnit(result, behind, 5);
  EXPECT_EQ(result.unit, near);
  EXPECT_EQ(result.steps, 1);
  EXPECT_EQ(result.distance, 40 + 1500) << "its distance plus the length of Н1П";
  RemoveUnit(near);
  const DbAddr far = PlaceUnit(1, 0, A("IП"), A("3СП"), 40);
  block.NearestApproachingUnit(result, behind, 5);
  EXPECT_EQ(result.unit, 0u) << "the limit of 5 became 2";
  RemoveUnit(far);
}

TEST_F(SignalSearchTest, TheSignalOwnerAnswersAsItsElementsClass) {
  const o_signal shunting(A("М1"));
  EXPECT_EQ(shunting.Element().Class(), SeClass::o_sema_s);
  uint8_t& live = ModelMemory::Instance().LiveView().at(shunting.Element().HARD_POS);
  live = 1;
  EXPECT_TRUE(shunting.IsOpen());
  live = 0;
  EXPECT_TRUE(shunting.IsClosed());
  const o_signal invitation(A("Нп", 2));  // type 8: open at 129 only
  ModelMemory::Instance().LiveView().at(invitation.Element().HARD_POS) = 1;
  EXPECT_FALSE(invitation.IsOpen());
  ModelMemory::Instance().LiveView().at(invitation.Element().HARD_POS) = 129;
  EXPECT_TRUE(invitation.IsOpen());
}

// A train or shunting signal carries the direction of the moves it governs
// (EXTENT_WAY 1 odd, eastwards on the sample; 0 even): the end of its
// section's picture that it guards leads east for an odd signal and west
// for an even one. Every such signal of the sample is held to it, Озёрная's
// entry signal Н on the odd haul track among them.
TEST_F(SignalSearchTest, EveryTrainAndShuntingSignalCarriesTheDirectionItGuards) {
  std::vector<DbAddr> objects;
  for (int s = recstore::FirstRecord(recstore::OBJ_REC); s == recstore::kOk; s = recstore::NextRecord(recstore::OBJ_REC)) {
    recstore::DbAddr address = 0;
    recstore::GetCurrentRecord(&address);
    objects.push_back(address);
  }
  int checked = 0;
  for (DbAddr address : objects) {
    const o_base signal(address);
    if (signal.OBJ_NATURE != 2 || (signal.OBJTYPE != 6 && signal.OBJTYPE != 7)) continue;
    const DbAddr master = signal.MasterAddress();
    if (master == 0) continue;
    o_base section(master);
    ASSERT_TRUE(ClassifyFromOutside(section)) << signal.FullName();
    o_spaint painted(section);
    painted.EndCount();
    const auto end = painted.EndDescriptor(static_cast<unsigned char>(signal.STAGE_END));
    ASSERT_TRUE(end.has_value()) << signal.FullName();
    ASSERT_NE(end->dx, 0) << signal.FullName();
    EXPECT_EQ(signal.EXTENT_WAY & 1, end->dx > 0 ? 1 : 0) << signal.FullName();
    ++checked;
  }
  EXPECT_GE(checked, 6);
}

// Three sections of Озёрная drawn as a ring in its rows 2 and 3, free in
// the sample: a walk along the track that
// looks for a signal finds none and would go round for ever. The search of
// the direction beyond a joint passes each section once per direction and
// says the loop in the error log.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

class SignalRingTest : public SampleFixture {
 protected:
  void TearDown() override {
    ModelMemory::Instance().Clear();
    SampleFixture::TearDown();
  }
  static DbAddr A(const std::string& base, int station) { return o_base(Named(base, station), true).Address(); }
};

TEST_F(SignalRingTest, AWalkRoundARingOfSectionsEndsAndIsLogged) {
  ASSERT_NO_FATAL_FAILURE(ReadSample(
      StoreSettings(),
      {{"indexes 101 131", "indexes 101 140"},
       {"|o..o.................o..|", "|o..o..>>o<<..........o..|"},
       {"|.o......................|", "|.o...>o<<>o<............|"},
       {Utf8(u8"  picture IП ends=7,4,-1,0/21,4,1,0"),
        Utf8(u8"  picture IП ends=7,4,-1,0/21,4,1,0\n"
             u8"  object Р1 type=3 nature=1 bits=2 states=0:7,1:12,2:15 length=100 at=8,2\n"
             u8"  object Р2 type=3 nature=1 bits=2 states=0:7,1:12,2:15 length=100 at=10,3\n"
             u8"  object Р3 type=3 nature=1 bits=2 states=0:7,1:12,2:15 length=100 at=6,3\n"
             u8"  picture Р1 ends=6,2,-1,1/10,2,1,1\n"
             u8"  picture Р2 ends=9,3,-1,0/11,3,-1,-1\n"
             u8"  picture Р3 ends=5,3,1,-1/8,3,1,0")}}));
  LoadObjectTable(false);
  const DbAddr r1 = A("Р1", 2), r2 = A("Р2", 2), r3 = A("Р3", 2);
  ASSERT_TRUE(r1 != 0 && r2 != 0 && r3 != 0);
  const auto joins = [](DbAddr a, DbAddr b, DbAddr c) {
    const NeighbourPair p = AdjacencyNeighbours(a);
    return (p.first == b && p.second == c) || (p.first == c && p.second == b);
  };
  ASSERT_TRUE(joins(r1, r2, r3) && joins(r2, r3, r1) && joins(r3, r1, r2)) << "a ring of three";
  const SectionJoint joint = FindSectionJoint(r1, r2);
  EXPECT_EQ(joint.neighbour, r2);
  EXPECT_FALSE(joint.direction);
  EXPECT_THAT(dir_.Read("serious.err"), HasSubstr("Поиск направления за участком: участок"));
}
