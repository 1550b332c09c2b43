#pragma once
// The real program as the teacher's workstation over the sample's database:
// the reports object's connection settings in the registry the program
// shares with the test, the password file, the program linked into the
// test's folder; and `vel /teacher` run for some seconds.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry.h"
#include "sample_db.h"
#include "testsupport/ClassroomNetwork.h"
#include "testsupport/support.h"

namespace orchestrix_db_test {

class TeacherProgramTest : public SampleDbTest {
 protected:
  // After the files are stored: what the program needs to reach the
  // database and its classes.
  void PrepareTeacherProgram() {
    config_ = std::getenv("VEL_CONFIG_DIR");
    SetRegistry("Software\\Ambrin\\Tallyhold", "Database", database_);
    SetRegistry("Software\\Ambrin\\Tallyhold", "User", settings_.user);
    ASSERT_TRUE(SetDatabasePort(static_cast<uint16_t>(settings_.port)));
    testsupport::WriteFile(config_ / "vel-db.pass", settings_.password + "\n");
    testsupport::LinkProgram(VEL_PROGRAM, dir_ / "bin");
  }

  // The database port the program reads from the registry.
  static bool SetDatabasePort(uint16_t port) {
    plat::RegKey key;
    return plat::RegKey::Create(plat::RegHive::LocalMachine, "Software\\Ambrin\\Tallyhold", key) == plat::RegOk &&
           key.SetDword("Port", port) == plat::RegOk;
  }

  // `vel /teacher` for `seconds`, with `more` in its environment, at the
  // teacher's address of `classroom`. Without one the program runs in a
  // classroom of its own where namespaces can be made: the model's endpoint
  // (TCP 1254) is then its own and not the machine's, which another test's
  // program may hold.
  plat::CapturedRun RunTeacher(int seconds, const std::vector<std::string>& more = {},
                               testsupport::ClassroomNetwork* classroom = nullptr,
                               uint32_t limitMs = testsupport::kChildTimeLimitMs) {
    std::unique_ptr<testsupport::ClassroomNetwork> own;
    if (!classroom) {
      own = std::make_unique<testsupport::ClassroomNetwork>(static_cast<uint16_t>(settings_.port));
      if (own->Available() && SetDatabasePort(testsupport::kClassroomDatabasePort))
        classroom = own.get();
      else
        own.reset();
    }
    std::vector<std::string> env = testsupport::VelEnvironment(dir_.path());
    // An entry of `more` takes the place of one of the same name.
    for (const std::string& m : more) {
      const std::string name = m.substr(0, m.find('=') + 1);
      env.erase(std::remove_if(env.begin(), env.end(), [&](const std::string& e) { return e.rfind(name, 0) == 0; }),
                env.end());
      env.push_back(m);
    }
    for (std::string& e : env)
      if (e.rfind("VEL_CONFIG_DIR=", 0) == 0) e = "VEL_CONFIG_DIR=" + config_.string();
    plat::CaptureOptions options;
    options.workingFolder = dir_ / "sample";
    options.environment = env;
    plat::CapturedRun run;
    // On the machine's network another test's teacher may hold the model's
    // endpoint for a moment, and the program then ends at once with that
    // reason. A few tries, a second apart.
    for (int attempt = 0; attempt < 5; ++attempt) {
      std::vector<std::string> argv = runThrough_;
      for (const std::string& a : {(dir_ / "bin" / "vel").string(), std::string("/teacher"),
                                   std::string("/db=127.0.0.1"), "--run-seconds=" + std::to_string(seconds)})
        argv.push_back(a);
      run = classroom ? classroom->Run(testsupport::kTeacherAddress, argv, options, limitMs)
                      : testsupport::RunTool(argv, options, limitMs);
      if (run.err.find(tallyhold_test::U8(u8"TCP-порт 1254 сервера модели занят")) == std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (own) SetDatabasePort(static_cast<uint16_t>(settings_.port));
    return run;
  }

  // Waits (two minutes at most) until the teacher run that sets `ended`
  // when it returns has chosen its game: its game folder has the game's
  // composition. A workstation that announces itself before the choice is a
  // new one to the teacher (asked to log on), not a participant the game
  // keeps. False when the teacher ended or the time is up first.
  bool WaitForTeachersGame(const std::atomic<bool>& ended) const {
    const fs::path chosen = dir_ / "sample/game/mnc.mnc";
    for (int i = 0; i < 1200 && !ended; ++i) {
      if (fs::exists(chosen)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return fs::exists(chosen);
  }

  // `vel /client` with `args` at `address` of the classroom, in its own
  // working folder `folder`, run through `through` (a virtual display and
  // the pupil's clicks, say) when it is given.
  plat::CapturedRun RunPupilProgram(testsupport::ClassroomNetwork& classroom, const std::string& address,
                             const fs::path& folder, const std::vector<std::string>& args,
                             const std::vector<std::string>& through = {}, uint32_t limitMs = 120000) {
    fs::create_directories(folder);
    // The pupil's installation has the icons and fonts of the polygon; the
    // game's files come from the teacher.
    for (const char* own : {"sample.ico", "sample.chr"})
      fs::copy_file(dir_ / "sample" / own, folder / own, fs::copy_options::overwrite_existing);
    std::vector<std::string> env = testsupport::VelEnvironment(dir_.path());
    for (std::string& e : env)
      if (e.rfind("VEL_CONFIG_DIR=", 0) == 0) e = "VEL_CONFIG_DIR=" + config_.string();
    // Run through a virtual display, the pupil's windows show on it.
    if (!through.empty()) {
      std::erase_if(env, [](const std::string& e) { return e.rfind("QT_QPA_PLATFORM=", 0) == 0; });
      env.push_back("QT_QPA_PLATFORM=xcb");
    }
    plat::CaptureOptions options;
    options.workingFolder = folder;
    options.environment = env;
    std::vector<std::string> argv = through;
    argv.push_back((dir_ / "bin" / "vel").string());
    argv.push_back("/client");
    argv.insert(argv.end(), args.begin(), args.end());
    // Its wait for the game and its play: at most twice its seconds.
    return classroom.Run(address, argv, options, limitMs);
  }

  fs::path config_;
  // A command that runs the program (a virtual display and the wizard's
  // clicks, say); none runs it directly.
  std::vector<std::string> runThrough_;
};

#ifdef VEL_TEST_PICKWELL_PATH
// The teacher's program with the tests' own wizard registered (it chooses
// the sample's game by itself), the saved game's other files stored and the
// bell sound that the controller's settings name beside the program, as an
// installation has it.
class TeacherWithTestWizard : public TeacherProgramTest {
 protected:
  void RegisterServers() override {
    TeacherProgramTest::RegisterServers();
    const plat::CapturedRun run = testsupport::RunTool({VEL_REGSVR_PATH, VEL_TEST_PICKWELL_PATH});
    ASSERT_TRUE(run.Succeeded()) << run.out << run.err;
  }
  void SetUp() override {
    TeacherProgramTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* other : {"vv.pvx", "hill_def.qzm", "16777343_windowstate.ws"})
      files_[other] = std::string("bytes of ") + other;
    StoreFiles();
    PrepareTeacherProgram();
    testsupport::WriteFile(dir_ / "bin/other/ooc_bell.wav", "");
  }
};
#endif

}  // namespace orchestrix_db_test
