#include "platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace plat {
namespace {

ProcessEnd Ended(int status) {
  ProcessEnd r;
  r.state = ProcessEnd::State::Exited;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

ProcessEnd Failed(int error) {
  ProcessEnd r;
  r.error = error;
  return r;
}

}  // namespace

StartedProcess StartProcess(const std::vector<std::string>& argv,
                            const std::optional<std::filesystem::path>& workingFolder,
                            const std::optional<std::vector<std::string>>& environment) {
  StartedProcess result;
  if (argv.empty() || argv[0].empty()) {
    result.error = EINVAL;
    return result;
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  if (environment) {
    envp.reserve(environment->size() + 1);
    for (const std::string& e : *environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }
  char** const childEnvironment = environment ? envp.data() : environ;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  int rc = 0;
  if (workingFolder) rc = posix_spawn_file_actions_addchdir_np(&actions, workingFolder->c_str());
  // A program that ignores SIGPIPE or blocks signals in its threads must not
  // hand that on to the programs it starts.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  if (rc == 0) rc = posix_spawnattr_setsigmask(&attr, &none);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(&attr, &all);
  if (rc == 0) rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  if (rc == 0) {
    const bool isPath = argv[0].find('/') != std::string::npos;
    rc = isPath ? posix_spawn(&pid, args[0], &actions, &attr, args.data(), childEnvironment)
                : posix_spawnp(&pid, args[0], &actions, &attr, args.data(), childEnvironment);
  }
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    result.error = rc;
    return result;
  }
  result.pid = pid;
  return result;
}

ProcessEnd WaitProcess(int pid, uint32_t timeoutMs) {
  if (pid <= 0) return Failed(EINVAL);
  int status = 0;
  if (timeoutMs == kInfinite) {
    for (;;) {
      pid_t r = ::waitpid(pid, &status, 0);
      if (r == pid) return Ended(status);
      if (r < 0 && errno != EINTR) return Failed(errno);
    }
  }
  // No waitpid with a timeout: poll, starting fine and backing off to 20 ms.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return Ended(status);
    if (r < 0 && errno != EINTR) return Failed(errno);
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      ProcessEnd t;
      t.state = ProcessEnd::State::TimedOut;
      return t;
    }
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

int ProcessId() { return static_cast<int>(::getpid()); }

}  // namespace plat
