// The number board's painting header: its length, the text bounded by the
// bytes that are there, nothing read past the end.
#include <gtest/gtest.h>

#include <string>

#include "Operator/NumberBoardHeader.h"
#include "qzlib/ByteImage.h"

namespace {

// Builds header bytes by hand and runs them through the reading and the peeking call: five 32-bit
// fields, a text whose length is the fifth of them, then two more fields. A good read answers the
// bytes used and adds them to the caller's counter, while bytes that are cut or claim a wrong
// length answer 0 and leave the counter alone. A count of 0 ends the process in the reading call,
// but the peek still hands it out.
std::string Header(int32_t count, int32_t n, const std::string& text, bool tail = true) {
  qz::ByteWriter w;
  for (int32_t v : {11, count, 13, 14, n}) w.I32(v);
  w.Bytes(text.data(), text.size());
  if (tail) {
    w.I32(21);
    w.I32(22);
  }
  return w.Take();
}

TEST(NumberBoardHeader, IsTwentyEightBytesAndItsTextAndStopsAtTheEndOfItsBytes) {
  const std::string five = Header(1, 5, "ABCDE") + "owner's data";
  qz::ByteReader in(five);
  int32_t counter = 100;
  NumberBoardHeader h;
  // 20 bytes of leading fields, 5 of text and 8 of closing fields make 33, so the counter goes
  // from 100 to 133.
  EXPECT_EQ(ReadNumberBoardHeader(in, counter, &h), 33);
  EXPECT_EQ(counter, 133);
  EXPECT_EQ(in.Position(), 33u) << "the owner's data follows";
  EXPECT_EQ(h.text, "ABCDE");
  EXPECT_EQ(h.afterText, 21);
  EXPECT_EQ(h.last, 22);

  const std::string none = Header(2, 0, "");
  qz::ByteReader empty(none);
  EXPECT_EQ(ReadNumberBoardHeader(empty, counter), 28);

  struct Case {
    const char* what;
    std::string bytes;
  } bad[] = {
      {"a length beyond the bytes", Header(1, 500, "ABCDE")},
      {"a negative length", Header(1, -1, "")},
      {"the last two fields missing", Header(1, 5, "ABCDE", false)},
      {"cut in the fixed fields", Header(1, 0, "").substr(0, 10)},
      {"nothing", ""},
  };
  for (const Case& c : bad) {
    SCOPED_TRACE(c.what);
    qz::ByteReader r(c.bytes);
    int32_t before = 7;
    EXPECT_EQ(ReadNumberBoardHeader(r, before), 0);
    EXPECT_EQ(before, 7);
    EXPECT_FALSE(r.ok());
    NumberBoardHeader peeked;
    // The peek gets a new reader over the same bytes, since r has already failed.
    EXPECT_FALSE(PeekNumberBoardHeader(qz::ByteReader(c.bytes), peeked));
  }
}

TEST(NumberBoardHeaderDeathTest, ACountBelowOneOfTheProgramsOwnDataIsTheFatalStop) {
  const std::string zero = Header(0, 0, "");
  NumberBoardHeader peeked;
  ASSERT_TRUE(PeekNumberBoardHeader(qz::ByteReader(zero), peeked));
  EXPECT_EQ(peeked.count, 0) << "a caller of outside bytes sees it first";
  EXPECT_DEATH(
      {
        qz::ByteReader r(zero);
        int32_t counter = 0;
        ReadNumberBoardHeader(r, counter);
      },
      "");
}

}  // namespace
