#pragma once
// A debugging aid of our own: [отладка] "СнимкиПамятиМодели" names game
// moments ("ЧЧ:ММ:СС", comma-separated); at each the run writes the whole
// model memory to "memory-HHMMSS.bin" beside "system.bbx", framed as the
// saved game frames it (the memory block's tag, a zero, a 32-bit size, the
// bytes). A recording run and its replay write the same files, so that a
// byte compare tells whether the replay set the same memory.
#include <cstdint>
#include <string>
#include <vector>

// The moments of the key as seconds of the day; pieces that are no time
// are skipped.
std::vector<int32_t> ParseSnapshotMoments(const std::string& text);

// Called by the cycle step before its exchange step: writes the snapshot of
// every moment that the game second `now` has reached and that was not
// written yet in this run. `memory`: the model memory's bytes.
void TakeDueMemorySnapshots(int32_t now, const uint8_t* memory, size_t size);
// Forgets the moments written (a new game, a test).
void ResetMemorySnapshots();
