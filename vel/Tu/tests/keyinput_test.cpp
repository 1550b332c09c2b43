// The lookups of the station windows' telecontrol input.
#include <gtest/gtest.h>

#include "Tu/TuKeyInput.h"
#include "qzlib/Packed.h"
#include "tu_fixture.h"

namespace {

using qz::Value;
using tutest::Command;

TuCommand Keyed(int32_t number, const char* name, std::initializer_list<uint32_t> keys) {
  TuCommand c = Command(number, name);
  size_t i = 0;
  for (uint32_t k : keys) c.keyObjects[i++] = k;
  return c;
}

TEST(TuKeyInput, ASwitchHasThePlusAndMinusCommandsOfItsOwnSingleKey) {
  const struct {
    const char* name;
    std::vector<TuCommand> table;
    int result;
    int32_t plus, minus;
  } cases[] = {
      {"both", {Keyed(1, "+1", {7}), Keyed(2, "-1", {7})}, 3, 1, 2},
      {"only plus", {Keyed(1, "+1", {7}), Keyed(2, "-1", {8})}, 1, 1, 0},
      {"only minus", {Keyed(2, "-1", {7})}, 2, 0, 2},
      {"a second key is no switch command", {Keyed(1, "+1", {7, 9}), Keyed(2, "-1", {7, 9})}, 0, 0, 0},
      {"the first of each sign", {Keyed(1, "+1", {7}), Keyed(2, "+2", {7}), Keyed(3, "-1", {7}), Keyed(4, "-2", {7})}, 3, 1, 3},
      {"other names", {Keyed(1, "1+", {7}), Keyed(2, "Ч", {7})}, 0, 0, 0},
      {"no table", {}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    TuCommand plus = Command(99, "junk"), minus = Command(99, "junk");
    EXPECT_EQ(FindSwitchCommands(7, plus, minus, tutest::Table(c.table)), c.result) << c.name;
    EXPECT_EQ(Value(plus.number), c.plus) << c.name;
    EXPECT_EQ(Value(minus.number), c.minus) << c.name;
  }
}

TEST(TuKeyInput, AFirstKeyObjectNamesTheStationOfTheFirstCommandItStarts) {
  TuSystem system;
  ConvertTuTables(system,
                  {tutest::Station("Три", 3, {Keyed(1, "a", {5, 6}), Keyed(2, "b", {6})}, ""),
                   tutest::Station("Пять", 5, {Keyed(4, "c", {6}), Keyed(6, "d", {8})}, "")},
                  std::nullopt, 1104);
  TuCommand out{};
  EXPECT_EQ(FindTuCommandByKeyObject(system, 6, out), 0) << "not ready";
  system.ready = true;
  const struct {
    uint32_t object;
    int32_t station, number;
  } cases[] = {{5, 3, 1}, {6, 3, 2}, {8, 5, 6}, {9, 0, 0}, {0, 0, 0}};
  for (const auto& c : cases) {
    out = Command(99, "junk");
    EXPECT_EQ(FindTuCommandByKeyObject(system, c.object, out), c.station) << c.object;
    EXPECT_EQ(Value(out.number), c.number) << c.object;
  }
}

}  // namespace
