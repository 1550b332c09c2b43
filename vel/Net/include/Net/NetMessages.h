#pragma once
// The network messages between the teacher's server and the pupils: one
// peer-exchange message of kind 2 whose first data byte is the sub-kind,
// the payload after it. The sub-kinds and their handlers are in
// DispatchNetMessage.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "Net/PeerExchange.h"

enum : uint8_t {
  kNwSubSlice = 17,
  kNwSubCommand = 33,
  kNwSubClientInfo = 93,
  kNwSubShowBlock = 100,
  kNwSubFaultEvent = 101,
  kNwSubFaultSubstrate = 102,
  kNwSubBellList = 103,
  kNwSubUnitNotice = 104,
  kNwSubAmmeter = 105,
  kNwSubFaultLists = 106,
  kNwSubCargoYard = 107,
  kNwSubDepot = 108,
};

using NetPiece = std::pair<const void*, size_t>;

// Sends the payload behind its sub-kind to a peer of the model exchange;
// false when the peer lacks it or the layer refused the message.
bool SendBlock(const void* payload, size_t size, uint8_t subKind, const NxPeer& peer);
// The pieces in order as one payload; false for no bytes at all.
bool SendPieces(uint8_t subKind, const NxPeer& peer, std::initializer_list<NetPiece> pieces);

// A payload of the sub-kind from a peer (address and port 0: this
// workstation's own).
void DispatchNetMessage(uint8_t subKind, const uint8_t* payload, size_t size, uint32_t address, uint16_t port);

// The block to client row `row`; row 0 (the server's own) is handled here.
void SendToClientIndex(size_t row, const void* payload, size_t size, uint8_t subKind);
