// The block systems of the hauls on the sample polygon and on copies of it
// with another block kind or a damaged markup: the haul chains, the set-up
// from the markup, the block button through the command sink, the entries
// of routes and trains, the automatic, one-way and semi-automatic kinds and
// the saved block of the cells.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>
#include <utility>
#include <vector>

#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/o_base.h"
#include "Se/SeGlobal.h"
#include "Se/Signals.h"
#include "Se/SimulationServices.h"
#include "Simulate/SimulationStep.h"
#include "Se/composition/StationLoading.h"
#include "interlocking/Blocks.h"
#include "interlocking/ElementAccess.h"
#include "recstore/engine.h"
#include "wl/testing.h"
#include "wl/types.h"
// after the headers it uses
#include "sample_fixture.h"
#include "qzlib/Packed.h"

namespace {

namespace fs = std::filesystem;

// In C++20 a u8 literal consists of char8_t and does not convert to std::string by itself. The
// cast keeps its UTF-8 bytes as they are, so the result can be searched for in the polygon text
// and compared with messages.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Fixture for tests that work on process-wide state: the object table, the live memory, the list
// of block records, the exchange mode and the message box hook. A test calls ReadVariant first,
// then SetUpBlockSets where it needs block records, and TearDown puts the modes and the hook back
// so that the next test in the same process does not inherit them.
class BlockSystems : public SampleFixture {
 protected:
  // The sample with every occurrence of each replacement made in its
  // polygon text (UTF-8), and more settings.
  void ReadVariant(const Replacements& replacements, const std::string& settings = "") {
    // The extra settings are appended after the direct-control line, so text without a header of
    // its own falls into that same section, while text such as "[ИВЦ]..." opens a new one. The
    // macro leaves ReadVariant on a fatal failure in ReadSample, and callers wrap ReadVariant the
    // same way because a fatal failure returns from just one function.
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings() + "[настройка]\r\nУправлениеПрямое=да\r\n" + settings,
                                       replacements));
    LoadObjectTable(false);
    SetExchangeMode(Exchange::Local);
    SeGlobal().SetModelCommandSink(true);
    ResetBlockSystems();
    // LastBox reads the end of this log, so boxes of an earlier test must be gone before the new
    // one starts.
    wl::testing::BoxLog().clear();
    // Answering with IDOK keeps a box from waiting for a user. Printing its text to stderr also
    // matters: a death test compares its pattern with what the dying child process wrote there, so
    // the track number test depends on this line.
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord& box) {
      std::fprintf(stderr, "%s\n", box.text.c_str());
      return static_cast<int>(wl::IDOK);
    });
  }
  void TearDown() override {
    wl::testing::SetMessageBoxHook(nullptr);
    ResetBlockSystems();
    SetExchangeMode(Exchange::Field);
    SeGlobal().SetModelCommandSink(false);
    recstore::Close();
    SampleFixture::TearDown();
  }
  // The station is appended as a raw byte, not as a digit: Object("Н1П", 1) looks up the name
  // followed by the byte 0x01. Button builds its names the same way.
  static DbAddr Object(const std::string& base, int station) {
    return FindObjectRecordByName(base + static_cast<char>(station));
  }
  static std::string Button(const std::string& base, int station) { return base + static_cast<char>(station); }
  // The index is a position in the live memory, as found in HARD_POS or in the lamp fields of a
  // block record. It has to be a real position, since a negative value would turn into a huge
  // offset; tests therefore assert that some lamp indexes are above 0 before using them.
  static uint8_t Live(int32_t index) { return ModelMemory::Instance().LiveView()[static_cast<size_t>(index)]; }
  // This changes the byte alone and tells the block logic nothing, so a test that simulates
  // occupancy calls RefreshBlockOccupancy afterwards with the same value. The assertion inside
  // ends this helper, not the test that called it.
  static void SetLive(DbAddr object, uint8_t value) {
    recstore::ObjRec image{};
    ASSERT_TRUE(ReadObjectRecord(object, image));
    ModelMemory::Instance().LiveView()[static_cast<size_t>(image.HARD_POS)] = value;
  }
  // The record of the haul with that end section.
  static BlockCell& CellOf(DbAddr end) {
    // A section that is no haul end gives a negative set, which is reported as a failure and then
    // raised to 0, so the function still has a record to return. The result refers to the list
    // itself: it shows later changes of the record, but must not be kept across a change of the
    // list's size.
    const int set = BlockSetOfEndObject(end);
    EXPECT_GE(set, 0);
    return BlockCellList().at(static_cast<size_t>(std::max(set, 0)));
  }
  // The name of the end-A block button of the set with that end section.
  static std::string EndAButtonName(DbAddr end) {
    const DbAddr button = RebuildAsKind(BlockSetOfEndObject(end))->EndButton(true);
    recstore::ButtonRec rec{};
    // The record has to be made current before it can be read. If either step fails the name is
    // empty, which callers can test for.
    if (recstore::SetCurrentRecord(button) != recstore::kOk || recstore::ReadRecord(rec) != recstore::kOk) return {};
    // The name field has a fixed width and may fill it without a terminating zero, so the length
    // is bounded by the field. The last byte of the name is the station, which the tests use to
    // learn where end A lies.
    return std::string(rec.BUTTON_NAME, strnlen(rec.BUTTON_NAME, sizeof rec.BUTTON_NAME));
  }
  static void Send(const std::string& name, int press) { SimExecuteCommand(nullptr, 0, name.c_str(), press, 1, 1, 515); }
  static std::string LastBox() {
    return wl::testing::BoxLog().empty() ? std::string() : wl::testing::BoxLog().back().text;
  }
};

