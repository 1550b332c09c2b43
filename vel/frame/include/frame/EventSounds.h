#pragma once
// The event sounds: wave files from the sound folder ([звук] "путь") played
// one after another by the hidden window `TVelSoundHiddenWindow`, which owns
// the queue and a sound sink (platform/sound.h). The loading pass creates
// the window only when [звук] "SoundBlaster" is on; without the window
// every sound operation does nothing and answers 0. Without a sound device
// the window plays on the recording sink: the queue runs the same way and
// the debug trace says once that nothing is heard.
//
// Every file name, from the settings or built from a number, names a file
// inside the sound folder: a name that is absolute or climbs out of the
// folder ("..") is refused (logged) and plays nothing.
#include <memory>
#include <string>
#include <vector>

#include "Se/SoundMessages.h"
#include "wl/window.h"

namespace plat {
class SoundSink;
}

// Full paths of wave files, played in order.
using SoundList = std::vector<std::string>;

// Flags of the play operations.
inline constexpr int kSoundStopFirst = 1;      // stop the current sound and clear the queue first
inline constexpr int kSoundRepeat = 2;         // play the repeat list again whenever the queue runs empty
inline constexpr int kSoundKeepRepeatList = 4;  // leave the repeat list as it is

class TVelSoundHiddenWindow : public wl::TWindow {
 public:
  // `folder` ends with '/' (or is empty: the working folder).
  TVelSoundHiddenWindow(wl::TWindow* parent, std::unique_ptr<plat::SoundSink> sink, std::string folder);
  ~TVelSoundHiddenWindow() override;
  static TVelSoundHiddenWindow* Instance();

  // 0 for an empty path, 2 when the file waits behind others, else the
  // result of starting it (1, or 0 when it could not be started).
  int Enqueue(const std::string& path);
  // Stops the sound, clears the repeat flag and the queue; the repeat list stays.
  void Stop();
  // Stops and enqueues the repeat list again; 1, or 0 when it is empty.
  int Replay();
  int PlayList(SoundList list, int flags);
  // The file that the sound key names in [звук].
  int PlayNamed(const char* key, int flags);
  // A file name relative to the sound folder.
  int PlayFile(const char* name, int flags);

  // The full path of a file of the sound folder; empty when the name is
  // empty or does not stay inside the folder (logged).
  std::string PathOf(const std::string& name) const;
  const std::string& Folder() const { return folder_; }
  plat::SoundSink& Sink() { return *sink_; }
  const SoundList& Queue() const { return queue_; }
  const SoundList& RepeatList() const { return repeatList_; }
  bool Repeating() const { return repeat_; }

 private:
  int StartFirst();
  // Publishes whether the queue holds a sound (SoundWindowSounding).
  void PublishSounding() const;
  void ApplyFlags(int& flags);
  void NoteRepeat(int flags, const SoundList& files);
  wl::LRESULT EvSoundDone(wl::WPARAM wParam, wl::LPARAM lParam);

  std::unique_ptr<plat::SoundSink> sink_;
  std::string folder_;
  bool repeat_ = false;
  SoundList queue_;  // the first entry is playing
  SoundList repeatList_;
  unsigned long started_ = 0;  // starts so far; the one playing has this number
  bool playedInPass_ = false;  // a file of the queue's current pass could be played

  DECLARE_RESPONSE_TABLE(TVelSoundHiddenWindow)
};

// Creates the sound window when [звук] "SoundBlaster" is on (1), else 0;
// on `sink` when given, else on the sound device or, without one, the
// recording sink.
int SoundWindowCreate(wl::TWindow* parent, std::unique_ptr<plat::SoundSink> sink = nullptr);
void SoundWindowDestroy();
bool SoundWindowExists();
// Whether the sound window has a sound queued or playing; any thread may ask.
bool SoundWindowSounding();
void SoundWindowStop();
int SoundWindowPlay(const char* key, int flags);
int SoundWindowPlayFile(const char* name, int flags);
int SoundWindowPlayList(SoundList list, int flags);
int SoundWindowReplay();
// The files that speak a number 1..9999 ("npe.wav" first); empty for any
// other number and without the sound window.
SoundList NumberAnnouncement(int number);

void ReplayLastSound();
// Installs the bells' outputs (interlocking/BellOutputs.h): their sounds
// through the sound window, their notices as approach notice windows. The
// start-up calls it once. Every window call of the bells runs on the GUI
// thread: a bell rung on another thread posts it there.
void InstallBellOutputs();
// The approach notice window that the bells opened under `token`, 0 when
// none is open (GUI thread only).
uint32_t ApproachNoticeOfToken(uint32_t token);
// Creates the hidden sound window when sound is on in the settings; a step
// of the loading pass.
void PrepareEventSounds();

// The files that announce an event of a station: `text` is the announcement
// text (an event object's name) whose last byte is the station number. It
// reads "К", the throat ("Н" odd, "Ч" even, "О" none), a two-letter lamp
// code of the dictionary and an optional digit 1..5; [звук] may give an
// alias for the text. Empty for any other text and without the window.
SoundList PlayEventSound(const std::string& text);
// The alarm that [звук] "<name>_<station>" defines ("message,file"): plays
// the file (unless "NULL") and shows the message (unless "NULL") in a box
// with the game time and the station's name. 1 when defined, else 0.
int StationSoundAlarm(const std::string& name, int station);
// The main frame's answer to a sound element's message: both bytes 8
// announce the element (its station alarm, or its event announcement and
// the notice of an erroneous situation); a change of bit 0 switches its
// reminder on or off.
void ElementSoundMessage(wl::WPARAM wParam, wl::LPARAM lParam);
// The main frame's response-table entry of the sound element's message.
wl::TResponseEntry ElementSoundEntry();
