// The train-graph link's state, the rights of this workstation on stations,
// the access-code lists of the peers, a lost peer and the start-up check.
#include "Net/HemNetState.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "Net/PeerLinkRights.h"
#include "Net/StationSlices.h"
#include "NxInternal.h"
#include "Uart/ChannelFlags.h"
#include "qzlib/ByteImage.h"
#include "qzlib/Exchange.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "wl/lang.h"
#include "wl/timedbox.h"
#include "vel/CommandIds.h"

namespace {

bool SameChannel(const Nx_ChanId_t& a, const Nx_ChanId_t& b) { return a.address == b.address && a.port == b.port; }
// Peers and SendQueues are kept in this order, address first and port second, and their binary
// searches depend on it. Both parts are compared as the stored integers, so the order need not
// match the dotted form of the address.
bool ChannelLess(const Nx_ChanId_t& a, const Nx_ChanId_t& b) {
  return std::tie(a.address, a.port) < std::tie(b.address, b.port);
}

HemNetGraphLoad& GraphLoad() {
  static HemNetGraphLoad load;
  return load;
}

// The index is the signal kind itself. Slot 0 stays empty because HemNetSetKindRow takes kinds 1
// to 31.
HemNetKindRow* Rows() {
  static HemNetKindRow rows[32];
  return rows;
}

// The waiting window of a lost tracking server: whether it is shown.
bool g_waitWindow = false;

}  // namespace

// --- link maps ---

uint16_t HemNetLinkMap::LocalOf(const Nx_ChanId_t& peer, uint16_t peerId) const {
  // Ids are numbered by each peer for itself, so the id and the channel must both match. The 0
  // returned at the end means that there is no link, so 0 can't serve as a real local id.
  for (const HemNetLink& l : links_)
    if (l.peerId == peerId && SameChannel(l.peer, peer)) return l.localId;
  return 0;
}

// The pointer leads into links_ and is good until the next Set or removal, which may move or erase
// the entries.
const HemNetLink* HemNetLinkMap::LinkOfLocal(const Nx_ChanId_t& peer, uint16_t localId) const {
  for (const HemNetLink& l : links_)
    if (l.localId == localId && SameChannel(l.peer, peer)) return &l;
  return nullptr;
}

// One local id is kept per pair of peer and peer id, so setting a known pair again overwrites it.
// Nothing stops two peer ids of one peer from sharing a local id; RemoveLocal then drops the first
// of them and leaves the other.
void HemNetLinkMap::Set(const Nx_ChanId_t& peer, uint16_t peerId, uint16_t localId) {
  for (HemNetLink& l : links_)
    if (l.peerId == peerId && SameChannel(l.peer, peer)) {
      l.localId = localId;
      return;
    }
  links_.push_back({peer, peerId, localId});
}

bool HemNetLinkMap::RemoveLocal(const Nx_ChanId_t& peer, uint16_t localId) {
  auto it = std::find_if(links_.begin(), links_.end(),
                         [&](const HemNetLink& l) { return l.localId == localId && SameChannel(l.peer, peer); });
  if (it == links_.end()) return false;
  links_.erase(it);
  return true;
}

bool HemNetLinkMap::RemovePeerId(const Nx_ChanId_t& peer, uint16_t peerId) {
  auto it = std::find_if(links_.begin(), links_.end(),
                         [&](const HemNetLink& l) { return l.peerId == peerId && SameChannel(l.peer, peer); });
  if (it == links_.end()) return false;
  links_.erase(it);
  return true;
}

void HemNetLinkMap::RemovePeer(const Nx_ChanId_t& peer) {
  std::erase_if(links_, [&](const HemNetLink& l) { return SameChannel(l.peer, peer); });
}

// --- the state ---

HemNetState& HemNetState::Instance() {
  // One link per process (the settings of the workstation), emptied by the
  // start-up check.
  static HemNetState state;
  return state;
}

void HemNetState::Clear() {
  // The links, queues and peer tables refer to the same channels and ids, so they are emptied
  // together; a link that outlived its peer would map ids of a connection that is gone.
  RealLinks.Clear();
  NormLinks.Clear();
  AsoupLinks.Clear();
  WarningLinks.Clear();
  Peers.clear();
  SendQueues.clear();
  OwnStations.clear();
  PeerStations.clear();
  RequestMask = 0;
  RoleMask = 0;
  badLogged_.clear();
  LastProgress = 0;
  LastTracking = {};
  g_waitWindow = false;
  HemNetCloseDownloadWindow();
  DownloadKind = 0;
}

