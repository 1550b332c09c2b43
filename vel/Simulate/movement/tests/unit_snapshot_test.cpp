/*
 * Checks the fixed-layout snapshot of a unit, from its raw bytes up to the texts and remote
 * procedures that work on units. Most tests store a unit record with Standing, connect locomotives
 * and wagons with AddMember, condense both with SnapshotOf and compare the result with values
 * worked out from the members. The procedure tests pass a number or an address with a buffer and
 * watch how the caller's size limits what is written. Store, language, simulation clock, team mode
 * and exchange mode are shared state, so SetUp must run before records or texts are used, and a
 * test that depends on a mode sets it first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Net/ModelInterface.h"
#include "Net/TeamFeature.h"
#include "Se/SeGlobal.h"
#include "Simulate/SimulationClock.h"
#include "movement/CPe.h"
#include "movement/ConsistItem.h"
#include "movement/UnitKindNames.h"
#include "movement/UnitSnapshot.h"
#include "qzlib/Packed.h"
#include "recstore/engine.h"
#include "unit_fixture.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

using recstore::DbAddr;

// Expected strings come from the text resources instead of being spelled out, so they follow the
// language that SetUp loads.
std::string Text(uint32_t id) { return ResourceText(id).narrow; }

// Compares the structure as raw bytes, because its 944-byte layout is what is exchanged:
// inserting, reordering or padding a field shifts the offsets below and fails here. It needs no
// store and so no fixture.
TEST(UnitSnapshotLayout, ClearedIsZeroButTheTractionCodesAndNoSpeedLimit) {
  UnitSnapshot s;
  // Filled with a non-zero pattern first, so that a byte which Clear leaves untouched shows up in
  // the comparison as 0x5A.
  std::memset(static_cast<void*>(&s), 0x5A, sizeof s);
  s.Clear();
  std::vector<uint8_t> expected(944, 0);
  // Five traction groups of 88 bytes follow each other from offset 25, each with its own code 4
  // bytes in. Group 2, for example, has its code at 25 + 176 + 4 = 205.
  for (int32_t code = 0; code < 5; ++code) std::memcpy(&expected[25 + 88 * code + 4], &code, 4);
  const int32_t none = -1;
  // The speed limit takes the last four bytes, 940 to 943. It is -1 when there is none, so that 0
  // is not mistaken for "no limit".
  std::memcpy(&expected[940], &none, 4);
  std::vector<uint8_t> bytes(944);
  std::memcpy(bytes.data(), &s, sizeof s);
  EXPECT_EQ(bytes, expected);

  // The record's fields where other workstations read them.
  s.record.NOMER_PE = 0x01020304;
  s.record.TIP_PE = 7;
  s.record.T_BEG = 0x11223344;
  s.record.FEATURES = 0x55667788;
  s.record.TIME_CHECK_UP = 0x0A0B0C0D;
  s.record.ESR1_CHECK_UP = 0x1A1B1C1D;
  s.record.ESR2_CHECK_UP = 0x2A2B2C2D;
  std::memcpy(bytes.data(), &s, sizeof s);
  // Read through memcpy because offsets such as 545 are not multiples of 4, so a direct int32_t
  // access would be misaligned.
  const auto at = [&](size_t offset) {
    int32_t v;
    std::memcpy(&v, &bytes[offset], 4);
    return v;
  };
  // The record starts at 545; subtracting that gives a field's place within it. ESR2_CHECK_UP, at
  // 732 - 545 = 187, takes the last four bytes of the 191 that procedure 1 hands out as the record
  // alone.
  EXPECT_EQ(at(545), 0x01020304);
  EXPECT_EQ(bytes[572], 7);
  EXPECT_EQ(at(676), 0x11223344);
  EXPECT_EQ(at(716), 0x55667788);
  EXPECT_EQ(at(720), 0x0A0B0C0D);
  EXPECT_EQ(at(728), 0x1A1B1C1D);
  EXPECT_EQ(at(732), 0x2A2B2C2D);

  // The target is not cleared beforehand: Copy alone has to set all of its bytes, or memcmp finds
  // the difference.
  UnitSnapshot copy;
  copy.Copy(s);
  EXPECT_EQ(std::memcmp(&copy, &s, sizeof s), 0);
}

// Adds to the sample store the helpers that build a unit with members and take its snapshot. The
// helpers return store addresses, so several units may share a number, as the loops over cases do
// with 2001.
class UnitSnapshotTest : public SampleUnitsFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SampleUnitsFixture::SetUp());
    LoadLanguage(25);
  }
  // KindNamesPlainAndDetailed ends with team mode 1. The mode outlives the fixture object, so it
  // is put back here before the next test asks for a kind name.
  void TearDown() override {
    SetTeamMode(0);
    SampleUnitsFixture::TearDown();
  }

  // A unit standing on 4П of Березино.
  DbAddr Standing(int32_t number, int kind, int32_t features) {
    // Fields not set here stay zero: there is no SG_PE and both distances to the joint are 0. Head
    // and tail share one section. T_BEG 900 is the moment from which the unit counts as started,
    // and LEN_PE 100 is stored as it is, whatever members are added later.
    recstore::PeRec pe{};
    pe.NOMER_PE = number;
    pe.TIP_PE = static_cast<char>(kind);
    pe.VBAD_PE = -1;
    pe.LEN_PE = 100;
    pe.G_PE = pe.H_PE = A("4П");
    pe.T_BEG = 900;
    pe.FEATURES = features;
    std::memcpy(pe.INDEX_PE, "2001 12 3", 9);
    return Create(pe);
  }
  // Connect takes neither record nor owner, so it relies on the current ones. The new record's
  // address is kept and made current again after the owner is chosen, which keeps the result
  // independent of what SetCurrentOwner does to the current record. A failing ASSERT leaves only
  // this helper; the calling test runs on.
  template <class R>
  static void AddMember(DbAddr unit, const R& record) {
    ASSERT_EQ(recstore::CreateRecord(record), 0);
    DbAddr at = 0;
    recstore::GetCurrentRecord(&at);
    ASSERT_EQ(recstore::SetCurrentOwner(recstore::WL_SET, unit), 0);
    ASSERT_EQ(recstore::SetCurrentRecord(at), 0);
    ASSERT_EQ(recstore::Connect(recstore::WL_SET), 0);
  }
  // The series is copied without its terminator into a zeroed record, so a short one is padded
  // with zeros. It must fit TIP_LOK. The traction code selects the group of the summary that
  // counts the locomotive: 0 to 4 have one, other codes do not.
  static recstore::LokRec Locomotive(int32_t number, const char* series, int16_t traction) {
    recstore::LokRec l{};
    l.NOMER_LOK = number;
    std::memcpy(l.TIP_LOK, series, std::strlen(series));
    l.POD_LOK = traction;
    l.LEN_LOK = 20;
    return l;
  }
  // Netto 0 makes the wagon an empty one, anything above a loaded one. The value is narrowed to
  // char, so keep it at 127 or below where char is signed.
  static recstore::WagRec Wagon(int32_t number, int netto, char mark = 0) {
    recstore::WagRec w{};
    w.NOMER_WAG = number;
    w.NETTO_WAG = static_cast<char>(netto);
    w.LEN_WAG = 14;
    w.HREN_WAG = mark;
    return w;
  }
  // Clear comes before Fill so that the traction codes and the speed limit of -1 are in place. The
  // result is a picture of one moment: after a change of members or clock a new snapshot has to be
  // taken.
  static UnitSnapshot SnapshotOf(DbAddr unit) {
    UnitSnapshot s;
    s.Clear();
    s.Fill(CPe(unit), "");
    return s;
  }
};

TEST_F(UnitSnapshotTest, FillSummarisesTheMembersAndTheTrack) {
  const DbAddr unit = Standing(2001, 0, kPeHasLocomotive);
  // Nine electric locomotives: the eight latest numbers, newest first; a
  // series seen twice is listed once.
  for (int32_t i = 1; i <= 9; ++i) AddMember(unit, Locomotive(100 + i, i % 2 ? "VL80" : "CHS7", 0));
  AddMember(unit, Locomotive(7, "TEM2", 1));
  AddMember(unit, Locomotive(8, "ODD", 9));  // no group of that code: counted in the length only
  AddMember(unit, Wagon(51234567, 0));
  AddMember(unit, Wagon(61234567, 60, 0x02));
  AddMember(unit, Wagon(1234567, 30));

  // Two further locomotives, of codes 1 and 9, and three wagons are in the set beside the nine
  // electric ones.
  const UnitSnapshot s = SnapshotOf(unit);
  // "Latest" is the order of the unit's members.
  std::vector<int32_t> numbers;
  std::vector<std::string> series;
  // Walks the set as the summary does and keeps code 0 only. With members connected in front of
  // earlier ones this meets 109 first and 101 last, so the expectations below hold for the set's
  // real order and not for the order of the AddMember calls.
  for (const CPe::Member& m : CPe(unit).Members()) {
    recstore::LokRec l{};
    if (m.type != recstore::LOK_REC || recstore::SetCurrentRecord(m.address) != 0 || recstore::ReadRecord(l) != 0 ||
        l.POD_LOK != 0)
      continue;
    numbers.push_back(l.NOMER_LOK);
    const std::string one(l.TIP_LOK, 4);
    if (std::find(series.begin(), series.end(), one) == series.end()) series.push_back(one);
  }
  ASSERT_EQ(numbers.size(), 9u);
  const LocomotiveGroup& electric = s.info.groups[0];
  EXPECT_EQ(qz::Value(electric.count), 9);
  // Each number met goes to the front of eight places. The ninth, 101, lands in place 0 and pushes
  // out 109, the first one met, while the count still says 9.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(qz::Value(electric.numbers[i]), numbers[8 - i]) << i;
  ASSERT_EQ(series.size(), 2u);
  // A new series also goes to the front, but a repeated one does not move. VL80 is met first and
  // CHS7 second, so CHS7 leads although the last locomotive met is a VL80 again.
  EXPECT_EQ(std::string(electric.series[0], 4), series[1]);
  EXPECT_EQ(std::string(electric.series[1], 4), series[0]);
  EXPECT_EQ(electric.series[2][0], 0);
  EXPECT_EQ(qz::Value(s.info.groups[1].count), 1);
  EXPECT_EQ(qz::Value(s.info.groups[1].numbers[0]), 7);
  EXPECT_EQ(qz::Value(s.info.wagons), 3);
  // The three wagons are split twice, independently: by load into 1 empty and 2 loaded, and by
  // number into 2 with eight digits and 1 other, the seven-digit 1234567.
  EXPECT_EQ(qz::Value(s.info.emptyWagons), 1);
  EXPECT_EQ(qz::Value(s.info.loadedWagons), 2);
  EXPECT_EQ(qz::Value(s.info.numberedWagons), 2);
  EXPECT_EQ(qz::Value(s.info.otherWagons), 1);
  // 220 + 42 = 262, summed over the members. The eleventh locomotive is the one with code 9, which
  // no group counts; the unit's own LEN_PE of 100 plays no part.
  EXPECT_EQ(qz::Value(s.info.length), 11 * 20 + 3 * 14);
  EXPECT_EQ(s.info.mark, 1);

  EXPECT_EQ(qz::Value(s.record.NOMER_PE), 2001);
  EXPECT_EQ(std::string(s.headObject.OBJNAME, 2), "4П");
  // Standing puts head and tail on the same section, so both object blocks must be identical
  // copies.
  EXPECT_EQ(std::memcmp(&s.headObject, &s.tailObject, sizeof s.headObject), 0);
  const recstore::ObjRec none{};
  EXPECT_EQ(std::memcmp(&s.secondHeadObject, &none, sizeof none), 0) << "no SG_PE, no block";
  EXPECT_EQ(s.ready, 1) << "started in the past, on track, with a locomotive";
  EXPECT_EQ(s.bare, 0);
  EXPECT_EQ(s.isFree, 1);
  EXPECT_EQ(s.inArea, 1);
  EXPECT_EQ(s.sound, 1);
  EXPECT_EQ(qz::Value(s.speedLimit), -1) << "no speed warning exists";
  EXPECT_TRUE(s.IsIdleWithWagons());
  EXPECT_TRUE(PeSnapshotCanStart(s));
  EXPECT_FALSE(PeSnapshotCanStop(s));

  // A locomotive alone is bare, so not free; one that starts later is not
  // ready.
  const DbAddr bare = Standing(3, 1, kPeHasLocomotive);
  AddMember(bare, Locomotive(55, "TEM2", 1));
  UnitSnapshot b = SnapshotOf(bare);
  EXPECT_EQ(b.bare, 1);
  EXPECT_EQ(b.isFree, 0);
  // One second before T_BEG. The snapshot is taken again because ready is fixed when Fill runs.
  SimSecond() = 899;
  b = SnapshotOf(bare);
  EXPECT_EQ(b.ready, 0);
}

TEST_F(UnitSnapshotTest, TextsOfTheKindsAndTheComposition) {
  struct Case {
    int kind;
    int32_t features;
    bool withIndex;
    std::string text;
  } cases[] = {
      {0, kPeHasLocomotive, false, Text(kTextKindTrain) + " №2001"},
      {0, kPeHasLocomotive, true, Text(kTextKindTrain) + " №2001 <2001-12-3>"},
      {1, 0, false, Text(kTextKindShunting)},
      {1, 0, true, Text(kTextKindShunting) + " <2001-12-3>"},
      {1, kPeHasLocomotive, false, Text(kTextKindShunting) + " №55"},
      // Kind 3 has no name on a stand-alone workstation.
      {3, kPeHasLocomotive, false, " №2001"},
  };
  // The locomotive 55 is added in each case, even where the features lack kPeHasLocomotive. The
  // flag and not the member decides: without it the shunting unit gets no number. With it, it is
  // named after locomotive 55 and not after its own number 2001.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const DbAddr unit = Standing(2001, c.kind, c.features);
    AddMember(unit, Locomotive(55, "TEM2", 1));
    EXPECT_EQ(SnapshotOf(unit).Text(c.withIndex), c.text);
  }

  const DbAddr group = Standing(12, 7, kPeHasLocomotive);
  AddMember(group, Wagon(51234567, 0));
  UnitSnapshot s = SnapshotOf(group);
  EXPECT_EQ(s.KindText(true), "группа вагонов");
  EXPECT_EQ(s.KindText(false), "");
  // The composition lists locomotives only, so a group of wagons gives no text even with
  // kPeHasLocomotive set.
  EXPECT_EQ(s.CompositionText(), "");

  const DbAddr hauled = Standing(2002, 0, kPeHasLocomotive);
  AddMember(hauled, Locomotive(1, "VL80", 0));
  AddMember(hauled, Locomotive(2, "TEM2", 1));
  AddMember(hauled, Locomotive(3, "TEM2", 1));
  s = SnapshotOf(hauled);
  // One line for each traction code in use, in the order of the codes, each ended by a line break.
  // Series are not listed unless the settings ask for them.
  EXPECT_EQ(s.CompositionText(),
            Text(kTextTractionElectric) + "1\r\n" + Text(kTextTractionDiesel) + "2\r\n");
  EXPECT_EQ(s.SpeedLimitText(), "");
  // Set by hand, since no speed warning exists in the store; the text depends on this field alone.
  // At -1 it was empty.
  s.speedLimit = 40;
  char limit[128];
  std::snprintf(limit, sizeof limit, Text(kTextSpeedLimit).c_str(), 40);
  EXPECT_EQ(s.SpeedLimitText(), std::string(limit) + "\r\n");
}

TEST_F(UnitSnapshotTest, TractionCodesZeroAndOneMergeWithTheSetting) {
  // The two settings are appended to those the store needs, and must be in force before the text
  // is made.
  ASSERT_NO_FATAL_FAILURE(UseSettings(StoreSettings() +
                                      "[ТренажерНастройка]\r\nПоезднойЛокТултип=1\r\nСерияЛокомотиваТултип=1\r\n"));
  const DbAddr hauled = Standing(2002, 0, kPeHasLocomotive);
  AddMember(hauled, Locomotive(1, "VL80", 0));
  AddMember(hauled, Locomotive(2, "TEM2", 1));
  AddMember(hauled, Locomotive(3, "2TE10", 2));
  const UnitSnapshot s = SnapshotOf(hauled);
  // Codes 0 and 1 are added up to 2 under the electric name with the series of both groups in one
  // list. Code 2 keeps a line of its own.
  EXPECT_EQ(s.CompositionText(),
            Text(kTextTractionElectric) + "2 (TEM2,VL80)\r\n" + Text(kTextTractionSteam) + "1 (2TE10)\r\n");
}

// KindName needs just the kind, the features and the team mode, so the records here are never
// stored. Plain names exist for kinds 0 and 1 only. The detailed ones also look at the locomotive
// flag: kind 0 without it is named as wagons, while kind 9 keeps its name without it.
TEST_F(UnitSnapshotTest, KindNamesPlainAndDetailed) {
  struct Case {
    int kind;
    int32_t features;
    std::string plain, detailed;
  } cases[] = {
      {0, kPeHasLocomotive, Text(kTextKindTrain), Text(kTextKindTrain)},
      {0, 0, Text(kTextKindTrain), Text(kTextKindWagons)},  // no locomotive
      {1, kPeHasLocomotive, Text(kTextKindShunting), Text(kTextKindShunting)},
      {3, kPeHasLocomotive, "", Text(kTextKindWagons)},
      {4, kPeHasLocomotive, "", Text(kTextKindLocomotive)},
      {8, kPeHasLocomotive, "", Text(kTextKindRecoveryTrain)},
      {9, 0, "", Text(kTextKindWorkTrain)},
      {5, kPeHasLocomotive, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    recstore::PeRec pe{};
    pe.TIP_PE = static_cast<char>(c.kind);
    pe.FEATURES = c.features;
    SetTeamMode(0);
    EXPECT_EQ(KindName(pe), c.plain);
    SetTeamMode(1);
    EXPECT_EQ(KindName(pe), c.detailed);
  }
  int length = -7;
  const std::string shunting = Text(kTextKindShunting);
  // The name only has to start the text: " 12" is left over, and length tells the caller where
  // that rest begins.
  EXPECT_EQ(KindByName((shunting + " 12").c_str(), &length), 1);
  EXPECT_EQ(length, static_cast<int>(shunting.size()));
  length = -7;
  EXPECT_EQ(KindByName("nothing of the kind", &length), -1);
  // Without a match the length is not written, so a caller must look at the returned kind first.
  EXPECT_EQ(length, -7);
}

TEST_F(UnitSnapshotTest, DescriptionTexts) {
  // Builds a new unit for each call and returns its description; ok receives the function's own
  // answer, which an empty text alone does not reveal.
  const auto describe = [&](int kind, int32_t features, int locomotives, int empty, int loaded, bool& ok) {
    const DbAddr unit = Standing(2001, kind, features);
    for (int i = 0; i < locomotives; ++i) AddMember(unit, Locomotive(60 + i, "TEM2", 1));
    for (int i = 0; i < empty; ++i) AddMember(unit, Wagon(51234560 + i, 0));
    for (int i = 0; i < loaded; ++i) AddMember(unit, Wagon(61234560 + i, 50));
    // Starts with a leftover text, so that an expected "" proves the function replaces the old
    // contents, also when it answers false.
    std::string text = "old";
    ok = UnitDescriptionText(text, SnapshotOf(unit), true);
    return text;
  };
  const std::string shunting = Text(kTextShuntingDescription), mark = Text(kTextLocomotivesShort);
  bool ok = false;
  // Outside the simulation modes the counts are shown.
  SetExchangeMode(Exchange::Field);
  SeGlobal().SetModelCommandSink(false);
  // After the plus sign come empty and loaded wagons, here 2/0. A single locomotive shows the mark
  // without a figure, three show "3" before it, and the wagon part disappears when there are none.
  EXPECT_EQ(describe(1, kPeHasLocomotive, 1, 2, 0, ok), shunting + " (" + mark + "+2/0)");
  EXPECT_EQ(describe(1, kPeHasLocomotive, 0, 0, 0, ok), shunting + " ()");
  EXPECT_EQ(describe(1, kPeHasLocomotive, 3, 1, 1, ok), shunting + " (3" + mark + "+1/1)");
  EXPECT_EQ(describe(1, kPeHasLocomotive, 2, 0, 0, ok), shunting + " (2" + mark + ")");
  // A train gets no counts here, yet the call succeeds: the text is empty and ok stays true,
  // unlike the train in a simulation mode at the end.
  EXPECT_EQ(describe(0, kPeHasLocomotive, 1, 0, 0, ok), "");
  EXPECT_TRUE(ok);
  // In a simulation mode the kind decides.
  SetExchangeMode(Exchange::Local);
  SeGlobal().SetModelCommandSink(true);
  EXPECT_EQ(describe(8, kPeHasLocomotive, 1, 0, 0, ok), "");  // kind 8 has no plain name
  EXPECT_EQ(describe(1, kPeHasLocomotive, 1, 2, 0, ok), shunting + " (" + mark + "+2/0)");
  // Without the locomotive flag the plain kind name replaces the counts, although two wagons are
  // there to be counted.
  EXPECT_EQ(describe(1, 0, 0, 2, 0, ok), Text(kTextKindShunting));
  EXPECT_TRUE(ok);
  EXPECT_EQ(describe(0, kPeHasLocomotive, 1, 0, 0, ok), "") << "no train categories yet";
  EXPECT_FALSE(ok);
}

// Procedure 65: a scenario input may concern only a numbered, indexed,
// unwrecked unit on the track that is not braking to a stop outside a
// siding; an address of another record is no unit.
// The information line: kind name, name and ":", the train's locomotive
// numbers after "Л. №", the wagons when there are any, the length.
TEST_F(UnitSnapshotTest, InfoTextNamesTheTrainsLocomotivesItsWagonsAndItsLength) {
  const std::string wagons = Text(kTextInfoWagons), length = " " + Text(kTextInfoLength) + " 100" + Text(kTextInfoMetres);
  // With an empty word the comparisons below would still match and prove nothing about the wagons
  // part.
  ASSERT_FALSE(wagons.empty());
  const DbAddr train = Standing(2001, 0, kPeHasLocomotive);
  AddMember(train, Locomotive(1507, "ВЛ10", 0));
  AddMember(train, Wagon(50000001, 20));
  AddMember(train, Wagon(50000002, 0));
  const std::string trainText = CPe(train).InfoText();
  // The length shown is LEN_PE, 100, and not the sum of the members, which would be 20 + 2 * 14 =
  // 48.
  EXPECT_EQ(trainText, KindName(CPe(train).Record()) + " 2001: Л. №1507 " + wagons + "2" + length);
  EXPECT_NE(trainText.find("Л. №1507"), std::string::npos);

  // Five locomotives alone: no wagons part (the numbers in the summary's
  // order, the last one met first); a shunting unit is named by its first
  // locomotive and has no locomotive numbers part.
  const DbAddr engines = Standing(2003, 0, kPeHasLocomotive);
  for (int32_t n = 1; n <= 5; ++n) AddMember(engines, Locomotive(3000 + n, "ЧС2", 0));
  EXPECT_EQ(CPe(engines).InfoText(),
            KindName(CPe(engines).Record()) + " 2003: Л. №3001,3002,3003,3004,3005" + length);
  // The unit's own number 51 must not appear; 4001 takes its place.
  const DbAddr shunter = Standing(51, 1, kPeHasLocomotive);
  AddMember(shunter, Locomotive(4001, "ЧМЭ3", 1));
  AddMember(shunter, Wagon(1234, 0));
  EXPECT_EQ(CPe(shunter).InfoText(), KindName(CPe(shunter).Record()) + " 4001: " + wagons + "1" + length);
}

TEST_F(UnitSnapshotTest, ScenarioChecksConcernOnlyLiveUnitsOnTheTrack) {
  struct Case {
    const char* name;
    int32_t number, features;
    bool indexed, onTrack;
    int32_t answer;
  } cases[] = {
      {"a train", 2001, kPeHasLocomotive, true, true, 1},
      {"a wrecked train", 2002, kPeHasLocomotive | kPeWrecked, true, true, 0},
      {"without index", 2003, kPeHasLocomotive, false, true, 0},
      {"off the track", 2004, kPeHasLocomotive, true, false, 0},
      {"braking to a stop", 2005, kPeHasLocomotive | kPeStopBraking, true, true, 0},
      {"braking in a siding", 2006, kPeHasLocomotive | kPeStopBraking | kPeInSiding, true, true, 1},
  };
  for (const Case& c : cases) {
    const DbAddr unit = Standing(c.number, 0, c.features);
    // A working copy of the record: the edits below change its fields in memory, not directly the
    // stored ones.
    CPe view(unit);
    if (!c.indexed) std::memset(view.INDEX_PE, 0, sizeof view.INDEX_PE);
    if (!c.onTrack) view.G_PE = view.H_PE = 0;
    // The procedure gets only an address, so the edits in view have to be in the store by then.
    // This is the one call on view between them and the check.
    ASSERT_TRUE(view.CheckJointDistance());
    EXPECT_EQ(rpccheckScenarioPe(static_cast<int32_t>(unit), ""), c.answer) << c.name;
  }
  EXPECT_EQ(rpccheckScenarioPe(0, ""), 0);
  EXPECT_EQ(rpccheckScenarioPe(static_cast<int32_t>(A("4П")), ""), 0) << "a section is no unit";
}

TEST_F(UnitSnapshotTest, RemoteProceduresAnswerSnapshotsWithinTheCallersSize) {
  const DbAddr freight = Standing(2001, 0, kPeHasLocomotive);
  AddMember(freight, Locomotive(55, "CHS7", 0));
  const DbAddr second = Standing(1, 1, kPeHasLocomotive);
  AddMember(second, Locomotive(56, "TEM2", 1));
  Standing(3000, 0, kPeHasLocomotive);

  // Procedure 1: the snapshot, the record alone, or nothing.
  struct Case {
    int32_t number, size, answer, sizeAfter;
  } cases[] = {{2001, 944, 1, 944}, {2001, 191, 1, 191}, {4444, 944, 0, 0}, {2001, 100, 0, 100}};
  // The size selects the answer: 944 the whole snapshot, 191 the bare record, anything else a
  // refusal. A refused size comes back unchanged as 100, whereas an unknown number sets it to 0,
  // so a caller can tell the two apart.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.number << " size " << c.size);
    std::vector<char> buffer(1000, 'x');
    int32_t size = c.size;
    EXPECT_EQ(rpcgetPeRecord(c.number, &size, buffer.data(), ""), c.answer);
    EXPECT_EQ(size, c.sizeAfter);
    if (c.answer == 1) {
      int32_t number;
      // In the whole snapshot the record begins at 545; sent alone it begins at 0, with NOMER_PE
      // as its first field.
      std::memcpy(&number, buffer.data() + (c.size == 944 ? 545 : 0), 4);
      EXPECT_EQ(number, 2001);
      EXPECT_EQ(buffer[static_cast<size_t>(c.size)], 'x') << "nothing beyond the size";
    }
  }

  // Procedure 135: only the size 944 and a unit with a number.
  std::vector<char> one(944);
  EXPECT_EQ(rpcgetPeSnapshot(static_cast<int32_t>(freight), 944, one.data(), ""), 1);
  UnitSnapshot s;
  std::memcpy(&s, one.data(), sizeof s);
  EXPECT_EQ(qz::Value(s.info.groups[0].numbers[0]), 55);
  // Unlike procedure 1, this one does not fall back to the bare record for 191.
  EXPECT_EQ(rpcgetPeSnapshot(static_cast<int32_t>(freight), 191, one.data(), ""), 0);
  EXPECT_EQ(rpcgetPeSnapshot(0, 944, one.data(), ""), 0);

  // Procedure 128: the units of Березино in number order, as many as fit;
  // the count of all of them, also with no room at all.
  const int32_t station = o_base(A("4П")).StationNumber();
  // With no room and no buffer this only counts, which lets a caller size the buffer for a second
  // call.
  EXPECT_EQ(rpcgetStationPeSnapshot(station, 0, nullptr, 0, ""), 3);
  // Room for two snapshots and 16 bytes over. The third unit does not fit and must not be written
  // in part.
  std::vector<char> room(944 * 2 + 16, 'x');
  EXPECT_EQ(rpcgetStationPeSnapshot(station, 944, room.data(), 0, ""), 3);
  std::memcpy(&s, room.data(), sizeof s);
  // Unit 1 was created after 2001, so its first place comes from the sorting by number.
  EXPECT_EQ(qz::Value(s.record.NOMER_PE), 1);
  EXPECT_EQ(room[944], 'x') << "nothing written beyond the caller's size";
  EXPECT_EQ(rpcgetStationPeSnapshot(station, 944 * 2 + 16, room.data(), 0, ""), 3);
  std::memcpy(&s, room.data() + 944, sizeof s);
  EXPECT_EQ(qz::Value(s.record.NOMER_PE), 2001);
  EXPECT_EQ(room[944 * 2], 0) << "the rest of the buffer is cleared";
  EXPECT_EQ(rpcgetStationPeSnapshot(station + 1, 944, room.data(), 0, ""), 0) << "another station";
}

// Procedures 26 and 27: the consist summary that the snapshot carries, by
// address or number, cut to the caller's size; bytes beyond the summary
// are zero, and a unit that is not there leaves the reset summary.
TEST_F(UnitSnapshotTest, TheConsistSummaryIsAnsweredWithinTheCallersSize) {
  const DbAddr unit = Standing(2001, 0, kPeHasLocomotive);
  AddMember(unit, Locomotive(55, "CHS7", 0));
  AddMember(unit, Wagon(51234567, 0));
  AddMember(unit, Wagon(1234567, 30, 0x02));
  const UnitSnapshot expected = SnapshotOf(unit);
  ASSERT_EQ(qz::Value(expected.info.wagons), 2);
  // The reset summary is not all zeros: each traction group keeps its code, so the failing cases
  // compare with this and not with a zeroed block.
  UnitInfoPart reset;
  PeInfoRecordClear(reset);
  const auto bytes = [](const void* at, size_t n) {
    const char* b = static_cast<const char*>(at);
    return std::vector<char>(b, b + n);
  };
  struct Case {
    const char* what;
    bool byNumber;
    int32_t unit, size, answer;
  } cases[] = {
      {"by address, whole", false, static_cast<int32_t>(unit), 545, 1},
      {"by address, the older size", false, static_cast<int32_t>(unit), 440, 1},
      {"by address, more room", false, static_cast<int32_t>(unit), 600, 1},
      {"by number, whole", true, 2001, 545, 1},
      {"by number, one byte", true, 2001, 1, 1},
      {"an unknown number", true, 4444, 545, 0},
      {"no address", false, 0, 545, 0},
      {"a section's address", false, static_cast<int32_t>(A("4П")), 545, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One guard byte behind the caller's size stays 'x' unless the procedure writes too far.
    std::vector<char> out(static_cast<size_t>(c.size) + 1, 'x');
    EXPECT_EQ(c.byNumber ? rpcgetPeInfo(c.unit, c.size, out.data()) : rpcgetPeInfoAt(c.unit, c.size, out.data()),
              c.answer);
    // The part to compare ends at the smaller of size and summary. For size 600 that is 545 bytes,
    // and the remaining 55 must be zero; for 440 it is the first 440 and nothing is left to clear.
    const size_t n = std::min<size_t>(static_cast<size_t>(c.size), sizeof(UnitInfoPart));
    EXPECT_EQ(bytes(out.data(), n), bytes(c.answer ? static_cast<const void*>(&expected.info) : &reset, n));
    for (size_t i = n; i < static_cast<size_t>(c.size); ++i) ASSERT_EQ(out[i], 0) << i;
    EXPECT_EQ(out[static_cast<size_t>(c.size)], 'x') << "nothing beyond the size";
  }
}

// Procedures 3 and 4: the train information is one 60-byte item a member
// and a joint before a member marked as separated from the one before; a
// buffer that does not take them all gets nothing, and the length needed
// comes back either way.
TEST_F(UnitSnapshotTest, TheTrainInformationIsCopiedWholeOrNotAtAll) {
  const DbAddr unit = Standing(2001, 0, kPeHasLocomotive);
  AddMember(unit, Locomotive(55, "CHS7", 0));
  AddMember(unit, Wagon(51234567, 0));
  AddMember(unit, Wagon(1234567, 30, 0x02));
  AddMember(unit, Locomotive(56, "CHS7", 0));
  // Four members and one joint, the latter because of the wagon with mark 0x02.
  constexpr int32_t kNeeded = 5 * 60;
  struct Case {
    const char* what;
    bool byNumber;
    int32_t unit, room, answer, length;
    bool copied;
  } cases[] = {
      {"by number, room for all", true, 2001, kNeeded, 1, kNeeded, true},
      {"by address, more room", false, static_cast<int32_t>(unit), kNeeded + 60, 1, kNeeded, true},
      {"one byte short", true, 2001, kNeeded - 1, 1, kNeeded, false},
      {"the length asked alone", false, static_cast<int32_t>(unit), 0, 1, kNeeded, false},
      {"an unknown number", true, 4444, kNeeded, 0, kNeeded, false},
      {"no address", false, 0, kNeeded, 0, kNeeded, false},
      {"a section's address", false, static_cast<int32_t>(A("4П")), kNeeded, 0, kNeeded, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<char> out(static_cast<size_t>(c.room) + 1, 'x');
    int32_t length = c.room;
    EXPECT_EQ(c.byNumber ? rpcgetPeTrainInfo(c.unit, &length, out.data()) : rpcgetPeTrainInfoAt(c.unit, &length, out.data()),
              c.answer);
    // An answer of 1 does not mean that the items were copied. With room for 299 bytes the answer
    // is 1, the length 300 and the buffer untouched, so a caller has to compare the length with
    // its room. On answer 0 the length stays as passed in.
    EXPECT_EQ(length, c.answer ? c.length : c.room);
    const size_t written = c.copied ? static_cast<size_t>(kNeeded) : 0;
    // Checks both sides at once: bytes before written must differ from 'x', the rest must still be
    // 'x'. This needs items without a byte of 0x78, so choose new numbers and names here with that
    // in mind.
    for (size_t i = 0; i < out.size(); ++i)
      ASSERT_EQ(out[i] == 'x', i >= written) << "byte " << i;
  }
}

// The items in the order of the members: kinds by load and mark, the
// joint before the separated wagon, the keys and values counted along, the
// train's fields on every unit item, and the names cut to 19 characters.
TEST_F(UnitSnapshotTest, TheConsistItemsDescribeTheMembersInOrder) {
  const DbAddr unit = Standing(2001, 0, kPeHasLocomotive);
  // Its mark 0x02 calls for the joint, and its 20 characters are one more than a name of 19 with
  // terminator can hold.
  recstore::WagRec noted = Wagon(1234567, 30, 0x02);
  std::memcpy(noted.PRIMETS_WAG, "ABCDEFGHIJKLMNOPQRST", 20);  // 20 characters, no terminator
  // A member connected to the unit's set comes before the ones it has.
  AddMember(unit, Locomotive(56, "CHS7", 7));
  AddMember(unit, noted);
  AddMember(unit, Wagon(51234567, 0, 0x01));
  AddMember(unit, Locomotive(55, "CHS7", 4));
  // Room for eight items, of which five are filled; the length goes in as 480 and comes back as
  // 300.
  std::vector<ConsistItem> items(8);
  int32_t length = static_cast<int32_t>(items.size() * sizeof(ConsistItem));
  ASSERT_EQ(rpcgetPeTrainInfo(2001, &length, reinterpret_cast<char*>(items.data())), 1);
  ASSERT_EQ(length, static_cast<int32_t>(5 * sizeof(ConsistItem)));
  // The reverse of the order of adding: 55, 51234567, 1234567, 56. The joint takes the key and
  // index of the wagon behind it, 10002 and 2, without using them up, and carries the train number
  // 2001 as its value, so the members still count 1 to 4.
  const struct {
    int32_t kind, key, index, value, number;
    std::string name;
  } expected[] = {
      {0, 10000, 0, 1, 55, ResourceText(kTextKindOfUseFour).narrow},
      {4, 10001, 1, 2, 51234567, ""},
      {5, 10002, 2, 2001, 0, ""},
      {1, 10002, 2, 3, 1234567, "ABCDEFGHIJKLMNOPQRS"},
      {0, 10003, 3, 4, 56, ""},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const ConsistItem item = items[i];
    EXPECT_EQ(qz::Value(item.kind), expected[i].kind);
    EXPECT_EQ(qz::Value(item.key), expected[i].key);
    EXPECT_EQ(qz::Value(item.index), expected[i].index);
    EXPECT_EQ(qz::Value(item.value), expected[i].value);
    EXPECT_EQ(qz::Value(item.unitNumber), expected[i].number);
    EXPECT_EQ(std::string(item.name), expected[i].name);
    EXPECT_EQ(item.state, 4);
    const bool joint = expected[i].kind == kConsistJoint;
    // A joint belongs to no member: record and number of the train are zero in it, and it has no
    // text, although its value holds 2001.
    EXPECT_EQ(qz::Value(item.trainRecord), joint ? 0 : static_cast<int32_t>(unit));
    EXPECT_EQ(qz::Value(item.trainNumber), joint ? 0 : 2001);
    EXPECT_EQ(ConsistItemText(item), joint ? "" : std::to_string(expected[i].value));
  }
}

}  // namespace
