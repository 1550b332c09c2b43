#pragma once
// The element model's calls of the layers above it, as its own tests see
// them: the events it told and the timed commands it queued, with the
// answers of a workstation that runs the model itself and has no channels,
// telecontrol, observers, layout, faults or peers. The sample fixture
// installs it (InstallSampleHooks) and empties it.
#include <cstdint>
#include <string>
#include <vector>

#include "Se/ElementEvents.h"

struct RecordedTimedCommand {
  int32_t delay;
  char command;
  uint32_t address;
  uint8_t value;
};

struct RecordedEvents {
  std::vector<uint32_t> sectionsOccupied, sectionsFreed;
  // (station, reason) of each switch-burst report.
  std::vector<std::pair<int32_t, bool>> burstReasons;
  int elementsBound = 0;
  std::vector<RecordedTimedCommand> timedCommands;
  // The answers that a test may change: the model runs here, the layout
  // element of an index in `selfThrowing` throws its switch itself.
  bool modelIsLocal = true;
  std::vector<int32_t> selfThrowing;
  // The values handed to the layout bindings: (index, value).
  std::vector<std::pair<int32_t, int32_t>> layoutValues;
};

// The record of the test in hand.
RecordedEvents& SeTestEvents();