// The automatic block's own signals on the haul: each stands at the end of
// a block section and faces the next one (11 and 13 on the odd track, 12
// and 14 on the even one). The loading pass's refresh after the set-up
// opens them over the free haul; a block section occupied closes the
// signal before it, and freed opens it again, while the others stay as
// they are.
TEST_F(BlockSystems, EachBlockSignalShowsWhetherTheBlockSectionAheadIsFree) {
  ASSERT_NO_FATAL_FAILURE(ReadVariant({}));
  SetUpBlockSets();
  RefreshBlockSets();
  auto open = [](const char* name) { return o_sema(o_base(Object(name, 1))).IsOpen(); };
  for (const char* signal : {"11", "13", "12", "14"}) EXPECT_TRUE(open(signal)) << signal;

  // Each row names the section to occupy, the signal that must close and the other signal of the
  // same track, which must stay open. For example, Ч2П occupied closes 12 and leaves 14 open.
  for (const auto& [section, before, other] :
       {std::tuple{"Ч2П", "12", "14"}, std::tuple{"Ч3П", "14", "12"}, std::tuple{"Н2П", "11", "13"}}) {
    SetLive(Object(section, 1), 1);
    RefreshBlockOccupancy(Object(section, 1), 1);
    EXPECT_FALSE(open(before)) << section << " occupied closes " << before;
    EXPECT_TRUE(open(other)) << section;
    SetLive(Object(section, 1), 0);
    RefreshBlockOccupancy(Object(section, 1), 0);
    EXPECT_TRUE(open(before)) << section << " freed opens " << before;
  }
}

TEST_F(BlockSystems, TheChainFromTheMiddleRunsFromStationToStation) {
  // The haul's far end is the model's edge: its code is the approach's.
  ASSERT_NO_FATAL_FAILURE(ReadVariant({{"esr 12340", "esr 100"}, {Utf8(u8"Н3П'2"), Utf8(u8"Н3П'Л")}}, "[ИВЦ]\r\nЛ=200\r\n"));
  // The replaced esr line gives the station the code 100, and the approach Л, named after the
  // apostrophe in the last section, gets 200 from the [ИВЦ] setting. That is where the pair (100,
  // 200) below comes from.
  const DbAddr n1 = Object("Н1П", 1), n2 = Object("Н2П", 1), n3 = Object("Н3П'Л", 1);
  HaulChain chain;
  int32_t a = -1, b = -1;
  // Building starts at the middle section, so the chain must grow in both directions to hold all
  // three sections. The end codes are delivered twice, through the pointers and in the chain's own
  // fields, and both are checked.
  chain.Build(n2, &a, &b);
  EXPECT_EQ(chain.sections, (std::vector<DbAddr>{n1, n2, n3}));
  EXPECT_EQ(std::pair(a, b), std::pair(100, 200));
  EXPECT_EQ(std::pair(chain.codeA, chain.codeB), std::pair(100, 200));

  // The starting value 99 differs from every expected answer, so a 0 below proves that
  // NeighboursOf wrote it.
  DbAddr previous = 99, next = 99;
  chain.NeighboursOf(n1, &previous, &next);
  EXPECT_EQ(std::pair(previous, next), std::pair(DbAddr{0}, n2)) << "the first section has no previous";
  chain.NeighboursOf(n3, &previous, &next);
  EXPECT_EQ(std::pair(previous, next), std::pair(n2, DbAddr{0}));
  chain.TurnToStart(200);
  EXPECT_EQ(chain.sections, (std::vector<DbAddr>{n3, n2, n1})) << "turned to start at the other station";

  // The list is one shared instance, so the expected size of 1 also requires that no chain of an
  // earlier test is left in it.
  HaulChainList& list = HaulChainList::Instance();
  list.AddFor(n1);
  list.AddFor(n3);
  EXPECT_EQ(list.Chains().size(), 1u) << "a section of a chain adds none";
  // A station track belongs to no haul: the result is a chain without sections and with both codes
  // 0, not an error.
  const HaulChain track = HaulChainOfSection(Object("IП", 1));
  EXPECT_TRUE(track.sections.empty());
  EXPECT_EQ(std::pair(track.codeA, track.codeB), std::pair(0, 0));
  EXPECT_EQ(HaulFarEnd(n1), n3);
  EXPECT_EQ(HaulFarEnd(n3), n1);
}

