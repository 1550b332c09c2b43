/*
 * Keeps a constant table of five team modes and an atomic pointer to the current row, initially
 * mode 0.
 */
#include "Net/TeamFeature.h"

#include <atomic>

#include "qzlib/error.h"

namespace {

// TeamFeature indexes rows directly by mode, so row order and its upper bound of 4 must stay in
// step.
constexpr TeamFeatureRecord kModes[] = {
    {0, 0, 0, 0, 0, 0},
    {1, 1, 1, 0, 0, 1},
    {2, 0, 0, 0, 0, 0},
    {3, 1, 0, 1, 1, 0},
    {4, 0, 0, 0, 0, 0},
};

std::atomic<const TeamFeatureRecord*> g_current{&kModes[0]};

}  // namespace

const TeamFeatureRecord& TeamFeature(int mode) {
  if (mode < 0 || mode > 4) SystemFailureText("внутренняя ошибка");
  return kModes[mode];
}

const TeamFeatureRecord& CurrentTeamMode() { return *g_current.load(); }

void SetTeamMode(int mode) { g_current.store(&TeamFeature(mode)); }

bool IsModelLocal() { return ExchangeMode() != Exchange::Pupil; }
