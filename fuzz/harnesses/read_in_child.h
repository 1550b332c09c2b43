#pragma once
// A reader whose damaged input ends in the program's fatal stop (a text and
// exit 1) runs in a child process: a stop is the expected answer, a signal,
// another exit status or a sanitizer report in the child is a finding, which
// aborts the harness.
//
// The child ends with _exit and its own status: the fuzzer's exit handler,
// which the child inherits and which would turn every exit into the
// fuzzer's own crash status, never runs in it. The edges the child reaches
// are added to the parent's counters before the harness returns, so the
// fuzzer sees the reader's coverage (the comparison hints of the child stay
// in the child).
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "edge_counters.h"
#include "fuzz_support.h"

namespace read_in_child {

// How the child ended, as it reports it in memory shared with the parent.
enum class End : int32_t { None = 0, Returned = 1, Stopped = 2 };

// The exit status of the program's fatal stop.
constexpr int kStopStatus = 1;

// Followed by the child's copy of the edge counters.
struct Shared {
  int32_t end;
  int32_t status;
};

inline uint8_t* CounterCopy(Shared* shared) { return reinterpret_cast<uint8_t*>(shared + 1); }

// Made once, before the first child, and inherited by every child.
inline Shared* SharedBlock() {
  static Shared* block = [] {
    const size_t bytes = sizeof(Shared) + fuzz_support::EdgeCounters().size();
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
      std::perror("fuzz: mmap");
      std::abort();
    }
    return static_cast<Shared*>(p);
  }();
  return block;
}

[[noreturn]] inline void EndChild(End end, int status) {
  Shared* shared = SharedBlock();
  const std::span<uint8_t> counters = fuzz_support::EdgeCounters();
  if (!counters.empty()) std::memcpy(CounterCopy(shared), counters.data(), counters.size());
  shared->status = status;
  shared->end = static_cast<int32_t>(end);
  ::_exit(status);
}

// Registered in the child, so it runs before the exit handlers the child
// inherited (the fuzzer's among them) and after those that the read itself
// registered, as the program's own stop runs them.
inline void OnChildExit(int status, void*) { EndChild(End::Stopped, status); }

// The edges of the child added to this run's counters (which saturate).
inline void TakeChildCoverage() {
  const uint8_t* copy = CounterCopy(SharedBlock());
  const std::span<uint8_t> counters = fuzz_support::EdgeCounters();
  for (size_t i = 0; i < counters.size(); ++i) {
    const unsigned sum = counters[i] + copy[i];
    counters[i] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
  }
}

}  // namespace read_in_child

template <typename Fn>
void ReadInChild(Fn read) {
  using namespace read_in_child;
  Shared* shared = SharedBlock();
  shared->end = static_cast<int32_t>(End::None);
  shared->status = -1;
  const std::span<uint8_t> counters = fuzz_support::EdgeCounters();
  if (!counters.empty()) std::memset(CounterCopy(shared), 0, counters.size());
  // Without a child the input would pass unread: the harness stops instead.
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) {
    std::perror("fuzz: pipe");
    std::abort();
  }
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    std::perror("fuzz: fork");
    std::abort();
  }
  if (pid == 0) {
    // A child whose parent ended (a timeout of the fuzzer) ends too.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(0);
    ::dup2(pipeFds[1], 2);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    // Only the child's own edges are handed back.
    if (!counters.empty()) std::memset(counters.data(), 0, counters.size());
    ::on_exit(OnChildExit, nullptr);
    read();
    EndChild(End::Returned, 0);
  }
  ::close(pipeFds[1]);
  // The fuzzer's alarm interrupts these calls: they are made again, or the
  // child would write into a closed pipe.
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
    if (n > 0) {
      text.append(buf, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  TakeChildCoverage();
  const End end = static_cast<End>(shared->end);
  const bool exited = WIFEXITED(status) && WEXITSTATUS(status) == shared->status;
  const bool designed = exited && ((end == End::Returned && shared->status == 0) ||
                                   (end == End::Stopped && shared->status == kStopStatus));
  if (!designed || text.find("Sanitizer") != std::string::npos || text.find("runtime error") != std::string::npos) {
    if (!designed) {
      char why[160];
      if (WIFSIGNALED(status))
        std::snprintf(why, sizeof why, "fuzz: the reader's child ended by signal %d\n", WTERMSIG(status));
      else
        std::snprintf(why, sizeof why, "fuzz: the reader's child ended with status %d (%s)\n",
                      WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                      end == End::None ? "not by a return or an exit" : "an exit that is not the fatal stop");
      text += why;
    }
    (void)!::write(2, text.data(), text.size());
    std::abort();
  }
}

// Writes the bytes into a fresh file of the harness's scratch folder.
inline std::string ScratchFile(const char* name, const uint8_t* data, size_t size) {
  const std::string path = (fuzz_support::ScratchFolder() / name).string();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  return path;
}
