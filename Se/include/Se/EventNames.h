#pragma once
// The names the event protocol's lines take from the model.
#include <cstdint>
#include <string>

// The object at a record-store address: its name without the suffix and
// the suffix; false for an address that names no object (a stale address
// never stops the program).
bool EventObjectName(uint32_t address, std::string& name, char& suffix);
// The name of station number n; false outside the table.
bool EventStationName(int station, std::string& name);
// The mode and the state words of a control-mode event (codes 12 to 15)
// by the object's kind (OBJ_NATURE 1, 4 or 2); a blank each otherwise.
void EventControlModeTexts(uint32_t object, int code, std::string& mode, std::string& state);

// Connects the event protocol's object and station names and the
// control-mode words to the model; the
// start-up calls it once the objects are loaded.
void InstallEventProNames();
