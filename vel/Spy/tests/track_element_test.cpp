// Which elements of the sample are a station's own track elements: the
// ways, not the approaches, not the repeaters, and by the name's apostrophe.
#include <cstring>
#include <string>

#include "spy_sample.h"

namespace {

class StationTrackElementTest : public SpySampleTest {
 protected:
  // Renames the element in the store (the station byte stays).
  static void Rename(recstore::DbAddr address, const std::string& base) {
    ASSERT_EQ(recstore::SetCurrentRecord(address), recstore::kOk);
    obj_rec image{};
    ASSERT_EQ(recstore::ReadRecord(image), recstore::kOk);
    const char suffix = o_base(address).Suffix();
    std::memset(image.OBJNAME, 0, sizeof image.OBJNAME);
    const std::string name = base + std::string(suffix ? 1 : 0, suffix);
    ASSERT_LT(name.size(), sizeof image.OBJNAME);
    std::memcpy(image.OBJNAME, name.data(), name.size());
    ASSERT_EQ(recstore::SetCurrentRecord(address), recstore::kOk);
    ASSERT_EQ(recstore::WriteRecord(image), recstore::kOk);
  }
};

TEST_F(StationTrackElementTest, WaysAreApproachesAndRepeatersAreNot) {
  const recstore::DbAddr way = Section("3П");
  ASSERT_NE(way, 0u);
  EXPECT_TRUE(IsStationTrackElement(way));
  const recstore::DbAddr approach = Section("Ч2П");
  ASSERT_NE(approach, 0u);
  ASSERT_EQ(o_base(approach).OBJTYPE, 1);
  EXPECT_FALSE(IsStationTrackElement(approach));

  // IIП repeats another element (its owner in SLAVE_SET): it is not the
  // way itself, although its name and type would pass.
  ASSERT_NE(o_base(track_).MasterAddress(), 0u);
  EXPECT_FALSE(IsStationTrackElement(track_));

  EXPECT_FALSE(IsStationTrackElement(0));
  EXPECT_FALSE(IsStationTrackElement(0x7FFFFFF0u)) << "no element there";
}

TEST_F(StationTrackElementTest, TheNumberAfterTheFirstApostropheDecides) {
  const struct {
    const char* name;
    bool station;
  } cases[] = {
      {"3П", true},  {"3'1", true},  {"3'10", true}, {"3'01", true}, {"3'0", false},
      {"3'", false}, {"3'a1", false}, {"3'00", false}, {"3'0'5", false}, {"3'2'0", true},
  };
  const recstore::DbAddr way = Section("3П");
  ASSERT_NE(way, 0u);
  for (const auto& c : cases) {
    Rename(way, c.name);
    EXPECT_EQ(IsStationTrackElement(way), c.station) << c.name;
  }
}

}  // namespace
