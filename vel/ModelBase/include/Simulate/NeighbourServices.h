#pragma once
// What the simulation hands to other subsystems: the station's operators
// (the network layer), the faults of an object (the fault subsystem) and
// the scenario inputs of a second.
// Until those are built here these are stand-ins (src/NeighbourStandIns.cpp).
#include <cstdint>
#include <string>

// Tells a station's operators a titled text. On the server it goes to the
// clients whose rights on the station match `rights`; a pupil's workstation
// shows nothing; elsewhere the operator sees it.
void NotifyStationText(int32_t station, const char* title, const char* text, int32_t rights);
// The scenario inputs' per-second work: fires the inputs due at the
// simulated second.
void ScenarioInputsSecond(int32_t second);
// Sends a fault-stream text to the crew of every fault of the object.
void FaultStreamSendToObject(uint32_t object, const char* text);

// The flag words of the objects, one int32 per model-memory index (bit 0:
// the object is locked); all 0 at start.
int32_t& ObjectFlagWord(uint16_t index);

// The switch-current ammeter of a station: the curve of one switch throw of
// `durationMs`, begun `offsetMs` into the current game second; a namesake
// throw, and a throw that the fault subsystem keeps from moving (blocked).
// The curve joins the game's series (Simulate/AmmeterSeries.h) and the
// pupils with the view right on the station are told (message 'i').
void AmpermetrAddSamples(int32_t stationCode, int32_t durationMs, int32_t offsetMs, bool namesake, bool blocked);
// The warning text of a template for an object, with a train number (the
// reference information); "" when the template has none.
std::string ObjectTemplateText(uint32_t object, int32_t templateNumber, int32_t trainNumber);
