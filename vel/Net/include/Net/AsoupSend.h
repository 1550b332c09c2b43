#pragma once
// The ASOUP message store on the workstation network: entries go out as
// messages of kind 5, 32 to a message, from the workstation that leads the
// train-graph exchange.
#include "Asoup_lang/AsoupStore.h"
#include "Net/PeerExchange.h"

// Sends `list` to `target`, or to every connected workstation when none is
// given. True when the last chunk reached every workstation it was sent to;
// false with nothing to send, nobody to send to or when this workstation
// does not lead the exchange.
bool SendAsoupEntries(const AsoupEntryList& list, const NxPeer* target);
// The whole store to a workstation that has just connected.
bool SendAsoupStore(const NxPeer& peer);
