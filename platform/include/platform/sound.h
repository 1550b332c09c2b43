#pragma once
// Sound playback: wave files played one at a time on a sink. The program's
// sound queue owns one sink and moves on when a wave reports its end.
//
// The device sink plays on the machine's default sound device (ALSA
// "default", files decoded by libsndfile) on a thread of its own; its end
// report comes from that thread. Where the machine has no sound device the
// program takes the recording sink instead: it plays nothing, lists what
// would have played, in order, and reports each wave's end at once, so that
// a queue built on it runs the same way it runs on a device.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plat {

class SoundSink {
 public:
  // Called once when a started wave has played to its end; not called for a
  // wave that Stop or the next Start cut off, nor when Start failed.
  using Finished = std::function<void()>;

  virtual ~SoundSink() = default;
  // Plays the file from its start, cutting off a wave still playing. False
  // when the file cannot be opened or played.
  virtual bool Start(const std::string& path, Finished finished) = 0;
  // Cuts off the wave playing, if any, and waits until it has stopped.
  virtual void Stop() = 0;
  // What the sink is, for the trace ("device default", "no sound device").
  virtual std::string Describe() const = 0;
};

// Lists what would have played. A start is recorded and its end reported
// before Start returns.
class RecordingSoundSink : public SoundSink {
 public:
  bool Start(const std::string& path, Finished finished) override;
  void Stop() override;
  std::string Describe() const override { return "no sound device: waves are listed, not played"; }
  // The paths started, in order.
  std::vector<std::string> Played() const;
  void Clear();
  size_t Stops() const;
  // The thread of each start and stop, in order.
  std::vector<std::thread::id> Threads() const;

 private:
  mutable std::mutex lock_;
  std::vector<std::string> played_;
  std::vector<std::thread::id> threads_;
  size_t stops_ = 0;
};

// A sink on a sound device of ALSA (the program's: "default"); none when
// the machine has none (or it cannot be opened), with the reason in `why`.
std::unique_ptr<SoundSink> OpenSoundDevice(std::string* why = nullptr, const char* device = "default");

}  // namespace plat