HemNetLinkMap& HemNetState::LinksOf(int32_t graphKind) {
  switch (graphKind) {
    case 8:
      return NormLinks;
    case 16:
      return AsoupLinks;
    case 4:
      return WarningLinks;
    // Any kind other than 4, 8 and 16 falls to the real graph's links, so an unknown value gives a
    // usable map and no error.
    default:
      return RealLinks;
  }
}

const HemNetPeer* HemNetState::FindPeer(const Nx_ChanId_t& peer) const {
  for (const HemNetPeer& p : Peers)
    if (SameChannel(p.peer, peer)) return &p;
  return nullptr;
}

void HemNetState::SetPeer(const Nx_ChanId_t& peer, uint32_t requestMask) {
  // lower_bound gives the entry itself or the place where it belongs, so one search serves both
  // the update and the insert. With peers A and C present, B is put before C and the order holds
  // without a sort.
  auto it = std::lower_bound(Peers.begin(), Peers.end(), peer,
                             [](const HemNetPeer& p, const Nx_ChanId_t& c) { return ChannelLess(p.peer, c); });
  if (it != Peers.end() && SameChannel(it->peer, peer)) it->requestMask = requestMask;
  else Peers.insert(it, {peer, requestMask});
}

uint32_t HemNetState::RequestMaskOf(const Nx_ChanId_t& peer) const {
  // The zero channel names no single peer and gets every request bit, whereas a named but unknown
  // peer gets 0, that is, nothing requested.
  if (peer.address == 0 && peer.port == 0) return NX_ALL;
  const HemNetPeer* p = FindPeer(peer);
  return p ? p->requestMask : 0;
}

HemNetPeerQueue* HemNetState::FindQueue(const Nx_ChanId_t& peer) {
  for (HemNetPeerQueue& q : SendQueues)
    if (SameChannel(q.channel, peer)) return &q;
  return nullptr;
}

// Finds the peer's queue or creates an empty one at its sorted place. The reference leads into a
// vector: creating a queue for another peer or losing a peer may move the queues, so don't keep it
// across such calls.
HemNetPeerQueue& HemNetState::QueueOf(const Nx_ChanId_t& peer) {
  if (HemNetPeerQueue* q = FindQueue(peer)) return *q;
  auto it = std::lower_bound(SendQueues.begin(), SendQueues.end(), peer,
                             [](const HemNetPeerQueue& q, const Nx_ChanId_t& c) { return ChannelLess(q.channel, c); });
  HemNetPeerQueue q;
  q.channel = peer;
  return *SendQueues.insert(it, std::move(q));
}

bool HemNetState::FirstBadSignal(const Nx_ChanId_t& peer, int32_t kind) {
  // A pair of peer and kind gives true once and false from then on, until Clear empties the list.
  // This keeps a peer that repeats a bad signal from filling the log.
  for (const auto& [p, k] : badLogged_)
    if (k == kind && SameChannel(p, peer)) return false;
  badLogged_.push_back({peer, kind});
  return true;
}

bool HemNetActive() {
  const HemNetState& s = HemNetState::Instance();
  return s.HasRole() && !s.IsTrackingServer() && !UartChannelsRunning();
}

// --- rights ---

int32_t HemNetStationFlags(int32_t code) {
  if (code == 0) return 0;
  const auto& t = HemNetState::Instance().OwnStations;
  // The binary search finds a code only while OwnStations is sorted by code in ascending order, so
  // whoever fills the table must keep it so.
  auto it = std::lower_bound(t.begin(), t.end(), code, [](const HemNetOwnStation& e, int32_t c) { return e.code < c; });
  return it != t.end() && it->code == code ? it->flags : 0;
}

bool HemNetAllowedMask(int32_t mask, int32_t a, int32_t b) {
  // With no peer connected there is nobody to share the rights with, and everything is allowed.
  // Once a peer is present, one bit of the mask on either station is enough; b = 0 means that
  // there is no second station.
  if (HemNetState::Instance().Peers.empty()) return true;
  if (HemNetStationFlags(a) & mask) return true;
  return b != 0 && (HemNetStationFlags(b) & mask) != 0;
}

