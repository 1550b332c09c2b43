// The telesignal tables, the per-bit processing, the logic network and the
// decoders, on tables built here the way the station data builds them.
#include "Uart/Telesignals.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Uart/ChannelExchange.h"
#include "Uart/DcNeva.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "testsupport/support.h"

namespace {

// Sets up empty global tables and 64 state bytes, indexed by object number. Tests bind bits to
// objects, feed data in and read the outcome from memory_.
class TelesignalFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    UartTsReset();
    SetErrorFolder(dir_.path().string());
    ASSERT_TRUE(ProfileSetFile(dir_.Write("ambrin.ini", "[настройка]\r\n").c_str()));
    memory_.assign(64, 0);
  }
  void TearDown() override {
    UartTsReset();
    ProfileSetFile("");
    SetErrorFolder("");
  }
  // A view on memory_, not a copy: what the code under test writes can be read there at once.
  UartImage Image() { return UartImage(memory_); }
  std::string SeriousErr() { return dir_.Exists("serious.err") ? dir_.Read("serious.err") : std::string(); }
  // A one-bit telesignal of `object` at `bit` of `subscriber`, as the table
  // build makes it.
  static void Bind(uint16_t subscriber, int32_t bit, uint16_t object, uint8_t logic = 0, uint8_t setOnly = 0) {
    TsTable& t = UartTs().Open(subscriber);
    ASSERT_TRUE(t.AddInterval(bit, bit + 1));
    // The binding is looked up after the interval was added, because adding can join intervals and
    // move their content. Intervals of a variant are passed over, since they may cover the same
    // bits.
    for (TsInterval& i : t.intervals)
      if (i.Contains(bit) && i.variant == kTsCommon) {
        TsBinding& b = *i.Binding(bit);
        b.object = object;
        b.mask = static_cast<uint8_t>(0x80 >> (bit % 8));
        // Equals 7 minus the bit's place in its byte: for bit 5 this is 18 % 8 = 2, which turns
        // the mask 0x04 into 0x01, the object's lowest bit.
        b.rotation = static_cast<uint8_t>((24 - bit % 8 - 1) % 8);
        b.logic = logic;
        b.setOnly = setOnly;
      }
  }
  static IO_tstamp_buffer Message(uint8_t kind, const std::vector<uint8_t>& bytes) {
    IO_tstamp_buffer b;
    b.fill(kind, bytes.data(), static_cast<int>(bytes.size()), 0);
    return b;
  }
  static IO_tstamp_buffer Word(uint8_t kind, uint32_t w) {
    uint8_t bytes[4];
    // Takes the bytes in the machine's order; on a little-endian machine the low byte of the word
    // comes first, as on the line.
    std::memcpy(bytes, &w, 4);
    return Message(kind, std::vector<uint8_t>(bytes, bytes + 4));
  }
  testsupport::TempFolder dir_;
  std::vector<uint8_t> memory_;
};

using TsTableTest = TelesignalFixture;

TEST_F(TsTableTest, CommonRangesGrowIntoOneAndKeepTheirBindings) {
  TsTable t(1);
  ASSERT_TRUE(t.AddInterval(8, 9));
  t.intervals[0].Binding(8)->object = 5;
  ASSERT_TRUE(t.AddInterval(20, 21));
  ASSERT_EQ(t.intervals.size(), 2u);
  // Touching both: they join, and the bindings stay at their bits.
  ASSERT_TRUE(t.AddInterval(9, 20));
  ASSERT_EQ(t.intervals.size(), 1u);
  EXPECT_EQ(t.intervals[0].first, 8);
  // The ranges [8, 9) and [20, 21) plus [9, 20) between them leave no gap, so one interval [8, 21)
  // remains.
  EXPECT_EQ(t.intervals[0].end, 21);
  EXPECT_EQ(+t.intervals[0].Binding(8)->object, 5);
  // Downward: the content moves with its bytes.
  ASSERT_TRUE(t.AddInterval(0, 8));
  EXPECT_EQ(t.intervals[0].first, 0);
  // Bit 8 was in the first cell and is now in the second, since the interval begins a byte
  // earlier. Its binding has to move along, or object 5 would answer to bit 0.
  EXPECT_EQ(+t.intervals[0].Binding(8)->object, 5);
  // Twenty-one bits from 0 take three bytes.
  EXPECT_EQ(t.intervals[0].cells.size(), 3u);
}

