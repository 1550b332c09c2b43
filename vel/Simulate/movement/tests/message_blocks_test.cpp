// The rolling units' message blocks: their heap-block form, its reading
// inside the bytes, and the driver's situations that become blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Se/StationIdentity.h"
#include "movement/CPe.h"
#include "Net/MsgBlocks.h"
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

// The block a workstation reads from the heap block's data.
std::unique_ptr<CBaseMsgBlock> ReadBack(const std::string& heap, size_t cut = std::string::npos) {
  const std::string data = heap.substr(4, cut);
  return MsgBlockFromPacked(reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

TEST(MessageBlocks, TheDataSizeCountsKindPartAndEachTextWithItsZero) {
  struct Case {
    std::unique_ptr<CBaseMsgBlock> block;
    int32_t size;
  };
  Case cases[3] = {{std::make_unique<CTxtMsgBlock>("a"), 4 + 0 + 2},
                   {std::make_unique<CPeMsgBlock>(2, 7, "a"), 4 + 4 + 2},
                   {std::make_unique<CPeObjMsgBlock>(7, 9, "bc"), 4 + 8 + 3}};
  for (const Case& c : cases) {
    const std::string packed = SizedBlock(*c.block);
    EXPECT_EQ(DataSize(packed), c.size) << "kind " << c.block->kind;
    EXPECT_EQ(packed.size(), static_cast<size_t>(c.size) + 4);
    EXPECT_EQ(PackedBlockKind(packed), c.block->kind);
  }
  EXPECT_TRUE(SizedBlock(CTxtMsgBlock()).empty()) << "two empty texts make no block";
}

TEST(MessageBlocks, AnObjectBlockCarriesTheObjectBeforeTheUnitAndTheTextsComeBack) {
  CPeObjMsgBlock sent(2001, 0x01020304, "second");
  sent.caption = "first";
  const std::string packed = SizedBlock(sent);
  qz::ByteReader in(packed);
  in.Skip(4);
  EXPECT_EQ(in.I32(), 3);
  EXPECT_EQ(in.I32(), 0x01020304);
  EXPECT_EQ(in.I32(), 2001);
  EXPECT_EQ(in.View(7), std::string_view("second\0", 7)) << "the text travels before the caption";

  const std::unique_ptr<CBaseMsgBlock> back = ReadBack(packed);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->kind, 3);
  EXPECT_EQ(static_cast<const CPeObjMsgBlock&>(*back).object, 0x01020304);
  EXPECT_EQ(static_cast<const CPeObjMsgBlock&>(*back).value, 2001);
  EXPECT_EQ(back->caption, "first");
  EXPECT_EQ(back->text, "second");

  // Without a caption the driver's caption is read.
  const std::unique_ptr<CBaseMsgBlock> alone = ReadBack(SizedBlock(CTxtMsgBlock("Неразгон")));
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->text, "Неразгон");
  EXPECT_EQ(alone->caption, ResourceText(kTextDriverMessageCaption).narrow);
}

// A block cut anywhere is read without going past its bytes: a kind that
// cannot be told gives no block, the texts are never longer than what came.
TEST(MessageBlocks, EveryCutBlockIsReadInsideItsBytes) {
  CTxtMsgBlock text("text one", "text two");
  const std::string packed[] = {SizedBlock(text), SizedBlock(CPeMsgBlock(2, 5, "t")),
                                SizedBlock(CPeObjMsgBlock(2, 1, "only"))};
  for (const std::string& whole : packed) {
    const size_t data = whole.size() - 4;
    for (size_t cut = 0; cut < data; ++cut) {
      const std::unique_ptr<CBaseMsgBlock> block = ReadBack(whole, cut);
      if (cut < 4) {
        EXPECT_FALSE(block) << "cut at " << cut;
        continue;
      }
      ASSERT_TRUE(block) << "cut at " << cut;
      EXPECT_EQ(block->kind, PackedBlockKind(whole));
      EXPECT_LE(block->text.size(), cut) << "cut at " << cut;
    }
  }
}

// A heap block whose size names more bytes than came is refused whole: a
// workstation shows nothing of a block cut on its way.
TEST(MessageBlocks, AHeapBlockCutAnywhereIsRefused) {
  CPeMsgBlock unit(2, 5, "text two");
  unit.caption = "text one";
  const std::string blocks[] = {SizedBlock(CTxtMsgBlock("a")), SizedBlock(unit),
                                SizedBlock(CPeObjMsgBlock(2, 1, "only"))};
  for (const std::string& whole : blocks) {
    const int32_t kind = PackedBlockKind(whole);
    for (size_t cut = 0; cut < whole.size(); ++cut)
      EXPECT_FALSE(MsgBlockFromSized(std::string_view(whole).substr(0, cut))) << "kind " << kind << ", cut at " << cut;
    const std::unique_ptr<CBaseMsgBlock> back = MsgBlockFromSized(whole);
    ASSERT_TRUE(back) << "kind " << kind;
    EXPECT_EQ(back->kind, kind);
    // Bytes after the block are not read into it.
    const std::unique_ptr<CBaseMsgBlock> followed = MsgBlockFromSized(whole + "tail");
    ASSERT_TRUE(followed) << "kind " << kind;
    EXPECT_EQ(followed->text, back->text);
    EXPECT_EQ(followed->caption, back->caption);
  }
  // A size beyond what came, even by a long way.
  std::string beyond = blocks[0];
  beyond[3] = '\x7f';
  EXPECT_FALSE(MsgBlockFromSized(beyond));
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
  EXPECT_EQ(stations, (std::vector<int32_t>{StationCodeByIndex(1)})) << "the station by its code";
  // Kinds 15 and 19 and kinds without a name give no message here.
  for (int kind : {15, 19, 21}) EXPECT_TRUE(SituationMessage(driven, kind, 0, stations).empty()) << kind;
  // A unit off the track has no place.
  CPe off(UnitOfMembers(3003, "L", 0));
  off.FEATURES |= kPeHasLocomotive;
  EXPECT_TRUE(SituationMessage(off, 1, 0, stations).empty());
}

}  // namespace
