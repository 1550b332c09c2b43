#include "qzlib/DryRun.h"

namespace {

// The calling thread's mode: a call's state, not a game's.
thread_local int t_dryRuns = 0;
thread_local uint64_t t_changes = 0;

}  // namespace

bool InDryRun() { return t_dryRuns > 0; }

void NoteGameChange() {
  if (t_dryRuns > 0) throw DryRunWouldAct{};
  ++t_changes;
}

uint64_t GameChangeCount() { return t_changes; }

DryRun::DryRun() { ++t_dryRuns; }

DryRun::~DryRun() { --t_dryRuns; }
