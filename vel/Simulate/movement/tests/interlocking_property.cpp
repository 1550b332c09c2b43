// Random operator sessions on the sample polygon while the lesson's trains
// run: seeded sequences of every operator command of the sample and the
// teacher's quick faults with their completion, interleaved with game
// seconds, with the interlocking's safety rules checked after every
// command and every game second. A failing seed prints its session, which
// replays as it stands (SampleGameFixture::Run).
//
// The series is the environment's: VEL_PROPERTY_SEQUENCES sessions (10000
// by default, 2000 in a sanitized build), VEL_PROPERTY_LENGTH commands each (16), from seed
// VEL_PROPERTY_SEED (1), in VEL_PROPERTY_PROCESSES forked children side by
// side (default: up to 6 of the processors), each on its own run of seeds
// and its own record stores. scripts/interlocking-property runs a long
// series.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>

#include "sample_game_fixture.h"

namespace {

long Setting(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtol(text, nullptr, 10) : fallback;
}

std::string Listing(const std::vector<GameCommand>& session, size_t upTo) {
  std::string text;
  for (size_t i = 0; i < session.size() && i <= upTo; ++i) text += "  " + session[i].Text() + "\n";
  return text;
}

// A step that never returns is a broken rule too: the session that hung is
// printed before the run is stopped.
class HangWatch {
 public:
  HangWatch() : thread_([this] { Watch(); }) {}
  ~HangWatch() {
    done_ = true;
    thread_.join();
  }
  void Progress() { ++progress_; }
  void Session(std::string text) {
    std::lock_guard<std::mutex> lock(mutex_);
    session_ = std::move(text);
  }

 private:
  void Watch() {
    long last = -1;
    int still = 0;
    while (!done_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const long now = progress_;
      still = now == last ? still + 1 : 0;
      last = now;
      // Ten minutes without a finished command: the step hangs.
      if (still > 3000) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::fprintf(stderr, "a step does not return; the session:\n%s", session_.c_str());
        std::abort();
      }
    }
  }
  std::atomic<bool> done_{false};
  std::atomic<long> progress_{0};
  std::mutex mutex_;
  std::string session_;
  std::thread thread_;
};

// What a run of seeds gave: the sessions that completed, their commands
// and game seconds, how many spanned a crank throw's 120 s, and the first
// rule broken ("seed N: ..." with the session up to there), empty when none.
struct SeriesResult {
  long sessions = 0, longSessions = 0;
  long long commands = 0, seconds = 0;
  uint32_t failedSeed = 0;
  std::string failure;
};

class InterlockingProperty : public SampleGameFixture {
 protected:
  // The sessions of `count` seeds from `first` on, in this process.
  SeriesResult RunSeries(uint32_t first, long count, int length, bool restartFirst) {
    SeriesResult result;
    HangWatch watch;
    for (long run = 0; run < count; ++run) {
      const uint32_t seed = first + static_cast<uint32_t>(run);
      if (run > 0 || restartFirst) RestartGame();
      const std::vector<GameCommand> session = RandomSession(seed, length);
      watch.Session("seed " + std::to_string(seed) + ":\n" + Listing(session, session.size()));
      for (size_t i = 0; i < session.size(); ++i) {
        Run(session[i]);
        watch.Progress();
        if (!breaks_.empty()) {
          result.failedSeed = seed;
          result.failure = "seed " + std::to_string(seed) + ": " + breaks_.front() + "\nthe session up to there:\n" +
                           Listing(session, i);
          break;
        }
      }
      if (!result.failure.empty()) break;
      ++result.sessions;
      if (SessionSeconds(session) >= kCrankThrowTime) ++result.longSessions;
    }
    result.commands = commands_;
    result.seconds = seconds_;
    return result;
  }