TEST_F(TsTableTest, AVariantLayoutIsChosenByTheFieldInTheData) {
  TsTable t(3);
  ASSERT_TRUE(t.DefineVariantField(0, 4));
  EXPECT_FALSE(t.DefineVariantField(40, 44)) << "a second field";
  // Bits 8..15 laid out under the variants 5 and 2, then common bits.
  ASSERT_TRUE(t.AddInterval(16, 24));
  t.AddVariantInterval(16, 20, 5);
  t.AddVariantInterval(16, 20, 2);
  // The field itself, the two variants and the common range.
  ASSERT_EQ(t.intervals.size(), 4u);
  EXPECT_EQ(t.intervals[1].variant, 2) << "equal first bits ordered by variant";
  EXPECT_EQ(t.intervals[2].variant, 5);
  EXPECT_EQ(t.intervals[3].variant, kTsCommon);
  EXPECT_FALSE(t.AddInterval(17, 18)) << "overlaps a variant interval";
  EXPECT_EQ(t.VariantValues(), (std::vector<uint8_t>{kTsVariantField, 2, 5, kTsCommon}));
  // Bits 8..15 laid out only under the variants: the field decides.
  t.intervals.resize(3);
  for (TsInterval& i : t.intervals)
    if (i.variant != kTsVariantField) i.Resize(8, 16);
  ASSERT_TRUE(t.AddInterval(20, 24));
  // The field's first bit is its least significant: 1010 on the line is 5.
  const uint8_t five[2] = {0xA0, 0x00};
  // 0100 on the line has just the field's second bit, which counts 2.
  const uint8_t two[2] = {0x40, 0x00};
  const int withFive = t.SelectForData(five, 2, 0, 8, 16);
  const int withTwo = t.SelectForData(two, 2, 0, 8, 16);
  ASSERT_GE(withFive, 0);
  ASSERT_GE(withTwo, 0);
  EXPECT_EQ(t.intervals[static_cast<size_t>(withFive)].variant, 5);
  EXPECT_EQ(t.intervals[static_cast<size_t>(withTwo)].variant, 2);
  // The data says 5, but the argument takes precedence over the field.
  EXPECT_EQ(t.SelectForData(five, 2, 0, 8, 16, 2), withTwo) << "a variant given by the caller";
  EXPECT_EQ(t.intervals[static_cast<size_t>(t.SelectForData(nullptr, 0, 0, 20, 24))].variant, kTsCommon)
      << "a common range needs no field";
  // The data covers bits 0 and 1 of a four-bit field. A partial value could pick a wrong layout,
  // so nothing is selected.
  EXPECT_EQ(t.SelectForData(five, 2, 0, 0, 2), -1) << "the data ends inside the field";
  EXPECT_EQ(t.SelectForData(nullptr, 0, 0, 8, 16), -1);
  const std::string log = SeriousErr();
  // The log counts subscribers from 0, so table 3 appears as 2.
  EXPECT_NE(log.find("Не хватает данных для поля ВАРИАНТ. Абонент=2 данные [0-2)"), std::string::npos) << log;
  EXPECT_NE(log.find("Отсутствуют данные для поля ВАРИАНТ. Абонент=2 данные [8-16)"), std::string::npos) << log;
  EXPECT_NE(log.find("Недопустимое(повторное?) описание поля ВАРИАНТ для абонента 2"), std::string::npos);
  EXPECT_NE(log.find("ошибка при добавлении интервала"), std::string::npos);
}

TEST_F(TsTableTest, SplitTrimAndTheIntervalsOfBits) {
  TsTable t(1);
  ASSERT_TRUE(t.AddInterval(0, 32));
  t.intervals[0].Binding(3)->object = 1;
  t.intervals[0].Binding(20)->object = 2;
  // Cuts [0, 32) at bit 16 and returns the index of the upper part. Each binding stays with its
  // bit: 3 below, 20 above.
  const int upper = t.Split(0, 16);
  ASSERT_EQ(upper, 1);
  EXPECT_EQ(t.intervals[0].end, 16);
  EXPECT_EQ(t.intervals[1].first, 16);
  EXPECT_EQ(+t.intervals[1].Binding(20)->object, 2);
  t.Trim(0);
  // Trimming leaves the span of the bits that have a binding, here bit 3 alone.
  EXPECT_EQ(t.intervals[0].first, 3);
  EXPECT_EQ(t.intervals[0].end, 4);
  EXPECT_EQ(+t.intervals[0].Binding(3)->object, 1);
  // Ranges that do not meet give an empty interval at the larger start: [0, 4) and [8, 12) give
  // [8, 8), not one with its end before its start. An empty range adds nothing to a union: [5, 5)
  // with [8, 12) stays [8, 12).
  struct Case {
    BitInterval a, b, meet, join;
  } cases[] = {{{0, 8}, {4, 12}, {4, 8}, {0, 12}},
               {{0, 4}, {8, 12}, {8, 8}, {0, 12}},
               {{5, 5}, {8, 12}, {8, 8}, {8, 12}}};
  for (const Case& c : cases) {
    const BitInterval m = BitInterval::Intersect(c.a, c.b), j = BitInterval::Unite(c.a, c.b);
    EXPECT_EQ(m.first, c.meet.first);
    EXPECT_EQ(m.end, c.meet.end);
    EXPECT_EQ(j.first, c.join.first);
    EXPECT_EQ(j.end, c.join.end);
  }
}

using BitProcessTest = TelesignalFixture;