bool HemNetAllowed(int32_t a, int32_t b) { return HemNetAllowedMask(0x18, a, b); }

bool HemNetAllowedByKind(int32_t kind, int32_t a, int32_t b) {
  if (a == 0 && b == 0) return true;
  // Only the low byte decides, so 0x0102 counts as kind 2. Kinds 1, 2 and 4 use mask 0x1E, which
  // is wider than HemNetAllowed's 0x18 by the bits 0x02 and 0x04.
  const int32_t k = kind & 0xFF;
  if (k == 1 || k == 2 || k == 4) return HemNetAllowedMask(0x1E, a, b);
  return false;
}

bool HemTrackingServerChannel(Nx_ChanId_t& channel) {
  // The list handlers sort PeerStations by code, so of several tracking peers the one with the
  // lowest station code wins. When none is found the caller's channel is left as it was.
  for (const HemNetPeerStation& e : HemNetState::Instance().PeerStations)
    if ((e.peer.address || e.peer.port) && (e.flags & 0x01)) {
      channel = e.peer;
      return true;
    }
  return false;
}

std::string HemNetLinkSummary(const std::vector<int32_t>& trains, size_t warnings) {
  const HemNetState& st = HemNetState::Instance();
  // Both in network order.
  const uint32_t a = st.LastTracking.address;
  // The longest text has 15 characters of address, a colon and 5 of port, 21 in all, so 32 bytes
  // hold it with its zero.
  char peer[32];
  // The low byte of the stored address is its first octet. The port's two bytes are swapped for
  // printing: a stored 0x901F becomes 0x1F90, shown as 8080.
  std::snprintf(peer, sizeof peer, "%u.%u.%u.%u:%u", a & 0xFF, (a >> 8) & 0xFF, (a >> 16) & 0xFF, a >> 24,
                static_cast<unsigned>(((st.LastTracking.port & 0xFF) << 8) | (st.LastTracking.port >> 8)));
  std::string numbers;
  for (int32_t n : trains) numbers += (numbers.empty() ? "" : " ") + std::to_string(n);
  char tail[64];
  std::snprintf(tail, sizeof tail, "; progress 0x%08X; warnings %u", static_cast<unsigned>(st.LastProgress),
                static_cast<unsigned>(warnings));
  return std::string("Train graph link: peer ") + (a || st.LastTracking.port ? peer : "none") + "; threads " +
         (numbers.empty() ? "none" : numbers) + tail;
}

bool HemTrackingServerKnown() {
  Nx_ChanId_t c;
  return HemTrackingServerChannel(c);
}

// --- rows of the graph above ---

void HemNetSetKindRow(int32_t kind, const HemNetKindRow& row) {
  if (kind > 0 && kind < 32) Rows()[kind] = row;
}

const HemNetKindRow* HemNetKindRowOf(int32_t kind) {
  if (kind <= 0 || kind >= 32) return nullptr;
  const HemNetKindRow& r = Rows()[kind];
  // A row with neither callback counts as no row. A row returned may still have just one of the
  // two, so callers test receive or send before calling it.
  return r.receive || r.send ? &r : nullptr;
}

// Replaces the whole set of callbacks at once. The wrappers below test their callback first, so a
// process without a train graph can call them and gets nothing, false, 0 or an empty signal.
void HemNetSetGraphLoad(const HemNetGraphLoad& load) { GraphLoad() = load; }

void HemNetStationTracked(int32_t code, bool on) {
  if (GraphLoad().stationTracked) GraphLoad().stationTracked(code, on);
}

bool HemNetGraphReady() { return GraphLoad().graphReady && GraphLoad().graphReady(); }
void HemNetLoadGraph(const Nx_ChanId_t& peer, uint32_t mask) {
  if (GraphLoad().loadGraph) GraphLoad().loadGraph(peer, mask);
}
std::vector<uint8_t> HemNetWarningSignal(uint16_t id, int32_t kind) {
  return GraphLoad().warningSignal ? GraphLoad().warningSignal(id, kind) : std::vector<uint8_t>{};
}
void HemNetRepaintGraph() {
  if (GraphLoad().repaintGraph) GraphLoad().repaintGraph();
}
uint32_t HemNetGraphOptions() { return GraphLoad().options ? GraphLoad().options() : 0; }

