#pragma once
// Putting a fault substrate (a picture named by a key of [Файлы], see
// Net/FaultSubstrate.h) in front of the operators of a station, by the
// workstation's exchange mode: the server sends its key to the pupils who
// control the station (none of them only views it) and shows nothing
// itself; a pupil's workstation does nothing (the server's message brings
// it); any other shows it here, or says that its file is missing.
#include <cstdint>
#include <string>

// `station` is the station's number in the polygon. False only when the
// server's message could not be made.
bool ShowFaultSubstrate(const std::string& name, int32_t station);
