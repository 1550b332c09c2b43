/*
 * Turns a list of entries into messages and writes them to one given peer or, without a target, to
 * the connected peers, provided HemNetState says this workstation leads.
 */
#include "Net/AsoupSend.h"

#include <string>
#include <vector>

#include "Net/NxConn.h"

namespace {

bool SendTo(const NxPeer& peer, const std::string& message) {
  NxConnInterface out;
  if (!out.Add(peer.address, peer.port, message.data(), static_cast<uint32_t>(message.size()), kNxKindAsoup))
    return false;
  return NxConn_Write(out, peer.address, peer.port, false);
}

}  // namespace

bool SendAsoupEntries(const AsoupEntryList& list, const NxPeer* target) {
  if (!HemNetState::Instance().Leads()) return false;
  const std::vector<NxPeer> peers = target ? std::vector<NxPeer>{*target} : ClientTable::Instance().Connected();
  if (peers.empty()) return false;
  bool sent = false;
  for (const std::string& message : AsoupTransferMessages(list)) {
    sent = true;
    // The send stands before "&& sent" so that a failed peer does not keep the message from the
    // peers after it.
    for (const NxPeer& peer : peers) sent = SendTo(peer, message) && sent;
  }
  return sent;
}

bool SendAsoupStore(const NxPeer& peer) { return SendAsoupEntries(AsoupStore().entries, &peer); }
