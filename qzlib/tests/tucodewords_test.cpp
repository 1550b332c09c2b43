/*
 * Covers command words for stations: their bit images and printed form, the settings that choose
 * the mode, the address tables of the [Тракт] section, and the station records with their images.
 * Settings tests write an ini file through Use and then call the lookups, so Use has to come
 * first. Station tests build a heap block of records, each holding handles to two further blocks
 * that the fixture frees.
 */
#include "qzlib/TuCodeWords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "test_support.h"
#include "qzlib/Packed.h"

namespace {

// Each test writes its own settings file (a new path: values read once per
// run are read once per settings file).
class TuSettings : public ErrorFolderTest {
 protected:
  void SetUp() override { SetErrorFolder(folder_.string()); }
  void Use(const std::string& text) {
    const std::string path = folder_.string() + "/tu" + std::to_string(++files_) + ".ini";
    // Binary mode keeps each "\r\n" in the text as it is.
    std::ofstream(path, std::ios::binary) << text;
    ASSERT_TRUE(ProfileSetFile(path.c_str()));
  }
  int files_ = 0;
};

// TsBitsText hands its text back through the first argument; this wrapper lets a test compare it
// in one expression.
std::string Bits(uint32_t bits) {
  std::string text;
  TsBitsText(text, bits);
  return text;
}

TEST_F(TuSettings, TelesignalTextOf17And18BitWords) {
  Use("[управление]\r\n");
  // A clear bit prints as \x95. The order is bits 0-5, bits 6-8 followed by bit 17, then bits
  // 9-16, so 0x20001 has its second 1 in tenth place. The literal is split before that 1 because a
  // hexadecimal escape would otherwise take the digit in.
  EXPECT_EQ(Bits(0x20001), "1\x95\x95\x95\x95\x95 \x95\x95\x95" "1 \x95\x95\x95\x95\x95\x95\x95\x95");
  EXPECT_EQ(Bits(0x1FF), "111111 111\x95 \x95\x95\x95\x95\x95\x95\x95\x95");

  Use("[управление]\r\n18_бит=да\r\n[настройка]\r\nотладка=вкл\r\n");
  // With these settings bit 17 moves to the very end, after bits 9-16, and a label follows.
  EXPECT_EQ(Bits(0x20001), "1\x95\x95\x95\x95\x95 \x95\x95\x95 \x95\x95\x95\x95\x95\x95\x95\x95" "1 Нева/Чдц");
}

// One call and its outcome: the four bytes going in, the kind and mode flags, the expected image,
// and the fourth byte afterwards, since the call may rewrite it.
struct WordCase {
  uint8_t word[4];
  int kind;
  uint32_t flags;
  uint32_t bits;
  uint8_t secondAfter;
};

TEST(TuCodeWord, BitImagesByLengthKindAndTables) {
  const WordCase cases[] = {
      // station 1 (7), group 1 (0xC0), pulse 3 (bit 2); kind 50 rewrites pulse 2 to 17
      {{1, 1, 3, 3}, 50, 0, 7 | 0xC0 | 0x4 | 0x10000, 17},
      {{1, 1, 3, 3}, 50, kTuModePchdc, 15 | 0x30 | 0x4 | 0x8000, 16},
      {{1, 1, 3, 3}, 40, 0, 7 | 0xC0 | 0x4 | 0x8000, 16},
      {{1, 1, 3, 3}, 60, 0, 7 | 0xC0 | 0x4 | 0x4000, 15},
      {{1, 1, 3, 3}, 80, 0, 7 | 0xC0 | 0x4 | 0x800, 12},
      {{1, 1, 3, 3}, 10, 0, 7 | 0xC0 | 0x4 | 0x4, 3},
      {{1, 1, 3, 3}, 90, 0, 0, 3},
      {{2, 0, 0, 0}, 100, 0, 11, 0},
      {{2, 0, 0, 0}, 30, 0, 0, 0},
      {{1, 2, 5, 0}, 10, 0, 7 | 0x140 | 0x10, 0},
      {{1, 2, 5, 0}, 30, 0, 0, 0},         // three bytes and kind 30
      {{1, 2, 0, 0}, 10, 0, 0, 0},         // two bytes
      {{21, 0, 0, 0}, 10, 0, 0, 0},        // beyond the 20 stations
      {{21, 0, 0, 0}, 10, kTuModeManyNeva, 3, 0},
      {{35, 0, 0, 0}, 10, kTuModeManyNeva, 48, 0},
      {{16, 0, 0, 0}, 10, kTuModePchdc, 0, 0},
      {{1, 10, 40, 0}, 10, 0, 7, 0},       // group and pulse beyond the tables
  };
  for (const WordCase& c : cases) {
    TuWord w;
    // Worked on as a copy, because the call can change the fourth byte and the table is const.
    std::memcpy(w, c.word, 4);
    EXPECT_EQ(TuCodeWordBits(w, c.kind, c.flags), c.bits) << int(c.word[0]) << "," << int(c.word[1]) << " kind " << c.kind;
    EXPECT_EQ(w[3], c.secondAfter) << "kind " << c.kind;
  }
  TuWord w = {3, 2, 5, 0};
  // Raw mode wins over the other flag and uses no tables: the first byte becomes the high one and
  // the second the low one, 3 * 256 + 2 = 770. The pulse 5 is left out.
  EXPECT_EQ(TuCodeWord(w, 10, kTuModeRaw | kTuModePchdc), 3u * 256 + 2);
  // The parts are joined with OR, not added. Pulse 5 is bit 4, the same 0x10 that is there
  // already, so the result is 11 + 16 = 27.
  EXPECT_EQ(TuCodeWord(w, 10, kTuModePchdc), 11u | 0x10 | 0x10);
}

TEST_F(TuSettings, PchdcStationsAndModeFlags) {
  Use("[управление]\r\n");
  EXPECT_FALSE(IsPchdcCommandStation(5));
  EXPECT_EQ(TuCodeModeFlags(true, 5), kTuModeRaw);

  Use("[управление]\r\nКомандыПЧДЦ=вкл\r\n");
  EXPECT_TRUE(IsPchdcCommandStation(5)) << "an empty list holds every station";

  Use("[управление]\r\nКомандыПЧДЦ=вкл\r\nСтанцииПЧДЦ=3, 7\r\nМногоСтанцийНевы=да\r\n");
  EXPECT_TRUE(IsPchdcCommandStation(7));
  EXPECT_FALSE(IsPchdcCommandStation(5));
  // The list of stations limits only the first flag; the second is set for station 5 as well,
  // which is not in the list.
  EXPECT_EQ(TuCodeModeFlags(false, 3), kTuModePchdc | kTuModeManyNeva);
  EXPECT_EQ(TuCodeModeFlags(false, 5), kTuModeManyNeva);
}

TEST_F(TuSettings, LinePointsFromTheTraktSection) {
  // Records 8 and 10 share address 5, and 5 is also the second number of record 9. The searches
  // below have to tell these apart.
  Use("[Тракт]\r\n"
      "Адрес_ЛП_7=0x12\r\n"
      "Адрес_ЛП_8=5,9 Extra+3\r\n"
      "Адрес_ЛП_9=010;5\r\n"
      "Адрес_ЛП_10=5\r\n"
      "Адрес_ЛП_11=нет\r\n"
      "адресКП_3=0x21\r\n");
  struct Case {
    int32_t number;
    int16_t address;
    int32_t second, extra;
  } cases[] = {
      {7, 18, 7, kTraktNotGiven},  // hexadecimal; the second number is the line point's
      {8, 5, 9, 6},
      {9, 8, 5, kTraktNotGiven},   // octal; any separator; no "Extra+"
      {11, 0, 0, kTraktNotGiven},  // no number: address 0
  };
  for (const Case& c : cases) {
    // The arguments work both ways: a value that is given narrows the search, and the others are
    // filled from the record found. kTraktNotGiven, or -1 for the address, marks a value as not
    // given, so here the number alone decides.
    int32_t number = c.number, second = kTraktNotGiven, extra = kTraktNotGiven;
    int16_t address = -1;
    ASSERT_TRUE(LookupTraktLp(&number, &address, &second, &extra)) << c.number;
    EXPECT_EQ(address, c.address) << c.number;
    EXPECT_EQ(second, c.second) << c.number;
    EXPECT_EQ(extra, c.extra) << c.number;
  }

  // By address alone: the first record with it, though its number differs.
  int16_t address = 5;
  // Null pointers are allowed for values the caller neither gives nor wants.
  ASSERT_TRUE(LookupTraktLp(nullptr, &address, nullptr, nullptr));
  int32_t number = 0;
  TraktLpRecord key{kTraktNotGiven, 5, kTraktNotGiven, kTraktNotGiven}, found{};
  ASSERT_TRUE(FindTraktLp(key, &found));
  EXPECT_EQ(found.number, 8);
  // By second number: line point 9 holds 5 as its second number.
  key = {kTraktNotGiven, -1, 5, kTraktNotGiven};
  ASSERT_TRUE(FindTraktLp(key, &found));
  EXPECT_EQ(found.number, 9);

  // Number 12 has no record, so the call must fail and leave the caller's variables as they were.
  number = 12, address = 77;
  int32_t second = 1234, extra = 42;
  EXPECT_FALSE(LookupTraktLp(&number, &address, &second, &extra));
  EXPECT_EQ(number, 12);
  EXPECT_EQ(address, 77) << "nothing is written without a match";
  EXPECT_EQ(extra, 42);
}

TEST_F(TuSettings, ControlledPointsTakeOnlyNumbersAboveZero) {
  // Points 3 and 6 share 0x21 to test the search by address, while 0 and x are not numbers above
  // zero and must be dropped.
  Use("[Тракт]\r\n"
      "адресКП_3=0x21\r\n"
      "адресКП_0=5\r\n"
      "адресКП_x=6\r\n"
      "АдресКП_4=7\r\n"
      "адресКП_5=\r\n"
      "адресКП_6=0x21\r\n");
  LoadTraktKpTable();
  // -9 is the caller's fallback. It comes back when the table has no such pair, which keeps it
  // apart from a stored address of 0.
  EXPECT_EQ(TraktKpAddress(3, -9), 0x21);
  EXPECT_EQ(TraktKpAddress(0, -9), -9);
  EXPECT_EQ(TraktKpAddress(4, -9), -9) << "the prefix is case-sensitive";
  EXPECT_EQ(TraktKpAddress(5, -9), 0) << "an empty value is a value";
  EXPECT_EQ(TraktKpNumber(0x21, -9), 3) << "the first pair with the address";
  EXPECT_EQ(TraktKpNumber(6, -9), -9);
  // The table is shared state, so these pairs are removed before another test can see them.
  ClearTraktKpTable();
  EXPECT_EQ(TraktKpAddress(3, -9), -9);
}

// A record block as the composition holds it, with its images.
class TuStations : public ::testing::Test {
 protected:
  ~TuStations() override {
    int32_t size = 0;
    // For a block that was never allocated the size comes back as 0, so the loop does not run.
    auto* r = static_cast<TuStationRecord*>(HeapBlockData(block_, &size));
    for (int32_t i = 0; i < size / int32_t(sizeof *r); ++i) {
      // The images go first: their handles lie inside the block that is freed last.
      HeapFreeBlock(r[i].stateImage);
      HeapFreeBlock(r[i].commandImage);
    }
    HeapFreeBlock(block_);
  }
  static HeapBlock Image(const std::string& bytes) {
    // An empty string gives a null handle, as a block of size 0 is not allocated; the copy is
    // skipped then.
    HeapBlock b = HeapAllocBlock(uint32_t(bytes.size()));
    if (b) std::memcpy(HeapBlockData(b), bytes.data(), bytes.size());
    return b;
  }
  // Appends one record to the end of the block. The record is copied byte by byte, so the handles
  // of its images now belong to the block and are freed with it.
  void Add(int16_t number, const std::string& state, const std::string& command) {
    TuStationRecord r{};
    std::snprintf(r.name, sizeof r.name, "Станция %d", number);
    r.number = number;
    r.stateImage = Image(state);
    r.commandImage = Image(command);
    int32_t size = 0;
    // The old size is read before the block grows, as it is the offset at which the new record
    // goes.
    HeapBlockData(block_, &size);
    // The first record needs HeapAllocBlock, because HeapReallocBlock returns null for a null
    // block.
    block_ = block_ ? HeapReallocBlock(block_, uint32_t(size) + sizeof r) : HeapAllocBlock(sizeof r);
    std::memcpy(static_cast<uint8_t*>(HeapBlockData(block_)) + size, &r, sizeof r);
  }
  HeapBlock block_ = nullptr;
};

TEST_F(TuStations, RecordsTextsAndImages) {
  // The length 9 is given because the text has a zero byte inside; "c" stands at offset 3 and "g"
  // at 7.
  Add(3, "ss", std::string("ab\0cdefgh", 9));
  Add(4, "s", "cmd");
  // A second record for station 3: the search must return the first.
  Add(3, "later", "later");

  TuStationRecord r = FindTuStationRecord(block_, 3);
  EXPECT_STREQ(r.name, "Станция 3");
  EXPECT_TRUE(HasTuStationImages(r));
  EXPECT_FALSE(HasTuStationImages(FindTuStationRecord(block_, 4))) << "a one-byte image";
  TuStationRecord none = FindTuStationRecord(block_, 9), zero{};
  EXPECT_EQ(std::memcmp(&none, &zero, sizeof zero), 0);
  none = FindTuStationRecord(nullptr, 3);
  EXPECT_EQ(std::memcmp(&none, &zero, sizeof zero), 0);

  char out[5] = "xxxx";
  // The copy stops at the zero byte in the image, so only "ab" comes out.
  EXPECT_TRUE(TuStationText(block_, 0, out, sizeof out, 3));
  EXPECT_STREQ(out, "ab");
  EXPECT_TRUE(TuStationText(block_, 3, out, sizeof out, 3));
  EXPECT_STREQ(out, "cdef") << "at most size - 1 bytes";
  EXPECT_TRUE(TuStationText(block_, 7, out, sizeof out, 3));
  EXPECT_STREQ(out, "gh") << "never past the image";
  EXPECT_FALSE(TuStationText(block_, 9, out, sizeof out, 3)) << "an offset outside the image";
  // Station 4 lacks a usable state image, but its text needs only the command image.
  EXPECT_TRUE(TuStationText(block_, 0, out, sizeof out, 4));
  EXPECT_FALSE(TuStationText(block_, 0, out, sizeof out, 9));
  EXPECT_FALSE(TuStationText(nullptr, 0, out, sizeof out, 3));
}

TEST(TuStationFile, RecordsReadFromOemBytes) {
  qz::ByteWriter w;
  w.FixedText("\x91\xe2\xa0\xad\xe6\xa8\xef", 20);  // "Станция" in 866
  w.U8(2);
  w.I16(-5);
  w.FixedText("5_s", 6);
  w.Zeros(2);
  w.FixedText("5_c", 6);
  const std::string bytes = w.Take();
  qz::ByteReader reader(bytes);
  // The images are not part of the file, only their names are, so the handles stay null after
  // reading.
  const TuStationRecord r = TuStationRecordFromOem(ReadTuStationFileRecord(reader));
  ASSERT_TRUE(reader.AtEnd());
  EXPECT_STREQ(r.name, "Станция");
  EXPECT_EQ(r.kind, 2);
  EXPECT_EQ(qz::Value(r.number), -5);
  EXPECT_STREQ(r.stateName, "5_s");
  EXPECT_STREQ(r.commandName, "5_c");
  EXPECT_EQ(qz::Value(r.stateImage), nullptr);

  // A record takes 20 + 1 + 2 + 6 + 2 + 6 = 37 bytes. One byte less makes the reader report
  // failure through ok().
  qz::ByteReader shortReader(std::string_view(bytes).substr(0, 36));
  ReadTuStationFileRecord(shortReader);
  EXPECT_FALSE(shortReader.ok());
}

}  // namespace