TEST_F(BlockSystems, SetUpMakesOneAutomaticSetPerHaulTrack) {
  ASSERT_NO_FATAL_FAILURE(ReadVariant({}));
  SetUpBlockSets();
  EXPECT_FALSE(BlockMarkupFailed());
  // The odd track runs away from Березино, the even one towards it; the
  // haul leaves the drawing at Озёрная's end without an approach name.
  struct Track {
    const char *first, *last;
    int number;
    std::pair<int32_t, int32_t> stations;
  };
  int automatic = 0, semiAutomatic = 0;
  for (const BlockCell& cell : BlockCellList()) {
    // Records with a negative index are left out of the count. The comparisons below add 1 or 0 to
    // their counters.
    if (cell.At(BlockCell::kIndex) < 0) continue;
    automatic += cell.At(BlockCell::kKind) == kBlockAB;
    semiAutomatic += cell.At(BlockCell::kKind) == kBlockPB;
  }
  EXPECT_EQ(std::pair(automatic, semiAutomatic), std::pair(2, 1)) << "the two haul tracks and the siding";
  // The last pair holds the codes at ends A and B. The edge without an approach name has code 0,
  // so the odd track gives (12340, 0) and the even track, running the other way, (0, 12340).
  for (const Track& t : {Track{"Н1П", "Н3П'2", 1, {12340, 0}}, Track{"Ч3П", "Ч1П'2", 2, {0, 12340}}}) {
    const DbAddr first = Object(t.first, 1), last = Object(t.last, 1);
    BlockCell& cell = CellOf(first);
    EXPECT_EQ(cell.Kind(), kBlockAB) << t.first;
    EXPECT_EQ(cell.LampCount(), 3);
    EXPECT_EQ(BlockSetOfEndObject(last), BlockSetOfEndObject(first)) << "both ends in one record";
    EXPECT_EQ(cell.trackNumber, t.number);
    EXPECT_EQ(BlockKindOfObject(last), kBlockAB);
    for (DbAddr end : {first, last}) {
      recstore::ObjRec image{};
      ASSERT_TRUE(ReadObjectRecord(end, image));
      EXPECT_EQ(image.OBJ_BROKED, 1) << "marked as a block end";
    }
    EXPECT_EQ(Live(cell.At(44)), 1) << "lamp D";
    EXPECT_EQ(Live(cell.At(48)), 0) << "lamp D'";
    EXPECT_EQ(Live(cell.At(52)), 2) << "occupancy lamp: free";
    EXPECT_EQ(std::pair(cell.StationA(), cell.StationB()), t.stations) << t.first;
  }
  EXPECT_EQ(FindBlockSetByCodes(2, 0, 0), 0) << "no code asked: the first record";
  EXPECT_EQ(BlockMayEnter(0, Object("Н2П", 1)), 0) << "not an end: the haul-signal check, none here";
}

TEST_F(BlockSystems, TheBlockButtonOfAFreeHaulReversesItsDirection) {
  ASSERT_NO_FATAL_FAILURE(ReadVariant({}));
  SetUpBlockSets();
  const DbAddr end = Object("Н1П", 1);
  // A copy, not a reference: the button changes the record in place, and a reference would compare
  // the turned record with itself.
  const BlockCell before = CellOf(end);
  Send(Button("xН", 1), 1);
  const BlockCell after = CellOf(end);
  // A turn exchanges the fields of the two ends inside the same record. What At(20) held moves to
  // At(24) and the reverse, and likewise for 28 and 32, 44 and 48, 56 and 68.
  EXPECT_EQ(std::pair(after.At(20), after.At(24)), std::pair(before.At(24), before.At(20))) << "ends swapped";
  EXPECT_EQ(std::pair(after.At(28), after.At(32)), std::pair(before.At(32), before.At(28))) << "stations swapped";
  EXPECT_EQ(std::pair(after.At(44), after.At(48)), std::pair(before.At(48), before.At(44))) << "D and D' swapped";
  EXPECT_EQ(std::pair(after.At(56), after.At(68)), std::pair(before.At(68), before.At(56))) << "end buttons swapped";
  // The lamp indexes have changed places, so At(44) now names the lamp that was D' before. It must
  // be lit and the former D dark, which shows that the lamps follow the new direction as well as
  // the record.
  EXPECT_EQ(Live(after.At(44)), 1);
  EXPECT_EQ(Live(after.At(48)), 0);
  Send(Button("xН", 2), 1);
  EXPECT_EQ(CellOf(end).At(20), before.At(20)) << "the other end's button turns it back";

  // A train in the haul: the button does nothing.
  ASSERT_EQ(BlockTrainAtEnd(0, static_cast<DbAddr>(CellOf(end).EndA()), 1, 1001), 0);
  // Taken after the train has entered, so the comparison after the next press shows the effect of
  // the button alone.
  const BlockCell occupied = CellOf(end);
  EXPECT_EQ(occupied.At(8), 1);
  EXPECT_EQ(Live(occupied.At(52)), 1) << "occupancy lamp lit";
  Send(Button("xН", 1), 1);
  EXPECT_EQ(CellOf(end).At(20), occupied.At(20));
}

