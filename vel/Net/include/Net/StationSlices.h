#pragma once
// The station states that the peer exchange sends on: the redraw pass marks
// each changed model index and hands the changed slices on at its end. The
// slices come with the peer exchange of station states; until then nothing
// is marked or sent.
#include <cstdint>

void MarkStationChanged(int32_t index, int kind);
void SendStationSlices();
