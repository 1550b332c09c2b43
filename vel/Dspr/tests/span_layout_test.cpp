// The span table's build over changed copies of the sample polygon: the far
// boundaries' coordinates against the walked lengths, and the stop of a
// build that logged layout errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../../NetGame/ModelInterface/tests/sample_model.h"
#include "Dspr/LayoutErrors.h"
#include "Dspr/SpanTable.h"
#include "Se/SeGlobal.h"
#include "qzlib/GameSlots.h"
#include "qzlib/Packed.h"
#include "recstore/engine.h"
#include "testsupport/support.h"
#include "wl/testing.h"

namespace fs = std::filesystem;

namespace {

class SpanLayoutTest : public ::testing::Test {
 protected:
  void TearDown() override {
    wl::testing::SetMessageBoxHook(nullptr);
    SetExchangeMode(Exchange::Field);
    recstore::Close();
    StationTable().clear();
    fs::current_path(fs::temp_directory_path());
  }
  // The sample with the far boundaries of the haul at other coordinates
  // (way 1's Н3П'2, way 2's Ч1П'2; both 108500 in the sample), built and
  // loaded.
  void Load(int32_t way1Far, int32_t way2Far) {
    game_.Install();
    ASSERT_TRUE(testsupport::CopySample(model_));
    const fs::path polygon = model_ / "polygon" / "polygon.txt";
    std::string text = testsupport::ReadFile(polygon);
    // Each section found by its place in the picture.
    for (const auto& [place, far] : {std::pair{"at=46,4 ", way1Far}, std::pair{"at=46,6 ", way2Far}}) {
      const size_t line = text.find(place);
      ASSERT_NE(line, std::string::npos) << place;
      const size_t at = text.find("coord=108500", line);
      ASSERT_NE(at, std::string::npos) << place;
      text.replace(at, 12, "coord=" + std::to_string(far));
    }
    testsupport::WriteFile(polygon, text);
    const plat::CapturedRun run = testsupport::RunTool({VEL_MKCOMPOSITION, polygon.string(), model_.string()});
    ASSERT_TRUE(run.Succeeded()) << run.out << run.err;
    ASSERT_TRUE(LoadSampleModel(model_));
    ASSERT_EQ(SpanBoundaries().size(), 4u);
    fs::remove(model_ / kLayoutErrorFile);
  }
  // The lines of "tat.err", none when it was not written.
  std::vector<std::string> LayoutErrors() const {
    std::vector<std::string> lines;
    std::ifstream in(model_ / kLayoutErrorFile);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The build in a child process, which must end in the located stop after
  // the error box (its caption written to "box.txt" by the box hook).
  void BuildExpectingTheStop() {
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord& box) {
      testsupport::WriteFile("box.txt", box.caption);
      return int(wl::IDOK);
    });
    EXPECT_DEATH(BuildSpanTable(), "Vel.warning");
    EXPECT_TRUE(fs::exists(model_ / "box.txt")) << "the error box before the stop";
    // The track-lengths report went to the trace before the box.
    EXPECT_NE(testsupport::ReadFile(model_ / "system.dbg").find("ДЛИНЫ УП"), std::string::npos);
  }
  GameSlots game_;
  testsupport::TempFolder dir_{"span-layout"};
  fs::path model_ = dir_ / "model";
};

TEST_F(SpanLayoutTest, FarBoundariesWithin99MetresOfTheWalkedLengthAreAccepted) {
  Load(108599, 108599);
  BuildSpanTable();
  EXPECT_FALSE(TatErrWritten());
  EXPECT_TRUE(LayoutErrors().empty());
  const std::vector<SpanRecord> spans = SpanRecords();
  ASSERT_EQ(spans.size(), 2u);
  for (const SpanRecord& r : spans) {
    EXPECT_EQ(qz::Value(r.coordinateA), 104000);
    EXPECT_EQ(qz::Value(r.coordinateB), 108500);  // as walked, not the boundary's own
  }
}

TEST_F(SpanLayoutTest, AFarBoundary100MetresOffStopsTheBuildOncePerWay) {
  Load(108600, 108600);
  BuildExpectingTheStop();
  const std::vector<std::string> errors = LayoutErrors();
  ASSERT_EQ(errors.size(), 2u);
  for (const std::string& line : errors) {
    EXPECT_NE(line.find("12340"), std::string::npos) << line;
    EXPECT_NE(line.find("12350"), std::string::npos) << line;
  }
}

TEST_F(SpanLayoutTest, TwoWaysOfDifferentLengthsAreLoggedOnceAndStopTheBuild) {
  // Way 1 is 50 m longer end to end: within the walk's tolerance, but the
  // two ways of one span disagree.
  Load(108550, 108500);
  BuildExpectingTheStop();
  const std::vector<std::string> errors = LayoutErrors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("12340"), std::string::npos) << errors[0];
}

}  // namespace
