#pragma once
// What the station model's loading takes from a saved game.
#include <cstdint>
#include <vector>

// Loads the saved model memory's live states from the saved-data file;
// false when there is none (the loading then starts from the composition).
bool RestoreSavedData(std::vector<uint8_t>& liveStates);
