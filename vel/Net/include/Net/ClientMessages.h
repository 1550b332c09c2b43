#pragma once
// Message blocks that the server sends to the pupils' workstations.
#include <cstddef>
#include <cstdint>

// Sends the block as a message of `kind` to every pupil whose rights byte
// for the station with `stationCode` has a bit of `rights`. True when some
// pupil's row took it (with 0x20 a row counts with its view bit only);
// false when none did, and the caller handles the message itself as a pupil
// would.
bool SendToClientsWithRights(const void* block, size_t size, char kind, int32_t stationCode, int32_t rights);
