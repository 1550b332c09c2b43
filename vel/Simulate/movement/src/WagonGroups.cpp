/*
 * Sums up a unit's rolling stock in a UnitInfoPart and turns the sums into text. WagonGroupsInit
 * must come first: it writes the traction and digit keys by which the two adding functions pick a
 * group or an item. After that, locomotives and wagons may be added in any order, though the kept
 * series and numbers run from the newest back.
 */
#include "movement/WagonGroups.h"

#include <cstring>

#include "TrnFreight/CargoCatalogue.h"
#include "movement/Yards.h"

namespace {

constexpr int kGroups = 5;
constexpr int kSeriesKept = 6;
constexpr int kNumbersKept = 8;
constexpr int kClassItems = 10;
constexpr int32_t kClassDivisor = 10000000;

bool CatalogueKnows(int digit) {
  std::string names[3];
  return CargoClassNames(digit, names);
}

bool SeriesKept(const LocomotiveGroup& g, const char (&series)[8]) {
  for (const auto& s : g.series)
    if (std::memcmp(s, series, sizeof s) == 0) return true;
  return false;
}

}  // namespace

void WagonGroupsInit(UnitInfoPart& summary) {
  std::memset(&summary, 0, sizeof summary);
  for (int32_t use = 0; use < kGroups; ++use) summary.groups[use].traction = use;
  int item = 0;
  // Known digits are packed to the front in rising order, so a known class 0 lands in the first
  // item, ahead of the unused zero items.
  for (int32_t digit = 0; digit <= 9 && item < kClassItems; ++digit)
    if (CatalogueKnows(digit)) summary.digits[item++].digit = digit;
}

// Keeps the six latest distinct series; a repeat does not move up, and a seventh new one pushes
// out the oldest.
void WagonGroupKeepSeries(LocomotiveGroup& g, const char (&series)[8]) {
  if (SeriesKept(g, series)) return;
  std::memmove(g.series[1], g.series[0], sizeof g.series[0] * (kSeriesKept - 1));
  std::memcpy(g.series[0], series, sizeof g.series[0]);
}

void WagonGroupKeepNumber(LocomotiveGroup& g, int32_t number) {
  // The group is packed: the numbers move as bytes, the new one by value.
  std::memmove(&g.numbers[1], &g.numbers[0], sizeof g.numbers[0] * (kNumbersKept - 1));
  std::memcpy(&g.numbers[0], &number, sizeof number);
}

void WagonGroupsAddLocomotive(UnitInfoPart& summary, const recstore::LokRec& locomotive) {
  for (LocomotiveGroup& g : summary.groups) {
    // A POD_LOK outside 0 to 4 matches no group, and that locomotive is not counted.
    if (g.traction != locomotive.POD_LOK) continue;
    ++g.count;
    WagonGroupKeepSeries(g, locomotive.TIP_LOK);
    WagonGroupKeepNumber(g, locomotive.NOMER_LOK);
    return;
  }
}

void WagonGroupsAddWagon(UnitInfoPart& summary, const recstore::WagRec& wagon) {
  ++summary.wagons;
  if (wagon.NETTO_WAG == 0)
    ++summary.emptyWagons;
  else
    ++summary.loadedWagons;
  // 52345678 gives 5; a number below 10000000 gives 0 and counts as other.
  const int32_t digit = wagon.NOMER_WAG / kClassDivisor;
  if (digit != 0)
    ++summary.numberedWagons;
  else
    ++summary.otherWagons;
  // Items past the known classes hold 0 without standing for class 0.
  if (!CatalogueKnows(digit)) return;
  for (WagonDigitCount& item : summary.digits)
    if (item.digit == digit) {
      ++item.count;
      return;
    }
}

std::string WagonGroupsNumbersText(const UnitInfoPart& summary, bool groupWord) {
  std::string text;
  for (const LocomotiveGroup& g : summary.groups) {
    for (int i = 0; i < kNumbersKept; ++i) {
      const int32_t number = g.numbers[i];  // by value: the record is packed
      // 0 marks an unused slot.
      if (number == 0) continue;
      if (!text.empty()) text += ",";
      text += std::to_string(number);
    }
  }
  if (text.empty() && groupWord) text = "группа вагонов";
  return text;
}

std::string CargoClassName(const WagonDigitCount& item) {
  std::string names[3];
  if (!CargoClassNames(item.digit, names)) return {};
  return NameVariant(names, 0);
}
