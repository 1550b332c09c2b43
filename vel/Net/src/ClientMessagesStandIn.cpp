// Stand-in of the messages to pupils: no client table holds the pupils'
// rights yet, so no pupil receives a block.
#include "Net/ClientMessages.h"

bool SendToClientsWithRights(const void*, size_t, char, int32_t, int32_t) { return false; }
