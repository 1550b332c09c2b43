#pragma once
// The train-speed scale of the movement model: how fast trains move
// relative to their nominal speeds (1.0 as given). One for the process,
// made on first use; the speed scale dialog writes it on the GUI thread
// while the movement may read it on the model's, so the factor is atomic.
#include <atomic>

struct SpeedScale {
  std::atomic<float> trainSpeedFactor{1.0f};
};

SpeedScale& SpeedScaleRecord();