TEST_F(BlockSystems, AuxiliaryButtonsOfBothEndsTurnAnOccupiedHaul) {
  // The odd track's link routes get the auxiliary buttons xН1 and xН2 with
  // their lamps at both stations.
  auto end = [](const char8_t* at1, const char8_t* at2, const char8_t* lamp1, const char8_t* lamp2) {
    // The text for one station: two buttons and two one-bit lamps, with the positions as
    // parameters because the two stations lie at different places in the drawing.
    return Utf8(u8"  button xН1 at=") + Utf8(at1) + Utf8(u8"\n  button xН2 at=") + Utf8(at2) +
           Utf8(u8"\n  object xН1 type=9 nature=8 bits=1 states=0:0,1:10 at=") + Utf8(lamp1) +
           Utf8(u8"\n  object xН2 type=9 nature=8 bits=1 states=0:0,1:10 at=") + Utf8(lamp2) + "\n";
  };
  // The additions have to agree with one another: the buttons and lamps are declared at both
  // stations, the link routes must name the new buttons, and the index range grows from 131 to 140
  // along with the four new lamps.
  ASSERT_NO_FATAL_FAILURE(ReadVariant({
      {Utf8(u8"  button xН at=48,1\n"), Utf8(u8"  button xН at=48,1\n") + end(u8"47,1", u8"46,1", u8"47,2", u8"46,2")},
      {Utf8(u8"  button xН at=22,1\n"), Utf8(u8"  button xН at=22,1\n") + end(u8"21,1", u8"20,1", u8"21,2", u8"20,2")},
      {Utf8(u8"buttons=xН objects=Н1П"), Utf8(u8"buttons=xН,xН1,xН2 objects=Н1П")},
      {Utf8(u8"buttons=xН objects=Н3П'2@1"), Utf8(u8"buttons=xН,xН1,xН2 objects=Н3П'2@1")},
      {"indexes 101 131", "indexes 101 140"},
  }));
  SetUpBlockSets();
  BlockCell& cell = CellOf(Object("Н1П", 1));
  // Which station is end A depends on the direction of the haul, so it is read from the last byte
  // of the end-A button's name. With station 1 at end A, b is 2, and the reverse.
  const int a = static_cast<unsigned char>(EndAButtonName(Object("Н1П", 1)).back()), b = a == 1 ? 2 : 1;
  const int32_t endA = cell.EndA();
  Send(Button("xН1", a), 1);
  EXPECT_EQ(ObjectStateByName(Button("xН1", a)), 0) << "a free haul: the auxiliary buttons do nothing";
  ASSERT_EQ(BlockTrainAtEnd(0, static_cast<DbAddr>(endA), 1, 3001), 0);
  ASSERT_EQ(cell.Occupied(), 1);

  // The same press as before the train came in. Now that the haul is occupied it lights the lamp,
  // but the direction stays until the second button is pressed at the other end.
  Send(Button("xН1", a), 1);
  EXPECT_EQ(ObjectStateByName(Button("xН1", a)), 1) << "lit, waiting for the other end";
  EXPECT_EQ(cell.EndA(), endA);
  Send(Button("xН2", b), 1);
  EXPECT_EQ(ObjectStateByName(Button("xН1", a)), 0);
  EXPECT_EQ(ObjectStateByName(Button("xН2", b)), 0);
  EXPECT_EQ(cell.EndB(), endA) << "the other end's button 2 turns the occupied haul";
}

