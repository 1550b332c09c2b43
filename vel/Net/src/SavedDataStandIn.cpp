// Stand-in until saved games are built: no saved model memory exists.
#include "Net/SavedData.h"

bool RestoreSavedData(std::vector<uint8_t>&) { return false; }
