// The real program with the real wizard: `vel /teacher` on a virtual
// display, the component libraries and libPickwell.so registered by
// regsvr, the reports object on a throw-away database of the private test
// server (skipped without it, or without xvfb-run, xdotool and xprop). The teacher's
// clicks (scripts/operate-wizard) choose a new game of the sample polygon
// and lesson and press Finish; the program then streams the game into its
// game folder and runs it.
#include "teacher_program.h"

#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/registry.h"
#include "testsupport/support.h"

namespace {

using namespace orchestrix_db_test;

using testsupport::OnPath;

class TeacherWizardTest : public TeacherProgramTest {
 protected:
  void RegisterServers() override {
    TeacherProgramTest::RegisterServers();
    const plat::CapturedRun run = testsupport::RunTool({VEL_REGSVR_PATH, VEL_PICKWELL_PATH});
    ASSERT_TRUE(run.Succeeded()) << run.out << run.err;
  }
  void SetUp() override {
    TeacherProgramTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!OnPath("xvfb-run") || !OnPath("xdotool") || !OnPath("xprop")) GTEST_SKIP() << "no xvfb-run, xdotool or xprop";
    StoreFiles();
    PrepareTeacherProgram();
    testsupport::WriteFile(dir_ / "bin/other/ooc_bell.wav", "");
    runThrough_ = {"xvfb-run", "-a", "-s", "-screen 0 1024x768x24 -nolisten tcp", VEL_OPERATE_WIZARD};
  }
};

TEST_F(TeacherWizardTest, TheTeachersClicksChooseTheSampleGameWhichIsStreamedAndRun) {
  if (IsSkipped() || HasFatalFailure()) return;
  // While the teacher plays, the results database holds the game it
  // started: one networked common game of the sample's polygon, begun.
  plat::CapturedRun run;
  std::thread teacher([&] { run = RunTeacher(8, {"QT_QPA_PLATFORM=xcb"}); });
  mysqlpp::StoreQueryResult playing;
  for (int i = 0; i < 600 && playing.num_rows() == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    playing = Select("SELECT Polygon_ID, Type FROM sim_common_game WHERE Begin_time IS NOT NULL");
  }
  teacher.join();
  ASSERT_EQ(run.end.state, plat::ProcessEnd::State::Exited) << run.err;
  ASSERT_EQ(run.end.exitCode, 0) << run.err << testsupport::SystemErr(dir_ / "bin");
  EXPECT_NE(run.err.find("operate-wizard: Finish pressed"), std::string::npos) << run.err;
  // The chosen game's files are the teacher's game folder's.
  const fs::path game = dir_ / "sample/game";
  EXPECT_TRUE(testsupport::ReadFile(game / "mnc.mnc") == files_["sample.mnc"]);
  const std::string ini = testsupport::ReadFile(game / "ambrin.ini");
  EXPECT_NE(ini.find("/game/"), std::string::npos) << ini;
  ASSERT_EQ(playing.num_rows(), 1u) << run.err << testsupport::SystemErr(dir_ / "bin");
  EXPECT_EQ(static_cast<int>(playing[0]["Polygon_ID"]), polygonId_);
  EXPECT_EQ(static_cast<int>(playing[0]["Type"]), 1);
  // A game that was never saved under a name leaves no common game when
  // the program ends.
  EXPECT_EQ(SelectInt("SELECT COUNT(*) FROM sim_common_game"), 0);
}

}  // namespace
