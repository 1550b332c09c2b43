// Warnings as train-graph signals: queued for the peers when a warning is
// entered, changed or removed, and built when their turn comes. The
// warnings themselves (their records, their table) are above this library
// and reached through the graph's row (HemNetGraphLoad::warningSignal).
#include "Net/HemNetState.h"
#include "Net/PeerLinkRights.h"
#include "qzlib/profile.h"

namespace {

// [отладка] "ПередачаПредупреждений": warnings go to the peers.
bool SendSwitch() { return ProfileReadBool("отладка", "ПередачаПредупреждений", true); }

}  // namespace

void HemWarningsTransmitTo(uint16_t id, int32_t kind, const Nx_ChanId_t& channel) {
  HemNetState& st = HemNetState::Instance();
  std::vector<Nx_ChanId_t> targets;
  if (channel.address || channel.port) targets.push_back(channel);
  else
    for (const HemNetPeer& p : st.Peers) targets.push_back(p.peer);
  for (const Nx_ChanId_t& peer : targets) {
    HemNetSendItem item;
    item.kind = kind;
    item.thread = {1, id};
    if (kind == NX_WARNING_DELETE) {
      // The warning is going: its signal is built now, while it exists.
      item.signal = HemNetWarningSignal(id, kind);
      st.WarningLinks.RemoveLocal(peer, id);
    }
    HemNetQueueSignal(peer, std::move(item));
  }
}

void HemWarningsTransmit(int32_t code, uint16_t id) { HemWarningsTransmitTo(id, code, {}); }

int HemWarningsSendStep(HemNetSendItem& item, std::vector<uint8_t>& out) {
  if (!SendSwitch()) return 0;
  if (item.target.address == 0 && item.target.port == 0) return 0;
  if (item.thread.thId == 0 && item.signal.empty()) return 0;
  if (item.signal.empty()) item.signal = HemNetWarningSignal(item.thread.thId, item.kind);
  if (item.signal.empty()) return 0;
  out = item.signal;
  return 1;
}
