#include "Script.h"

#include <gtest/gtest.h>

#include <sstream>

#include "qzlib/crc.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<Step> Parse(const std::string& text, int* badLine = nullptr) {
  std::istringstream in(text);
  std::vector<Step> steps;
  int bad = -1;
  const bool ok = ParseScript(in, steps, bad);
  if (badLine) *badLine = bad;
  if (!ok) steps.clear();
  return steps;
}

std::string Zeros(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += " 00";
  return s;
}

Bytes Sent(const std::string& line) {
  const std::vector<Step> steps = Parse(line);
  return steps.size() == 1 ? steps[0].bytes : Bytes{};
}

TEST(FieldpeerScript, TraktFramesGetTheirHeadAndCrc) {
  // A telesignal frame from station 1 to the program's own address.
  EXPECT_EQ(Sent("trakt 0x514 0x777 1 28800 1 14 00 31 05 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"),
            (Bytes{0x24, 0x00, 0x14, 0x05, 0x77, 0x07, 0x01, 0x00, 0x80, 0x70, 0x00, 0x00,
                   0x01, 0x00, 0x14, 0x00, 0x31, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD2, 0xC1}));
  // A command frame, numbers in decimal and hex alike.
  EXPECT_EQ(Sent("trakt 1285 1 0x777 0x7080 0xD0 00 00 00 00 C7 02 00 00 00 00 00 00 00 00 00 00"),
            (Bytes{0x20, 0x00, 0x05, 0x05, 0x01, 0x00, 0x77, 0x07, 0x80, 0x70, 0x00, 0x00, 0xD0, 0x00, 0x00, 0x00,
                   0x00, 0x00, 0xC7, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xAD, 0x2F}));
  EXPECT_EQ(Sent("trakt 0x514 1 2 3 4").size(), 16u) << "a head and CRC only";
}

TEST(FieldpeerScript, TkFramesGetTheirChecksumAndNemanMessagesTheirCrcEscaped) {
  EXPECT_EQ(Sent("tk 0C 03 45 09"), (Bytes{0x0C, 0x03, 0x45, 0x09, 0xA3}));
  EXPECT_EQ(Sent("neman 31 32 33 34 35 36 37 38 39"),
            (Bytes{0x7E, 0x80, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x89, 0x21, 0x7E}));
  // The flag and escape bytes of the message go out escaped.
  const uint8_t message[] = {0x01, 0x7E, 0x7D, 0x02};
  const uint16_t crc = Crc16Reflected(message, sizeof message, 0);
  Bytes expected = {0x7E, 0x80, 0x01, 0x7D, 0x5E, 0x7D, 0x5D, 0x02};
  for (uint8_t b : {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8)}) {
    if (b == 0x7E || b == 0x7D) {
      expected.push_back(0x7D);
      expected.push_back(b ^ 0x20);
    } else {
      expected.push_back(b);
    }
  }
  expected.push_back(0x7E);
  EXPECT_EQ(Sent("neman 01 7E 7D 02"), expected);
}

TEST(FieldpeerScript, RawBytesPausesAndComments) {
  const std::vector<Step> steps = Parse("# the peer's greeting\n01 02 0a  # three bytes\n\nwait 1000\nFF\n");
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].bytes, (Bytes{0x01, 0x02, 0x0A}));
  EXPECT_TRUE(steps[1].bytes.empty());
  EXPECT_EQ(steps[1].waitMs, 1000);
  EXPECT_EQ(steps[2].bytes, (Bytes{0xFF}));
}

TEST(FieldpeerScript, ALineThatIsNoStepIsRefusedWithItsNumber) {
  struct {
    const char* name;
    std::string line;
  } cases[] = {
      {"a word past a byte", "01 123"},
      {"not hex", "01 0G"},
      {"a pause below zero", "wait -5"},
      {"a pause with more after it", "wait 10 20"},
      {"a pause past ten minutes", "wait 600001"},
      {"a Trakt head without its id", "trakt 0x514 1 2 3"},
      {"a Trakt type past 16 bits", "trakt 0x10000 1 2 3 4"},
      {"a Trakt id past a byte", "trakt 0x514 1 2 3 256"},
      {"a Trakt frame past its longest", "trakt 0x514 1 2 3 4" + Zeros(3072 - 15)},
      {"a tk frame with no bytes", "tk"},
      {"a Neman message with no bytes", "neman"},
  };
  for (auto& c : cases) {
    int bad = 0;
    EXPECT_TRUE(Parse("01\n" + c.line + "\n02\n", &bad).empty()) << c.name;
    EXPECT_EQ(bad, 2) << c.name;
  }
  const std::vector<Step> longest = Parse("trakt 0x514 1 2 3 4" + Zeros(3072 - 16));
  ASSERT_EQ(longest.size(), 1u);
  EXPECT_EQ(longest[0].bytes.size(), 3072u);
}

}  // namespace
