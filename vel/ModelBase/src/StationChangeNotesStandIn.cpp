// Stand-in until the movement model reads the notes.
#include "Simulate/StationChangeNotes.h"

void OpenStationChangeNotes() {}
void NoteChangedObject(uint32_t) {}
void ApplyStationChangeNotes() {}