TEST_F(BitProcessTest, ARisingBitSetsItsObjectAndAFallingOneAsksForItAgain) {
  Bind(1, 0, 7);
  // A newly set state carries bit 7 beside its value: 0x01 becomes 0x81.
  EXPECT_EQ(UartCombineState(0, 0x01, 0, 0x80, 0x01), 0x81);
  const uint8_t one = 0x80, zero = 0;
  UartTsRequest r;
  r.first = 0;
  r.end = 1;
  // The request holds a pointer, so the byte must live until the call is over.
  r.data = &one;
  r.dataBytes = 1;
  ASSERT_EQ(UartApplyTsBits(1, 0, r, Image()), 1);
  EXPECT_EQ(memory_[7], 0x81);
  EXPECT_EQ(UartTs().bitsProcessed, 2u) << "one bit, two passes";
  // The same value again changes nothing.
  ASSERT_EQ(UartApplyTsBits(1, 0, r, Image()), 1);
  // The counter stands still because the incoming bits are compared with those held, and an equal
  // byte starts no pass.
  EXPECT_EQ(UartTs().bitsProcessed, 2u);
  r.data = &zero;
  ASSERT_EQ(UartApplyTsBits(1, 0, r, Image()), 1);
  EXPECT_EQ(memory_[7] & 0x20, 0x20) << "fetch again";
  // Fetched again from the bits: the fall was handled, the state is 0.
  memory_[7] = 0;
  // The table already holds the fallen bit, so fetching from it confirms the 0.
  UartBitPulse(1, 0, Image());
  EXPECT_EQ(memory_[7], 0);
  r.first = 1;
  r.end = 2;
  EXPECT_EQ(UartApplyTsBits(1, 0, r, Image()), 0) << "no entry covers bit 1";
}

TEST_F(BitProcessTest, ASetOnlyBindingActsOnlyInTheFirstPass) {
  Bind(1, 0, 7, 0, 1);
  TsInterval& t = UartTs().Open(1).intervals[0];
  // Held value 0 and previous value 0x80 make bit 0 look as if it had just fallen, so the two
  // passes can be called one at a time.
  t.cells[0].value[0] = 0;
  t.cells[0].previous[0] = 0x80;
  memory_[7] = 0x81;
  UartBitApply(t, 1, 0, 1, {0x80}, 0, 0, Image(), 0);
  EXPECT_EQ(memory_[7], 0x81) << "pass 0";
  UartBitApply(t, 1, 0, 1, {0x80}, 1, 0, Image(), 0);
  // The second pass replaces the state with the mark to fetch it again.
  EXPECT_EQ(memory_[7], 0x20) << "pass 1 with the bit clear";
}

TEST_F(BitProcessTest, AnAndOfTwoBitsWritesItsOutputAndStopsWhenItStays) {
  // Record 0: bit 1:0 AND bit 1:1 into bit 0 of object 9.
  Bind(1, 0, 0, 1);
  Bind(1, 1, 0, 1);
  LgFund& f = UartTs().fund;
  f.records = {LgMake(LgId(1, 0), LgId(1, 1), 42, 9, 0)};
  // The index leads from a bit to the records that use it, so it has to be built after the records
  // are in place.
  LgFundBuildIndex(f);
  const uint8_t both = 0xC0, first = 0x80;
  UartTsRequest r;
  r.first = 0;
  r.end = 2;
  r.data = &both;
  r.dataBytes = 1;
  r.flag = 2;
  // 0xC0 sets bits 0 and 1, the first two of the byte, so the AND gives 1 and object 9 gets 0x01.
  UartApplyTsBits(1, 0, r, Image());
  EXPECT_EQ(f.records[0].out, 1);
  EXPECT_EQ(memory_[9], 0x01);
  memory_[9] = 0x41;  // an unchanged output writes nothing
  // Bit 0 is still 1 and so is the output. The extra 0x40 was put in by hand: had the record
  // written again, it would be gone.
  UartLogicPropagate(LgId(1, 0), 1, Image(), 1, false);
  EXPECT_EQ(memory_[9], 0x41);
  memory_[9] = 0x01;
  r.data = &first;
  // 0x80 keeps bit 0 and drops bit 1: 1 AND 0 is 0.
  UartApplyTsBits(1, 0, r, Image());
  EXPECT_EQ(f.records[0].out, 0);
  EXPECT_EQ(memory_[9], 0x20) << "the object's bit fell: its state is fetched again";
}

TEST_F(BitProcessTest, ALoopingChainEndsAndIsLoggedOnce) {
  Bind(1, 0, 0, 1);
  LgFund& f = UartTs().fund;
  // Record 0 feeds operand A of record 1, and record 1 feeds record 0's A.
  f.records = {LgMake(LgId(1, 0), LgId(0, kLgConst), 94, 1, 1, 0, 1),
               LgMake(LgId(0, kLgSubExpr), LgId(0, kLgConst), 94, 0, 1, 0, 1)};
  LgFundBuildIndex(f);
  // In normal running a chain ends at an output that stays the same. The refresh takes that end
  // away, so the loop of two records can be stopped just by the limit on the chain's length.
  UartTs().fullRefresh = true;  // every element writes, as in the start-up pass
  UartLogicPropagate(LgId(1, 0), 1, Image(), 1, false);
  // The second run meets the same loop; the check below expects no second message.
  UartLogicPropagate(LgId(1, 0), 0, Image(), 1, false);
  const std::string log = SeriousErr();
  const size_t at = log.find("цепочка длиннее фонда");
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find("цепочка длиннее фонда", at + 1), std::string::npos);
}

