#pragma once
// The event sounds and their hidden window `TVelSoundHiddenWindow`. They
// come with their own work; until then there is no sound window and the
// replay of the last sound says it is not available.
bool SoundWindowExists();
void ReplayLastSound();
// Creates the hidden sound window when sound is on in the settings; a step
// of the loading pass.
void PrepareEventSounds();
