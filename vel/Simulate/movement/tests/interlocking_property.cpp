// Random operator sessions on the sample polygon while the lesson's trains
// run: seeded sequences of every operator command of the sample,
// interleaved with game seconds, with the interlocking's safety rules
// checked after every command and every game second. A failing seed prints
// its session, which replays as it stands (SampleGameFixture::Run).
//
// The series is the environment's: VEL_PROPERTY_SEQUENCES sessions (10000
// by default), VEL_PROPERTY_LENGTH commands each (12), from seed
// VEL_PROPERTY_SEED (1). scripts/interlocking-property runs a long series.
#include <atomic>
#include <chrono>
#include <mutex>
#include <cstdio>
#include <cstdlib>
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

class InterlockingProperty : public SampleGameFixture {};

TEST_F(InterlockingProperty, RandomOperatorSessionsKeepTheSafetyRules) {
  const long sequences = Setting("VEL_PROPERTY_SEQUENCES", 10000);
  const int length = static_cast<int>(Setting("VEL_PROPERTY_LENGTH", 12));
  const uint32_t first = static_cast<uint32_t>(Setting("VEL_PROPERTY_SEED", 1));
  HangWatch watch;
  long run = 0;
  for (uint32_t seed = first; run < sequences; ++seed, ++run) {
    if (run > 0) RestartGame();
    const std::vector<GameCommand> session = RandomSession(seed, length);
    watch.Session("seed " + std::to_string(seed) + ":\n" + Listing(session, session.size()));
    for (size_t i = 0; i < session.size(); ++i) {
      Run(session[i]);
      watch.Progress();
      if (!breaks_.empty()) {
        ADD_FAILURE() << "seed " << seed << ": " << breaks_.front() << "\nthe session up to there:\n"
                      << Listing(session, i);
        std::printf("checked %ld sessions: %lld commands and %lld game seconds\n", run, commands_, seconds_);
        return;
      }
    }
  }
  std::printf("checked %ld sessions: %lld commands and %lld game seconds\n", run, commands_, seconds_);
  RecordProperty("commands", std::to_string(commands_));
  RecordProperty("game_seconds", std::to_string(seconds_));
}

}  // namespace
