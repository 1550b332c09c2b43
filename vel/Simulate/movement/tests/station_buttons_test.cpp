// The station of a station button's text, on the sample (Березино 12340 is
// station 1, Озёрная 12350 station 2, both with the dispatcher's and the
// duty officer's roles).
#include <gtest/gtest.h>

#include <string>

#include "movement/StationButtons.h"
#include "track_fixture.h"

namespace {

using StationButtonTest = TrackFixture;

TEST_F(StationButtonTest, TheCodeAndTheRolesAfterTheBracketNameTheStation) {
  struct Case {
    const char* text;
    int32_t index;
  } cases[] = {
      {"12340", 0},
      {"12350 Озёрная", 1},
      {"12350 (ДСП)ДНЦ", 1},
      {"12340)ДСП", 0},
      {"99999", -1},
      {"", -1},
      {"Березино", -1},
      {"123401234012340", -1},  // the code stops at nine digits
  };
  for (const Case& c : cases) EXPECT_EQ(StationIndexFromButtonText(c.text), c.index) << c.text;
  EXPECT_EQ(StationIndexFromButtonText(nullptr), -1);
}

}  // namespace