TEST_F(BlockSystems, RoutesHoldTheHaulAndFreedSectionsFreeIt) {
  ASSERT_NO_FATAL_FAILURE(ReadVariant({}));
  SetUpBlockSets();
  // A reference, so the checks below see what the calls do to the record without fetching it
  // again.
  BlockCell& cell = CellOf(Object("Н1П", 1));
  const DbAddr endA = static_cast<DbAddr>(cell.EndA()), endB = static_cast<DbAddr>(cell.EndB());
  const DbAddr holder = endA;
  EXPECT_EQ(BlockMayEnter(holder, endA), 0);
  // The third argument is 1 to take the haul and 0 to give it up; the last is the train number, 0
  // for a route. The result 0 means accepted.
  EXPECT_EQ(BlockTrainAtEnd(holder, endA, 1, 0), 0) << "a route into the haul holds it";
  EXPECT_EQ(cell.Holder(), static_cast<int32_t>(holder));
  EXPECT_EQ(Live(cell.At(52)), 1);
  // A refusal is not a plain flag: the result is the memory index of the object that stands in the
  // way, here the section that holds the haul.
  EXPECT_EQ(BlockMayEnter(endB, endB), ObjectMemoryIndex(holder)) << "held: refused at end B by the holder";
  EXPECT_EQ(BlockTrainAtEnd(holder, endA, 0, 0), 0) << "the route given up";
  EXPECT_EQ(cell.Holder(), 0);
  EXPECT_EQ(Live(cell.At(52)), 2);

  // The haul's sections occupied and freed again.
  const DbAddr middle = Object("Н2П", 1);
  // The middle section is neither end of the haul, so this checks that occupancy is tracked along
  // the whole chain and not just where trains enter.
  SetLive(middle, 1);
  RefreshBlockOccupancy(middle, 1);
  EXPECT_EQ(cell.Occupied(), 1);
  SetLive(middle, 0);
  RefreshBlockOccupancy(middle, 0);
  EXPECT_EQ(cell.Occupied(), 0) << "all sections free: the haul is free";
  EXPECT_EQ(Live(cell.At(52)), 2);
}

TEST_F(BlockSystems, ATrainPlacedAgainstTheDirectionIsReported) {
  ASSERT_NO_FATAL_FAILURE(ReadVariant({}));
  SetUpBlockSets();
  BlockCell& cell = CellOf(Object("Ч3П", 1));
  const DbAddr endA = static_cast<DbAddr>(cell.EndA()), endB = static_cast<DbAddr>(cell.EndB());
  // The accepted placement also occupies the haul, as the next line checks. The second one, at end
  // B, gives 1 and a message with the train number.
  EXPECT_EQ(CheckTrainPlacementOnBlock(endA, 1001), 0) << "along the direction";
  EXPECT_EQ(cell.Occupied(), 1);
  EXPECT_EQ(CheckTrainPlacementOnBlock(endB, 2002), 1);
  EXPECT_EQ(LastBox(), Utf8(u8"АБ в противоположном направлении\n для поезд N 2002\n\n"));
  EXPECT_EQ(CheckTrainPlacementOnBlock(0, 7), 1) << "no section: no test";
}

TEST_F(BlockSystems, OneWayBlockStopsATrainAtEndB) {
  // The first letter of the block button selects the kind: x gives the automatic block, y the
  // one-way block. Both texts must change, the declaration and the routes' button lists, or the
  // routes would name a button that does not exist.
  ASSERT_NO_FATAL_FAILURE(ReadVariant({{Utf8(u8"button xН"), Utf8(u8"button yН")}, {Utf8(u8"buttons=xН"), Utf8(u8"buttons=yН")}}));
  SetUpBlockSets();
  BlockCell& cell = CellOf(Object("Н1П", 1));
  ASSERT_EQ(cell.Kind(), kBlockOneWay);
  const DbAddr endA = static_cast<DbAddr>(cell.EndA()), endB = static_cast<DbAddr>(cell.EndB());
  // An index above 0 is needed for the checks below to mean something, because a refusal returns
  // this index and 0 stands for admission.
  ASSERT_GT(cell.At(44), 0);
  EXPECT_EQ(BlockTrainAtEnd(0, endB, 1, 2001), cell.At(44)) << "stopped by lamp D";
  EXPECT_EQ(BlockMayEnter(endA, endB), cell.At(44));
  // The refused train must leave no trace; the haul becomes occupied only after the entry at end A
  // below.
  EXPECT_EQ(cell.Occupied(), 0);
  EXPECT_EQ(BlockMayEnter(Object("3СП", 1), endA), 0) << "end A, not held, a holder asking: admitted";
  EXPECT_EQ(BlockTrainAtEnd(0, endA, 1, 2001), 0);
  EXPECT_EQ(cell.Occupied(), 1);
}

