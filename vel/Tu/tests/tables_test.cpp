// The station command tables: conversion from the composition, the lookups
// and the station list text.
#include <gtest/gtest.h>

#include <cstring>

#include "Tu/TuSystem.h"
#include "qzlib/Packed.h"
#include "tu_fixture.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

using qz::Value;
using tutest::Command;
using tutest::Table;

// Builds command tables in memory and checks their conversion, the lookups in them and the texts
// made from them. A table is a string of whole TuCommand records in ascending order of number, and
// ConvertTuTables puts the tables and text pools of the stations into a TuSystem. Lookups that
// take a table work on one such string; those that take a system first pick the station. Most
// tests fill the output with junk beforehand, which shows whether a miss clears it or leaves it
// alone.
TEST(TuTables, FindByNumberIsABinarySearchOverAscendingNumbers) {
  const std::string table = Table({Command(1, "A"), Command(3, "B"), Command(7, "C")});
  TuCommand out = Command(99, "junk");
  EXPECT_EQ(FindTuCommand(3, out, table), 1);
  EXPECT_STREQ(out.name, "B");
  // Below the first number, in both gaps and above the last. Each miss must zero the whole record,
  // so a caller never sees the junk or a neighbour.
  for (int32_t missing : {0, 2, 4, 8}) {
    out = Command(99, "junk");
    EXPECT_EQ(FindTuCommand(missing, out, table), 0) << missing;
    const TuCommand zero{};
    EXPECT_EQ(std::memcmp(&out, &zero, sizeof out), 0) << missing;
  }
  EXPECT_EQ(FindTuCommand(1, out, ""), 0);
}

TEST(TuTables, NameAndTextOffsetLookupsTakeTheFirstMatch) {
  TuCommand a = Command(1, "X"), b = Command(2, "X"), c = Command(3, "Y");
  // The first two records share both name and offset, so number 1 in the result shows that the
  // earlier one wins.
  a.textOffset = 5;
  b.textOffset = 5;
  const std::string table = Table({a, b, c});
  TuCommand out{};
  EXPECT_EQ(FindTuCommandByName("X", out, table), 1);
  EXPECT_EQ(Value(out.number), 1);
  // "XY" begins with a stored name, but only the full name counts.
  EXPECT_EQ(FindTuCommandByName("XY", out, table), 0);
  EXPECT_EQ(FindTuCommandByTextOffset(5, out, table), 1);
  EXPECT_EQ(Value(out.number), 1);
  EXPECT_EQ(FindTuCommandByTextOffset(6, out, table), 0);
}

