#pragma once
// What the bells and the approaches sound and show: the sound window's play
// and stop, the approach notice windows and the notice of a train stopped in
// front of a home signal. All are windows of the layers above the model,
// so the bells reach them only through this interface, which the start-up
// installs once (InstallBellOutputs, frame/EventSounds.h). A bell that
// sounds while none is installed is a fault of the start-up and stops.
#include <cstdint>

class BellOutputs {
 public:
  virtual ~BellOutputs() = default;
  // Stops what plays, clears the sound queue and plays the file, again
  // whenever the queue runs empty when `repeat`.
  virtual void Play(const char* path, bool repeat) = 0;
  virtual void Stop() = 0;
  // Whether a sound is queued or playing.
  virtual bool Sounding() const = 0;
  // Opens the approach notice of the station (code) under `token` (not 0),
  // or closes the one of the token. The window is made and closed on the GUI
  // thread, possibly after the call returns; when it goes away, or cannot
  // be made, the bells hear of it by COccupayBellList::ForgetWindow on the
  // GUI thread.
  virtual void OpenApproachNotice(int32_t stationCode, uint32_t token) = 0;
  virtual void CloseApproachNotice(uint32_t token) = 0;
  // The train (unit) stopped at the border of an approach in front of the
  // signal (0 none): the span-entrance notice, when the unit and the signal
  // pass the notice's own tests.
  virtual void ShowStopNotice(uint32_t unit, uint32_t signal) = 0;
};

// Installs the implementation (null uninstalls it).
void SetBellOutputs(BellOutputs* outputs);
bool BellOutputsInstalled();
// The installed implementation; the fatal stop when there is none.
BellOutputs& TheBellOutputs();