TEST_F(BlockSystems, SemiAutomaticEndAButtonGivesConsent) {
  ASSERT_NO_FATAL_FAILURE(ReadVariant({{Utf8(u8"button xН"), Utf8(u8"button bН")}, {Utf8(u8"buttons=xН"), Utf8(u8"buttons=bН")}}));
  SetUpBlockSets();
  BlockCell& cell = CellOf(Object("Н1П", 1));
  ASSERT_EQ(cell.Kind(), kBlockPB);
  EXPECT_EQ(cell.LampCount(), 2);
  const std::string endAButton = EndAButtonName(Object("Н1П", 1));
  const int32_t consentA = cell.At(44);
  ASSERT_GT(consentA, 0);
  // The lamp is put out first, so that the lit state after the press comes from the button and not
  // from the set-up.
  SetObjectState(consentA, 0);
  const int32_t endA = cell.EndA();
  HandleBlockButton(endAButton, 1, 0);
  EXPECT_EQ(Live(consentA), 1) << "consent lamp A lit";
  EXPECT_EQ(cell.EndA(), endA) << "no direction change";
  HandleBlockButton(endAButton, 1, 0);
  EXPECT_EQ(Live(consentA), 1);
  EXPECT_EQ(cell.EndA(), endA) << "pressed again: nothing changes";
  // A route enters at end B with the consent: the haul is taken.
  const DbAddr endB = static_cast<DbAddr>(cell.EndB());
  // The consent is used up by the entry: its lamp goes out and the occupancy lamp lights, so a
  // further entry would need a new consent.
  EXPECT_EQ(BlockTrainAtEnd(endB, endB, 1, 0), 0);
  EXPECT_EQ(Live(consentA), 0);
  EXPECT_EQ(Live(cell.At(52)), 1) << "occupancy lamp A";
}

TEST_F(BlockSystems, TheSidingsBlockButtonGivesConsentThroughTheSink) {
  ASSERT_NO_FATAL_FAILURE(ReadVariant({}));
  SetUpBlockSets();
  BlockCell& cell = CellOf(Object("ПБП", 2));
  ASSERT_EQ(cell.Kind(), kBlockPB);
  recstore::ObjRec consent{};
  // The lookup returns 0 when the name is unknown and otherwise also fills the record, whose
  // HARD_POS is the lamp's place in the live memory.
  ASSERT_NE(FindObjectRecordByName(Button("ДС", 2), &consent), 0u);
  EXPECT_EQ(Live(consent.HARD_POS), 0) << "no consent after the set-up";
  Send(Button("bП", 2), 1);
  EXPECT_EQ(Live(consent.HARD_POS), 1) << "consent given";
  EXPECT_EQ(cell.At(44), qz::Value(consent.HARD_POS)) << "the consent lamp is end A's";
  Send(Button("bП2", 2), 1);
  EXPECT_EQ(Live(consent.HARD_POS), 0) << "button 2 takes the consent back";
}

TEST_F(BlockSystems, DirectionButtonsAndAliasesOfTheBlockButton) {
  // Березино gets the direction button kН on the odd track's end section
  // and xН2, a second button of a route equal to xН's link route.
  ASSERT_NO_FATAL_FAILURE(ReadVariant(
      {{Utf8(u8"  button xЧ at=48,9\n"),
        Utf8(u8"  button xЧ at=48,9\n  button kН at=47,1\n  button xН2 at=47,9\n"
             "  object kН type=9 nature=8 bits=1 states=0:0,1:10 at=47,2\n")},
       {Utf8(u8"  route type=4 buttons=xЧ objects=Ч3П,ОЧ,ПЧ,ЗЧ\n"),
        Utf8(u8"  route type=4 buttons=xЧ objects=Ч3П,ОЧ,ПЧ,ЗЧ\n  route type=4 buttons=kН objects=Н1П\n"
             "  route type=4 buttons=xН2 objects=Н1П,ОН,ПН,ЗН\n")}}));
  SetUpBlockSets();
  const DbAddr end = Object("Н1П", 1);
  recstore::ObjRec lamp{};
  ASSERT_NE(FindObjectRecordByName(Button("kН", 1), &lamp), 0u);
  BlockCell& cell = CellOf(end);
  // Either end is accepted, since the section may be end A or end B depending on the direction of
  // the haul.
  EXPECT_TRUE(cell.DirLampA() == lamp.HARD_POS || cell.DirLampB() == lamp.HARD_POS) << "the lamp is attached";
  // The three records are the two haul tracks and the siding. The added routes with kН and xН2 lie
  // on a haul that has its record already, so a fourth would mean that they were taken for hauls
  // of their own.
  EXPECT_EQ(BlockCellList().size(), 3u) << "no record of its own: the haul has one";

  const DbAddr endA = static_cast<DbAddr>(cell.EndA());
  // The entry must be possible before the lamp is lit, or the refusal below would prove nothing. A
  // positive result is a refusal; 0 and negative values are not.
  ASSERT_LE(BlockMayEnter(0, endA), 0);
  Send(Button("kН", 1), 1);
  ASSERT_EQ(Live(lamp.HARD_POS), 1);
  EXPECT_EQ(BlockMayEnter(0, endA), qz::Value(lamp.HARD_POS)) << "a lit direction lamp stops every entry";
  EXPECT_EQ(BlockTrainAtEnd(0, static_cast<DbAddr>(cell.EndB()), 1, 5), qz::Value(lamp.HARD_POS));
  Send(Button("kН", 1), 0);
  EXPECT_LE(BlockMayEnter(0, endA), 0);

  const int32_t before = cell.EndA();
  Send(Button("xН2", 1), 1);
  EXPECT_EQ(cell.EndB(), before) << "the alias turns the haul as its block button does";
}

