// Received code words decoded into the commands of the station tables.
#include <gtest/gtest.h>

#include <cstring>

#include "Tu/TuDecode.h"
#include "tu_fixture.h"

namespace {

// Decodes code words into a key, a compare length and a kind, then looks such keys up among the
// records of converted station tables. The first test takes the decoding alone, row by row from
// this struct; the second runs decoding and lookup together; the third looks up two-byte codes
// directly. Lookups return the number of records found and fill the message, records, stations and
// kind passed to them.
struct Case {
  uint32_t word;
  // Null means the word must decode, and only then do the fields below count.
  const char* message;
  // The third byte is the pulse's bit number plus one: bit 9 gives 10. A second pulse fills the
  // fourth byte the same way, bit 15 giving 16, and 0 means there is none.
  uint8_t key[4];
  // With 3 the fourth key byte is left out, so {1, 1, 10, 17} still matches a record coded {1, 1,
  // 10, 0}.
  int compared;
  int kind;
};

TEST(TuDecode, NevaCodeWordsGiveTheirKeyOrTheirFailure) {
  const Case cases[] = {
      {0x07 | 0xC0 | (1 << 9), nullptr, {1, 1, 10, 0}, 8, 10},
      {0x07 | 0x201C0 | (1 << 9), nullptr, {1, 7, 10, 0}, 8, 10},
      {0x07 | 0xC0 | (1 << 9) | (1 << 16), nullptr, {1, 1, 10, 17}, 3, 30},
      {0x07 | 0xC0 | (1 << 9) | (1 << 15), nullptr, {1, 1, 10, 16}, 8, 10},
      {0x07 | (1 << 9), nullptr, {1, 8, 10, 0}, 8, 10},  // no group bits: the mask 0
      {0x0B | 0xC0 | (1 << 9), nullptr, {2, 1, 10, 0}, 8, 10},
      {0, "Нулевая команда", {}, 8, 10},
      {0x01 | 0x02, "Не определить станцию", {}, 8, 10},
      {0x07 | 0xC0 | 0x700, "Больше двух импульсов в команде", {}, 8, 10},
      {0x07, "Нет импульсов команды", {}, 8, 10},
      {0x07 | 0xC0, "Нет импульсов команды", {}, 8, 10},
      {0x07 | 0xC0 | (1u << 20), "Нет импульсов команды", {}, 8, 10},
  };
  for (const Case& c : cases) {
    const TuDecodedWord d = DecodeTuCodeWord(c.word, 0);
    if (c.message) {
      ASSERT_NE(d.message, nullptr) << std::hex << c.word;
      EXPECT_STREQ(d.message, c.message) << std::hex << c.word;
      // The remaining values of a failing row are fillers and are not compared.
      continue;
    }
    EXPECT_EQ(d.message, nullptr) << std::hex << c.word << " " << (d.message ? d.message : "");
    EXPECT_EQ(std::memcmp(d.key, c.key, 4), 0) << std::hex << c.word << ": " << int(d.key[0]) << ","
                                               << int(d.key[1]) << "," << int(d.key[2]) << "," << int(d.key[3]);
    EXPECT_EQ(d.compared, c.compared) << std::hex << c.word;
    EXPECT_EQ(d.kind, c.kind) << std::hex << c.word;
  }
}

TEST(TuDecode, TheCommandsOfAWordAreFoundInTheTables) {
  TuSystem system;
  TuCommand route = tutest::Coded(1, "R", {1, 1, 10, 0});
  // Differs from route only in the third byte, so a match on fewer than three bytes would return
  // both.
  TuCommand other = tutest::Coded(2, "S", {1, 1, 11, 0});
  ConvertTuTables(system, {tutest::Station("Один", 1, {route, other}, "")}, std::nullopt, 1104);
  const char* message = nullptr;
  std::vector<TuCommand> records;
  std::vector<int32_t> stations;
  int kind = 0;
  // A record without key objects is counted, with station 0 and its text.
  EXPECT_EQ(DecodeTuCommand(system, 0x07 | 0xC0 | (1 << 9), 4, message, records, stations, kind, 0), 1u);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_STREQ(records[0].name, "R");
  EXPECT_EQ(stations, std::vector<int32_t>{0});
  // A message does not mean failure: one record was found all the same. The returned count tells
  // the two apart.
  EXPECT_STREQ(message, "Найдена пустая команда");
  EXPECT_EQ(kind, 10);
  // The cancel variant compares the first three bytes.
  EXPECT_EQ(DecodeTuCommand(system, 0x07 | 0xC0 | (1 << 9) | (1 << 16), 4, message, records, stations, kind, 0), 1u);
  EXPECT_EQ(kind, 30);
  // Bit 12 gives 13 as the third byte, and the table holds only 10 and 11.
  EXPECT_EQ(DecodeTuCommand(system, 0x07 | 0xC0 | (1 << 12), 4, message, records, stations, kind, 0), 0u);
  EXPECT_STREQ(message, "Команда в базе не найдена");
  EXPECT_EQ(DecodeTuCommand(system, 0x07 | 0xC0 | 0x700, 4, message, records, stations, kind, 0), 0u);
  EXPECT_STREQ(message, "Больше двух импульсов в команде");
  // Records found by the earlier calls do not survive into a failed one.
  EXPECT_TRUE(records.empty());
}

TEST(TuDecode, TwoByteCodesSelectTheCancelKindByFlag) {
  TuSystem system;
  TuCommand plain = tutest::Coded(1, "A", {0x12, 0x34});
  TuCommand cancel = tutest::Coded(2, "B", {0x12, 0x35});
  // The flag has to be set before the conversion, which is handed the record as it then stands.
  cancel.flags = kTuFlagCancelCode;
  ConvertTuTables(system, {tutest::Station("Один", 1, {plain, cancel}, "")}, std::nullopt, 1104);
  const char* message = nullptr;
  std::vector<TuCommand> records;
  std::vector<int32_t> stations;
  int kind = 0;
  // The high byte comes first: 0x1234 matches the code {0x12, 0x34}.
  EXPECT_EQ(FindTuCommandByCode(system, 0x1234, 4, message, records, stations, kind, 0), 1u);
  EXPECT_EQ(kind, 10);
  EXPECT_EQ(FindTuCommandByCode(system, 0x1235, 4, message, records, stations, kind, 0), 1u);
  // The kind follows the flag of the record found; the codes themselves differ only in their last
  // byte.
  EXPECT_EQ(kind, 30);
  EXPECT_EQ(FindTuCommandByCode(system, 0x1236, 4, message, records, stations, kind, 0), 0u);
  EXPECT_STREQ(message, "Команда в базе не найдена");
}

}  // namespace