using UartDecodeTest = TelesignalFixture;

TEST_F(UartDecodeTest, ChdcRanksAreThePositionsOfTheFourOfNineCodes) {
  EXPECT_EQ(Chdc4of9Rank(0x00F), 0);
  // The codes are ranked by their lowest bits. Those with bit 0 come first, and there are 56 of
  // them, the ways to choose three more bits out of eight. 0x01E, the lowest code without bit 0,
  // therefore has rank 56.
  EXPECT_EQ(Chdc4of9Rank(0x01E), 56);
  EXPECT_EQ(Chdc4of9Rank(0x1E0), 125);
  int valid = 0;
  // Runs through ten bits, so codes with a bit above the ninth are tried too and must be refused.
  for (uint32_t code = 0; code < 0x400; ++code) {
    const int ones = __builtin_popcount(code);
    const int rank = Chdc4of9Rank(code);
    if (code < 0x200 && ones == 4) {
      ++valid;
      // The rank must agree with the other table of positions, and the code must come back from
      // it.
      EXPECT_EQ(rank, ChdcPositionIndex(static_cast<uint16_t>(code))) << code;
      EXPECT_EQ(ChdcPositionCode(rank), code);
    } else {
      EXPECT_EQ(rank, -1) << code;
    }
  }
  // Four of nine can be chosen in 126 ways, which gives the ranks 0 to 125.
  EXPECT_EQ(valid, 126);
  EXPECT_EQ(Chdc4of9Rank(0x20F), -1) << "a bit above the ninth";
}

TEST_F(UartDecodeTest, NevaWordsLandInTheirTwentyBitPlaces) {
  Bind(1, 0, 3);
  Bind(1, 20, 4);
  Bind(1, 39, 5);
  // The bits from 20 upwards hold k + 1, and the twenty below them are the data for the bits from
  // 20 * k: here k is 0, the first place.
  EXPECT_EQ(UartDecodeNeva(Word(4, 0x00100001), Image()), 1);
  EXPECT_EQ(memory_[3] & 3, 1) << "subscriber 1, word 0, bit 0";
  // k = 1: bits 20..39, the value shifted by 4; the word's lowest bit is
  // the last of the twenty.
  EXPECT_EQ(UartDecodeNeva(Word(4, 0x00280000 | 0x80000 >> 4), Image()), 1);
  EXPECT_EQ(memory_[4] & 3, 0);
  // Both ends of the twenty data bits are set, so the objects at bits 20 and 39 light up together.
  EXPECT_EQ(UartDecodeNeva(Word(4, 0x00200001 | 0x80000), Image()), 1);
  EXPECT_EQ(memory_[4] & 3, 1);
  EXPECT_EQ(memory_[5] & 3, 1);
  // 0x01A is 26, so k is 25 and lies past the last place. A field of 0 gives k = -1 and is refused
  // the same way.
  EXPECT_EQ(UartDecodeNeva(Word(4, 0x01A00000), Image()), 0) << "k = 25";
  EXPECT_EQ(UartDecodeNeva(Word(4, 0x00000001), Image()), 0) << "k = -1";
  EXPECT_EQ(UartDecodeNeva(Message(4, {1, 0, 0x10}), Image()), 0) << "three bytes";
}

TEST_F(UartDecodeTest, TkFramesStayInsideTheirGroup) {
  // Group 1 (subscriber byte 0): station 1, blocks 0 and 1.
  UartTs().groups = {{}, {0, 0, 2}};
  Bind(1, 0, 3);
  Bind(1, 127, 4);
  std::vector<uint8_t> frame(20, 0);
  frame[0] = 1;
  frame[3] = 0x01;   // bit 0, reversed on the line
  // Sixteen data bytes start at byte 3, so the top bit of byte 18 is bit 15 * 8 + 7 = 127.
  frame[18] = 0x80;  // bit 127
  EXPECT_EQ(UartDecodeTk(Message(1, frame), Image()), 1);
  EXPECT_EQ(memory_[3], 0x81);
  EXPECT_EQ(memory_[4], 0x81);
  // Cleared so that a state left over from the first frame cannot pass for a new one.
  memory_[3] = memory_[4] = 0;
  // Byte 2 moves the start by 128 bits, and two blocks of 64 end exactly there. The frame still
  // counts as handled, but it must not spill into another group's addresses.
  frame[2] = 1;  // start 128 is the group's end
  EXPECT_EQ(UartDecodeTk(Message(1, frame), Image()), 1);
  EXPECT_EQ(memory_[3], 0);
  EXPECT_EQ(memory_[4], 0);
  frame[2] = 0;
  frame[1] = 9;  // a group beyond the table
  EXPECT_EQ(UartDecodeTk(Message(1, frame), Image()), 1);
  EXPECT_EQ(memory_[3], 0);
}

