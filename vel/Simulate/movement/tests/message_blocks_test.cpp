// The rolling units' message blocks: their packed form, its reading with
// every damage refused, and the driver's situations that become blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "movement/CPe.h"
#include "movement/MessageBlocks.h"
#include "qzlib/ByteImage.h"
#include "unit_fixture.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

int32_t DataSize(const std::string& packed) {
  qz::ByteReader in(packed);
  return in.I32();
}

TEST(MessageBlocks, TheDataSizeCountsKindPartAndEachTextWithItsZero) {
  struct Case {
    std::unique_ptr<CBaseMsgBlock> block;
    int32_t size;
  };
  Case cases[3] = {{std::make_unique<CTxtMsgBlock>(1, "a", ""), 4 + 0 + 2},
                   {std::make_unique<CPeMsgBlock>(7, "a", ""), 4 + 4 + 2},
                   {std::make_unique<CPeObjMsgBlock>(9, 7, "a", "bc"), 4 + 8 + 2 + 3}};
  for (const Case& c : cases) {
    const std::string packed = c.block->Pack();
    EXPECT_EQ(DataSize(packed), c.size) << "kind " << c.block->kind;
    EXPECT_EQ(packed.size(), static_cast<size_t>(c.size) + 4);
  }
  EXPECT_TRUE(CTxtMsgBlock(1, "", "").Pack().empty()) << "two empty texts make no block";
}

TEST(MessageBlocks, AnObjectBlockCarriesTheObjectBeforeTheUnitAndTheTextsComeBack) {
  const std::string packed = CPeObjMsgBlock(0x01020304, 2001, "first", "second").Pack();
  qz::ByteReader in(packed);
  in.Skip(4);
  EXPECT_EQ(in.I32(), 3);
  EXPECT_EQ(in.I32(), 0x01020304);
  EXPECT_EQ(in.I32(), 2001);
  EXPECT_EQ(in.View(7), std::string_view("second\0", 7)) << "text 2 travels first";

  const CPeObjMsgBlock back(packed);
  ASSERT_TRUE(back.Valid());
  EXPECT_EQ(back.kind, 3);
  EXPECT_EQ(back.object, 0x01020304);
  EXPECT_EQ(back.unitValue, 2001);
  EXPECT_EQ(back.text1, "first");
  EXPECT_EQ(back.text2, "second");

  // Without text 2 the one text is read as text 2, and text 1 is the
  // driver's caption.
  const CTxtMsgBlock alone(CTxtMsgBlock(1, "Неразгон", "").Pack());
  ASSERT_TRUE(alone.Valid());
  EXPECT_EQ(alone.text2, "Неразгон");
  EXPECT_EQ(alone.text1, ResourceText(kTextDriverMessageCaption).narrow);
}

TEST(MessageBlocks, EveryCutOrDamagedBlockIsRefused) {
  const std::string packed[] = {CTxtMsgBlock(1, "text one", "text two").Pack(),
                                CPeMsgBlock(5, "t", "").Pack(),
                                CPeObjMsgBlock(1, 2, "", "only").Pack()};
  for (const std::string& whole : packed) {
    const int32_t kind = PackedBlockKind(whole);
    for (size_t cut = 0; cut < whole.size(); ++cut) {
      const std::string part = whole.substr(0, cut);
      const bool valid = kind == 1   ? CTxtMsgBlock(part).Valid()
                         : kind == 2 ? CPeMsgBlock(part).Valid()
                                     : CPeObjMsgBlock(part).Valid();
      EXPECT_FALSE(valid) << "kind " << kind << " cut at " << cut;
    }
  }
  // A size prefix within the bytes whose text has no zero, and one that
  // leaves no room for the part.
  std::string noZero = packed[0];
  noZero.back() = 'x';
  noZero[noZero.size() - 10] = 'x';
  EXPECT_FALSE(CTxtMsgBlock(noZero).Valid());
  qz::ByteWriter shortPart;
  shortPart.I32(6);
  shortPart.I32(3);
  shortPart.Bytes("a", 2);
  EXPECT_FALSE(CPeObjMsgBlock(shortPart.Out()).Valid());
  const CPeObjMsgBlock damaged(shortPart.Out());
  EXPECT_EQ(damaged.kind, 0);
  EXPECT_TRUE(damaged.text1.empty() && damaged.text2.empty());
}

TEST(MessageBlocks, SituationNamesCoverKindsThreeToNineteen) {
  EXPECT_STREQ(UnitSituationName(3), "Неразгон");
  EXPECT_STREQ(UnitSituationName(11), "ВсталПередОкном");
  EXPECT_STREQ(UnitSituationName(19), "ПоездГотовПоявлению");
  for (int kind : {0, 1, 2, 20, -1, 100}) EXPECT_EQ(UnitSituationName(kind), nullptr) << kind;
}

class Situations : public SampleUnitsFixture {};

TEST_F(Situations, TheRawRecordCutsItsTextsInsideTheirFields) {
  const CPe unit(UnitOfMembers(2001 | kPeNumberMarker, "LW", A("3П")));
  const std::string block = RawSituationBlock(unit, 1, 77, std::string(150, 'p'), std::string(2000, 'd'));
  ASSERT_EQ(block.size(), 4 + sizeof(UnitSituationRecord));
  EXPECT_EQ(DataSize(block), 1166);
  UnitSituationRecord record{};
  std::memcpy(&record, block.data() + 4, sizeof record);
  EXPECT_EQ(record.number, 2001) << "without the marker bit";
  EXPECT_EQ(record.kind, 1);
  EXPECT_EQ(record.value, 77);
  EXPECT_EQ(record.empty[0], '\0');
  EXPECT_EQ(std::string(record.place), std::string(99, 'p'));
  EXPECT_EQ(std::string(record.detail), std::string(1023, 'd'));
}

TEST_F(Situations, OnlyAUnitWithTractionOrOfKindNineReportsItsSituation) {
  const CPe wagons(UnitOfMembers(3001, "WW", A("3П")));
  CPe driven(UnitOfMembers(3002, "LW", A("3П")));
  driven.FEATURES |= kPeHasLocomotive;
  driven.CheckJointDistance();
  std::vector<int32_t> stations;
  for (int kind : {1, 2, 5}) {
    EXPECT_TRUE(SituationMessage(wagons, kind, 0, stations).empty()) << kind;
  }
  const std::string raw = SituationMessage(driven, 2, 0, stations);
  ASSERT_EQ(DataSize(raw), 1166);
  UnitSituationRecord record{};
  std::memcpy(&record, raw.data() + 4, sizeof record);
  EXPECT_EQ(record.kind, 2);
  EXPECT_EQ(record.number, 3002);
  EXPECT_EQ(stations, (std::vector<int32_t>{1}));
  // Kinds 15 and 19 and kinds without a name give no message here.
  for (int kind : {15, 19, 21}) EXPECT_TRUE(SituationMessage(driven, kind, 0, stations).empty()) << kind;
  // A unit off the track has no place.
  CPe off(UnitOfMembers(3003, "L", 0));
  off.FEATURES |= kPeHasLocomotive;
  EXPECT_TRUE(SituationMessage(off, 1, 0, stations).empty());
}

}  // namespace
