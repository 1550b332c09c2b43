// The main job's view: the program run on the sample with a window state
// whose station windows were open reopens them, and its screenshot shows
// the stations' track in the track colour.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "qzlib/text_utils.h"
#include "testsupport/support.h"
#include "wl/dc.h"

namespace {

namespace fs = std::filesystem;

class MainJob : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::LinkProgram(VEL_PROGRAM, dir_ / "bin");
    ASSERT_TRUE(testsupport::CopySample(dir_ / "sample"));
  }
  // Runs the program for two seconds with a screenshot; the number of
  // pixels of the track colour in it.
  int TrackPixels(const std::string& shot) {
    plat::CaptureOptions options;
    options.workingFolder = dir_ / "sample";
    options.environment = testsupport::VelEnvironment(dir_.path());
    const std::string path = (dir_ / shot).string();
    const plat::CapturedRun run = testsupport::RunTool(
        {(dir_ / "bin" / "vel").string(), "/I=" + (dir_ / "sample" / "ambrin.ini").string(), "--run-seconds=2",
         "--screenshot=" + path},
        options);
    EXPECT_EQ(run.end.state, plat::ProcessEnd::State::Exited) << run.err;
    EXPECT_EQ(run.end.exitCode, 0) << run.err;
    wl::TDib picture;
    if (!picture.LoadFile(path)) {
      ADD_FAILURE() << "no screenshot " << path << "\n" << run.err;
      return -1;
    }
    const wl::TColor track = static_cast<wl::TColor>(PaletteRgb(7));
    int count = 0;
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x) count += picture.GetPixel(x, y) == track;
    return count;
  }
  testsupport::TempFolder dir_{"vel-mainjob"};
};

TEST_F(MainJob, TheWindowsOpenAtTheLastCloseAreReopenedAndShowTheTrack) {
  const int without = TrackPixels("none.png");
  testsupport::WriteSampleWindowState(dir_ / "sample");
  const int with = TrackPixels("stations.png");
  // Both stations' tracks: Березино alone has over 80 cells of straight
  // track, two rows of 8 pixels each.
  EXPECT_GT(with, without + 80 * 16) << without;
  fs::create_directories(VEL_SCREENSHOT_DIR);
  fs::copy_file(dir_ / "stations.png", fs::path(VEL_SCREENSHOT_DIR) / "main-window.png",
                fs::copy_options::overwrite_existing);
}

}  // namespace