TEST_F(UartDecodeTest, TkRunsOfTwoBytesApplyOneDataByteEach) {
  UartTs().precompiled = true;  // group = subscriber, unbounded
  Bind(1, 0, 3);
  Bind(1, 16, 4);
  Bind(1, 40, 5);
  // Type 12, subscriber byte 0, sub-type 2, length 11: runs (0, 01) (2, 01) (5, 01).
  std::vector<uint8_t> frame{12, 0, 0x40 | 11, 0, 0x01, 2, 0x01, 5, 0x01, 0, 0};
  // A run is a byte address and one data byte: address 2 is bit 16 and address 5 is bit 40. The
  // length 11 covers the full frame, and its last two bytes are no run: as (0, 00) they would have
  // cleared object 3 again.
  EXPECT_EQ(UartDecodeTk(Message(1, frame), Image()), 1);
  EXPECT_EQ(memory_[3], 0x81);
  EXPECT_EQ(memory_[4], 0x81);
  EXPECT_EQ(memory_[5], 0x81);
  // A length that claims more than the message holds is cut and logged.
  memory_[5] = 0;
  std::vector<uint8_t> cut{12, 0, 0x40 | 20, 5, 0x00};
  // The frame claims 20 bytes and has 5. It is still handled, with the bytes that are there.
  EXPECT_EQ(UartDecodeTk(Message(1, cut), Image()), 1);
  EXPECT_NE(SeriousErr().find("короче своей длины"), std::string::npos);
}

TEST_F(UartDecodeTest, TsDonItemsAndChdcWords) {
  Bind(2, 8 * 3, 3);
  Bind(2, 8 * 4 + 7, 4);
  // Type 4, count 3, subscriber 2: start address 3, values 0x01 (reversed: bit 0) and 0x80.
  std::vector<uint8_t> don{0xC1, 0x02, 0x43, 0, 0, 4, 0x01, 0x80};
  EXPECT_EQ(UartDecodeTsDon(Message(2, don), Image()), 1);
  EXPECT_EQ(memory_[3], 0x81);
  EXPECT_EQ(memory_[4], 0x81);
  don[2] = 0x13;
  EXPECT_EQ(UartDecodeTsDon(Message(2, don), Image()), 0) << "type 1";
  // Chdc: position 0 (code 0x00F) of subscriber 17 + channel 0, data bit 0.
  Bind(17, 0, 6);
  // The low nine bits are the position code and the data starts at bit 9. Code 0x00F has rank 0,
  // so data bit 0 is bit 0 of the subscriber.
  EXPECT_EQ(UartDecodeChdc(Word(5, 0x00F | (0x01u << 9)), Image()), 1);
  EXPECT_EQ(memory_[6], 0x81);
  EXPECT_EQ(UartDecodeChdc(Word(5, 0x007), Image()), 0) << "three ones";
}

TEST_F(UartDecodeTest, AnObjectBitGoesIntoBothPlanes) {
  Bind(1, 5, 3);
  // With the last argument false the bit goes into plane 0 alone; with true plane 1 gets it as
  // well.
  UartWriteObjectBit(LgId(1, 5), true, Image(), false);
  const TsInterval& t = UartTs().Open(1).intervals[0];
  EXPECT_EQ(t.cells[0].value[0], 0x04);
  EXPECT_EQ(t.cells[0].value[1], 0x00);
  UartWriteObjectBit(LgId(1, 5), true, Image(), true);
  EXPECT_EQ(t.cells[0].value[1], 0x04);
  UartWriteObjectBit(LgId(7, 5), true, Image(), true);
  EXPECT_EQ(UartTs().Find(7), nullptr) << "a subscriber without a table gets none";
}

TEST_F(UartDecodeTest, TheInitialPassSetsAndClearsEveryBitOnce) {
  Bind(1, 0, 3);
  Bind(1, 9, 4);
  UartInitialTsPass(Image());
  // 0x20 is what a falling bit leaves, so both bits were first set and then cleared. The pass ends
  // with empty images and with objects whose states have to be fetched.
  EXPECT_EQ(memory_[3], 0x20);
  EXPECT_EQ(memory_[4], 0x20);
  for (const TsInterval& t : UartTs().Open(1).intervals)
    for (const TsInterval::Cell& c : t.cells) EXPECT_EQ(c.value[0], 0);
}

using LogicFundTest = TelesignalFixture;