TEST_F(BlockSystems, DispatcherPermissionLetsButton1AndTheBlockButtonTurnTheHaul) {
  // The odd track with dispatcher permission: at each end the block button
  // wН, button 1 wН1 and the permission lamp РОН with its button.
  const std::string end1 = Utf8(u8"  button wН1 at=47,1\n  button РОН at=46,1\n"
                                u8"  object РОН type=9 nature=8 bits=1 states=0:0,1:10 at=46,2\n");
  const std::string end2 = Utf8(u8"  button wН1 at=21,1\n  button РОН at=20,1\n"
                                u8"  object РОН type=9 nature=8 bits=1 states=0:0,1:10 at=20,2\n");
  // The letter w selects the kind with dispatcher permission, and the link routes also take in
  // button 1 and the lamp РОН. The replaced route texts are longer than the button name alone
  // because the lamp has to go right after the section.
  ASSERT_NO_FATAL_FAILURE(ReadVariant({
      {Utf8(u8"  button xН at=48,1\n"), Utf8(u8"  button wН at=48,1\n") + end1},
      {Utf8(u8"  button xН at=22,1\n"), Utf8(u8"  button wН at=22,1\n") + end2},
      {Utf8(u8"buttons=xН objects=Н1П,ОН,ПН,ЗН"), Utf8(u8"buttons=wН,wН1 objects=Н1П,РОН,ОН,ПН,ЗН")},
      {Utf8(u8"buttons=xН objects=Н3П'2@1,ЗН@1,ПН@1,ОН@1"), Utf8(u8"buttons=wН,wН1 objects=Н3П'2@1,РОН,ЗН@1,ПН@1,ОН@1")},
      {"indexes 101 131", "indexes 101 140"},
  }));
  SetUpBlockSets();
  BlockCell& cell = CellOf(Object("Н1П", 1));
  ASSERT_EQ(cell.Kind(), kBlockDncPermit);
  const std::string endAName = EndAButtonName(Object("Н1П", 1));
  // The helper returns an empty name when the record cannot be read, and back() of an empty string
  // is undefined, so this check must come first.
  ASSERT_FALSE(endAName.empty());
  const int a = static_cast<unsigned char>(endAName.back()), b = a == 1 ? 2 : 1;
  // The indexes are saved before the haul turns. Afterwards the record's fields have changed
  // places, while permitB still names the same physical lamp for the last check.
  const int32_t lampD = cell.At(44), permitB = cell.At(60), endA = cell.EndA();
  ASSERT_GT(permitB, 0);
  ASSERT_EQ(Live(lampD), 1);

  // The order of the presses is what is tested: button 1 at end A does nothing until the other end
  // has the permission, then it makes lamp D blink, and only after that does the block button at
  // the other end turn the haul.
  Send(Button("wН1", a), 1);
  EXPECT_EQ(Live(lampD), 1) << "no permission of the other end: nothing";
  Send(Button("РОН", b), 1);
  EXPECT_EQ(Live(permitB), 1) << "the dispatcher's permission";
  Send(Button("wН1", a), 1);
  // 129 is 128 + 1: the lit state 1 with the bit 128 added for blinking.
  EXPECT_EQ(Live(lampD), 129) << "lamp D blinks";
  Send(Button("wН", b), 1);
  EXPECT_EQ(cell.EndB(), endA) << "the block button of the other end turns the haul";
  EXPECT_EQ(Live(permitB), 0) << "a direction change puts out the permissions";
}

