// The send queues of train-graph signals: one per peer, an item per signal,
// sent one at a time as the peer's channel asks for more, and the sent
// items kept until an edit they carry is confirmed or refused.
#include <algorithm>

#include "Net/HemNetState.h"
#include "NxInternal.h"
#include "qzlib/error.h"

namespace {

constexpr size_t kSentCap = 1000;
constexpr size_t kSentKeep = 100;

bool IsNull(const Nx_ChanId_t& c) { return c.address == 0 && c.port == 0; }

bool SameItem(const HemNetSendItem& a, const HemNetSendItem& b) {
  return a.kind == b.kind && a.thread == b.thread && a.extra32 == b.extra32 && a.extra16 == b.extra16;
}

std::vector<uint8_t> BuildAccessList(int32_t kind, const Nx_ChanId_t& peer) {
  const auto& own = HemNetState::Instance().OwnStations;
  std::vector<uint8_t> b = HemSignalHeader(kind, peer, static_cast<int32_t>(own.size()), 22 + 8 * own.size());
  for (size_t i = 0; i < own.size(); ++i) {
    HemPutI32(b, 22 + 8 * i, own[i].code);
    HemPutI32(b, 26 + 8 * i, own[i].flags);
  }
  return b;
}

// The signal of an item of the link's own kinds: 1 built, 0 drop.
int BuildOwn(HemNetSendItem& item, std::vector<uint8_t>& out) {
  switch (item.kind) {
    case NX_ACCESSCODE_LIST:
      // A workstation without own stations sends a list of 0 records, so
      // the item never holds up the signals behind it.
      if (item.signal.empty()) item.signal = BuildAccessList(item.kind, item.target);
      out = item.signal;
      return 1;
    case NX_WARNING:
    case NX_WARNING_DELETE:
      return HemWarningsSendStep(item, out);
    case NX_DISPLAY_INFO:
      if (item.signal.empty()) return 0;
      out = item.signal;
      return 1;
    case NX_REQUEST_INFO:
      out = HemSignalHeader(item.kind, item.target, static_cast<int32_t>(HemNetState::Instance().RequestMask), 23);
      return 1;
    case NX_THREAD_EDIT_OK:
      out = HemSignalHeader(item.kind, item.target, 0, 23);
      return 1;
    case NX_REQUEST_RECALCPREDICT:
      out = HemSignalHeader(item.kind, item.target, 0, 23);
      return 1;
    case NX_REQUEST_AUTOBLPREDICT:
      out = HemSignalHeader(item.kind, item.target, 1, 23);
      return 1;
    case NX_REQUEST_AUTOPREDICT:
      out = HemSignalHeader(item.kind, item.target, (HemNetGraphOptions() & 0x80000) ? 1 : 0, 23);
      return 1;
    case NX_REQUEST_TRAINPREDICT:
      out = HemSignalHeader(item.kind, item.target, (HemNetGraphOptions() & 0x100000) ? 1 : 0, 23);
      return 1;
    case NX_NX_EDITTHREAD_CREATE:
    case NX_EDITTHREAD_CONTINUE:
    case NX_EDITTHREAD_DELETE:
    case NX_EDITTHREAD_ATTACH:
    case NX_EDITTHREAD_TEAR:
      if (item.signal.empty()) return 0;
      out = item.signal;
      HemPutI32(out, 0, item.kind);
      return 1;
    default:
      return 0;
  }
}

// 1 sent, 0 done without sending, -1 not done.
int SendItem(HemNetSendItem& item, NxConnInterface& out) {
  std::vector<uint8_t> signal;
  int built;
  const HemNetKindRow* row = HemNetKindRowOf(item.kind);
  if (row && row->send) built = row->send(item, signal);
  else built = BuildOwn(item, signal);
  if (built <= 0) return built;
  if (signal.size() < kHemSignalHeader) return 0;
  HemPutI32(signal, 14, item.sequence);
  if (!out.Add(item.target.address, item.target.port, signal.data(), static_cast<uint32_t>(signal.size()), 1))
    return -1;
  return 1;
}

}  // namespace

bool HemNetQueueSignal(const Nx_ChanId_t& channel, HemNetSendItem item) {
  item.target = channel;
  if (IsNull(channel)) {
    // Such an item would wait on a queue that is never sent.
    NxLog("Куда??? сигнал %d не поставлен в очередь", item.kind);
    return false;
  }
  HemNetPeerQueue& q = HemNetState::Instance().QueueOf(channel);
  if (item.kind != NX_DISPLAY_INFO)
    for (const HemNetSendItem& queued : q.queue)
      if (SameItem(queued, item)) return false;
  if (item.kind != NX_THREAD_EDIT_OK) item.sequence = ++q.counter;
  q.queue.push_back(std::move(item));
  const int32_t kind = q.queue.back().kind;
  if (kind != NX_THREAD_LOAD && kind != NX_DISPLAY_INFO) NxConn_AskToSend(channel.address, channel.port);
  return true;
}

