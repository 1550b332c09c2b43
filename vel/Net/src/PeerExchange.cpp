#include "Net/PeerExchange.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include <boost/format.hpp>

#include "qzlib/trace.h"

namespace {

std::atomic<bool> g_frozen{false};
std::atomic<bool> g_peerTime{false};

}  // namespace

// The train-graph signals come with their own part of the networking; until
// then each message is read and dropped, so that the reader moves on.
void HemNetReceive(uint32_t address, uint16_t port) { NxDiscardMessage(address, port); }
void HemNetSendPending(uint32_t, uint16_t, NxConnInterface&) {}
bool HemNetPeerBroken(uint32_t, uint16_t) { return true; }
void HemNetAnnounceState(uint32_t, uint16_t, int) {}
void HemNetSignalPeer(uint32_t, uint16_t, int) {}

HemNetState& HemNetState::Instance() {
  // The exchange roles of [СвязьГИД] are read with the train-graph link;
  // until then this workstation has none.
  static HemNetState state;
  return state;
}

bool HemNetActive() {
  const HemNetState& s = HemNetState::Instance();
  return s.HasRole() && !s.IsTrackingServer();
}

std::string NxAddressToText(uint32_t address, uint16_t port) { return NxAddressText(address, port); }

bool ModelFrozenByTransfer() { return g_frozen.load(); }
void SetModelFrozenByTransfer(bool frozen) { g_frozen.store(frozen); }
bool PeerTimeActive() { return g_peerTime.load(); }
void SetPeerTimeActive(bool on) { g_peerTime.store(on); }

