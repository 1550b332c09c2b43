// The train identification dialog's decisions: the out-of-gauge digits,
// the index, the caption, the marks and the refusals of OK.
#include <string>
#include <vector>

#include "Hem/HemIdentifyForm.h"
#include "hem_support.h"
#include "vel/CommandIds.h"

namespace {

// Steps one digit of the out-of-gauge code. For the first control the digits run 0 to 3 and then
// jump to 8, so 4 to 7 are not offered.
TEST(HemIdentifyForm, OutOfGaugeDigitsRunToTheTopOfTheirRangeAndEight) {
  // The first digit from 0 up and back down: 0, 1, 2, 3, 8, then 8, 3.
  std::vector<int> seen{0};
  int pos = 0;
  for (int step = 0; step < 4; ++step) {
    // pos is both the current digit and the result, so each step starts where the last one ended.
    ASSERT_TRUE(HemNegabStep(kNegabUpDown1, pos, 1, pos));
    seen.push_back(pos);
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 8}));
  // The top is not a refusal: a step up from 8 succeeds and stays at 8, while the step down from 0
  // below returns false.
  ASSERT_TRUE(HemNegabStep(kNegabUpDown1, pos, 1, pos));
  EXPECT_EQ(pos, 8);
  ASSERT_TRUE(HemNegabStep(kNegabUpDown1, pos, -1, pos));
  EXPECT_EQ(pos, 3);
  int next = -1;
  // The second digit goes from 6 up to 8 and the third from 8 down to 6, passing over 7.
  EXPECT_TRUE(HemNegabStep(kNegabUpDown2, 6, 1, next));
  EXPECT_EQ(next, 8);
  EXPECT_TRUE(HemNegabStep(kNegabUpDown3, 8, -1, next));
  EXPECT_EQ(next, 6);
  EXPECT_FALSE(HemNegabStep(kNegabUpDown1, 0, -1, next));
  // A digit outside the control's range is refused, as is an id that is none of the three
  // controls.
  EXPECT_FALSE(HemNegabStep(kNegabUpDown1, 9, 1, next));
  EXPECT_FALSE(HemNegabStep(114, 0, 1, next));
}

