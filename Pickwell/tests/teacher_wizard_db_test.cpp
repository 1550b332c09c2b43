// The real program with the real wizard: `vel /teacher` on a virtual
// display, the component libraries and libPickwell.so registered by
// regsvr, the reports object on a throw-away database of the private test
// server (skipped without it, or without Xvfb, xdotool and xprop). The teacher's
// clicks (scripts/operate-wizard) choose a new game of the sample polygon
// and lesson and press Finish; the program then streams the game into its
// game folder and runs it.
#include "teacher_program.h"

#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>

#include "platform/codepage.h"
#include "platform/registry.h"
#include "testsupport/ClassroomNetwork.h"
#include "testsupport/support.h"
#include "vel/CommandIds.h"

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
    if (!testsupport::VirtualDisplayAvailable() || !OnPath("xdotool") || !OnPath("xprop"))
      GTEST_SKIP() << "no Xvfb, xdotool or xprop";
    StoreFiles();
    PrepareTeacherProgram();
    testsupport::WriteFile(dir_ / "bin/other/ooc_bell.wav", "");
    runThrough_ = {testsupport::VirtualDisplayTool(), VEL_OPERATE_WIZARD};
  }
};

// The teacher hands out the role: the pupil, a real `vel /client` in a
// workstation of its own, only logs on (scripts/operate-pupil
// --log-on-only); the teacher's wizard lists it on the role page, gives it
// the first available role (Березино's station operator) with "<<" once it
// has logged on, and Finish starts the game. The pupil then receives the
// game's files with that role, without a role selection of its own: the
// server offers a role selection only once the teacher's game runs, and the
// pupil then holds its role. Each workstation's menu keeps the items of its
// kind: the teacher saves the game, the pupil has no such item.
TEST_F(TeacherWizardTest, ARoleTheTeacherGivesALoggedOnPupilReachesThePupilsGame) {
  if (IsSkipped() || HasFatalFailure()) return;
  testsupport::ClassroomNetwork classroom(static_cast<uint16_t>(settings_.port));
  if (!classroom.Available()) GTEST_SKIP() << "no network namespaces can be made here";
  const std::string pupil = classroom.AddPupil();
  ASSERT_FALSE(pupil.empty());
  ASSERT_TRUE(SetDatabasePort(testsupport::kClassroomDatabasePort));
  Insert("INSERT INTO Users (Surname, Name, Patronymic, Cluster, Sex) VALUES (" +
         Quote(tallyhold_test::U8(u8"Иванов")) + ", " + Quote(tallyhold_test::U8(u8"Иван")) + ", " +
         Quote(tallyhold_test::U8(u8"Иванович")) + ", 'D-1', 1)");
  const fs::path loggedOn = dir_ / "pupil-logged-on";
  runThrough_.push_back("--role-when=" + loggedOn.string());
  plat::CapturedRun teacher, client;
  // The teacher plays on after the pupil's limit: the pupil's end is its
  // own, not the loss of its server.
  std::thread run([&] { teacher = RunTeacher(40, {"QT_QPA_PLATFORM=xcb"}, &classroom, 180000); });
  // The pupil's log-on waits for the teacher's server.
  client = RunPupilProgram(classroom, pupil, dir_ / "pupil",
                    {std::string("/srv=") + testsupport::kTeacherAddress, "--run-seconds=90"},
                    {testsupport::VirtualDisplayTool(), VEL_OPERATE_PUPIL,
                     "--log-on-only=" + loggedOn.string(), "0"},
                    240000);
  run.join();
  ASSERT_EQ(teacher.end.state, plat::ProcessEnd::State::Exited) << teacher.err;
  EXPECT_EQ(teacher.end.exitCode, 0) << teacher.err;
  ASSERT_EQ(client.end.state, plat::ProcessEnd::State::Exited) << client.err;
  EXPECT_EQ(client.end.exitCode, 0) << client.err << testsupport::SystemErr(dir_ / "bin") << teacher.err;
  EXPECT_NE(client.err.find("operate-pupil: logged on"), std::string::npos) << client.err;
  EXPECT_EQ(client.err.find("operate-pupil: a role selection shows"), std::string::npos) << client.err;
  EXPECT_NE(teacher.err.find("operate-wizard: role given"), std::string::npos) << teacher.err;
  EXPECT_NE(teacher.err.find("operate-wizard: Finish pressed"), std::string::npos) << teacher.err;
  // The pupil's game folder holds the game's files, its settings a pupil's
  // with the role the teacher gave (settings files are 1251).
  const fs::path mine = dir_ / "pupil/game";
  EXPECT_TRUE(testsupport::ReadFile(mine / "mnc.mnc") == files_["sample.mnc"]);
  const std::string ini = testsupport::ReadFile(mine / "ambrin.ini");
  EXPECT_NE(ini.find("Имитация=клиент"), std::string::npos) << plat::ToUtf8(ini);
  const size_t net = ini.find("[сеть]");
  ASSERT_NE(net, std::string::npos) << plat::ToUtf8(ini);
  const size_t role = ini.find("\nроль=", net);
  EXPECT_NE(ini.find("\nроль=ДСП_1\r", net), std::string::npos) << plat::ToUtf8(ini);
  EXPECT_TRUE(role != std::string::npos && ini.find("\n[", net) > role) << plat::ToUtf8(ini);
  // The teacher's table has the pupil's row with that role, connected.
  const std::string teacherTrace = testsupport::ReadFile(dir_ / "sample/game/system.dbg");
  EXPECT_NE(teacherTrace.find("ДСП_1 "), std::string::npos) << plat::ToUtf8(teacherTrace);
  // The main menus as both runs left them in their traces at their ends.
  const std::map<unsigned, bool> teacherMenu = testsupport::TracedMainMenu(teacherTrace),
                                 pupilMenu = testsupport::TracedMainMenu(testsupport::ReadFile(mine / "system.dbg"));
  // Each trace lists a whole menu, not a part of it.
  ASSERT_GT(teacherMenu.size(), 60u) << plat::ToUtf8(teacherTrace);
  ASSERT_GT(pupilMenu.size(), 60u);
  EXPECT_TRUE(teacherMenu.count(kCmSaveGame));
  EXPECT_FALSE(pupilMenu.count(kCmSaveGame));
}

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