void HemNetQueueSimple(const Nx_ChanId_t& channel, int32_t kind) {
  HemNetSendItem item;
  item.kind = kind;
  HemNetQueueSignal(channel, std::move(item));
}

void HemNetBroadcastSimple(int32_t kind) {
  const std::vector<HemNetPeer> peers = HemNetState::Instance().Peers;
  for (const HemNetPeer& p : peers) HemNetQueueSimple(p.peer, kind);
}

void HemNetQueueProgress(const Nx_ChanId_t& channel, int32_t graphKind, int32_t done, int32_t all) {
  HemNetSendItem item;
  item.kind = NX_DISPLAY_INFO;
  item.thread.graphKind = graphKind;
  item.signal = HemSignalHeader(NX_DISPLAY_INFO, channel, 0, 44);
  HemPutI32(item.signal, 22, graphKind);
  HemPutI32(item.signal, 26, done);
  HemPutI32(item.signal, 30, all);
  HemNetQueueSignal(channel, std::move(item));
}

void HemSendAccessCodeList(const Nx_ChanId_t& peer, int32_t kind) {
  HemNetSendItem item;
  item.kind = kind;
  item.signal = BuildAccessList(kind, peer);
  HemNetQueueSignal(peer, std::move(item));
}

void HemReplyEditOk(const std::vector<uint8_t>& request) {
  HemNetSendItem item;
  item.kind = NX_THREAD_EDIT_OK;
  item.sequence = HemGetI32(request, 14);
  HemNetQueueSignal(HemSignalPeer(request), std::move(item));
}

void HemNetPump(HemNetPeerQueue& q, NxConnInterface& out) {
  if (q.queue.empty() || IsNull(q.channel)) return;
  HemNetSendItem& head = q.queue.front();
  if (head.kind == NX_FULL_LOAD) {
    if (HemNetState::Instance().Leads()) {
      const Nx_ChanId_t channel = q.channel;
      // A load that cannot run yet keeps the request at the head, so that
      // nothing else goes to the peer before it.
      HemNetLoadPeer(channel);
    } else {
      q.queue.pop_front();
    }
    return;
  }
  const int r = SendItem(head, out);
  if (r < 0) return;
  if (r > 0 && head.kind != NX_THREAD_EDIT_OK) {
    const bool known = std::any_of(q.sent.begin(), q.sent.end(),
                                   [&](const HemNetSendItem& s) { return s.sequence == head.sequence; });
    if (!known) {
      q.sent.push_back(head);
      if (q.sent.size() > kSentCap) q.sent.erase(q.sent.begin(), q.sent.end() - kSentKeep);
    }
  }
  q.queue.pop_front();
}

void HemNetEditConfirmed(HemNetPeerQueue& q, int32_t sequence) {
  auto it = std::find_if(q.sent.begin(), q.sent.end(), [&](const HemNetSendItem& s) { return s.sequence == sequence; });
  if (it == q.sent.end()) return;
  q.sent.erase(q.sent.begin(), it + 1);
}

void HemNetEditRefused(HemNetPeerQueue& q, int32_t sequence) {
  auto it = std::find_if(q.sent.begin(), q.sent.end(), [&](const HemNetSendItem& s) { return s.sequence == sequence; });
  if (it == q.sent.end()) return;
  if (!HemNetState::Instance().Leads()) return;  // the graph window's undo is its own
  for (const HemNetSendItem& s : q.sent) {
    if (std::any_of(q.queue.begin(), q.queue.end(), [&](const HemNetSendItem& x) { return x.sequence == s.sequence; }))
      continue;
    auto at = q.queue.begin();
    for (auto i = q.queue.begin(); i != q.queue.end(); ++i)
      if (i->sequence <= s.sequence) at = i + 1;
    q.queue.insert(at, s);
  }
}

bool HemNetLoadPeer(const Nx_ChanId_t& channel) {
  if (IsNull(channel)) return true;
  HemNetState& st = HemNetState::Instance();
  const uint32_t mask = st.RequestMaskOf(channel);
  if (!HemNetGraphReady() || mask == 0) return false;
  if (st.Leads()) {
    HemNetPeerQueue& q = st.QueueOf(channel);
    q.queue.clear();
    q.sent.clear();
  }
  HemNetLoadGraph(channel, mask);
  HemNetQueueProgress(channel, 1, kHemProgressEnd, kHemProgressEnd);
  return true;
}
