// The span table built over the sample polygon's real track adjacency.
#include <gtest/gtest.h>

#include <filesystem>

#include "../../NetGame/ModelInterface/tests/sample_model.h"
#include "Dspr/LayoutErrors.h"
#include "Dspr/SpanTable.h"
#include "Se/o_base.h"
#include "qzlib/GameSlots.h"
#include "qzlib/Packed.h"
#include "recstore/engine.h"
#include "testsupport/support.h"

namespace {

class SpanBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Install();
    ASSERT_TRUE(testsupport::CopySample(dir_ / "model"));
    ASSERT_TRUE(LoadSampleModel(dir_ / "model"));
  }
  void TearDown() override {
    SetExchangeMode(Exchange::Field);
    recstore::Close();
    StationTable().clear();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
  }
  static uint32_t Section(const std::string& name) { return o_base(name + '\x01', true).Address(); }
  GameSlots game_;
  testsupport::TempFolder dir_{"span-build"};
};

TEST_F(SpanBuildTest, SampleHaulGivesOneRecordPerWayWithoutLayoutErrors) {
  // The four boundary sections of the haul were collected by the loading.
  ASSERT_EQ(SpanBoundaries().size(), 4u);
  std::filesystem::remove(kLayoutErrorFile);
  BuildSpanTable();
  ASSERT_TRUE(SpanTableLoaded());
  EXPECT_FALSE(TatErrWritten());
  EXPECT_FALSE(std::filesystem::exists(kLayoutErrorFile));

  const std::vector<SpanRecord> spans = SpanRecords();
  ASSERT_EQ(spans.size(), 2u);
  const struct {
    const char* first;
    const char* far;
    uint8_t way;
  } expected[] = {{"Н1П", "Н3П'2", 1}, {"Ч3П", "Ч1П'2", 2}};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(expected[i].first);
    const SpanRecord& r = spans[i];
    EXPECT_EQ(qz::Value(r.stationA), 12340);
    EXPECT_EQ(qz::Value(r.stationB), 12350);
    EXPECT_EQ(r.way, expected[i].way);
    EXPECT_EQ(static_cast<uint32_t>(qz::Value(r.objectA)), Section(expected[i].first));
    EXPECT_EQ(static_cast<uint32_t>(qz::Value(r.objectB)), Section(expected[i].far));
    // Березино's axis lies below the boundary: the coordinates grow along
    // three sections of 1500 m.
    EXPECT_EQ(qz::Value(r.coordinateA), 104000);
    EXPECT_EQ(qz::Value(r.coordinateB), 108500);
    EXPECT_EQ(qz::Value(r.direction), 1);
  }
  EXPECT_EQ(CountSpanRecords(12350, 12340), 2);
  // The build runs once: the boundaries are used up and a second call keeps
  // the table.
  EXPECT_TRUE(SpanBoundaries().empty());
  BuildSpanTable();
  EXPECT_EQ(SpanRecords().size(), 2u);
}

}  // namespace
