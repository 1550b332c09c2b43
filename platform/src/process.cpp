#include "platform/process.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <initializer_list>
#include <string_view>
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

// Where the child's standard streams go: -1 keeps this process's own.
struct StandardStreams {
  int input = -1, output = -1, error = -1;
};

StartedProcess Spawn(const std::vector<std::string>& argv, const std::optional<std::filesystem::path>& workingFolder,
                     const std::optional<std::vector<std::string>>& environment, const StandardStreams& streams) {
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
  const int targets[3] = {0, 1, 2};
  const int sources[3] = {streams.input, streams.output, streams.error};
  for (int i = 0; i < 3 && rc == 0; ++i)
    if (sources[i] >= 0) rc = posix_spawn_file_actions_adddup2(&actions, sources[i], targets[i]);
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

}  // namespace

StartedProcess StartProcess(const std::vector<std::string>& argv,
                            const std::optional<std::filesystem::path>& workingFolder,
                            const std::optional<std::vector<std::string>>& environment) {
  return Spawn(argv, workingFolder, environment, {});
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

void CompactHeap() { ::malloc_trim(0); }

namespace {

void CloseAll(std::initializer_list<int*> fds) {
  for (int* fd : fds)
    if (*fd >= 0) {
      ::close(*fd);
      *fd = -1;
    }
}

}  // namespace

bool CapturedProcess::Start(const std::vector<std::string>& argv, const CaptureOptions& options) {
  if (pid_ > 0 || startError_ != 0) {
    startError_ = EBUSY;
    return false;
  }
  int out[2] = {-1, -1}, err[2] = {-1, -1};
  int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (input < 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    startError_ = errno;
    CloseAll({&input, &out[0], &out[1], &err[0], &err[1]});
    return false;
  }
  StartedProcess p = Spawn(argv, options.workingFolder, options.environment, {input, out[1], err[1]});
  CloseAll({&input, &out[1], &err[1]});
  if (!p) {
    startError_ = p.error;
    CloseAll({&out[0], &err[0]});
    return false;
  }
  pid_ = p.pid;
  fds_[0] = out[0];
  fds_[1] = err[0];
  reader_ = std::thread([this] { Drain(); });
  return true;
}

// Reads both pipes until both are closed, or until the child is collected
// and nothing more is waiting: a grandchild that inherited a pipe must not
// keep the reader (and so Finish) waiting.
void CapturedProcess::Drain() {
  pollfd fds[2] = {{fds_[0], POLLIN, 0}, {fds_[1], POLLIN, 0}};
  std::string* sinks[2] = {&out_, &err_};
  int open = 2;
  char buffer[4096];
  while (open > 0) {
    const bool stopping = stop_.load();
    const int ready = ::poll(fds, 2, stopping ? 0 : 50);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) {
      if (stopping) break;
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

void CapturedProcess::StopReader() {
  stop_ = true;
  if (reader_.joinable()) reader_.join();
  CloseAll({&fds_[0], &fds_[1]});
}

bool CapturedProcess::Running() {
  if (pid_ <= 0 || collected_) return false;
  ProcessEnd end = WaitProcess(pid_, 0);
  if (end.state == ProcessEnd::State::TimedOut) return true;
  end_ = end;
  collected_ = true;
  return false;
}

void CapturedProcess::Signal(int signalNumber) {
  if (pid_ > 0 && !collected_) ::kill(pid_, signalNumber);
}

std::string CapturedProcess::OutputSoFar() {
  std::lock_guard<std::mutex> lock(mutex_);
  return out_;
}

CapturedRun CapturedProcess::Finish(uint32_t timeoutMs) {
  CapturedRun run;
  run.startError = startError_;
  if (pid_ <= 0) {
    run.end = Failed(startError_ ? startError_ : ECHILD);
    return run;
  }
  if (!collected_) {
    end_ = WaitProcess(pid_, timeoutMs);
    if (end_.state == ProcessEnd::State::TimedOut) {
      ::kill(pid_, SIGKILL);
      ProcessEnd killed = WaitProcess(pid_);
      end_.exitCode = killed.exitCode;
    }
    collected_ = true;
  }
  StopReader();
  run.end = end_;
  std::lock_guard<std::mutex> lock(mutex_);
  run.out = out_;
  run.err = err_;
  return run;
}

CapturedProcess::~CapturedProcess() {
  if (pid_ > 0 && !collected_) {
    ::kill(pid_, SIGKILL);
    WaitProcess(pid_);
    collected_ = true;
  }
  StopReader();
}

std::vector<std::string> EnvironmentInCLocale() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view v(*e);
    if (v.starts_with("LC_") || v.starts_with("LANG=") || v.starts_with("LANGUAGE=")) continue;
    env.emplace_back(v);
  }
  env.emplace_back("LC_ALL=C");
  return env;
}

CapturedRun RunCaptured(const std::vector<std::string>& argv, const CaptureOptions& options, uint32_t timeoutMs) {
  CapturedProcess child;
  if (!child.Start(argv, options)) {
    CapturedRun run;
    run.startError = child.StartError();
    run.end = Failed(run.startError);
    return run;
  }
  return child.Finish(timeoutMs);
}

}  // namespace plat
