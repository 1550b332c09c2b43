// The program's start in the teacher's and the local trainer's team modes
// against the model interface's endpoint, in a network namespace of the
// test's own: a taken port ends the start with exit code 0 after the
// server's tries; a free one lets the start go on to its next step.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Net/ModelInterface.h"
#include "raw_connection.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

class VelEndpoint : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!EnterPrivateNetwork()) GTEST_SKIP() << "needs a network namespace of its own (root)";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("velendpoint_" + std::string(info->name()) + "_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    for (const char* sub : {"bin", "cfg", "run"}) fs::create_directories(dir_ / sub);
    chmod((dir_ / "run").c_str(), 0700);
    const fs::path program = VEL_PROGRAM;
    fs::create_symlink(program, dir_ / "bin" / "vel");
    for (const char* pack : {"Russian.xml", "Latvian.xml"})
      fs::create_symlink(program.parent_path() / pack, dir_ / "bin" / pack);
    fs::copy(VEL_SAMPLE_DIR, dir_ / "sample", fs::copy_options::recursive);
    std::ofstream(dir_ / "sample" / "sample.mnc").close();
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Runs the program to its end: exit status, standard error.
  int Run(std::vector<std::string> args, std::string& err) {
    const fs::path errFile = dir_ / "vel.stderr";
    std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "VEL_CONFIG_DIR=" + (dir_ / "cfg").string(),
                                    "XDG_RUNTIME_DIR=" + (dir_ / "run").string(), "HOME=" + dir_.string()};
    for (char** e = environ; *e; ++e) {
      const std::string v = *e;
      for (const char* kept : {"PATH=", "LD_LIBRARY_PATH=", "LANG=", "ASAN_OPTIONS=", "LSAN_OPTIONS=", "UBSAN_OPTIONS="})
        if (v.rfind(kept, 0) == 0) env.push_back(v);
    }
    args.insert(args.begin(), (dir_ / "bin" / "vel").string());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&fa, (dir_ / "sample").c_str());
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (spawned != 0) return -1;
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    err = ReadFile(errFile);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }

  fs::path dir_;
};

// Another process's socket listening on the endpoint.
class PortHolder {
 public:
  explicit PortHolder(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = Ipv4Address(INADDR_ANY, port);
    listening_ = bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 4) == 0;
  }
  ~PortHolder() { close(fd_); }
  bool Listening() const { return listening_; }

 private:
  int fd_ = -1;
  bool listening_ = false;
};

const std::vector<std::vector<std::string>> kServingModes = {
    {"/teacher", "--run-seconds=60"},
    {"/client", "/db=127.0.0.1", "--run-seconds=60"},  // the local trainer
};

TEST_F(VelEndpoint, ATakenEndpointEndsTheStartWithCodeZeroAfterFiveTries) {
  PortHolder holder(kModelEndpoint);
  ASSERT_TRUE(holder.Listening());
  for (const auto& args : kServingModes) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const auto start = Clock::now();
    std::string err;
    EXPECT_EQ(Run(args, err), 0) << err;
    // Four waits of 100 ms between the tries.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(400));
    // The start got as far as the reports object and stopped before the
    // participant manager.
    EXPECT_NE(err.find(U8(u8"ReportsDBManager::Ошибка при регистрации COM")), std::string::npos) << err;
    EXPECT_EQ(err.find("Orchestrix"), std::string::npos) << err;
  }
}

TEST_F(VelEndpoint, AFreeEndpointLetsTheStartGoOnToTheParticipantManager) {
  for (const auto& args : kServingModes) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    std::string err;
    EXPECT_EQ(Run(args, err), 2) << err;
    EXPECT_NE(err.find(U8(u8"Ошибка при регистрации компоненты Orchestrix")), std::string::npos) << err;
  }
}

}  // namespace