// --- signal bytes ---

void HemPutI32(std::vector<uint8_t>& b, size_t at, int32_t v) {
  // A field that doesn't fit whole is not written at all: in 22 bytes, offset 18 takes the number
  // and offset 19 leaves the buffer untouched.
  if (at + 4 > b.size()) return;
  const uint32_t u = static_cast<uint32_t>(v);
  // The low byte goes first whatever the machine's own order: 0x12345678 is stored as 78 56 34 12.
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

void HemPutU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  if (at + 2 > b.size()) return;
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

int32_t HemGetI32(const std::vector<uint8_t>& b, size_t at) {
  if (at > b.size()) return 0;
  qz::ByteReader r(b.data() + at, b.size() - at);
  return r.I32();
}

uint16_t HemGetU16(const std::vector<uint8_t>& b, size_t at) {
  if (at > b.size()) return 0;
  qz::ByteReader r(b.data() + at, b.size() - at);
  return r.U16();
}

// Lays out the fields that the readers here expect: kind at 0, address at 4, port at 8, the number
// 2 at 10 and the parameter at 18. Bytes not named stay 0, among them the number at 14 that the
// edit answers carry. A size below the header is raised to it.
std::vector<uint8_t> HemSignalHeader(int32_t kind, const Nx_ChanId_t& target, int32_t parameter, size_t size) {
  std::vector<uint8_t> b(std::max(size, kHemSignalHeader), 0);
  HemPutI32(b, 0, kind);
  HemPutI32(b, 4, static_cast<int32_t>(target.address));
  HemPutU16(b, 8, target.port);
  // HemNetDispatch drops a signal that doesn't have 2 in this place.
  HemPutI32(b, 10, 2);
  HemPutI32(b, 18, parameter);
  return b;
}

Nx_ChanId_t HemSignalPeer(const std::vector<uint8_t>& signal) {
  return {static_cast<uint32_t>(HemGetI32(signal, 4)), HemGetU16(signal, 8)};
}

// --- received signals ---

bool HemNetSignalLengthOk(const uint8_t* data, size_t size) {
  if (!data || size < kHemSignalHeader) return false;
  qz::ByteReader head(data, size);
  const int32_t kind = head.I32();
  qz::ByteReader at18(data + 18, size - 18);
  const int32_t parameter = at18.I32();
  // The result is wider than the field, and -1 stands for a number that lies beyond the end. The
  // callers refuse negative values, so a missing count and a negative one are turned down by the
  // same test.
  auto i32At = [&](size_t at) -> int64_t {
    if (at + 4 > size) return -1;
    qz::ByteReader r(data + at, size - at);
    return r.I32();
  };
  switch (kind) {
    case NX_ACCESSCODE_LIST:
    case NX_CHANGE_ACCESSCODELIST:
      // The length must match exactly: three entries of code and bits need 22 + 8 * 3 = 46 bytes.
      // The sign is tested first, since a negative count would turn into a huge one in the cast.
      return parameter >= 0 && static_cast<uint64_t>(size) == 22 + 8 * static_cast<uint64_t>(parameter);
    case NX_THREAD_LINK:
    case NX_THESAME_THREAD:
      return size >= 36;
    case NX_THREAD_DELETE:
      return size >= 28;
    case NX_THREAD_LIST:
    case NX_THREAD_LOAD: {
      // The count lies 6 bytes into the record that starts at 22, and one element more than the
      // count is required. For n = 2 that is 22 + 195 + 27 * 3 = 298 bytes; longer signals pass
      // too.
      const int64_t n = i32At(22 + 6);
      return n >= 0 && 22 + 195 + 27 * (static_cast<uint64_t>(n) + 1) <= size;
    }
    case NX_WARNING:
    case NX_WARNING_DELETE: {
      // The number at 119 is the length of the variable part, and the total must match it exactly:
      // 10 gives 135 bytes.
      const int64_t l = i32At(119);
      return l >= 0 && static_cast<uint64_t>(size) == 125 + static_cast<uint64_t>(l);
    }
    case NX_DISPLAY_INFO:
      return size >= 34;
    case NX_NX_EDITTHREAD_CREATE:
    case NX_EDITTHREAD_CONTINUE:
    case NX_EDITTHREAD_DELETE:
    case NX_EDITTHREAD_ATTACH:
    case NX_EDITTHREAD_TEAR: {
      // The four slot ids lie at 26, 30, 34 and 38, and the records of the filled slots follow one
      // another from 50. With two slots filled, holding n = 1 and n = 0, the first record takes
      // 249 bytes, the second starts at 299 and ends at 521, the smallest size accepted.
      if (size < 50) return false;
      uint64_t at = 50;
      for (int slot = 0; slot < 4; ++slot) {
        qz::ByteReader id(data + 26 + 4 * slot, 2);
        // An empty slot has no record, so the place must not advance; otherwise the next slot's
        // count would be read from the wrong bytes.
        if (id.U16() == 0) continue;
        const int64_t n = i32At(at + 6);
        if (n < 0) return false;
        at += 222 + 27 * static_cast<uint64_t>(n);
        if (at > size) return false;
      }
      return true;
    }
    default:
      // Kinds without a case pass on the header's length alone, so their receive callback must
      // check whatever lies beyond it.
      return true;
  }
}

// Merges a peer's list into PeerStations: known pairs of station and peer get new bits, new ones
// are added, and stations that the list doesn't name stay. The count is taken as it stands, so the
// signal must have passed HemNetSignalLengthOk.
void HemNetOnAccessCodeList(const std::vector<uint8_t>& s) {
  HemNetState& st = HemNetState::Instance();
  const Nx_ChanId_t peer = HemSignalPeer(s);
  if (peer.address == 0 && peer.port == 0) return;
  st.SetPeer(peer, 0);  // an existing entry is replaced, its mask 0
  const int32_t n = HemGetI32(s, 18);
  bool newTracked = false;
  for (int32_t i = 0; i < n; ++i) {
    // Each entry is 8 bytes, code then bits: entry 1 has its code at 30 and its bits at 34.
    const int32_t code = HemGetI32(s, 22 + 8 * i);
    const int32_t bits = HemGetI32(s, 26 + 8 * i);
    if (code >= 700 && code <= 799) continue;
    auto it = std::find_if(st.PeerStations.begin(), st.PeerStations.end(),
                           [&](const HemNetPeerStation& e) { return e.code == code && SameChannel(e.peer, peer); });
    if (it != st.PeerStations.end()) {
      // A known station just changes its bits. The steps for a tracking peer below are for
      // stations that this peer has not listed before.
      it->flags = bits;
      continue;
    }
    st.PeerStations.push_back({code, bits, peer});
    if (bits & 0x01) st.LastTracking = peer;
    if (bits & 0x01) {
      // The switch is the reverse of the bit: a station that the peer tracks is turned off here,
      // and HemNetOnChangeAccessCodeList turns it on again when the bit goes.
      HemNetStationTracked(code, false);
      newTracked = true;
    }
  }
  std::stable_sort(st.PeerStations.begin(), st.PeerStations.end(), [](const HemNetPeerStation& a, const HemNetPeerStation& b) {
    return std::tie(a.code, a.peer.address, a.peer.port) < std::tie(b.code, b.peer.address, b.peer.port);
  });
  // Done once after the loop, however many tracked stations were new, so a long list doesn't empty
  // the graph again and again.
  if (newTracked && GraphLoad().clearGraph) GraphLoad().clearGraph((st.RequestMask & NX_WARNING_BIT) != 0);
  // A workstation that leads the graph, or a networked game's server,
  // shows the new peer its stations as they stand.
  if (st.Leads() || ExchangeMode() == Exchange::Server) {
    MarkAllStationsChanged();
    SendChangedSlices(peer.address, peer.port);
  }
}

// Works on single changes during a running link. Unlike the full list it leaves the peer's request
// mask and LastTracking alone, doesn't clear the graph, and reports the tracking switch for each
// accepted entry, known or new.
void HemNetOnChangeAccessCodeList(const std::vector<uint8_t>& s) {
  HemNetState& st = HemNetState::Instance();
  const Nx_ChanId_t peer = HemSignalPeer(s);
  const int32_t n = HemGetI32(s, 18);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t code = HemGetI32(s, 22 + 8 * i);
    const int32_t bits = HemGetI32(s, 26 + 8 * i);
    if (code >= 700 && code <= 799) continue;
    auto it = std::find_if(st.PeerStations.begin(), st.PeerStations.end(),
                           [&](const HemNetPeerStation& e) { return e.code == code && SameChannel(e.peer, peer); });
    if (it != st.PeerStations.end()) it->flags = bits;
    else st.PeerStations.push_back({code, bits, peer});
    HemNetStationTracked(code, (bits & 0x01) == 0);
  }
  std::stable_sort(st.PeerStations.begin(), st.PeerStations.end(), [](const HemNetPeerStation& a, const HemNetPeerStation& b) {
    return std::tie(a.code, a.peer.address, a.peer.port) < std::tie(b.code, b.peer.address, b.peer.port);
  });
}