TEST_F(LogicFundTest, ChainsIndexesAndEvaluation) {
  LgFund f;
  const uint32_t a = LgId(1, 0), b = LgId(1, 1);
  // 0: a * a -> object 5; 1: a + b -> operand B of 2; 2: const(1) ^ sub-expression -> object 6.
  f.records = {LgMake(a, a, 42, 5, 0), LgMake(a, b, 43, 2, 2, 1, 0), LgMake(LgId(0, kLgConst), LgId(0, kLgSubExpr), 94, 6, 0, 1)};
  LgFundBuildIndex(f);
  IterLg_t byA(a, f);
  EXPECT_EQ(byA.Current(), 0);
  // Record 0 uses the bit for both operands. Linked twice, the chain would return record 0 again
  // instead of going on to record 1.
  EXPECT_EQ(byA.NextByULA(0), 1) << "record 0 is linked once";
  EXPECT_EQ(byA.NextByULA(0), -1);
  EXPECT_EQ(IterLg_t(LgId(0, kLgConst), f).Current(), -1) << "constants are not indexed";
  EXPECT_EQ(IterByResult(6, f).Current(), 2);
  EXPECT_EQ(LgFundFindByResult(6, f), &f.records[2]);
  // The second argument picks the operand, 1 for B: record 1 delivers operand B of record 2.
  EXPECT_EQ(f.FeederOf(2, 1), 1);
  LgFundEvaluateAll(f);
  // Record 1 holds the values 1 and 0, its OR is 1, and this lands in operand B of record 2. There
  // the constant 1 XOR 1 gives 0.
  EXPECT_EQ(f.records[2].bValue, 1);
  EXPECT_EQ(LgFundCompute(f.records[2]), 0);
  std::vector<uint32_t> ids;
  // The sources are followed through the sub-expression down to the bits; the constant does not
  // count.
  EXPECT_EQ(UartCheckDimension(6, 8, ids, f), 2);
  EXPECT_EQ(ids, (std::vector<uint32_t>{a, b}));
}

TEST_F(LogicFundTest, InvertedOperandsAndTheirObjects) {
  EqRam ram;
  const uint32_t x = LgId(1, 4), y = LgId(1, 5);
  LgFund f;
  // XOR with the constant 1 turns a bit round, so records 0 and 1 are inversions of x and y.
  f.records = {LgMake(x, LgId(0, kLgConst), 94, 7, 0x08, 0, 1), LgMake(y, LgId(0, kLgConst), 94, 8, 0, 0, 1),
               LgMake(LgId(1, 6), x, 42, 9, 0)};
  LgFundBuildIndex(f);
  UartInvertedOperands(f, ram);
  // x is also in the AND: it drops out; y only ever inverted stays.
  ASSERT_EQ(f.inverted.size(), 1u);
  EXPECT_EQ(f.inverted[0].bit, 5);
  EXPECT_EQ(f.inverted[0].onlyInverted, 1);
  uint16_t object = 0;
  // Starts at a value that is no shift, to show that the call fills it in.
  int shift = -1;
  EXPECT_EQ(UartInvertedOperandObject(1, 5, object, shift, f), 1);
  EXPECT_EQ(object, 8);
  EXPECT_EQ(shift, 0);
  EXPECT_EQ(UartInvertedOperandObject(1, 4, object, shift, f), 0);
  // An entry for subscriber 1, bit 5. The list is built anew by the next call, which leaves out
  // bits that the equipment RAM knows.
  ram.entries.push_back({1, 5, 255, 0, 8, 0});
  UartInvertedOperands(f, ram);
  EXPECT_TRUE(f.inverted.empty()) << "a bit of the equipment RAM";
}

TEST_F(LogicFundTest, TextsAndTheDimensionOfTheSources) {
  LgRecord toRecord = LgMake(0, 0, 42, 7, 1);
  EXPECT_EQ(LgResultText(toRecord), "0  в [ 7]");
  LgRecord toObject = LgMake(0, 0, 42, 12, 0);
  EXPECT_EQ(LgResultText(toObject), "L hp 12 ");
  EXPECT_EQ(LgOperandText(LgId(3, kLgResultOf), 1), "р.из[3](1)");
  LgFund f;
  // Three bits feed object 3: two through the sub-expression of record 0.
  f.records = {LgMake(LgId(1, 0), LgId(1, 1), 42, 1, 1), LgMake(LgId(0, kLgSubExpr), LgId(1, 2), 43, 3, 0)};
  LgFundBuildIndex(f);
  std::vector<uint32_t> ids;
  // Three bits against room for two: the count stays at the limit, and the excess goes to the log
  // once.
  EXPECT_EQ(UartCheckDimension(3, 2, ids, f), 2);
  const std::string log = SeriousErr();
  const size_t at = log.find("размерность (+dmp)");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(log.find("размерность (+dmp)", at + 1), std::string::npos);
  // The dump compares two states of the records, so the copy must be taken before the change.
  const std::vector<LgRecord> before = f.records;
  f.records[1].aValue = 1;
  f.records[1].out = 1;
  // The heading, then only the changed record, its number centred, its
  // changed operand marked, a bit written as Trakt subscriber:group:contact.
  // What the debug trace holds, flushed to its file.
  auto traced = [] {
    // The size is measured on the file, so the buffered part has to be written out first. A file
    // not there yet counts as 0 bytes.
    DebugTrace().Flush();
    std::error_code ec;
    const auto size = std::filesystem::file_size(DebugTrace().Path(), ec);
    return ec ? 0 : static_cast<size_t>(size);
  };
  const size_t held = traced();
  const std::string first = UartLogicTraceDump(before, f.records);
  // rfind with position 0 tests whether the text begins with the heading.
  EXPECT_EQ(first.rfind("--- трассировка логики ---\n--- время ", 0), 0u) << first;
  const std::string line = "lg 1   CH подвыр(1) +    неизв.:1:3  (0) ==> L hp 3 \n";
  EXPECT_EQ(first.substr(first.size() - line.size()), line);
  EXPECT_EQ(first.find("lg 0"), std::string::npos) << "an unchanged record";
  EXPECT_EQ(traced(), held) << "object 3 is not traced: nothing written";
  // The operand width only grows: operand A is now padded to B's width.
  const std::string second = UartLogicTraceDump(before, f.records, {3});
  EXPECT_NE(second.find("CH подвыр(1)       +    неизв.:1:3  (0) ==>"), std::string::npos) << second;
  EXPECT_GT(traced(), held) << "the traced object's dump is written";
}

