// The event sounds: the hidden sound window with its queue of wave files,
// the play operations and the number announcement.
#include "frame/EventSounds.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>

#include "interlocking/BellLists.h"
#include "interlocking/BellOutputs.h"
#include "platform/sound.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "StationWindow/ApproachNoticeWindow.h"
#include "Trn_window/SpanEntrance.h"

using namespace wl;

namespace {

TVelSoundHiddenWindow* g_soundWindow = nullptr;
// Whether the sound window has a sound queued or playing: published by the
// window on the GUI thread, read from any thread (the bells ask it from the
// model's thread).
std::atomic<bool> g_sounding{false};

// The value of a key of [звук], at most 255 characters.
std::string SoundSetting(const char* key) {
  char buffer[256] = {};
  ProfileReadString("звук", key, "", buffer, sizeof buffer);
  return buffer;
}

}  // namespace

DEFINE_RESPONSE_TABLE1(TVelSoundHiddenWindow, TWindow,
  wl::EvMessage(kMsgSoundDone, &TVelSoundHiddenWindow::EvSoundDone))

TVelSoundHiddenWindow::TVelSoundHiddenWindow(TWindow* parent, std::unique_ptr<plat::SoundSink> sink,
                                             std::string folder)
    : TWindow(parent, "TVelSoundHiddenWindow"), sink_(std::move(sink)), folder_(std::move(folder)) {
  if (!g_soundWindow) g_soundWindow = this;
}

TVelSoundHiddenWindow::~TVelSoundHiddenWindow() {
  if (sink_) sink_->Stop();
  if (g_soundWindow == this) {
    g_soundWindow = nullptr;
    g_sounding.store(false);
  }
  DestroyScreenObject();
}

TVelSoundHiddenWindow* TVelSoundHiddenWindow::Instance() { return g_soundWindow; }

std::string TVelSoundHiddenWindow::PathOf(const std::string& name) const {
  if (name.empty()) return {};
  std::string relative = name;
  for (char& c : relative)
    if (c == '\\') c = '/';
  const std::filesystem::path p(relative);
  bool inside = !p.is_absolute() && !p.has_root_name();
  for (const auto& part : p)
    if (part == "..") inside = false;
  if (!inside) {
    LogError("Звук: имя файла \"%s\" не в папке звуков", name.c_str());
    return {};
  }
  return folder_ + relative;
}

int TVelSoundHiddenWindow::StartFirst() {
  sink_->Stop();
  const unsigned long number = ++started_;
  const THandle self = GetHandle();
  const bool ok = sink_->Start(queue_.front(), [self, number] {
    wl::PostMessage(self, kMsgSoundDone, static_cast<WPARAM>(number), 0);
  });
  // A file that cannot be played is skipped: the queue moves on at once.
  if (!ok)
    PostMessage(kMsgSoundDone, static_cast<WPARAM>(number), 0);
  else
    playedInPass_ = true;
  return ok ? 1 : 0;
}

void TVelSoundHiddenWindow::PublishSounding() const {
  if (g_soundWindow == this) g_sounding.store(!queue_.empty());
}

int TVelSoundHiddenWindow::Enqueue(const std::string& path) {
  if (path.empty()) return 0;
  queue_.push_back(path);
  PublishSounding();
  if (queue_.size() > 1) return 2;
  return StartFirst();
}

void TVelSoundHiddenWindow::Stop() {
  sink_->Stop();
  playedInPass_ = false;
  ++started_;  // an end report still on its way ends nothing now
  repeat_ = false;
  queue_.clear();
  PublishSounding();
}

int TVelSoundHiddenWindow::Replay() {
  if (repeatList_.empty()) return 0;
  Stop();
  const SoundList again = repeatList_;
  for (const std::string& path : again) Enqueue(path);
  return 1;
}

