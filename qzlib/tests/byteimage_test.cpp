#include "qzlib/ByteImage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

#pragma pack(push, 1)
struct Pair {
  uint16_t a;
  uint32_t b;
};
#pragma pack(pop)
static_assert(sizeof(Pair) == 6);

std::string Image() {
  qz::ByteWriter w;
  w.U8(0x11);
  w.U16(0x2233);
  w.U32(0x44556677);
  w.I64(-2);
  w.FixedText("ab", 4);
  w.Record(Pair{7, 9});
  return w.Take();
}

TEST(ByteImage, WriterAndReaderAgreeFieldByField) {
  std::string image = Image();
  ASSERT_EQ(image.size(), 1u + 2 + 4 + 8 + 4 + 6);
  EXPECT_EQ(std::string(image.data() + 1, 2), std::string("\x33\x22", 2)) << "little-endian";

  qz::ByteReader r(image);
  EXPECT_EQ(r.U8(), 0x11);
  EXPECT_EQ(r.U16(), 0x2233);
  EXPECT_EQ(r.U32(), 0x44556677u);
  EXPECT_EQ(r.I64(), -2);
  EXPECT_EQ(r.FixedText(4), "ab");
  Pair p = r.Record<Pair>();
  // Packed fields are copied out before comparing (no reference to them).
  EXPECT_EQ(uint16_t{p.a}, 7);
  EXPECT_EQ(uint32_t{p.b}, 9u);
  EXPECT_TRUE(r.ok());
  EXPECT_TRUE(r.AtEnd());
}

// Cut at every length: the reader never reads past the end, yields zeros
// after the first short read and stays bad, so one check at the end serves.
TEST(ByteImage, EveryCutLengthIsShortAndYieldsZerosFromThere) {
  std::string image = Image();
  for (size_t len = 0; len < image.size(); ++len) {
    std::string cut = image.substr(0, len);
    qz::ByteReader r(cut);
    uint8_t a = r.U8();
    uint16_t b = r.U16();
    uint32_t c = r.U32();
    int64_t d = r.I64();
    std::string e = r.FixedText(4);
    Pair p = r.Record<Pair>();
    EXPECT_FALSE(r.ok()) << len;
    EXPECT_EQ(r.Left(), 0u);
    if (len < 1) {
      EXPECT_EQ(a, 0);
    }
    if (len < 3) {
      EXPECT_EQ(b, 0);
    }
    if (len < 7) {
      EXPECT_EQ(c, 0u);
    }
    if (len < 15) {
      EXPECT_EQ(d, 0);
    }
    if (len < 19) {
      EXPECT_EQ(e, "");
    }
    EXPECT_EQ(uint16_t{p.a}, 0);
    EXPECT_EQ(uint32_t{p.b}, 0u);
  }
}

TEST(ByteImage, ErrorIsStickyEvenWhenLaterFieldsWouldFit) {
  std::string bytes("\x01\x02\x03", 3);
  qz::ByteReader r(bytes);
  EXPECT_EQ(r.U32(), 0u);  // too long: bad from here on
  EXPECT_EQ(r.U8(), 0);    // would fit, but the error is sticky
  EXPECT_FALSE(r.ok());

  qz::ByteReader f(bytes);
  f.U8();
  f.Fail();
  EXPECT_EQ(f.U8(), 0);
  EXPECT_FALSE(f.ok());
}

TEST(ByteImage, LengthChecksBeforeAllocationDoNotOverflow) {
  std::string bytes(16, '\0');
  qz::ByteReader r(bytes);
  EXPECT_TRUE(r.Has(16));
  EXPECT_FALSE(r.Has(17));
  EXPECT_FALSE(r.Has(SIZE_MAX));
  EXPECT_TRUE(r.HasElements(4, 4));
  EXPECT_FALSE(r.HasElements(5, 4));
  EXPECT_FALSE(r.HasElements(UINT64_MAX, 4)) << "count x size must not wrap";
  EXPECT_TRUE(r.ok()) << "asking does not mark the reader bad";
  EXPECT_TRUE(r.View(SIZE_MAX).empty());
  EXPECT_FALSE(r.ok());
}

TEST(ByteImage, NullInputIsEmptyAndWriterPatchesInPlace) {
  qz::ByteReader r(nullptr, 100);
  EXPECT_EQ(r.Left(), 0u);
  r.U8();
  EXPECT_FALSE(r.ok());

  qz::ByteWriter w;
  w.U32(0);
  w.U8(5);
  w.PatchU32(0, 0xAABBCCDD);
  w.PatchU32(3, 1);  // would run past the end: ignored
  qz::ByteReader back(w.Out());
  EXPECT_EQ(back.U32(), 0xAABBCCDDu);
  EXPECT_EQ(back.U8(), 5);
}

// A view with no bytes may have null data (a default view, the end of a
// tokenizer's input): copying it leaves the target alone, and the target may
// be null too; the sanitizer build stops on a null pointer given to memcpy.
TEST(ByteImage, AnEmptyViewCopiesNothing) {
  char field[4] = {'a', 'b', 'c', 'd'};
  qz::CopyView(field, std::string_view());
  qz::CopyView(nullptr, std::string_view());
  EXPECT_EQ(std::string_view(field, 4), "abcd");
  qz::CopyView(field, std::string_view("xy"));
  EXPECT_EQ(std::string_view(field, 4), "xycd");
}

}  // namespace
