// The telecontrol parameters: modes and the list of allowed commands.
#include <gtest/gtest.h>

#include "Tu/TuParameters.h"

namespace {

// Feeds TuParameters::Parse a mode text or a command list and checks the mode mask, the permission
// lookups and the parsed entries. Mode n sets bit n-1, so "2,,4" gives 0x02 | 0x08.
TEST(TuParameters, ModesKeepTheAcceptedNumbersAndFiveRemovesSix) {
  struct Case {
    const char* text;
    uint32_t modes;
  } cases[] = {
      {"1,3,6,5", 0x01 | 0x10}, {"", 0}, {"6", 0x20}, {"2,,4", 0x02 | 0x08}, {"x,7,0,-1,33", 0}, {"1a,2", 0x03},
  };
  for (const Case& c : cases) {
    TuParameters p;
    p.Parse(c.text, "");
    EXPECT_EQ(p.Modes(), c.modes) << c.text;
  }
}

TEST(TuParameters, AllowedListNamesCommandsForOneOrEveryStation) {
  TuParameters p;
  p.Parse("", "ВК(3);X");
  EXPECT_TRUE(p.IsAllowed("ВК", 3));
  EXPECT_FALSE(p.IsAllowed("ВК", 4));
  EXPECT_TRUE(p.IsAllowed("X", 1));
  EXPECT_TRUE(p.IsAllowed("X", 200));
  EXPECT_FALSE(p.IsAllowed("x", 1));
  EXPECT_FALSE(p.IsAllowed("Y", 3));
  // The object form carries the station as one byte after the name.
  EXPECT_TRUE(p.IsAllowedObject(std::string("ВК") + char(3)));
  EXPECT_FALSE(p.IsAllowedObject(std::string("ВК") + char(4)));

  TuParameters empty;
  empty.Parse("", "");
  // Without a list there is no restriction, so any name passes.
  EXPECT_FALSE(empty.HasList());
  EXPECT_TRUE(empty.IsAllowed("anything", 9));
}

TEST(TuParameters, AListThatStopsKeepsTheEntriesBeforeTheStop) {
  // Station 0 stands for an entry without a usable station: a missing bracket or a number too
  // large for 32 bits keeps the name. "(1)" has no name and yields nothing.
  struct Case {
    const char* text;
    std::vector<std::pair<std::string, int32_t>> entries;
  } cases[] = {
      {"A,B;", {{"A", 0}, {"B", 0}}},
      {"A;B(12", {{"A", 0}, {"B", 0}}},
      {"A(1),B(99999999999)", {{"A", 1}, {"B", 0}}},
      {"(1)", {}},
  };
  for (const Case& c : cases) {
    TuParameters p;
    p.Parse("", c.text);
    std::vector<std::pair<std::string, int32_t>> got;
    for (const TuParameters::Allowed& a : p.List()) got.emplace_back(a.name, a.station);
    EXPECT_EQ(got, c.entries) << c.text;
  }
}

}  // namespace
