#pragma once
// Telecontrol commands named by text, as an outside dispatching workstation
// sends them: a route or a set of switch commands of one station, found in
// the station's command table. The texts come with their blanks replaced by
// grave accents (0x60); a grave and a blank compare alike.
#include <cstdint>

#include "Tu/TuSystem.h"
#include "Uart/FieldPartners.h"

class CommandRoad;

// The first command of the station's table whose name (continued in `text2`
// when all eight bytes of the name are used) or display name equals the
// text and that has a key object: true with it copied into `out`; else
// false and `out` a fresh record.
bool DecodeRouteCommandText(const TuSystem& system, const char* text, int32_t station, TuCommand& out);

// The text holds command names each ended by a grave accent. The commands
// of the first two names (found as above) give the record: a copy of the
// first, its first key object in key field 0 and the second's first key
// object in key field 1. True when the first name is a command of the
// station (then key field 1 is 0 unless a second name is one too); else
// false and `out` a fresh record.
bool DecodeSwitchCommandText(const TuSystem& system, const char* text, int32_t station, TuCommand& out);

// The same two on the program's telecontrol system, for the channel layer's
// partners, which carry a record as its bytes.
bool DecodeRouteCommandRecord(const char* text, int32_t station, UartTuRecord& record);
bool DecodeSwitchCommandRecord(const char* text, int32_t station, UartTuRecord& record);
// A record the channel layer carried, run on `road` as this workstation's
// command of the given priority.
void ExecuteTuRecord(CommandRoad& road, int32_t station, const UartTuRecord& record, int priority);
