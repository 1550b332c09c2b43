#pragma once
// The cycle step: the exchange step of the exchange mode moves data into
// the model memory, and the changed station objects are redrawn after every
// call. At most 300 calls per step, so that a flood of channel data cannot
// hold the GUI thread; the loop goes on only while the step has not said
// that nothing more is pending and the channels still want a pass (or a
// black box is replayed through them).
//
// The step reaches the other subsystems through one table of parts. The
// defaults call the subsystems' own functions (the station model's redraw
// pass among them); parts of subsystems that install themselves when they
// load (the model memory, the start pass of the lamp-off objects, the black
// box) are empty until then and skipped.
#include <cstdint>

struct CycleStepParts {
  uint8_t* (*modelMemory)();          // none: the exchange step gets null
  void (*drawObjectsPass)();
  bool (*lampOffStartPass)();         // true when the one-time pass did work
  bool (*viewOnly)();
  bool (*modelFrozen)();              // a game-data transfer runs
  bool (*channelsWantPass)();
  bool (*blackBoxReplay)();
  void (*channelPostStep)(uint8_t* modelMemory);
  void (*blackBoxFlushIfDue)(int32_t gameTime);
  int32_t (*gameTime)();
  int32_t (*nextDueWarning)();
  void (*warningsPassRun)();
  // Before the exchange step: the model memory's snapshots due now.
  void (*memorySnapshots)(int32_t gameTime);
};

// The parts that the process's cycle step starts with.
CycleStepParts DefaultCycleStepParts();

inline constexpr int kExchangeStepBudget = 300;

class CycleStepper {
 public:
  explicit CycleStepper(const CycleStepParts& parts);
  // One cycle step. A step started again from inside itself (a box opened
  // by a step pumps messages) does nothing.
  void Run();
  CycleStepParts& Parts() { return parts_; }

 private:
  CycleStepParts parts_;
  bool firstCallDone_ = false;
  bool running_ = false;
};

// The process's cycle step and its parts (GUI thread only).
CycleStepper& ProcessCycleStepper();
void CycleStep();
