// The wagon-group summary with a cargo catalogue that knows classes 2 and 5
// (cargo_catalogue_double.cpp).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qzlib/Packed.h"
#include "movement/WagonGroups.h"

namespace {

recstore::LokRec Locomotive(int16_t use, const char* series, int32_t number) {
  recstore::LokRec l{};
  l.POD_LOK = use;
  std::strncpy(l.TIP_LOK, series, sizeof l.TIP_LOK);
  l.NOMER_LOK = number;
  return l;
}

recstore::WagRec Wagon(int32_t number, int netto) {
  recstore::WagRec w{};
  w.NOMER_WAG = number;
  w.NETTO_WAG = static_cast<char>(netto);
  return w;
}

std::string Series(const LocomotiveGroup& g, int i) { return std::string(g.series[i], strnlen(g.series[i], 8)); }

std::vector<int32_t> Numbers(const LocomotiveGroup& g) {
  std::vector<int32_t> out;
  for (int i = 0; i < 8; ++i) out.push_back(qz::Value(g.numbers[i]));  // by value: packed
  return out;
}

TEST(WagonGroupTest, InitKeysTheGroupsByUseAndTheItemsByTheCataloguesClasses) {
  UnitInfoPart s;
  std::memset(&s, 0x5A, sizeof s);
  WagonGroupsInit(s);
  for (int32_t use = 0; use < 5; ++use) {
    EXPECT_EQ(qz::Value(s.groups[use].traction), use);
    EXPECT_EQ(qz::Value(s.groups[use].count), 0);
  }
  EXPECT_EQ(qz::Value(s.digits[0].digit), 2);
  EXPECT_EQ(qz::Value(s.digits[1].digit), 5);
  for (int i = 2; i < 10; ++i) EXPECT_EQ(qz::Value(s.digits[i].digit), 0) << i;
  EXPECT_EQ(qz::Value(s.wagons + s.emptyWagons + s.loadedWagons + s.numberedWagons + s.otherWagons + s.length), 0);
  // The unit-information part is reset the same way.
  UnitInfoPart cleared;
  std::memset(&cleared, 0x5A, sizeof cleared);
  PeInfoRecordClear(cleared);
  EXPECT_EQ(qz::Value(std::memcmp(&cleared, &s, sizeof s)), 0);
}

// A wagon counts in its class when the catalogue knows it; an unknown class
// (0 and 3 here) counts only by its digit and load, never in the items past
// the known classes that hold 0.
TEST(WagonGroupTest, WagonsCountByClassDigitAndLoad) {
  UnitInfoPart s;
  WagonGroupsInit(s);
  WagonGroupsAddWagon(s, Wagon(50000001, 20));
  WagonGroupsAddWagon(s, Wagon(59999999, 0));
  WagonGroupsAddWagon(s, Wagon(20000000, 0));
  WagonGroupsAddWagon(s, Wagon(30000001, 5));
  WagonGroupsAddWagon(s, Wagon(1234, 0));
  EXPECT_EQ(qz::Value(s.digits[0].count), 1) << "class 2";
  EXPECT_EQ(qz::Value(s.digits[1].count), 2) << "class 5";
  for (int i = 2; i < 10; ++i) EXPECT_EQ(qz::Value(s.digits[i].count), 0) << i;
  EXPECT_EQ(qz::Value(s.wagons), 5);
  EXPECT_EQ(qz::Value(s.numberedWagons), 4);
  EXPECT_EQ(qz::Value(s.otherWagons), 1);
  EXPECT_EQ(qz::Value(s.loadedWagons), 2);
  EXPECT_EQ(qz::Value(s.emptyWagons), 3);
}

// Six series and eight numbers are kept, the latest first: a seventh series
// and a ninth number push out the oldest; a series kept already stays where
// it is; a kind of use outside the five counts nowhere.
TEST(WagonGroupTest, TheLatestSeriesAndNumbersAreKept) {
  UnitInfoPart s;
  WagonGroupsInit(s);
  const char* series[] = {"ВЛ10", "ВЛ80", "ЧС2", "ЧС4", "ТЭ10", "2ТЭ116", "ВЛ11"};
  for (int i = 0; i < 9; ++i) WagonGroupsAddLocomotive(s, Locomotive(1, series[i % 7], 100 + i));
  const LocomotiveGroup& g = s.groups[1];
  EXPECT_EQ(qz::Value(g.count), 9);
  // The eighth and ninth repeat ВЛ10 and ВЛ80, which the seventh pushed out
  // and which come back first.
  const std::vector<std::string> kept = {Series(g, 0), Series(g, 1), Series(g, 2), Series(g, 3), Series(g, 4), Series(g, 5)};
  EXPECT_EQ(qz::Value(kept), (std::vector<std::string>{"ВЛ80", "ВЛ10", "ВЛ11", "2ТЭ116", "ТЭ10", "ЧС4"}));
  EXPECT_EQ(qz::Value(Numbers(g)), (std::vector<int32_t>{108, 107, 106, 105, 104, 103, 102, 101}));
  WagonGroupsAddLocomotive(s, Locomotive(1, "ВЛ11", 200));
  EXPECT_EQ(qz::Value(Series(s.groups[1], 0)), "ВЛ80") << "a kept series is not added again";
  EXPECT_EQ(qz::Value(Series(s.groups[1], 2)), "ВЛ11");
  EXPECT_EQ(qz::Value(s.groups[1].numbers[0]), 200);
  const UnitInfoPart before = s;
  WagonGroupsAddLocomotive(s, Locomotive(7, "ВЛ10", 300));
  EXPECT_EQ(qz::Value(std::memcmp(&before, &s, sizeof s)), 0);
}

TEST(WagonGroupTest, NumbersTextAndClassNames) {
  UnitInfoPart s;
  WagonGroupsInit(s);
  EXPECT_EQ(qz::Value(WagonGroupsNumbersText(s, true)), "группа вагонов");
  EXPECT_EQ(qz::Value(WagonGroupsNumbersText(s, false)), "");
  WagonGroupsAddLocomotive(s, Locomotive(0, "ВЛ10", 1507));
  WagonGroupsAddLocomotive(s, Locomotive(2, "ТЭ3", 6001));
  WagonGroupsAddLocomotive(s, Locomotive(0, "ВЛ10", 1508));
  EXPECT_EQ(qz::Value(WagonGroupsNumbersText(s, true)), "1508,1507,6001");
  EXPECT_EQ(qz::Value(CargoClassName(s.digits[1])), "вагоны класса 5") << "the second name form";
  EXPECT_EQ(qz::Value(CargoClassName(WagonDigitCount{3, 3})), "") << "a class the catalogue does not know";
}

}  // namespace