TEST_F(BlockSystems, SetunBlockPairsWithOneButtonPerEndAndShowsTheHaulOnLampD) {
  // Besides the letter z, the replacements take the lamp ПН out of both link routes, which leaves
  // this kind with two lamps instead of three.
  ASSERT_NO_FATAL_FAILURE(ReadVariant({
      {Utf8(u8"button xН"), Utf8(u8"button zН")},
      {Utf8(u8"buttons=xН objects=Н1П,ОН,ПН,ЗН"), Utf8(u8"buttons=zН objects=Н1П,ОН,ЗН")},
      {Utf8(u8"buttons=xН objects=Н3П'2@1,ЗН@1,ПН@1,ОН@1"), Utf8(u8"buttons=zН objects=Н3П'2@1,ЗН@1,ОН@1")},
  }));
  SetUpBlockSets();
  BlockCell& cell = CellOf(Object("Н1П", 1));
  ASSERT_EQ(cell.Kind(), kBlockSetun);
  EXPECT_EQ(cell.LampCount(), 2);
  EXPECT_NE(cell.At(52), 0);
  EXPECT_NE(cell.At(56), 0) << "both ends' block buttons in one record";
  const int32_t lampD = cell.At(44), endA = cell.EndA();
  EXPECT_EQ(Live(lampD), 2) << "a free haul";
  Send(Button("zН", 1), 1);
  EXPECT_EQ(cell.EndB(), endA) << "turned by the block button";
  // lampD still names the lamp that was D before the turn and is now dark, while At(44) names the
  // new lamp D, which shows 2 for a free haul. Once a route holds the haul, the same lamp shows 1.
  EXPECT_EQ(Live(lampD), 0);
  EXPECT_EQ(Live(cell.At(44)), 2);
  const DbAddr newEndA = static_cast<DbAddr>(cell.EndA());
  EXPECT_EQ(BlockTrainAtEnd(newEndA, newEndA, 1, 0), 0) << "a route holds the haul";
  EXPECT_EQ(Live(cell.At(44)), 1);
  Send(Button("zН", 2), 1);
  EXPECT_EQ(cell.EndA(), static_cast<int32_t>(newEndA)) << "a held haul is not turned";
}

TEST_F(BlockSystems, DifferentTrackNumbersStopTheSetUp) {
  // Only the far section changes its stage, from 1 to 3, so the two ends of one haul track carry
  // different track numbers.
  ASSERT_NO_FATAL_FAILURE(ReadVariant(
      {{Utf8(u8"object Н3П'2 type=1 nature=1 bits=2 states=0:7,1:12,2:15 length=1500 stage=1"),
        Utf8(u8"object Н3П'2 type=1 nature=1 bits=2 states=0:7,1:12,2:15 length=1500 stage=3")}}));
  // In this style the child process starts the program anew and runs this test from its beginning,
  // so it reads the variant itself before it dies. The parent's state is not touched.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The text is a regular expression: [13] matches one character, 1 or 3, so the message may name
  // the two track numbers in either order.
  EXPECT_DEATH(SetUpBlockSets(), Utf8(u8"неправильно размечен путь перегона\r\nосн. комплект - путь [13] : повторитель - путь [13]"));
}

TEST_F(BlockSystems, SavedCellsRoundTripAndDamagedOnesAreRefused) {
  ASSERT_NO_FATAL_FAILURE(ReadVariant({}));
  SetUpBlockSets();
  const std::string saved = BlockCellsSaveBlock();
  ASSERT_EQ(saved.size(), BlockCellList().size() * 108);
  const std::vector<BlockCell> kept = BlockCellList();
  // Zeroing keeps the number of records, so this first restore has to fill existing ones. The
  // second, after the list is cut to one record, has to add the missing ones too.
  for (BlockCell& cell : BlockCellList()) std::memset(&cell, 0, sizeof cell);
  std::string error;
  ASSERT_TRUE(BlockCellsRestoreBlock(saved, error)) << error;
  EXPECT_EQ(BlockCellsSaveBlock(), saved) << "byte for byte";
  BlockCellList().resize(1);
  ASSERT_TRUE(BlockCellsRestoreBlock(saved, error));
  EXPECT_EQ(BlockCellsSaveBlock(), saved) << "a shorter list is appended to";

  // Works on a copy, so the cases do not affect one another. The offset counts bytes from the
  // start of the block; the offsets used, 0, 4 and 12, all lie within the first record of 108
  // bytes.
  auto damaged = [&saved](int offset, int32_t value) {
    std::string block = saved;
    std::memcpy(block.data() + offset, &value, sizeof value);
    return block;
  };
  struct Case {
    const char* what;
    std::string block;
  };
  const Case cases[] = {
      {"unknown kind", damaged(4, 5)},
      {"lamp count of no kind", damaged(0, 7)},
      {"index of another record", damaged(12, 7)},
      {"cut short", saved.substr(0, saved.size() - 1)},
  };
  for (const Case& c : cases) {
    // Cleared so that the message checked below must come from this case and not from the one
    // before.
    error.clear();
    EXPECT_FALSE(BlockCellsRestoreBlock(c.block, error)) << c.what;
    EXPECT_EQ(error, "Ошибка при загрузке сохраненной игры") << c.what;
    // A refusal must leave the list as it was, so a restore may not change records before the
    // block has been found valid.
    EXPECT_EQ(BlockCellsSaveBlock(), saved) << c.what << ": the list stays";
  }
}

}  // namespace