void HemNetOnRequestInfo(const std::vector<uint8_t>& s) {
  // A peer not yet in the table is added by this, so the request may come before its access-code
  // list.
  HemNetState::Instance().SetPeer(HemSignalPeer(s), static_cast<uint32_t>(HemGetI32(s, 18)));
}

void HemNetDispatch(std::vector<uint8_t>& s) {
  // The address and port in the signal must already be the sender's, as HemAcceptSignal writes
  // them, because the handlers find the peer's tables and queue by them.
  if (HemGetI32(s, 10) != 2) return;
  const int32_t kind = HemGetI32(s, 0);
  HemNetState& st = HemNetState::Instance();
  const Nx_ChanId_t peer = HemSignalPeer(s);
  switch (kind) {
    case NX_ACCESSCODE_LIST:
    case NX_CHANGE_ACCESSCODELIST:
      // With the train graph's rows a list goes the command road (it may
      // empty the graph and switch the observers); a process without a
      // train graph has only the link's tables to fill.
      if (const HemNetKindRow* row = HemNetKindRowOf(kind); row && row->receive) row->receive(s);
      else if (kind == NX_ACCESSCODE_LIST) HemNetOnAccessCodeList(s);
      else HemNetOnChangeAccessCodeList(s);
      return;
    case NX_REQUEST_INFO:
      HemNetOnRequestInfo(s);
      return;
    case NX_THREAD_EDIT_OK:
    case NX_THREAD_EDIT_NO:
      // The graph's undo list hears the answer before the sent copies go.
      if (const HemNetKindRow* row = HemNetKindRowOf(kind); row && row->receive) row->receive(s);
      // The number at 14 tells which sent edit is answered. QueueOf creates an empty queue if the
      // peer has none, so an answer without a waiting edit still has a queue to work on.
      if (kind == NX_THREAD_EDIT_OK) HemNetEditConfirmed(st.QueueOf(peer), HemGetI32(s, 14));
      else HemNetEditRefused(st.QueueOf(peer), HemGetI32(s, 14));
      return;
    case NX_DISPLAY_INFO:
      HemNetOnDisplayInfo(s);
      return;
    default:
      break;
  }
  if (const HemNetKindRow* row = HemNetKindRowOf(kind); row && row->receive) row->receive(s);
}

