// The sound sinks: the recording one and the ALSA device with libsndfile.
#include "platform/sound.h"

#include <alsa/asoundlib.h>
#include <sndfile.h>

#include <atomic>
#include <cstdarg>
#include <thread>

namespace plat {

// Reports the end at once, on the caller's thread. The lock is released first, so the callback may
// call back into this sink without deadlock.
bool RecordingSoundSink::Start(const std::string& path, Finished finished) {
  {
    std::lock_guard<std::mutex> g(lock_);
    played_.push_back(path);
    threads_.push_back(std::this_thread::get_id());
  }
  if (finished) finished();
  return true;
}

void RecordingSoundSink::Stop() {
  std::lock_guard<std::mutex> g(lock_);
  ++stops_;
  threads_.push_back(std::this_thread::get_id());
}

std::vector<std::string> RecordingSoundSink::Played() const {
  std::lock_guard<std::mutex> g(lock_);
  return played_;
}

void RecordingSoundSink::Clear() {
  std::lock_guard<std::mutex> g(lock_);
  played_.clear();
  stops_ = 0;
  threads_.clear();
}

std::vector<std::thread::id> RecordingSoundSink::Threads() const {
  std::lock_guard<std::mutex> g(lock_);
  return threads_;
}

size_t RecordingSoundSink::Stops() const {
  std::lock_guard<std::mutex> g(lock_);
  return stops_;
}

namespace {

// ALSA writes its complaints to stderr by default; the sink reports its own.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// Plays one file at a time on its own thread. It owns the PCM handle, which the player thread uses
// during playback; the other methods touch it only after that thread is joined.
class AlsaSoundSink : public SoundSink {
 public:
  AlsaSoundSink(snd_pcm_t* pcm, std::string name) : pcm_(pcm), name_(std::move(name)) {}
  ~AlsaSoundSink() override {
    Stop();
    snd_pcm_close(pcm_);
  }

  bool Start(const std::string& path, Finished finished) override {
    // Ends and joins the previous wave first: both would share the PCM, and assigning to a
    // joinable std::thread terminates the process.
    Stop();
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return false;
    // The last two arguments allow ALSA to resample and ask for 500000 microseconds of latency,
    // half a second.
    if (info.channels < 1 || info.channels > 8 || info.samplerate < 1000 || info.samplerate > 192000 ||
        snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                           static_cast<unsigned>(info.channels), static_cast<unsigned>(info.samplerate), 1,
                           500000) < 0) {
      sf_close(file);
      return false;
    }
    cancel_ = false;
    player_ = std::thread([this, file, channels = info.channels, finished = std::move(finished)] {
      Play(file, channels);
      sf_close(file);
      // This runs on the player thread, so the callback must not call Start or Stop, which would
      // make the thread join itself.
      if (!cancel_ && finished) finished();
    });
    return true;
  }

  void Stop() override {
    // A wave that ended by itself leaves its thread joinable, so it is still collected below.
    if (!player_.joinable()) return;
    cancel_ = true;
    player_.join();
  }

  std::string Describe() const override { return "sound device \"" + name_ + "\""; }

 private:
  void Play(SNDFILE* file, int channels) {
    std::vector<short> buffer(static_cast<size_t>(1024 * channels));
    while (!cancel_) {
      const sf_count_t frames = sf_readf_short(file, buffer.data(), 1024);
      if (frames <= 0) break;
      sf_count_t done = 0;
      while (done < frames && !cancel_) {
        // ALSA counts frames while the buffer holds samples: after 300 stereo frames the next
        // write starts at sample 600.
        snd_pcm_sframes_t n = snd_pcm_writei(pcm_, buffer.data() + done * channels,
                                             static_cast<snd_pcm_uframes_t>(frames - done));
        // A successful recovery from an underrun or a suspend returns 0, so the loop writes the
        // same frames again.
        if (n < 0) n = snd_pcm_recover(pcm_, static_cast<int>(n), 1);
        if (n < 0) {
          cancel_ = true;  // the device failed: end the wave without its end report
          break;
        }
        done += n;
      }
    }
    // Dropping discards what is queued so Stop needn't wait for it; draining waits until it has
    // been heard, so the end report comes after the sound.
    if (cancel_)
      snd_pcm_drop(pcm_);
    else
      snd_pcm_drain(pcm_);
    snd_pcm_prepare(pcm_);
  }

  snd_pcm_t* pcm_;
  std::string name_;
  std::thread player_;
  // Atomic because Stop sets it on the caller's thread while the player polls it between reads and
  // writes.
  std::atomic<bool> cancel_{false};
};

}  // namespace

std::unique_ptr<SoundSink> OpenSoundDevice(std::string* why, const char* device) {
  // The handler is global to the process, not tied to this device.
  snd_lib_error_set_handler(&QuietAlsa);
  snd_pcm_t* pcm = nullptr;
  const int rc = snd_pcm_open(&pcm, device, SND_PCM_STREAM_PLAYBACK, 0);
  if (rc < 0) {
    if (why) *why = snd_strerror(rc);
    return nullptr;
  }
  return std::make_unique<AlsaSoundSink>(pcm, device);
}

}  // namespace plat
