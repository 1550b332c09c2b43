// Stand-in until the train graph's peer link is built: with no peer link
// every action is allowed.
#include "Net/PeerLinkRights.h"

bool HemNetAllowedByKind(int32_t, int32_t, int32_t) { return true; }

bool HemNetAllowedMask(int32_t, int32_t, int32_t) { return true; }

void HemWarningsTransmit(int32_t, uint16_t) {}