// False means that nothing was read. A malformed signal gives true because it has been taken from
// the connection, so a caller that reads until false goes on to the next one.
bool HemAcceptSignal(const Nx_ChanId_t& peer) {
  std::vector<uint8_t> s = NxConn_Read_Single(peer.address, peer.port);
  if (s.empty()) return false;
  if (!HemNetSignalLengthOk(s.data(), s.size())) {
    // Consumed all the same; one line per peer and kind.
    const int32_t kind = s.size() >= 4 ? HemGetI32(s, 0) : -1;
    if (HemNetState::Instance().FirstBadSignal(peer, kind))
      LogError("Сигнал ГИД вида %d от %s длиной %u не разобран", kind, NxAddressText(peer.address, peer.port).c_str(),
               static_cast<unsigned>(s.size()));
    return true;
  }
  // The sender put its target's address here. It is replaced with the channel the signal came by,
  // so that HemSignalPeer names the sender in the handlers.
  HemPutI32(s, 4, static_cast<int32_t>(peer.address));
  HemPutU16(s, 8, peer.port);
  HemNetDispatch(s);
  return true;
}

void HemSendPump(const Nx_ChanId_t& peer, NxConnInterface& out) {
  if (!HemNetGraphReady()) return;
  HemNetState& st = HemNetState::Instance();
  // The total covers the queues of all peers, not just this one, and is taken before the pump, so
  // it still includes what this call sends.
  size_t total = 0;
  for (const HemNetPeerQueue& q : st.SendQueues) total += q.queue.size();
  st.QueuedTotal = total;
  if (HemNetPeerQueue* q = st.FindQueue(peer)) HemNetPump(*q, out);
}