void TVelSoundHiddenWindow::ApplyFlags(int& flags) {
  // While repeating, every new sound replaces the one that repeats.
  if (repeat_) flags |= kSoundStopFirst;
  if (flags & kSoundStopFirst) Stop();
}

void TVelSoundHiddenWindow::NoteRepeat(int flags, const SoundList& files) {
  // Repeating, the repeat list is always the sound that repeats.
  if (flags & kSoundRepeat) {
    repeat_ = true;
    flags &= ~kSoundKeepRepeatList;
  }
  if (!(flags & kSoundKeepRepeatList)) repeatList_ = files;
}

int TVelSoundHiddenWindow::PlayList(SoundList list, int flags) {
  ApplyFlags(flags);
  if (list.empty()) return 0;
  NoteRepeat(flags, list);
  for (const std::string& path : list) Enqueue(path);
  return 1;
}

int TVelSoundHiddenWindow::PlayNamed(const char* key, int flags) {
  ApplyFlags(flags);
  if (!key || !*key) return 0;
  const std::string path = PathOf(SoundSetting(key));
  if (path.empty()) return 0;
  NoteRepeat(flags, {path});
  Enqueue(path);
  return 1;
}

int TVelSoundHiddenWindow::PlayFile(const char* name, int flags) {
  if (!name || !*name) return 0;
  ApplyFlags(flags);
  const std::string path = PathOf(name);
  if (path.empty()) return 0;
  NoteRepeat(flags, {path});
  return Enqueue(path);
}

LRESULT TVelSoundHiddenWindow::EvSoundDone(WPARAM wParam, LPARAM) {
  if (static_cast<unsigned long>(wParam) != started_ || queue_.empty()) return 0;
  queue_.erase(queue_.begin());
  if (queue_.empty() && repeat_) {
    // A repeat list none of whose files could be played would go round
    // without end, each pass posting the next at once: it stops instead.
    if (repeatList_.empty() || !playedInPass_) {
      if (!repeatList_.empty()) LogError("Звук: ни один файл повторяемого звука не проигрывается");
      repeat_ = false;
    } else {
      queue_ = repeatList_;
    }
    playedInPass_ = false;
  }
  PublishSounding();
  if (!queue_.empty()) StartFirst();
  return 0;
}

int SoundWindowCreate(TWindow* parent, std::unique_ptr<plat::SoundSink> sink) {
  if (!ProfileReadBool("звук", "SoundBlaster", false)) return 0;
  if (g_soundWindow) return 1;
  if (!sink) {
    std::string why;
    sink = plat::OpenSoundDevice(&why);
    if (!sink) {
      sink = std::make_unique<plat::RecordingSoundSink>();
      DebugTrace().PrintFmt("Звук: нет звукового устройства (%s), звуки не слышны", why);
    }
  }
  char folder[256] = {};
  ProfileReadPath("звук", "путь", "", folder, sizeof folder, true);
  auto* window = new TVelSoundHiddenWindow(parent, std::move(sink), folder);
  if (!window->Create()) {
    delete window;
    return 0;
  }
  return 1;
}

void SoundWindowDestroy() { delete g_soundWindow; }

bool SoundWindowExists() { return g_soundWindow != nullptr; }

bool SoundWindowSounding() { return g_sounding.load(); }

void SoundWindowStop() {
  if (g_soundWindow) g_soundWindow->Stop();
}

int SoundWindowPlay(const char* key, int flags) { return g_soundWindow ? g_soundWindow->PlayNamed(key, flags) : 0; }

int SoundWindowPlayFile(const char* name, int flags) {
  return g_soundWindow ? g_soundWindow->PlayFile(name, flags) : 0;
}

int SoundWindowPlayList(SoundList list, int flags) {
  return g_soundWindow ? g_soundWindow->PlayList(std::move(list), flags) : 0;
}

int SoundWindowReplay() { return g_soundWindow ? g_soundWindow->Replay() : 0; }

