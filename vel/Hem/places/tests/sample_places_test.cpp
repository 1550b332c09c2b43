// Where the sample's haul reports happen: the even haul track Ч1П'2 .. Ч3П is
// drawn on Березино's grid and runs out at the edge of the drawing, where
// Озёрная's exit route leads onto Ч1П'2 (and onto Н3П'2, the odd track's last
// section). The graph places each section on the span Березино - Озёрная.
// The one-section haul Ч4П'3 beyond Березино's west end names its approach,
// station 3 of [ИВЦ] (Сосновка, 12330), as the sample's settings do.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Hem/HemGlobal.h"
#include "HemPlaces/HemPlaces.h"
#include "Se/ObjectTable.h"
#include "Se/StationIdentity.h"
#include "Se/StationNames.h"
#include "Se/composition/StationLoading.h"
#include "Se/o_base.h"
#include "qzlib/GameSlots.h"
#include "qzlib/profile.h"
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

// The observers' reading of a boundary as a recording stand: which boundary
// and neighbour the graph asked about, and the answer it gets.
struct BoundaryQuestion {
  static inline int asked = 0;
  static inline uint32_t boundary = 0, neighbour = 0;
  static inline int answer = 0;
  static int Ask(uint32_t b, uint32_t n) {
    ++asked;
    boundary = b;
    neighbour = n;
    return answer;
  }
};

TEST_F(SamplePlacesTest, AHaulsDirectionIsLearnedOnceFromTheBoundaryWhereItsWalkMetAStation) {
  const HemIntakeServices saved = HemServices();
  InstallHemPlaces();
  HemIntakeServices s = HemServices();
  s.spanDirectionFromBoundary = &BoundaryQuestion::Ask;
  SetHemIntakeServices(s);
  BoundaryQuestion::asked = 0;
  BoundaryQuestion::answer = 0;
  HemPlace place;
  // A boundary that cannot tell teaches nothing: the next report asks again.
  ASSERT_TRUE(HemParseMoveObject(A("Ч3П"), ha_MOVE, 0, place));
  EXPECT_EQ(BoundaryQuestion::asked, 1);
  EXPECT_EQ(HEM_global().SpanDirection(12340, 12350), 0);
  BoundaryQuestion::answer = 2;
  ASSERT_TRUE(HemParseMoveObject(A("Ч2П"), ha_MOVE, 0, place));
  ASSERT_EQ(BoundaryQuestion::asked, 2);
  // The graph asked about the haul's last section and the station object
  // beyond it: a movement towards that station has the answer's direction.
  const o_base boundary(BoundaryQuestion::boundary), neighbour(BoundaryQuestion::neighbour);
  EXPECT_EQ(int(boundary.OBJTYPE), 1);
  EXPECT_NE(int(neighbour.OBJTYPE), 1);
  const int32_t towards = StationCodeByIndex(neighbour.StationNumber());
  const int32_t from = towards == 12340 ? 12350 : 12340;
  ASSERT_TRUE(towards == 12340 || towards == 12350) << towards;
  EXPECT_EQ(HEM_global().SpanDirection(from, towards), 2);
  EXPECT_EQ(HEM_global().SpanDirection(towards, from), 1);
  EXPECT_EQ(HEM_global().SpanDirection(StationIndexByCode(from), towards), 2) << "a station number reads as its code";
  // Learned: another section of the span asks no more.
  ASSERT_TRUE(HemParseMoveObject(A("Ч1П'2"), ha_MOVE, 0, place));
  EXPECT_EQ(BoundaryQuestion::asked, 2);
  EXPECT_EQ(dir_.Read("serious.err").find("Проверьте разметку"), std::string::npos);
  SetHemIntakeServices(saved);
}

// The graph's distance of two stations: a setting of [ГИД] first, then the
// stations' kilometre posts on their common line (the sample's station-name
// list: Березино 100.0, Озёрная 112.5, Лесная 125.0 on the main line), then
// the default.
class SampleDistanceTest : public SampleFixture {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(std::filesystem::path(VEL_SAMPLE_POLYGON).parent_path() / "ESN_rus.nam",
                               dir_ / "ESN_rus.nam");
    game_.Install();
    ASSERT_NO_FATAL_FAILURE(ReadSample(Settings("")));
    StationNamesList::Instance().Clear();
    StationNamesList::Instance().Load();
    // The sample's composition gives its stations no kilometre posts:
    // they get the names list's.
    ASSERT_EQ(StationTable().size(), 2u);
    StationTable()[0].Position = 100000;
    StationTable()[1].Position = 112500;
    InstallHemPlaces();
  }
  void TearDown() override {
    StationNamesList::Instance().Clear();
    SampleFixture::TearDown();
  }
  std::string Settings(const std::string& graph) const {
    return StoreSettings() + "[Файлы]\r\nкоды_ЕСР=<inipath>\\ESN_rus.nam\r\n[ГИД]\r\n" + graph;
  }
  GameSlots game_;
};

TEST_F(SampleDistanceTest, StationsWithoutASettingAreAsFarApartAsTheirKilometrePosts) {
  UseSettings(Settings("расстояние_12350-12360=3000\r\n"));
  struct Case {
    int32_t a, b, distance;
  } cases[] = {
      {12340, 12350, 12500},
      {12360, 12350, 3000},                    // the setting, not the posts' 12500
      {12340, 12330, kDefaultStationDistance},  // not in the list
  };
  for (const Case& c : cases)
    EXPECT_EQ(HEM_global().StationDistance(c.a, c.b), c.distance) << c.a << "-" << c.b;
}

}  // namespace
