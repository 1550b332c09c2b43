// The real program in its exchange modes: the state of the main menu's
// items as the program leaves it in its debug trace at the end of an
// unattended run. The run goes through the program's own start-up from the
// sample settings; only the settings' mode lines differ.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "vel/CommandIds.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// One item's state: enabled ('+' or '-').
using MenuState = std::map<unsigned, bool>;

class RealProgramMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("velmenu_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    for (const char* d : {"bin", "cfg", "run"}) fs::create_directories(dir_ / d);
    ::chmod((dir_ / "run").c_str(), 0700);
    const fs::path program = VEL_PROGRAM;
    fs::create_symlink(program, dir_ / "bin" / "vel");
    for (const char* pack : {"Russian.xml", "Latvian.xml"})
      fs::create_symlink(program.parent_path() / pack, dir_ / "bin" / pack);
    fs::copy(VEL_SAMPLE_DIR, dir_ / "sample", fs::copy_options::recursive);
    fs::create_directories(dir_ / "sample" / "protocols");
    std::ofstream(dir_ / "sample" / "sample.mnc", std::ios::binary);  // the composition stands in empty
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Replaces a line of the sample settings (1251 bytes).
  void Setting(const std::string& from, const std::string& to) {
    const fs::path ini = dir_ / "sample" / "ambrin.ini";
    std::string text = ReadFile(ini);
    const size_t at = text.find(from + "\r\n");
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(ini, std::ios::binary) << text;
  }

  // Runs the program for two seconds; its exit status.
  int Run() {
    std::vector<std::string> args = {(dir_ / "bin" / "vel").string(), (dir_ / "sample" / "sample.mnc").string(),
                                     "/I=" + (dir_ / "sample" / "ambrin.ini").string(), "--run-seconds=2"};
    std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "VEL_CONFIG_DIR=" + (dir_ / "cfg").string(),
                                    "XDG_RUNTIME_DIR=" + (dir_ / "run").string(), "HOME=" + dir_.string()};
    for (char** e = environ; *e; ++e)
      for (const char* kept : {"PATH=", "LD_LIBRARY_PATH=", "LANG=", "ASAN_OPTIONS=", "LSAN_OPTIONS=", "UBSAN_OPTIONS="})
        if (std::string(*e).rfind(kept, 0) == 0) env.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, (dir_ / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&fa, (dir_ / "sample").c_str());
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (spawned != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // The menu's state from the debug trace beside the settings.
  MenuState TracedMenu() {
    std::istringstream lines(ReadFile(dir_ / "sample" / "system.dbg"));
    std::string line;
    bool in = false;
    MenuState state;
    while (std::getline(lines, line)) {
      if (line == "Состояние главного меню:") {
        in = true;
        state.clear();
        continue;
      }
      unsigned id = 0;
      char mark = 0;
      if (in && std::sscanf(line.c_str(), "%u %c", &id, &mark) == 2 && (mark == '+' || mark == '-'))
        state[id] = mark == '+';
      else
        in = false;
    }
    return state;
  }

  std::string Err() { return ReadFile(dir_ / "stderr.txt"); }

  fs::path dir_;
};

// The items that depend on the simulation: saving the game, the train
// switch-on/off times, the server's network connections, the graph's
// thread editing (never on a simulator).
struct Expected {
  bool saveGame, onOffTime, netConnections, editThreads;
};

void ExpectItems(const MenuState& menu, const Expected& e) {
  ASSERT_GT(menu.size(), 100u);
  for (auto [id, enabled] : {std::pair{kCmSaveGame, e.saveGame}, std::pair{kCmTrainOnOffTime, e.onOffTime},
                             std::pair{kCmNetConnections, e.netConnections}, std::pair{kCmEditThreads, e.editThreads}}) {
    ASSERT_TRUE(menu.count(id)) << id;
    EXPECT_EQ(menu.at(id), enabled) << id;
  }
}

TEST_F(RealProgramMenu, LocalSimulation) {
  ASSERT_EQ(Run(), 0) << Err();
  ExpectItems(TracedMenu(), {true, true, false, false});
}

TEST_F(RealProgramMenu, TeachersServerMode) {
  // The teacher's exchange mode "сервер" with the stand-alone team mode
  // ("сервер 0"): the server without the participants' manager, which the
  // team mode of a networked game needs.
  Setting("Имитация=вкл", "Имитация=сервер 0");
  ASSERT_EQ(Run(), 0) << Err();
  ExpectItems(TracedMenu(), {true, true, true, false});
}

TEST_F(RealProgramMenu, FieldEquipmentIsNoSimulator) {
  Setting("Режим=управление", "Режим=отображение");
  ASSERT_EQ(Run(), 0) << Err();
  ExpectItems(TracedMenu(), {false, false, false, false});
}

}  // namespace
