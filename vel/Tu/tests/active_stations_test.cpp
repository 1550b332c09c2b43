// The active and acknowledged station sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tu/ActiveStations.h"
#include "qzlib/error.h"
#include "testsupport/support.h"

namespace {

std::vector<int> TakeAll(bool becameActive) {
  std::vector<int> taken;
  for (int i = 0; i < 300; ++i) {
    const int n = TakeStationActivityChange(becameActive);
    taken.push_back(n);
    if (n < 0) break;
  }
  return taken;
}

TEST(ActiveStations, AGameStartsWithNoStationActiveUntilTheLoadingPassFillsTheSets) {
  EXPECT_FALSE(IsStationActive(1));
  EXPECT_FALSE(IsStationActive(1, ActivitySet::Active));
  SetAllStationsActive();
  for (int n : {1, 8, 9, 255}) {
    EXPECT_TRUE(IsStationActive(n)) << n;
    EXPECT_TRUE(IsStationActive(n, ActivitySet::Active)) << n;
  }
  EXPECT_EQ(TakeAll(true), std::vector<int>{-1});
  EXPECT_EQ(TakeAll(false), std::vector<int>{-1});
}

TEST(ActiveStations, ChangesAreTakenOneAtATimeInAscendingOrderPerDirection) {
  SetAllStationsActive();
  SetStationActive(9, false);
  SetStationActive(3, false);
  // The acknowledged set keeps the old state until the change is taken.
  EXPECT_TRUE(IsStationActive(9));
  EXPECT_FALSE(IsStationActive(9, ActivitySet::Active));
  EXPECT_EQ(TakeAll(true), std::vector<int>{-1});
  EXPECT_EQ(TakeAll(false), (std::vector<int>{3, 9, -1}));
  EXPECT_FALSE(IsStationActive(3));
  EXPECT_FALSE(IsStationActive(9));

  // Cleared and set again before any take: nothing is pending.
  SetStationActive(20, false);
  SetStationActive(20, true);
  EXPECT_EQ(TakeAll(false), std::vector<int>{-1});
  EXPECT_EQ(TakeAll(true), std::vector<int>{-1});

  // A station taken inactive and then set again comes back once; taking it
  // leaves the rest of its byte as it was.
  SetStationActive(9, true);
  EXPECT_EQ(TakeAll(true), (std::vector<int>{9, -1}));
  EXPECT_TRUE(IsStationActive(9));
  EXPECT_FALSE(IsStationActive(3));
  EXPECT_TRUE(IsStationActive(2));
}

TEST(ActiveStations, StationNumbersOutsideTheSetChangeNothingAndAreLogged) {
  testsupport::TempFolder dir("vel-tu");
  SetErrorFolder(dir.path().string());
  SetAllStationsActive();
  SetStationActive(255, false);
  EXPECT_FALSE(IsStationActive(255, ActivitySet::Active));
  EXPECT_TRUE(IsStationActive(254, ActivitySet::Active));
  uint8_t own[32] = {};
  own[31] = 0x80;
  EXPECT_TRUE(IsStationActive(255, own));
  EXPECT_FALSE(IsStationActive(254, own));

  for (int n : {0, 256, -1}) {
    SetStationActive(n, false);
    EXPECT_FALSE(IsStationActive(n)) << n;
    EXPECT_FALSE(IsStationActive(n, own)) << n;
  }
  // Only 255 is pending: 0, 256 and -1 changed nothing.
  EXPECT_EQ(TakeAll(false), (std::vector<int>{255, -1}));
  const std::string log = dir.Read("serious.err");
  EXPECT_NE(log.find("Сбой системы:#A=> vel/ActivityStation : 15"), std::string::npos) << log;
  EXPECT_NE(log.find("Сбой системы:#A=> vel/ActivityStation : 39"), std::string::npos) << log;
}

}  // namespace
