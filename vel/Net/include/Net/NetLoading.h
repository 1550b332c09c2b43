#pragma once
// What the loading pass calls of the workstation networking: the kind of
// start, the peer-exchange channels, the peer exchange and the network
// start-up. The networking comes with its own subsystem; until then the
// start never uses client settings and no peer exchange runs.

// The start uses the client settings (the settings and the composition
// received from the teacher).
bool ReadMainIniFlag();

// Prepares the peer-exchange channels (before the peer exchange starts).
void PreparePeerChannels();

// The peer exchange starts with NxConn_Init.
#include "Net/NxConn.h"

// The network start-up of the loading pass: on the server its own client
// row (row 0) with its rights.
void NwStartupDialogs();
