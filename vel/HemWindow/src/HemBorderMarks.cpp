// The graph's side of the peer link for threads that cross into a peer's
// stations: the border marks of their ends, the periodic clearing of stale
// marks, and the join of a head thread and its tail that a peer reports as
// one train (NX_THESAME_THREAD).
#include "HemWindow/HemBorderMarks.h"

#include <algorithm>

#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/VectThread.h"
#include "HemWindow/HemGraphLink.h"
#include "HemWindow/HemPeriodicWork.h"
#include "HemWindow/HemThreadOperations.h"
#include "HemWindow/HemUndo.h"
#include "Net/HemNetState.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/trace.h"

namespace {

constexpr time_t kStaleMark = 3600;

struct BorderSearch {
  int32_t index = 0;  // where the next run of the search goes on
};
constinit const GameSlot<BorderSearch> kBorderSearchSlot("train graph border search");

bool IsBorderStation(int32_t code) {
  if (code == 0) return false;
  const auto& ps = HemNetState::Instance().PeerStations;
  return std::any_of(ps.begin(), ps.end(), [code](const HemNetPeerStation& e) { return e.code == code; });
}

}  // namespace

int HemMarkBorderEvent(HemThread& t, int32_t index) {
  if (!t.ArrayBody || t.fact <= 0 || (index != 0 && index != t.fact - 1)) return 0;
  HemEvent& e = t.ArrayBody[index];
  if (e.IsStationEvent()) return 0;
  if (HemNetState::Instance().PeerStations.empty()) return 0;
  if (int(IsBorderStation(e.ESR)) + int(IsBorderStation(e.Park)) != 1) return 0;
  e.Ops |= kTeCrossesBorder;
  return 1;
}

bool HemClearOldBorderMarks(HemThread& t) {
  if (!t.ArrayBody || t.fact <= 0 || HemNetState::Instance().Peers.empty()) return false;
  const time_t now = GameClock::Instance().CurrentGameTime();
  bool marked = false;
  for (const int32_t k : {0, t.fact - 1}) {
    HemEvent& e = t.ArrayBody[k];
    if ((e.Ops & kTeCrossesBorder) && now - e.Moment > kStaleMark) e.Ops &= ~int32_t(kTeCrossesBorder);
    marked = marked || (e.Ops & kTeCrossesBorder) != 0;
  }
  return marked;
}

void PFunc_NxSearchEqualThreads() {
  if (!GameSlots::AnyInstalled() || HemNetState::Instance().Peers.empty()) return;
  Vect_thread& v = HEM_global().vReal;
  int32_t& i = kBorderSearchSlot->index;
  if (i >= v.Count()) i = 0;
  for (; i < v.Count(); ++i)
    if (HemClearOldBorderMarks(*v.At(i))) return;
}

void HemNetOnSameThread(std::vector<uint8_t>& s) {
  if (!GameSlots::AnyInstalled() || s.size() < 32) return;
  const int32_t kind = HemGetI32(s, 22);
  const uint16_t head = HemGetU16(s, 26);
  const uint16_t tail = static_cast<uint16_t>(static_cast<uint32_t>(HemGetI32(s, 28)) >> 16);
  if (head == 0 || tail == 0) return;
  const Nx_ChanId_t source = HemSignalPeer(s);
  HemNetState& st = HemNetState::Instance();
  HemNetLinkMap& links = st.LinksOf(kind);
  const uint16_t localHead = links.LocalOf(source, head);
  if (localHead == 0) {
    DebugTrace().PrintFmt("BlockData_Nx::TheSameThread head_thid=%d NOT FOUND", int(head));
    return;
  }
  const uint16_t localTail = links.LocalOf(source, tail);
  if (localTail == 0) return;
  links.RemovePeerId(source, tail);
  Vect_thread& v = HemNetVectorOf(kind);
  if (v.IndexOf(localTail) < 0 || v.IndexOf(localHead) < 0 || localTail == localHead) return;
  // The tail's events that the head lacks go on the head, which takes the
  // tail's train when it has none of its own.
  // In the executed graph the head first takes the tail's train and unit.
  if (&v == &HEM_global().vReal) HemCombineUnits(HEM_global(), localHead, localTail);
  const HemThread tailRecord = *v.FindById(localTail);
  const std::span<HemEvent> tailAll = v.Events(v.IndexOf(localTail));
  const std::vector<HemEvent> tailFacts(tailAll.begin(), tailAll.begin() + tailRecord.fact);
  int32_t from = HemThreadFindTail(v.FindById(localHead), v.FindById(localTail));
  if (from < 0) from = 0;
  v.GrowEventReserve(v.IndexOf(localHead), static_cast<int32_t>(tailFacts.size()) - from + 1);
  for (size_t k = size_t(from); k < tailFacts.size(); ++k) HemAppendFactEvent(*v.FindById(localHead), tailFacts[k]);
  HemThread* h = v.FindById(localHead);
  if (&v != &HEM_global().vReal) {
    if (h->ident.numberTrain == 0) h->ident = tailRecord.ident;
    if (!h->IsUnitBound() || h->PeDBA == 0) h->PeDBA = tailRecord.PeDBA;
  }
  int32_t spanStop = 0;
  HemNormalize(*h, nullptr, spanStop, GameClock::Instance().CurrentGameTime());
  // The other peers hear of the join; the tail's links name the head.
  for (const HemNetPeer& p : st.Peers) {
    if (p.peer.address == source.address && p.peer.port == source.port) continue;
    HemNetSendItem item;
    item.kind = NX_THESAME_THREAD;
    item.thread = {kind, localHead};
    item.extra32 = uint32_t(localTail) << 16;
    item.signal = HemSignalHeader(NX_THESAME_THREAD, p.peer, 0, 36);
    HemPutI32(item.signal, 22, kind);
    HemPutU16(item.signal, 26, localHead);
    HemPutI32(item.signal, 28, static_cast<int32_t>(uint32_t(localTail) << 16));
    HemNetQueueSignal(p.peer, std::move(item));
  }
  const std::vector<HemNetLink> all = links.Links();
  for (const HemNetLink& l : all) {
    if (l.localId != localTail) continue;
    const uint16_t peerId = l.peerId;
    const Nx_ChanId_t peer = l.peer;
    links.RemovePeerId(peer, peerId);
    if (!links.LinkOfLocal(peer, localHead)) links.Set(peer, peerId, localHead);
  }
  if (HemThread* t = v.FindById(localTail)) {
    t->flags_data |= TF_MUSNTTRANSFER;
    v.RemoveById(localTail);
  }
  if (HemThread* t = v.FindById(localHead)) HemRefreshThread(*t, TF_MUSNTTRANSFER);
}