TEST(TuTables, KeySequenceMatch) {
  TuCommand one = Command(1, "one"), two = Command(2, "two"), four = Command(3, "four");
  one.keyObjects[0] = 10;  // {10} complete
  two.keyObjects[0] = 20;
  two.keyObjects[1] = 21;  // {20, 21}
  two.routeObject = -4;
  for (int i = 0; i < 4; ++i) four.keyObjects[i] = 30 + i;
  // With a bound object, all four keys still give 1, not 2. The object is no key either: 99 alone
  // matches nothing.
  four.boundObject = 99;  // never complete by keys alone
  const std::string table = Table({one, two, four});
  // Result 0 is no match, 1 means the keys begin a longer sequence, 2 means a record is complete
  // and copied out. {20} gives 1, {20, 21} gives 2 and {20, 22} gives 0.
  struct Case {
    uint32_t keys[4];
    int result;
    int32_t number;  // of the record copied out (result 2)
  } cases[] = {
      {{0, 0, 0, 0}, 0, 0},   {{10, 0, 0, 0}, 2, 1},    {{20, 0, 0, 0}, 1, 0},
      {{20, 21, 0, 0}, 2, 2}, {{20, 22, 0, 0}, 0, 0},   {{30, 31, 32, 33}, 1, 0},
      {{99, 0, 0, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    TuCommand out = Command(77, "junk");
    EXPECT_EQ(MatchTuKeySequence(c.keys, out, table), c.result) << c.keys[0] << "," << c.keys[1];
    if (c.result == 2) {
      EXPECT_EQ(Value(out.number), c.number);
    }
  }
  TuCommand out{};
  const uint32_t partial[4] = {20, 0, 0, 0};
  MatchTuKeySequence(partial, out, table);
  // A partial match also hands something back: the route object of the record it began to match.
  EXPECT_EQ(Value(out.routeObject), -4);
  const uint32_t any[4] = {10, 0, 0, 0};
  // An empty table has a result of its own, 3, with a fixed textOffset.
  EXPECT_EQ(MatchTuKeySequence(any, out, ""), 3);
  EXPECT_EQ(Value(out.textOffset), 37);
}

TEST(TuTables, OldFormatTablesGetNumbersAndSubCommandsCountedFromOne) {
  TuCommand first = Command(0, "A");
  // Two entries with station 2 and numbers counted from zero, then one with station 0. Conversion
  // raises the first two to 1 and 2 but leaves the 5 of station 0 as it is.
  first.subCommands[0][0] = 2;
  first.subCommands[0][1] = 0;
  first.subCommands[1][0] = 2;
  first.subCommands[1][1] = 1;
  first.subCommands[2][0] = 0;
  first.subCommands[2][1] = 5;
  std::string stored;
  // An old record is the first 128 bytes of the present one and the commands carry number 0, so
  // the conversion numbers them 1, 2, 3 by position.
  for (const TuCommand& c : {first, Command(0, "B"), Command(0, "C")})
    stored.append(reinterpret_cast<const char*>(&c), 128);
  std::string why;
  const std::string table = ConvertTuTable(stored, 1095, "", why);
  ASSERT_EQ(why, "");
  ASSERT_EQ(TuCommandCount(table), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Value(TuCommandAt(table, i).number), int32_t(i + 1));
  const TuCommand converted = TuCommandAt(table, 0);
  const int16_t expected[3][2] = {{2, 1}, {2, 2}, {0, 5}};
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(TuSubStation(converted, p), expected[p][0]) << p;
    EXPECT_EQ(TuSubNumber(converted, p), expected[p][1]) << p;
  }
}

TEST(TuTables, DamagedTablesAreRefusedWithTheirReason) {
  std::string why;
  const std::string ascending = Table({Command(1, "A"), Command(3, "B")});
  EXPECT_EQ(TuCommandCount(ConvertTuTable(ascending, 1104, "", why)), 2u);
  EXPECT_EQ(why, "");
  // The size is checked against the record size of the version, so 257 bytes fail for 128-byte
  // records. Order matters because the search by number is binary; equal numbers are refused too.
  struct Case {
    std::string stored;
    uint16_t version;
  } cases[] = {
      {ascending + "x", 1104},                             // no whole record
      {ascending.substr(0, 128 * 2 + 1), 1095},           // old size, not whole
      {Table({Command(3, "A"), Command(1, "B")}), 1104},  // out of order
      {Table({Command(2, "A"), Command(2, "B")}), 1104},  // a number twice
  };
  for (const Case& c : cases) {
    // Cleared so that the reason found afterwards comes from this table and not from the one
    // before.
    why.clear();
    EXPECT_TRUE(ConvertTuTable(c.stored, c.version, "", why).empty());
    EXPECT_NE(why, "") << c.stored.size();
  }
}

TEST(TuTables, ATextOffsetOutsideThePoolBecomesNone) {
  TuCommand inside = Command(1, "A"), outside = Command(2, "B"), negative = Command(3, "C");
  inside.textOffset = 2;
  outside.textOffset = 6;
  negative.textOffset = -7;
  std::string why;
  // The length 6 is given because the text contains zero bytes. Valid offsets are 0 to 5, so 2 is
  // kept, while 6, just past the end, and -7 become -1, the value for no text.
  const std::string table = ConvertTuTable(Table({inside, outside, negative}), 1104, std::string("ab\0cd\0", 6), why);
  EXPECT_EQ(Value(TuCommandAt(table, 0).textOffset), 2);
  EXPECT_EQ(Value(TuCommandAt(table, 1).textOffset), -1);
  EXPECT_EQ(Value(TuCommandAt(table, 2).textOffset), -1);
}

TEST(TuTables, AStationWithoutItsTablesStaysWithoutTelecontrol) {
  TuSystem system;
  std::vector<TuStationSource> sources = {tutest::Station("Один", 1, {Command(1, "A")}, std::string("x\0", 2)),
                                          tutest::Station("Два", 2, {Command(1, "B")}, std::string("y\0", 2))};
  // Removes the pool altogether, which is not the same as an empty one. The station stays in the
  // list and is still the current one, but it gets no commands; station 2 is not affected.
  sources[0].textPool.reset();
  ConvertTuTables(system, sources, std::nullopt, 1104);
  ASSERT_EQ(system.stations.size(), 2u);
  EXPECT_TRUE(system.Commands(system.stations[0]).empty());
  EXPECT_EQ(TuCommandCount(system.Commands(system.stations[1])), 1u);
  EXPECT_EQ(Value(system.current.station), 1);
}

TEST(TuTables, StationListTextMarksTheCurrentStation) {
  TuSystem system;
  ConvertTuTables(system, {tutest::Station("Один", 1, {}, ""), tutest::Station("Два", 2, {}, "")}, std::nullopt, 1104);
  system.current = system.stations[1];
  EXPECT_EQ(TuStationListText(system, false, false), "  Один                 #1\n  Два                  #2\n\x0A\x0D");
  // The second argument asks for the mark and the third suppresses it, even when both are set.
  EXPECT_EQ(TuStationListText(system, true, false), "  Один                 #1\n* Два                  #2\n\x0A\x0D");
  EXPECT_EQ(TuStationListText(system, true, true), TuStationListText(system, false, false));
  // Mode 1 brings the mark without the second argument.
  system.parameters.Parse("1", "");
  EXPECT_EQ(TuStationListText(system, false, false), TuStationListText(system, true, false));
}

TEST(TuTables, CodeToTextIsBoundedByTheBufferAndThePool) {
  TuSystem system;
  // Nine bytes, one per letter: "Маршрут" at 0 to 6, a zero at 7 and "Б" at 8. The last text has
  // no zero of its own, so reading it must stop at the end of the pool.
  ConvertTuTables(system, {tutest::Station("Один", 1, {}, std::string("Маршрут\0Б", 9)), tutest::Station("Два", 2, {}, "x")},
                  std::nullopt, 1104);
  // Room for four letters and the closing zero, so the seven-letter text is cut to "Марш".
  char buffer[5] = "????";
  EXPECT_EQ(TuCodeToText(system, 0, buffer, sizeof buffer, 1), 1);
  EXPECT_STREQ(buffer, "Марш");
  EXPECT_EQ(TuCodeToText(system, 8, buffer, sizeof buffer, 1), 1);
  EXPECT_STREQ(buffer, "Б");
  std::strcpy(buffer, "keep");
  EXPECT_EQ(TuCodeToText(system, 0, buffer, sizeof buffer, 2), 0);  // a pool of one byte
  // Offset 9 equals the pool's size and is already outside; station 3 below does not exist. Failed
  // calls leave the buffer untouched, as "keep" shows.
  EXPECT_EQ(TuCodeToText(system, 9, buffer, sizeof buffer, 1), 0);
  EXPECT_EQ(TuCodeToText(system, 0, buffer, sizeof buffer, 3), 0);
  EXPECT_STREQ(buffer, "keep");
}

TEST(TuTables, CodeSearchNeverWritesPastTheBuffer) {
  TuSystem system;
  std::vector<TuCommand> commands;
  for (int i = 1; i <= 5; ++i) commands.push_back(tutest::Coded(i, "C", {1, 1, 10, 0}));
  ConvertTuTables(system, {tutest::Station("Один", 1, commands, "")}, std::nullopt, 1104);
  const uint8_t key[8] = {1, 1, 10, 0, 0, 0, 0, 0};
  std::vector<uint8_t> buffer(600, 0xEE);
  // Each hit takes 132 bytes and only whole hits are written: 500 bytes hold 3 of the 5 matches
  // (396 bytes).
  EXPECT_EQ(FindTuCommandsByCode(system, key, buffer.data(), 500, 0, 0), 3u);
  // The 0xEE filling must be intact right behind the third hit, even in the part of the buffer the
  // call was allowed to use.
  for (size_t i = 3 * 132; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << i;
  EXPECT_EQ(FindTuCommandsByCode(system, key, buffer.data(), 131, 0, 0), 0u);
  const uint8_t shortKey[8] = {1, 1, 10, 9, 0, 0, 0, 0};
  EXPECT_EQ(FindTuCommandsByCode(system, shortKey, buffer.data(), 600, 0, 0), 0u);
  // A length of 3 leaves the differing fourth byte out of the comparison, so all five commands
  // match and 600 bytes hold four of them. With length 0 above, that byte counts and nothing is
  // found.
  EXPECT_EQ(FindTuCommandsByCode(system, shortKey, buffer.data(), 600, 3, 0), 4u);
  EXPECT_EQ(FindTuCommandsByCode(system, key, buffer.data(), 600, 0, 2), 0u);
}

}  // namespace

namespace {

TEST(TuTables, CommandListsSplitByCodeLengthAndFollowTheAllowedList) {
  testsupport::TempFolder folder("tu-list");
  ASSERT_TRUE(tutest::UseSettings(folder, "[настройка]\r\n"));
  LoadLanguage(25);  // the no-name text comes from the Russian pack
  TuSystem system;
  // The two commands with four code bytes belong to the list asked for with true, those with one
  // or two bytes to the list asked for with false.
  TuCommand named = tutest::Coded(1, "A", {1, 1, 10, 2});
  named.textOffset = 0;
  TuCommand unnamed = tutest::Coded(2, "B", {1, 1, 11, 3});
  TuCommand shortOne = tutest::Coded(3, "ВК", {'V', 'K'});
  TuCommand other = tutest::Coded(4, "X", {'X'});
  TuCommand noName = tutest::Coded(5, "", {'Y'});
  ConvertTuTables(system, {tutest::Station("Один", 1, {named, unnamed, shortOne, other, noName}, std::string("Имя\0", 4))},
                  std::nullopt, 1104);
  const std::string noText = ResourceText(kTextTuNoName).narrow;
  char line[160];
  // Command B has no text in the pool, so its line shows the no-name text and the offset -1.
  std::snprintf(line, sizeof line, "%-4s %-40s     @%ld\n", "B", noText.c_str(), -1L);
  EXPECT_EQ(TuCommandList(system, 1, true),
            std::string("A    Имя                                          @0\n") + line + "\x0A\x0D");
  system.parameters.Parse("", "X(2)");
  // X is allowed for station 2 only, so station 1 has nothing to list. The result is still a text,
  // just the closing characters, unlike the missing value for an unknown station below.
  EXPECT_EQ(TuCommandList(system, 1, false), std::string("\x0A\x0D"));
  system.parameters.Parse("", "ВК;X(1)");
  // The names are read from 866: "ВК" of the fixture (1251) is another name now.
  const std::optional<std::string> allowed = TuCommandList(system, 1, false);
  ASSERT_TRUE(allowed);
  EXPECT_NE(allowed->find("X                   @-1\n"), std::string::npos) << *allowed;
  EXPECT_FALSE(TuCommandList(system, 2, false));
  EXPECT_FALSE(TuCommandList(TuSystem{}, 1, false));
}

TEST(TuTables, StationCommandsAreFoundByNumberOrTheNextNumberInTheirStationsTable) {
  TuSystem system;
  ConvertTuTables(system,
                  {tutest::Station("Один", 1, {Command(1, "A"), Command(3, "B"), Command(7, "C")}, ""),
                   tutest::Station("Два", 2, {Command(3, "D")}, "")},
                  std::nullopt, 1104);
  // With next set, exactly number + 1 is looked up: 2 finds 3, but 3 finds nothing, because 4 does
  // not exist and the search does not go on to 7. Number 3 is B in station 1 and D in station 2.
  struct Case {
    int32_t station, number;
    bool next;
    const char* found;  // nullptr: none
  } cases[] = {
      {1, 3, false, "B"}, {1, 2, true, "B"}, {1, 3, true, nullptr}, {1, 6, true, "C"},
      {2, 3, false, "D"}, {2, 1, false, nullptr}, {5, 3, false, nullptr},
  };
  for (const Case& c : cases) {
    TuCommand out = Command(99, "junk");
    const int found = FindStationCommand(system, c.station, c.number, c.next, out);
    EXPECT_EQ(found, c.found ? 1 : 0) << c.station << " " << c.number << " " << c.next;
    if (c.found) {
      EXPECT_STREQ(out.name, c.found);
    } else {
      EXPECT_EQ(out.name[0], '\0');
      // After a miss the text offset is -1, not 0, since 0 is a valid place in the text pool.
      EXPECT_EQ(Value(out.textOffset), -1);
      EXPECT_EQ(Value(out.number), 0);
    }
  }
}

}  // namespace
