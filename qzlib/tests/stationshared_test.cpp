// The order of channel codes, the distribution-table entry and the probe
// for the object-table tag.
#include "qzlib/StationShared.h"

#include <gtest/gtest.h>

#include <sstream>

#include "qzlib/OrdEsr.h"

namespace {

constexpr uint32_t Code(uint32_t high, uint32_t low) { return high << 16 | low; }

TEST(CompareChannelCodesTest, MarkedCodesGoLastThenLowHalfThenHighHalf) {
  struct Case {
    uint32_t a, b;
    int sign;
  } cases[] = {
      {Code(0xF0FE, 1), Code(1, 2), 1},       {Code(1, 2), Code(0xF0FE, 1), -1},
      {Code(2, 1), Code(1, 2), -1},           {Code(1, 1), Code(2, 1), -1},
      {Code(0xF0FE, 3), Code(0xF0FE, 2), 1},  {Code(7, 7), Code(7, 7), 0},
      {Code(0xFFFF, 0xFFFF), Code(0, 0), 1},  {Code(0xF0FE, 0), Code(0xFFFF, 0xFFFF), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.a << " " << c.b);
    const int r = CompareChannelCodes(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
  }
}

// Station n has the code n * 1000.
class ThousandsCreator : public OE_t::Creator {
 public:
  void CodeOfNumber(int32_t& code, int32_t number) const override { code = number * 1000; }
  void NumberOfCode(int32_t& number, int32_t code) const override { number = code / 1000; }
};

class ScatterEntryTest : public ::testing::Test {
 protected:
  void SetUp() override { SetOrdEsrCreator(&creator_); }
  void TearDown() override { SetOrdEsrCreator(nullptr); }
  ThousandsCreator creator_;
};

TEST_F(ScatterEntryTest, EveryReferenceWithAnObjectFillsItsSlot) {
  ScatterRow row;
  row.name = "ЧМ1П_длинное_имя";
  row.stations = {0, 4, 0};
  row.kind = 3;
  row.defaultStation = 2;
  row.objects = {11, 12, 13};
  row.flag = 1;
  row.value = 0x12345678;
  const ScatterEntry e = BuildScatterEntry(row);
  EXPECT_EQ(e.name, "ЧМ1П_длинное");
  EXPECT_EQ(e.kind, 3);
  EXPECT_EQ(e.defaultStation, 2);
  const int32_t stations[] = {2000, 4000, 2000, 0};
  const uint16_t objects[] = {11, 12, 13, 0};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(e.slots[i].value, 0x12345678u);
    EXPECT_EQ(e.slots[i].flag, 1);
    EXPECT_EQ(e.slots[i].station, stations[i]);
    EXPECT_EQ(e.slots[i].object, objects[i]);
  }
}

TEST_F(ScatterEntryTest, WithoutFurtherObjectsOnlyTheFirstSlotIsFilled) {
  ScatterRow row;
  row.name = "Н1";
  row.stations = {5, 6, 7};
  row.objects = {0, 0, 0};
  row.value = 9;
  const ScatterEntry e = BuildScatterEntry(row);
  EXPECT_EQ(e.slots[0].station, 5000) << "the first reference counts even with object 0";
  for (size_t i = 1; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(e.slots[i].station, 0);
    EXPECT_EQ(e.slots[i].object, 0);
    EXPECT_EQ(e.slots[i].value, 9u);
  }
}

TEST(ProbeObjectTableTagTest, OnlyTheTagAndItsNulMoveTheStream) {
  const std::string tag(kObjectTableTag, kObjectTableTagSize);
  struct Case {
    const char* what;
    std::string after;  // the bytes behind a 3-byte lead the stream already stands past
    int status;
    bool present;
    std::streamoff position;
  } cases[] = {
      {"the tag, then the table", tag + std::string(60, 'x'), 0, true, 3 + 17},
      {"the tag alone", tag, 0, true, 3 + 17},
      {"the tag without its NUL", tag.substr(0, 16) + "x", -1, false, 3},
      {"a shorter text", "Object", -1, false, 3},
      {"another version", std::string("Object table 1.4", 17) + "more", -1, false, 3},
      {"nothing", "", -1, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream in("abc" + c.after);
    in.seekg(3);
    const ObjectTableProbe p = ProbeObjectTableTag(in);
    EXPECT_EQ(p.status, c.status);
    EXPECT_EQ(p.tagPresent, c.present);
    EXPECT_TRUE(in.good());
    EXPECT_EQ(static_cast<std::streamoff>(in.tellg()), c.position);
  }
}

}  // namespace
