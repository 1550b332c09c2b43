// The teacher's start-up of the real program: the component libraries
// registered by regsvr, the test's game class under the wizard's ProgID,
// the reports object on a throw-away database of the private test server
// (skipped without it). After the game is chosen the teacher streams its
// own files into its game folder and loads the game from there.
#include "sample_db.h"

#include <chrono>
#include <thread>

#include "platform/registry.h"

namespace {

using namespace orchestrix_db_test;
namespace fs = std::filesystem;

class TeacherRunTest : public SampleDbTest {
 protected:
  void RegisterServers() override {
    SampleDbTest::RegisterServers();
    const plat::CapturedRun run = testsupport::RunTool({VEL_REGSVR_PATH, VEL_TEST_PICKWELL_PATH});
    ASSERT_TRUE(run.Succeeded()) << run.out << run.err;
  }
  void SetUp() override {
    SampleDbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* other : {"vv.pvx", "hill_def.qzm", "16777343_windowstate.ws"})
      files_[other] = std::string("bytes of ") + other;
    StoreFiles();
    config_ = std::getenv("VEL_CONFIG_DIR");
    SetRegistry("Software\\Ambrin\\Tallyhold", "Database", database_);
    SetRegistry("Software\\Ambrin\\Tallyhold", "User", settings_.user);
    plat::RegKey key;
    ASSERT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, "Software\\Ambrin\\Tallyhold", key), plat::RegOk);
    ASSERT_EQ(key.SetDword("Port", settings_.port), plat::RegOk);
    testsupport::WriteFile(config_ / "vel-db.pass", settings_.password + "\n");
    testsupport::LinkProgram(VEL_PROGRAM, dir_ / "bin");
    // The controller's settings name the bell sound beside the program, as
    // an installation has it.
    testsupport::WriteFile(dir_ / "bin/other/ooc_bell.wav", "");
  }

  plat::CapturedRun RunTeacher(int seconds) {
    std::vector<std::string> env = testsupport::VelEnvironment(dir_.path());
    for (std::string& e : env)
      if (e.rfind("VEL_CONFIG_DIR=", 0) == 0) e = "VEL_CONFIG_DIR=" + config_.string();
    plat::CaptureOptions options;
    options.workingFolder = dir_ / "sample";
    options.environment = env;
    plat::CapturedRun run;
    // The model's endpoint (TCP 1254) is the machine's: another test's
    // teacher may hold it for a moment. A few tries, a second apart.
    for (int attempt = 0; attempt < 5; ++attempt) {
      run = testsupport::RunTool({(dir_ / "bin" / "vel").string(), "/teacher", "/db=127.0.0.1",
                                  "--run-seconds=" + std::to_string(seconds)},
                                 options);
      if (run.err.find(tallyhold_test::U8(u8"TCP-порт 1254 сервера модели занят")) == std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return run;
  }

  fs::path config_;
};

TEST_F(TeacherRunTest, TheChosenGameIsStreamedIntoTheTeachersGameFolderAndLoadedFromThere) {
  if (IsSkipped() || HasFatalFailure()) return;
  testsupport::WriteFile(dir_ / "sample/game/left.over", "from an earlier run");
  const plat::CapturedRun run = RunTeacher(5);
  ASSERT_EQ(run.end.state, plat::ProcessEnd::State::Exited) << run.err;
  EXPECT_EQ(run.end.exitCode, 0) << run.err << testsupport::SystemErr(dir_ / "bin");
  const fs::path game = dir_ / "sample/game";
  EXPECT_FALSE(fs::exists(game / "left.over"));
  EXPECT_EQ(testsupport::ReadFile(game / "mnc.mnc"), files_["sample.mnc"]);
  EXPECT_EQ(testsupport::ReadFile(game / "vv.pvx"), "bytes of vv.pvx");
  EXPECT_EQ(testsupport::ReadFile(game / "hill_def.qzm"), "bytes of hill_def.qzm");
  EXPECT_EQ(testsupport::ReadFile(game / "windowstate.ws"), "bytes of 16777343_windowstate.ws");
  // The teacher's settings file names its own game folder.
  const std::string ini = testsupport::ReadFile(game / "ambrin.ini");
  EXPECT_NE(ini.find("/game/vv.pvx"), std::string::npos) << ini;
  EXPECT_EQ(run.err.find(tallyhold_test::U8(u8"Pickwell")), std::string::npos) << run.err;
}

}  // namespace
