// Where the sample's haul reports happen: the even haul track Ч1П'2 .. Ч3П is
// drawn on Березино's grid and runs out at the edge of the drawing, where
// Озёрная's exit route leads onto Ч1П'2 (and onto Н3П'2, the odd track's last
// section). The graph places each section on the span Березино - Озёрная.
// The one-section haul Ч4П'3 beyond Березино's west end names its approach,
// station 3 of [ИВЦ] (Сосновка, 12330), as the sample's settings do.
#include <gtest/gtest.h>

#include <string>

#include "Hem/HemGlobal.h"
#include "HemPlaces/HemPlaces.h"
#include "Se/ObjectTable.h"
#include "Se/o_base.h"
#include "qzlib/GameSlots.h"
#include "sample_fixture.h"

namespace {

class SamplePlacesTest : public SampleFixture {
 protected:
  void SetUp() override {
    game_.Install();
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings() + "[ИВЦ]\r\n3=12330\r\n12330=3\r\n"));
    LoadObjectTable(false);
  }
  static uint32_t A(const std::string& base, int station = 1) {
    return o_base(base + static_cast<char>(station), true).Address();
  }
  GameSlots game_;
};

TEST_F(SamplePlacesTest, HaulSectionsLieOnTheSpanBetweenTheTwoStations) {
  // Distances from the station the section is nearer (its reference end);
  // an entry or a leaving is counted from the section's near end.
  struct Case {
    const char* section;
    uint32_t action;
    int32_t esr, other, way;
  } cases[] = {
      {"Ч3П", ha_MOVE, 12340, 12350, 750},  {"Ч3П", ha_ENTER, 12340, 12350, 0},
      {"Ч2П", ha_MOVE, 12340, 12350, 2250}, {"Ч1П'2", ha_MOVE, 12340, 12350, 3750},
      {"Н1П", ha_MOVE, 12340, 12350, 750},  {"Н3П'2", ha_LEAVE, 12340, 12350, 3000},
      {"Ч4П'3", ha_MOVE, 12340, 12330, 250}, {"Ч4П'3", ha_LEAVE, 12340, 12330, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + " " + std::to_string(c.action));
    const uint32_t section = A(c.section);
    ASSERT_NE(section, 0u);
    HemPlace place;
    ASSERT_TRUE(HemParseMoveObject(section, c.action, 0, place));
    EXPECT_EQ(place.esr, c.esr);
    EXPECT_EQ(place.park, c.other);
    EXPECT_EQ(place.way, c.way);
  }
  EXPECT_EQ(dir_.Read("serious.err").find("Не определить перегон"), std::string::npos);
}

}  // namespace
