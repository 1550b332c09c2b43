/*
 * Keeps two independent process-wide flags, both false at start, as atomics so that threads can
 * read and set them without a lock, and forwards the signal and address-text calls to other
 * functions.
 */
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

void HemNetSignalPeer(uint32_t address, uint16_t port, int signal) { HemNetQueueSimple({address, port}, signal); }

std::string NxAddressToText(uint32_t address, uint16_t port) { return NxAddressText(address, port); }

bool ModelFrozenByTransfer() { return g_frozen.load(); }
void SetModelFrozenByTransfer(bool frozen) { g_frozen.store(frozen); }
bool PeerTimeActive() { return g_peerTime.load(); }
void SetPeerTimeActive(bool on) { g_peerTime.store(on); }

