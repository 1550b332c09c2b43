// Which elements the outside links export in their station's bit image:
// by type code, by name for type 9, by the exchange mode for types 22 to
// 24, and never for a repeater.
#include "Uart/ExtYugBits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ExtYugStationBits, TheTypeTheNameAndTheModeDecide) {
  const struct {
    int type;
    uint32_t alias;
    std::string name;
    bool simulator;
    bool exported;
  } cases[] = {
      {1, 0, "1СП", false, true},   {8, 0, "Ч", false, true},       {10, 0, "x", false, true},
      {17, 0, "x", false, true},    {19, 0, "x", false, true},      {0, 0, "x", true, false},
      {9, 0, "", true, true},          {11, 0, "x", true, false},      {16, 0, "x", true, false},
      {20, 0, "x", true, false},    {25, 0, "x", true, false},      {9, 0, "НЧ", false, true},
      {9, 0, "..1", false, false},  {9, 0, ".1", false, true},      {9, 0, "ICN5", false, false},
      {9, 0, "КРК12", false, false}, {9, 0, "КРК1", false, true},   {9, 0, "КРК123", false, true},
      {22, 0, "x", true, true},     {24, 0, "x", true, true},       {23, 0, "x", false, false},
      {1, 7, "1СП", false, false},  {9, 3, "НЧ", true, false},      {22, 1, "x", true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExtYugStationBits(c.type, c.alias, c.name, c.simulator), c.exported)
        << c.type << " " << c.alias << " " << c.name << " " << c.simulator;
}

}  // namespace