TEST_F(LogicFundTest, PairsInTheOperandOrderRangeRecordsAndSpecialPartners) {
  LgFund f;
  // "р.из" operands sort after every other low half.
  // The table as a composition may hold it, then in the operand order.
  f.pairs = {{LgId(1, kLgResultOf), 4, 4}, {LgId(2, 3), 3, 3}, {LgId(1, 4), 1, 1}, {LgId(2, 0), 2, 2}};
  // The low half of an operand is its first part, the subscriber. The sorted order is 1:4, 2:0,
  // 2:3 and then the "р.из" operand, which goes last although its low half is 1.
  LgSortPairs(f.pairs);
  EXPECT_EQ(f.pairs.front().first, 1) << "the lowest low half first";
  EXPECT_EQ(f.pairs[1].first, 2) << "equal low halves by the high half";
  EXPECT_EQ(f.pairs.back().first, 4) << "\"р.из\" last";
  struct Case {
    uint32_t id;
    int16_t found;  // 0: none
  } cases[] = {{LgId(1, 4), 1}, {LgId(2, 3), 3}, {LgId(1, kLgResultOf), 4}, {LgId(1, 5), 0}, {LgId(3, 0), 0}};
  for (const Case& c : cases) {
    // The lookup comes after the sort and yields null for an operand not in the table, such as
    // 1:5.
    const LgPair* p = LgFundFindPair(c.id, f);
    EXPECT_EQ(p ? p->first : 0, c.found) << std::hex << c.id;
  }
  const uint32_t x = LgId(1, 4);
  // 0: range over bits 4..7; 1: x AND "this" into object 9, set-value marker; 2: x OR y.
  f.records = {LgMake(x, LgId(1, 7), 37, 5, 0), LgMake(x, LgId(0, kLgThis), 42, 9, 0x28),
               LgMake(x, LgId(1, 6), 43, 11, 0)};
  LgFundBuildIndex(f);
  // Operation 37 marks a range; the AND and the OR are left out.
  const std::vector<LgRecord> ranges = LgFundRangeRecords(f);
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(qz::Value(ranges[0].result), 5);
  uint16_t object = 0;
  int shift = 0;
  // Bit 4 is used by all three records. The answer comes from record 1, where its partner is
  // "this" and not another bit; the 0x28 given there yields shift 1.
  EXPECT_EQ(UartSpecialOperandObject(1, 4, object, shift, f), 1) << "the range record is passed over";
  EXPECT_EQ(object, 9);
  EXPECT_EQ(shift, 1);
  EXPECT_EQ(UartSpecialOperandObject(1, 6, object, shift, f), 0) << "a partner that is a bit";
  EXPECT_EQ(UartInvertedOperandObject(1, 4, object, shift, f), 0) << "not in the inverted list";
  IterByResult byResult(9, f);
  EXPECT_EQ(byResult.Current(), 1);
  EXPECT_EQ(byResult.Next(), -1);
  // Asking again after the end is allowed and gives the same answer.
  EXPECT_EQ(byResult.Next(), -1) << "stays at the end";
}

TEST(UartMapBitsTest, EntriesSetAndClearTheirDestinationBits) {
  const uint8_t data[2] = {0x81, 0x00};
  std::vector<uint8_t> buffer = {0x00, 0xFF, 0x0F};
  // In the third value the high byte is the mask in the destination and the low byte the mask
  // tested in the source. 0xC001 tests bit 0x01 and sets or clears 0xC0.
  const std::vector<UartBitMapEntry> table = {
      {0, 0, 0xC001},  // data[0] has bit 0: bits 0xC0 of byte 0 set
      {1, 1, 0x3001},  // data[1] clear: bits 0x30 of byte 1 cleared
      {0, 2, 0x0102},  // data[0] lacks 0x02: bit 0x01 of byte 2 cleared
      {2, 2, 0x0F01},  // source past the data: nothing
      {0, 7, 0xFF01},  // destination past the buffer: nothing
  };
  UartMapBits(table, data, 2, buffer);
  // 0x00 gains 0xC0, 0xFF loses 0x30 and becomes 0xCF, and 0x0F loses 0x01 and becomes 0x0E.
  EXPECT_EQ(buffer, (std::vector<uint8_t>{0xC0, 0xCF, 0x0E}));
}