SoundList NumberAnnouncement(int number) {
  SoundList list;
  if (!g_soundWindow || number < 1 || number > 9999) return list;
  const std::string digits = std::to_string(number);
  auto add = [&list](const std::string& name) {
    const std::string path = g_soundWindow->PathOf(name + ".wav");
    if (!path.empty()) list.push_back(path);
  };
  for (size_t i = 0; i < digits.size(); ++i) {
    const size_t rest = digits.size() - i;  // digits from this one to the end
    if (rest == 2 && digits[i] == '1') {
      add(digits.substr(i, 2));
      break;
    }
    if (digits[i] != '0') add(std::string(1, digits[i]) + std::string(rest - 1, '0'));
  }
  if (!list.empty()) list.insert(list.begin(), g_soundWindow->PathOf("npe.wav"));
  return list;
}

void ReplayLastSound() { SoundWindowReplay(); }

void PrepareEventSounds() {
  TApplication* app = GetApplicationObject();
  SoundWindowCreate(app ? app->GetMainWindow() : nullptr);
}

namespace {

// The bells' sounds go to the sound window, their notices are windows of
// the station window layer, the stop notice one of the freight windows.
// The model may ring a bell from a thread other than the GUI thread (a
// remote call inside the model lock): the window calls are then posted to
// the GUI thread, in the order of the calls, and what the bells ask back
// (whether a sound is on) is the flag the sound window publishes.
class WindowBellOutputs final : public BellOutputs {
 public:
  void Play(const char* path, bool repeat) override {
    OnGuiThread([file = std::string(path), repeat] {
      SoundWindowPlayList({file}, repeat ? kSoundStopFirst | kSoundRepeat : kSoundStopFirst);
    });
  }
  void Stop() override { OnGuiThread([] { SoundWindowStop(); }); }
  bool Sounding() const override { return SoundWindowSounding(); }
  void OpenApproachNotice(int32_t stationCode, uint32_t token) override {
    OnGuiThread([this, stationCode, token] {
      ForgetClosedNotices();
      const uint32_t window = OpenApproachNoticeWindow(stationCode, token);
      if (window == 0) {
        COccupayBellList::Instance().ForgetWindow(stationCode, token);
        return;
      }
      // The station's open notice may come back under a new token.
      std::erase_if(notices_, [window](const auto& entry) { return entry.second == window; });
      notices_[token] = window;
    });
  }
  void CloseApproachNotice(uint32_t token) override {
    OnGuiThread([this, token] {
      auto it = notices_.find(token);
      if (it == notices_.end()) return;
      const uint32_t window = it->second;
      notices_.erase(it);
      CloseApproachNoticeWindow(window);
    });
  }
  void ShowStopNotice(uint32_t unit, uint32_t signal) override {
    const SpanEntranceRecord notice(unit, signal);
    if (notice.unit != 0) OnGuiThread([notice] { OpenSpanEntranceNotice(notice); });
  }
  uint32_t NoticeOfToken(uint32_t token) const {
    auto it = notices_.find(token);
    return it != notices_.end() && wl::IsWindow(it->second) ? it->second : 0;
  }

 private:
  // Notices the operator closed.
  void ForgetClosedNotices() {
    std::erase_if(notices_, [](const auto& entry) { return !wl::IsWindow(entry.second); });
  }

  template <typename Call>
  static void OnGuiThread(Call call) {
    if (wl::OnGuiThread()) call();
    else wl::PostCall(std::move(call));
  }

  // The open approach notices by token; the GUI thread's alone.
  std::map<uint32_t, uint32_t> notices_;
};

WindowBellOutputs& TheWindowBellOutputs() {
  static WindowBellOutputs outputs;
  return outputs;
}

}  // namespace

void InstallBellOutputs() { SetBellOutputs(&TheWindowBellOutputs()); }

uint32_t ApproachNoticeOfToken(uint32_t token) { return TheWindowBellOutputs().NoticeOfToken(token); }