TEST(HemIdentifyForm, TheIndexSplitsAtItsSeparatorsAndIsStoredWithZeros) {
  const struct {
    const char* index;
    // What HemSplitIndex returns: true only when all three parts were found.
    bool whole;
    HemIndexParts parts;
    const char* stored;
  } cases[] = {
      {"1234 056 7890", true, {"1234", "056", "7890"}, "1234 056 7890"},
      {"1234-56-7890", true, {"1234", "56", "7890"}, "1234 056 7890"},
      {"12-3 4", false, {"12", "", ""}, "0012 000 0000"},
      {"1234", false, {"", "", ""}, "0000 000 0000"},
      {"1234 56", false, {"1234", "", ""}, "1234 000 0000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    HemIndexParts parts;
    EXPECT_EQ(HemSplitIndex(c.index, parts), c.whole);
    EXPECT_EQ(parts, c.parts);
    // The stored text pads the parts with zeros to 4, 3 and 4 digits, also after a failed split:
    // "12" alone gives "0012 000 0000".
    EXPECT_EQ(HemIndexText(parts), c.stored);
  }
}

// Unlike the stored index, the caption does not pad typed parts: "56" stays "56". Only an empty
// part is shown as zeros, and without a train number the whole caption is empty.
TEST(HemIdentifyForm, TheCaptionShowsNumberMarksCodeAndIndexAsTyped) {
  HemIdentifyMarks marks;
  marks.longTrain = true;
  marks.outOfGauge = true;
  marks.code = "3208";
  EXPECT_EQ(HemIdentifyCaption("2001", marks, {"1234", "56", "7890"}), "№2001ДН3208 1234-56-7890");
  marks = {};
  marks.heavy = marks.razr = true;
  EXPECT_EQ(HemIdentifyCaption("2002", marks, {"", "", "1"}), "№2002ТВМ 0000-000-1");
  EXPECT_EQ(HemIdentifyCaption("", marks, {"1", "2", "3"}), "");
}

// Marks are dropped for 1 to 999 and also for 6001 to 6999; 0, 1000, 6000 and 7000 still take
// them.
TEST(HemIdentifyForm, NumbersUpToNineHundredNinetyNineCarryNoMarks) {
  HemIdentifyMarks marks;
  marks.longTrain = marks.outOfGauge = true;
  EXPECT_EQ(HemIdentifyMarksByte(650, marks), 0);
  EXPECT_EQ(HemIdentifyMarksByte(2001, marks), PE_Inf_Long | PE_Inf_Negab);
  for (int32_t n : {1, 650, 999, 6001, 6999}) EXPECT_FALSE(HemIdentifyMarksEnabled(n)) << n;
  for (int32_t n : {0, 1000, 2001, 6000, 7000}) EXPECT_TRUE(HemIdentifyMarksEnabled(n)) << n;
}

class IdentifyRefusalTest : public HemGameTest {
 protected:
  // Adds a thread with one event to the executed graph and returns its id, since the functions
  // tested here find threads by id and not by index.
  static uint16_t Bound(int32_t number, const char* index, int32_t unit) {
    HemEvent e = Event(ha_STOP, 1000, 100);
    HemThread t = Thread(&e, 1, number);
    std::snprintf(t.ident.index, sizeof t.ident.index, "%s", index);
    t.PeDBA = unit;
    const int32_t i = HEM_global().vReal.Add(t);
    return HEM_global().vReal.At(i)->ThId;
  }
};

TEST_F(IdentifyRefusalTest, ADuplicateOrAnEmptyIndexIsRefused) {
  THemGlobal& g = HEM_global();
  Bound(2001, "1234 056 7890", 7);
  const uint16_t own = Bound(0, "", 8);
  const struct {
    int32_t number;
    HemIndexParts parts;
    // A duplicate is refused in both modes, but an all-zero index only in mode 1.
    int mode;
    uint32_t refusal;
  } cases[] = {
      {2001, {"1234", "056", "7890"}, 1, kTextIdentifyDuplicate},
      {2001, {"1234", "56", "7890"}, 0, kTextIdentifyDuplicate},
      {2001, {"1234", "056", "7891"}, 1, 0},
      {2002, {"1234", "056", "7890"}, 1, 0},
      {2003, {"0000", "000", "0000"}, 1, kTextIdentifyNoIndex},
      {2003, {"0000", "000", "0000"}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(HemIdentifyRefusal(g, own, c.number, c.parts, c.mode), c.refusal);
  }
  // The thread itself is no duplicate of its own identification.
  const uint16_t same = Bound(2004, "1111 222 3333", 9);
  EXPECT_EQ(HemIdentifyRefusal(g, same, 2004, {"1111", "222", "3333"}, 1), 0u);
}

TEST_F(IdentifyRefusalTest, TheStoredIdentificationGoesIntoTheThread) {
  THemGlobal& g = HEM_global();
  const uint16_t id = Bound(0, "", 8);
  ASSERT_TRUE(HemStoreIdentification(g, id, 2001, PE_Inf_Long | PE_Inf_Negab, "1234 056 7890", "3208"));
  const HemThread* t = g.vReal.FindById(id);
  EXPECT_EQ(t->ident.numberTrain, 2001);
  EXPECT_STREQ(t->ident.index, "1234 056 7890");
  EXPECT_STREQ(t->ident.Negabarit, "3208");
  EXPECT_EQ(t->ident.QZD & 0x0F, PE_Inf_Long | PE_Inf_Negab);
  // Without the out-of-gauge mark the code passed in is not kept: "3208" is stored as "0000".
  ASSERT_TRUE(HemStoreIdentification(g, id, 2001, 0, "1234 056 7890", "3208"));
  EXPECT_STREQ(g.vReal.FindById(id)->ident.Negabarit, "0000");
  EXPECT_FALSE(HemStoreIdentification(g, 0xFFF0, 2001, 0, "", ""));
}

}  // namespace
