#pragma once
// Message blocks that the server sends to the pupils' workstations.
#include <cstddef>
#include <cstdint>
#include <string>

// Sends the block as a message of `kind` to every pupil whose rights byte
// for the station with `stationCode` has a bit of `rights`. True when some
// pupil's row took it (with 0x20 a row counts with its view bit only);
// false when none did, and the caller handles the message itself as a pupil
// would.
bool SendToClientsWithRights(const void* block, size_t size, char kind, int32_t stationCode, int32_t rights);

// A text for the operators of a station as the pupils read it: a packed text
// block (`CTxtMsgBlock` with its caption) in a message 'd', to the pupils
// whose rights fit as for SendToClientsWithRights. True when some pupil's
// row took it; false also when text and caption are both empty.
bool SendTextBlockToClientsWithRights(const std::string& text, const std::string& caption, int32_t stationCode,
                                      int32_t rights);