TEST(LogicFundDeath, ARecordNotBelowItsTargetAndAnUnknownOperationStop) {
  // The record names itself as its target. Evaluation runs through the records in order, so a
  // result may only go to a later record.
  EXPECT_EXIT(
      {
        InstallCrashHandlers();
        LgFund f;
        f.records = {LgMake(0, 0, 42, 0, 1)};
        LgFundEvaluateAll(f);
      },
      [](int status) { return WIFEXITED(status) && (WEXITSTATUS(status) == 1 || WEXITSTATUS(status) == 77); },
      "Uart_LgFund : 57");
  EXPECT_EXIT(
      {
        InstallCrashHandlers();
        LgFund f;
        LgFundCompute(LgMake(0, 0, 7, 0, 0));
      },
      [](int status) { return WIFEXITED(status) && (WEXITSTATUS(status) == 1 || WEXITSTATUS(status) == 77); },
      "Uart_LgFund : 33");
}

TEST(LogicFundDeath, AnOperandSelectorOtherThanAOrBStops) {
  EXPECT_EXIT(
      {
        InstallCrashHandlers();
        LgFund f;
        f.records = {LgMake(LgId(1, 0), LgId(1, 1), 42, 5, 0)};
        IterLg_t it(LgId(1, 0), f);
        it.NextByULA(2);
      },
      [](int status) { return WIFEXITED(status) && (WEXITSTATUS(status) == 1 || WEXITSTATUS(status) == 77); },
      "uart_IterLg : 192");
}

TEST(EqRamTest, SelectionByHpAndTakingTheMarkedOut) {
  EqRam ram;
  ram.entries = {{1, 3, 255, 0, 9, 0}, {1, 0xF0FB, 0, 0, 9, 1}, {2, 4, 0, 0, 4, 0}, {1, 7, 0, 0, 9, 1}};
  std::vector<EqRamEntry> taken;
  // No entry carries the mark yet, so nothing is taken and all four stay.
  ram.TakeMarked(taken);
  EXPECT_TRUE(taken.empty());
  EXPECT_EQ(ram.entries.size(), 4u);
  ram.Sort();
  std::vector<EqRamEntry> found;
  selectByHp(ram, found, 9);
  // Three entries have hp 9, but the one with bit 0xF0FB is not selected.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(+found[0].bit, 3);
  EXPECT_EQ(+found[1].bit, 7);
  struct Case {
    int bits;
    uint8_t group, start;
    int16_t hp;
    bool withRam;
    // The address is that of the field's last bit. Without the RAM, group 1, start 3 with two bits
    // gives 64 + 3 + 1 = 68. With it, the number of bits picks the entry: the first of hp 9 is
    // 1:3, the second 1:7. Group and start 255 mean no address.
    uint16_t subscriber, bit;
  } cases[] = {{1, 255, 255, 9, false, 0, kNoTsBit}, {2, 1, 3, 9, false, 5, 68}, {1, 0, 0, 9, true, 1, 3},
               {2, 0, 0, 9, true, 1, 7}, {1, 0, 0, 4, true, 0, kNoTsBit}};
  for (const Case& c : cases) {
    const TsAddress a = UartObjectTsAddress(c.withRam ? &ram : nullptr, 5, c.group, c.start, c.bits, c.hp);
    EXPECT_EQ(a.subscriber, c.subscriber) << c.bits << " " << c.hp;
    EXPECT_EQ(a.bit, c.bit) << c.bits << " " << c.hp;
  }
  ram.entries[0].mark = 254;
  // The mark 254 selects an entry: it moves to the output list and leaves the RAM, so four entries
  // become three.
  ram.TakeMarked(taken);
  EXPECT_EQ(taken.size(), 1u);
  EXPECT_EQ(ram.entries.size(), 3u);
}

TEST(EqRamTest, AStateThatFlipsTwiceBetweenStepsIsReportedOnceOrNot) {
  UartChangeReport report;
  std::vector<uint8_t> image{0, 1, 2, 3};
  // The first step has nothing to compare with and just takes the image as its starting point.
  EXPECT_TRUE(report.Step(image.data(), 4).empty());
  image[1] = 5;
  image[1] = 1;  // flipped back before the step
  image[2] = 9;
  // The image is compared with the one from the last step, so the byte that went to 5 and back is
  // not seen. The result lists positions: byte 2 changed from 2 to 9.
  EXPECT_EQ(report.Step(image.data(), 4), (std::vector<uint32_t>{2}));
  EXPECT_TRUE(report.Step(image.data(), 4).empty());
}

TEST(EqRamDeath, SelectionBeforeTheSortStops) {
  EXPECT_EXIT(
      {
        InstallCrashHandlers();
        EqRam ram;
        std::vector<EqRamEntry> out;
        selectByHp(ram, out, 1);
      },
      [](int status) { return WIFEXITED(status) && (WEXITSTATUS(status) == 1 || WEXITSTATUS(status) == 77); },
      "selectByHp - check=> Uart_EqRam : 10");
}

}  // namespace