  // The same run split over `processes` forked children: child k takes the
  // k-th of equal runs of seeds and its own record stores, and writes its
  // result to a pipe; the lowest failing seed is the series' failure.
  SeriesResult RunForked(uint32_t first, long count, int length, int processes) {
    struct Child {
      pid_t pid = -1;
      int pipe = -1;
      uint32_t first = 0;
      long count = 0;
      std::string text;
    };
    std::vector<Child> children;
    uint32_t next = first;
    std::fflush(nullptr);
    for (int k = 0; k < processes; ++k) {
      Child c;
      c.first = next;
      c.count = count / processes + (k < count % processes ? 1 : 0);
      next += static_cast<uint32_t>(c.count);
      int ends[2];
      if (::pipe(ends) != 0) {
        ADD_FAILURE() << "no pipe for child " << k;
        break;
      }
      c.pid = ::fork();
      if (c.pid == 0) {
        ::close(ends[0]);
        SetStoreTag("p" + std::to_string(k) + "-");
        const SeriesResult r = RunSeries(c.first, c.count, length, true);
        EndSeries();
        std::ostringstream out;
        out << r.sessions << ' ' << r.longSessions << ' ' << r.commands << ' ' << r.seconds << ' ' << r.failedSeed
            << '\n'
            << r.failure;
        const std::string text = out.str();
        for (size_t done = 0; done < text.size();) {
          const ssize_t n = ::write(ends[1], text.data() + done, text.size() - done);
          if (n <= 0) break;
          done += static_cast<size_t>(n);
        }
        ::_exit(0);
      }
      ::close(ends[1]);
      if (c.pid < 0) {
        ::close(ends[0]);
        ADD_FAILURE() << "no child " << k;
        break;
      }
      c.pipe = ends[0];
      children.push_back(std::move(c));
    }
    // Each child's pipe is read to its end while all run.
    for (Child& c : children) {
      char buffer[4096];
      for (ssize_t n; (n = ::read(c.pipe, buffer, sizeof buffer)) != 0;) {
        if (n < 0) break;
        c.text.append(buffer, static_cast<size_t>(n));
      }
      ::close(c.pipe);
    }
    SeriesResult all;
    for (Child& c : children) {
      int status = 0;
      ::waitpid(c.pid, &status, 0);
      std::istringstream in(c.text);
      SeriesResult r;
      in >> r.sessions >> r.longSessions >> r.commands >> r.seconds >> r.failedSeed;
      if (!in || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        r.failedSeed = c.first;
        r.failure = "the child of seeds " + std::to_string(c.first) + " to " +
                    std::to_string(c.first + static_cast<uint32_t>(c.count) - 1) + " ended with status " +
                    std::to_string(status) + " after: " + c.text;
      } else {
        std::getline(in, r.failure);
        r.failure.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
      all.sessions += r.sessions;
      all.longSessions += r.longSessions;
      all.commands += r.commands;
      all.seconds += r.seconds;
      if (!r.failure.empty() && (all.failure.empty() || r.failedSeed < all.failedSeed)) {
        all.failedSeed = r.failedSeed;
        all.failure = r.failure;
      }
    }
    return all;
  }
};

TEST_F(InterlockingProperty, RandomOperatorSessionsKeepTheSafetyRules) {
  const long sequences = Setting("VEL_PROPERTY_SEQUENCES", VEL_PROPERTY_DEFAULT_SEQUENCES);
  const int length = static_cast<int>(Setting("VEL_PROPERTY_LENGTH", 16));
  const uint32_t first = static_cast<uint32_t>(Setting("VEL_PROPERTY_SEED", 1));
  const long cores = std::max(1L, static_cast<long>(std::thread::hardware_concurrency()));
  const int processes =
      static_cast<int>(std::clamp(Setting("VEL_PROPERTY_PROCESSES", std::min(6L, cores)), 1L, std::max(1L, sequences)));
  const SeriesResult result =
      processes > 1 ? RunForked(first, sequences, length, processes) : RunSeries(first, sequences, length, false);
  if (!result.failure.empty()) ADD_FAILURE() << result.failure;
  std::printf("checked %ld sessions: %lld commands and %lld game seconds\n", result.sessions, result.commands,
              result.seconds);
  std::printf("%ld sessions spanned %d game seconds or more\n", result.longSessions, kCrankThrowTime);
  // The sessions are long enough to reach a crank throw's end.
  if (result.failure.empty() && result.sessions >= 100) {
    EXPECT_GE(result.longSessions * 3, result.sessions) << "fewer than a third of the sessions span a crank throw";
  }
  RecordProperty("commands", std::to_string(result.commands));
  RecordProperty("game_seconds", std::to_string(result.seconds));
}

}  // namespace