bool HemPeerLost(const Nx_ChanId_t& peer) {
  HemNetState& st = HemNetState::Instance();
  Nx_ChanId_t tracking;
  // Must come before the stations are erased below: the tracking server is found through
  // PeerStations, and afterwards the download could no longer be reported as ended.
  if (HemTrackingServerChannel(tracking) && SameChannel(tracking, peer))
    HemNetDownloadProgress(0, kHemProgressEnd, kHemProgressEnd);
  auto it = std::find_if(st.Peers.begin(), st.Peers.end(), [&](const HemNetPeer& p) { return SameChannel(p.peer, peer); });
  if (it == st.Peers.end()) return false;
  st.Peers.erase(it);
  bool removed = false;
  bool tracked = false;
  // The predicate also notes what it removes: whether the peer had any station, which is the
  // result, and whether it tracked one, which opens the waiting window.
  std::erase_if(st.PeerStations, [&](const HemNetPeerStation& e) {
    if (!SameChannel(e.peer, peer)) return false;
    removed = true;
    if (e.flags & 0x01) tracked = true;
    return true;
  });
  if (tracked) HemLinkWaitWindow(true);
  st.RealLinks.RemovePeer(peer);
  st.NormLinks.RemovePeer(peer);
  st.AsoupLinks.RemovePeer(peer);
  st.WarningLinks.RemovePeer(peer);
  std::erase_if(st.SendQueues, [&](const HemNetPeerQueue& q) { return SameChannel(q.channel, peer); });
  return removed;
}

// Announces this workstation's stations first and then asks for the peer's information. A
// workstation that leads the graph also asks for both kinds of prediction.
void HemNetPeerConnected(const Nx_ChanId_t& peer) {
  HemSendAccessCodeList(peer, NX_ACCESSCODE_LIST);
  HemNetQueueSimple(peer, NX_REQUEST_INFO);
  if (HemNetState::Instance().Leads()) {
    HemNetQueueSimple(peer, NX_REQUEST_AUTOPREDICT);
    HemNetQueueSimple(peer, NX_REQUEST_AUTOBLPREDICT);
  }
}

// --- start-up check and the waiting window ---

namespace {
bool LinkWithoutTracking() {
  const HemNetState& s = HemNetState::Instance();
  return !s.OwnStations.empty() && !s.IsTrackingServer();
}
}  // namespace

// True means that the link was torn down: the state is empty and the connections are shut.
// Otherwise the waiting window is opened if this workstation has stations and isn't the tracking
// server itself.
bool HemLinkStartCheck() {
  if (!LinkWithoutTracking()) return false;
  if (UartRepeatFlag()) {
    HemNetState::Instance().Clear();
    NxConn_Shutdown();
    // The answer isn't read: either button or the timeout leads to the same return.
    TimedMessageBox(wl::kNoHandle, ResourceText(kTextHemLinkRepeatBox).narrow, ResourceText(kTextHemLinkRepeatCaption).narrow,
                    wl::MB_YESNO | wl::MB_ICONSTOP | wl::MB_TOPMOST, 30, wl::IDNO, wl::IDNO);
    return true;
  }
  HemLinkWaitWindow(true);
  return false;
}

void HemLinkWaitWindow(bool show) {
  if (!LinkWithoutTracking()) return;
  if (!show) {
    if (g_waitWindow) NxLog("HemLinkWaitWindow: закрыто");
    g_waitWindow = false;
    return;
  }
  // A window already shown is not logged a second time, and the setting, on by default, can
  // suppress it altogether.
  if (g_waitWindow || !ProfileReadBool("отладка", "ОкноВосстановлениеСвязи", true)) return;
  g_waitWindow = true;
  NxLog("HemLinkWaitWindow: %s", ResourceText(kTextHemLinkWaitCaption).narrow);
}

bool HemLinkWaitWindowShown() { return g_waitWindow; }

