// What the ASOUP message windows show: operation names by code, a stored
// message's row and the rows' order by a clicked column.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Asoup_lang/AsoupFields.h"
#include "Asoup_lang/AsoupMessage.h"
#include "Se/composition/StationLoading.h"
#include "Se/StationIdentity.h"
#include "Trn_window/AsoupLists.h"
#include "qzlib/profile.h"
#include "testsupport/support.h"

namespace {

// Codes 4 and 11 share a name. Gaps in the numbering and values outside it, such as -1 and 20,
// give the text "null" and not an empty string.
TEST(AsoupLists, OperationNamesByCode) {
  struct Case {
    int32_t code;
    std::string name;
  } const cases[] = {{1, "ПРИБ"}, {3, "ОТПР"}, {4, "ПРОС"}, {11, "ПРОС"}, {18, "РАЗ"}, {0, "null"},  {9, "null"},
                     {14, "null"}, {15, "null"}, {19, "null"}, {-1, "null"}, {20, "null"}};
  for (const Case& c : cases) EXPECT_EQ(AsoupOperationName(c.code), c.name) << c.code;
}

// Swaps the global station table for one known station and puts the old table back afterwards. The
// identity caches are reset after both changes, or names looked up from the other table could
// survive.
class AsoupListRows : public ::testing::Test {
 protected:
  void SetUp() override {
    // Station names may read the settings.
    ASSERT_TRUE(ProfileSetFile(folder_.Write("ambrin.ini", "[настройка]\r\n").c_str()));
    saved_ = StationTable();
    StationTable().assign(1, StationRecord{});
    StationRecord& s = StationTable()[0];
    std::snprintf(s.StationName, sizeof s.StationName, "%s", "Березино");
    s.EsrCode = 12340;
    s.Number = 1;
    ResetStationIdentityCaches();
  }
  void TearDown() override {
    StationTable() = saved_;
    ResetStationIdentityCaches();
  }
  // A member, so the folder with the settings file lasts as long as the test.
  testsupport::TempFolder folder_{"asouplists"};
  std::vector<StationRecord> saved_;
};

TEST_F(AsoupListRows, ARowNamesItsStationOrShowsTheUnknownCodeAndListsThePhrases) {
  AsoupMessage known;
  // The text "12340" must equal the EsrCode set in SetUp for the station to be found.
  known.places.push_back(std::make_unique<Place>(4, "12340"));
  known.phrases.push_back(std::make_unique<Phrase>(5, "2001"));
  known.phrases.push_back(std::make_unique<Phrase>(10, "3"));
  const AsoupListRow row = AsoupListRowOf(known, 36000);
  EXPECT_EQ(row.time, 36000);
  EXPECT_TRUE(row.stationKnown);
  EXPECT_EQ(row.stationName, StationDisplayName(12340));
  EXPECT_EQ(row.phraseCount, 2);
  // The leading "ЮС" stands even without phrases, as the second message shows; phrases add their
  // field names in the order they were pushed.
  EXPECT_EQ(row.composition, std::string("ЮС, ") + AsoupFieldName(5) + ", " + AsoupFieldName(10));

  AsoupMessage unknown;
  unknown.places.push_back(std::make_unique<Place>(4, "777"));
  const AsoupListRow other = AsoupListRowOf(unknown, 1);
  EXPECT_FALSE(other.stationKnown);
  // An unknown code is padded to four digits, so 777 appears as 0777.
  EXPECT_EQ(other.stationName, "-- 0777 --");
  EXPECT_EQ(other.composition, "ЮС");
}

// A null name makes a row of an unknown station, which is then ordered by its code.
AsoupListRow Row(int32_t time, int32_t code, const char* name, int32_t phrases, const char* composition) {
  AsoupListRow r;
  r.time = time;
  r.stationCode = code;
  r.stationKnown = name != nullptr;
  r.stationName = name ? name : "";
  r.phraseCount = phrases;
  r.composition = composition;
  return r;
}

TEST(AsoupListOrder, EveryColumnSortsTotallyAndASecondClickReverses) {
  // Equal rows (1 and 4 by time, 0 and 3 by station, 2 and 5 by composition)
  // keep their order in both directions.
  const std::vector<AsoupListRow> rows = {
      Row(300, 12340, "Березино", 2, "ЮС, b"), Row(100, 900, nullptr, 0, "ЮС"),
      Row(200, 12350, "Аист", 1, "ЮС, a"),     Row(400, 12340, "Березино", 2, "ЮС, a"),
      Row(100, 50, nullptr, 1, "ЮС, z"),       Row(500, 950, nullptr, 1, "ЮС, a"),
  };
  struct Case {
    int column, direction;
    // Indexes into rows, in the order expected. For column 0 upwards, the times 100, 100, 200,
    // 300, 400, 500 give 1, 4, 2, 0, 3, 5. Downwards, 1 still comes before 4, so the expected
    // order is not a plain reversal.
    std::vector<size_t> order;
  } const cases[] = {
      {0, +1, {1, 4, 2, 0, 3, 5}},
      {0, -1, {5, 3, 0, 2, 1, 4}},
      // Known stations by name, then unknown ones by code.
      {1, +1, {2, 0, 3, 4, 1, 5}},
      {1, -1, {5, 1, 4, 0, 3, 2}},
      // Phrase count, then the composition text.
      {2, +1, {1, 2, 5, 4, 3, 0}},
      {2, -1, {0, 3, 4, 2, 5, 1}},
      {3, +1, {0, 1, 2, 3, 4, 5}},
      {3, -1, {0, 1, 2, 3, 4, 5}},
  };
  // Column 3 has no ordering of its own, so the rows must come back as they were in both
  // directions.
  for (const Case& c : cases) EXPECT_EQ(AsoupListOrder(rows, c.column, c.direction), c.order) << c.column << c.direction;
  EXPECT_TRUE(AsoupListOrder({}, 1, 1).empty());
}

}  // namespace
