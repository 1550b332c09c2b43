#pragma once
// The notes of changed station objects that the redraw pass keeps for the
// movement model: opened at the start of a pass, one note per handled
// object, applied at its end. The movement model's use of them comes with
// it; until then the notes are kept and dropped.
#include <cstdint>

void OpenStationChangeNotes();
void NoteChangedObject(uint32_t address);
void ApplyStationChangeNotes();
