// The train graph's side of the link between workstations: the thread
// block, what may go to which peer, the full load, and the handlers of
// received threads, links, deletions and dispatcher edits.
#include "HemWindow/HemGraphLink.h"
#include "HemWindow/HemBorderMarks.h"
#include "HemWindow/HemUndo.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Dspr/ForecastShell.h"
#include "Dspr/WarningApply.h"
#include "Dspr/WarningRecord.h"
#include "Dspr/WarningServices.h"
#include "Hem/HemEvents.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemRecords.h"
#include "Hem/VectThread.h"
#include "HemPlaces/HemPlaces.h"
#include "HemWindow/HemThreadOperations.h"
#include "Net/PeerLinkRights.h"
#include "Simulate/ModelLock.h"
#include "Spy/Observers.h"
#include "engine/CommandRoad.h"
#include "engine/GraphSignalRows.h"
#include "qzlib/ByteImage.h"
#include "qzlib/DbSlots.h"
#include "qzlib/GameSlots.h"
#include "qzlib/Packed.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "recstore/engine.h"
#include "recstore/schema.h"
#include "vel/CommandIds.h"
#include "wl/window.h"

namespace {

// Address and port both zero stand for "no channel". HemNetSendThread and HemNetThreadRemoved take
// such a channel as a request to address the known peers one by one.
bool IsNull(const Nx_ChanId_t& c) { return c.address == 0 && c.port == 0; }
bool Same(const Nx_ChanId_t& a, const Nx_ChanId_t& b) { return a.address == b.address && a.port == b.port; }

// While a received signal is handled the handlers pass the change on
// themselves (to every peer but the source): the refresh hooks stay quiet.
int g_receiving = 0;
// A counter rather than a flag, so that a handler entered from within another does not end the
// quiet too early. The destructor restores it on each early return of the handler as well.
struct Receiving {
  Receiving() { ++g_receiving; }
  ~Receiving() { --g_receiving; }
};

// The slot test comes first, so HEM_global() is not consulted while no game slot is installed.
bool GraphReady() { return GameSlots::AnyInstalled() && HEM_global().graphActive != 0; }

// --- bytes ---

void PutBytes(std::vector<uint8_t>& b, size_t at, const void* from, size_t n) {
  // A piece that does not fit is dropped whole, not shortened, and the buffer keeps what it had at
  // that place.
  if (n == 0 || at + n > b.size()) return;
  std::memcpy(b.data() + at, from, n);
}

void GetBytes(const std::vector<uint8_t>& b, size_t at, void* to, size_t n) {
  // When the signal is too short, `to` stays as the caller prepared it. That is why the callers
  // zero their records and summaries beforehand.
  if (n == 0 || at + n > b.size()) return;
  std::memcpy(to, b.data() + at, n);
}

uint32_t GetU32(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint32_t>(HemGetI32(b, at)); }

HemEvent EventAt(const std::vector<uint8_t>& b, size_t at) {
  HemEventRecord r{};
  GetBytes(b, at, &r, sizeof r);
  return HemEvent::FromRecord(r);
}

// The received block at `at`: its events, the fact count, the summary.
struct ReceivedBlock {
  int32_t graphKind = 0;
  uint16_t localId = 0;  // the receiver's id as the sender knows it
  HemThread summary;
  std::vector<HemEvent> events;
  int32_t fact = 0;
};

// The block holds the graph kind at 0, the receiver's thread id at 4, the event count at 6, the
// summary at 10 and the events from kHemBlockHead on. HemNetThreadBlock writes the same layout, so
// the two must change together, on both ends of the link.
ReceivedBlock ReadBlock(const std::vector<uint8_t>& s, size_t at) {
  ReceivedBlock b;
  b.graphKind = HemGetI32(s, at);
  b.localId = HemGetU16(s, at + 4);
  const int32_t n = HemGetI32(s, at + 6);
  HemNetThreadSummary sum{};
  GetBytes(s, at + 10, &sum, sizeof sum);
  std::memcpy(&b.summary.ident, sum.ident, sizeof b.summary.ident);
  b.summary.ThId = sum.ThId;
  b.summary.PeDBA = sum.PeDBA;
  b.summary.flags_data = sum.flags;
  b.summary.sum_T_stop = sum.sumStop;
  b.summary.sum_T_move = sum.sumMove;
  b.summary.sum_L = sum.sumL;
  b.summary.ComingLate = sum.comingLate;
  b.summary.uCategory = sum.category;
  b.summary.idBinded = sum.idBinded;
  // The fact count may not exceed the announced number of events: with n = 5 a received 9 becomes
  // 5. The inner max keeps the upper bound at or above the lower one, which std::clamp requires,
  // even when n is negative.
  b.fact = std::clamp(qz::Value(sum.fact), 0, std::max(n, 0));
  std::memcpy(&b.summary.forecast, sum.forecast, sizeof b.summary.forecast);
  for (int32_t i = 0; i < n; ++i) {
    const size_t e = at + kHemBlockHead + kHemEventBytes * static_cast<size_t>(i);
    // Reading stops at the first event that is not wholly inside the signal, so `events` can be
    // shorter than the announced count. Callers therefore go by events.size().
    if (e + kHemEventBytes > s.size()) break;
    b.events.push_back(EventAt(s, e));
  }
  return b;
}

// The attached block as it travels: bytes 9-12 and 31-34 are this run's
// own values and never leave it.
void ClearAttachedWork(uint8_t* block) {
  // Applied to copies: the sender clears the summary's copy and the receiver its own local one, so
  // the forecast block of a live thread is not touched here.
  std::memset(block + 9, 0, 4);
  std::memset(block + 31, 0, 4);
}

// The second station is asked about only for events that are not station events, in the same way
// as in TouchesPeerStation and StationsOf.
bool TouchesOwnStation(const std::vector<HemEvent>& events) {
  for (const HemEvent& e : events) {
    if (HemNetStationFlags(e.ESR)) return true;
    if (!e.IsStationEvent() && HemNetStationFlags(e.Park)) return true;
  }
  return false;
}

bool TouchesPeerStation(std::span<const HemEvent> events, const Nx_ChanId_t& peer) {
  // Without a peer there is nothing to narrow down, so the answer is yes. For a real peer a
  // station counts when a row of PeerStations has its code, nonzero flags and that peer's channel;
  // code 0 matches no row.
  if (IsNull(peer)) return true;
  const auto& ps = HemNetState::Instance().PeerStations;
  auto served = [&](int32_t code) {
    if (code == 0) return false;
    return std::any_of(ps.begin(), ps.end(),
                       [&](const HemNetPeerStation& e) { return e.code == code && e.flags && Same(e.peer, peer); });
  };
  for (const HemEvent& e : events) {
    if (served(e.ESR)) return true;
    if (!e.IsStationEvent() && served(e.Park)) return true;
  }
  return false;
}

// The actions whose threads go to a peer asking for their class.
bool SentByClass(uint32_t action) {
  return (action >= 1 && action <= 7) || action == 9 || (action >= 11 && action <= 14) ||
         (action >= 32 && action <= 38) || (action >= 97 && action <= 100) || action == 102;
}

// Used to pass a received change on. The source is left out so that the change does not travel
// straight back to the workstation it came from. The result is a separate list, independent of
// Peers while the sending goes on.
std::vector<Nx_ChanId_t> PeersBut(const Nx_ChanId_t& but) {
  std::vector<Nx_ChanId_t> out;
  for (const HemNetPeer& p : HemNetState::Instance().Peers)
    if (!Same(p.peer, but)) out.push_back(p.peer);
  return out;
}

}  // namespace

// 8 and 16 have graphs of their own and any other kind falls through to the real graph. Kind 4,
// which the links use for warnings, would land there too, so LinkWouldAct and HemNetOnThreadLink
// test for it before calling this.
Vect_thread& HemNetVectorOf(int32_t graphKind) {
  THemGlobal& g = HEM_global();
  if (graphKind == 8) return g.vNorm;
  if (graphKind == 16) return g.vASOUP;
  return g.vReal;
}

// --- the thread block ---

std::vector<uint8_t> HemNetThreadBlock(const HemThread& t, std::span<const HemEvent> events, int32_t graphKind,
                                       uint16_t peerThId) {
  const size_t n = events.size();
  // Room for one event more than the thread has: with three events the block has four event
  // places, and the last one stays zero. ReadBlock goes by the count at offset 6 and does not read
  // the extra place.
  std::vector<uint8_t> b(kHemBlockHead + kHemEventBytes * (n + 1), 0);
  HemPutI32(b, 0, graphKind);
  // The id under which the receiver knows this thread, or 0 when no link exists yet. At the other
  // end it decides whether HemNetOnThreadList goes straight to a merge or first has to look for a
  // matching thread.
  HemPutU16(b, 4, peerThId);
  HemPutI32(b, 6, static_cast<int32_t>(n));
  HemNetThreadSummary sum{};
  std::memcpy(sum.ident, &t.ident, sizeof sum.ident);
  sum.ThId = t.ThId;
  sum.PeDBA = t.PeDBA;
  sum.flags = t.flags_data & kHemNetFlags;
  sum.sumStop = t.sum_T_stop;
  sum.sumMove = t.sum_T_move;
  sum.sumL = t.sum_L;
  sum.comingLate = t.ComingLate;
  sum.category = t.uCategory;
  sum.idBinded = t.idBinded;
  // The two counts are made to add up to n whatever the thread says: with eight events, a fact of
  // 5 gives 5 and 3, and a fact of 12 gives 8 and 0.
  sum.fact = std::clamp<int32_t>(t.fact, 0, static_cast<int32_t>(n));
  sum.predict = static_cast<int32_t>(n) - sum.fact;
  std::memcpy(sum.forecast, &t.forecast, sizeof sum.forecast);
  ClearAttachedWork(sum.forecast);
  PutBytes(b, 10, &sum, sizeof sum);
  for (size_t i = 0; i < n; ++i) {
    HemEventRecord r = events[i].ToRecord();
    if (events[i].Cat == ha_SPANSTOP_INFO) {
      // A span-stop note carries a value of this run in its second station
      // and the field after it.
      r.Park = 0;
      r.Waynum = 0;
    }
    PutBytes(b, kHemBlockHead + kHemEventBytes * i, &r, sizeof r);
  }
  return b;
}

// --- what goes to whom ---

bool HemNetThreadAllowed(const HemNetThreadRef& ref, const Nx_ChanId_t& channel) {
  // These tests run in a needed order: the vector must know the id before At and Events may be
  // used, and the event list must be non-empty before its first event is read below.
  if (ref.thId == 0 || !GraphReady()) return false;
  Vect_thread& v = HemNetVectorOf(ref.graphKind);
  const int32_t index = v.IndexOf(ref.thId);
  if (index < 0) return false;
  const HemThread* t = v.At(index);
  const HemNetState& st = HemNetState::Instance();
  const bool real = ref.graphKind != 8 && ref.graphKind != 16;
  // The pseudo threads of stations in the real graph are sent by the workstation that leads the
  // graph; the others keep theirs to themselves.
  if (real && !st.Leads() && t->IsStationPseudoPe()) return false;
  const std::span<HemEvent> events = v.Events(index);
  if (events.empty()) return false;
  if (ref.graphKind == 8 && (t->flags_data & 0x01)) return false;
  const uint32_t mask = st.RequestMaskOf(channel);
  // The first event's action picks the question put to the peer's request mask. An ordinary action
  // asks for the thread's class, the two that switch between empty and used ask for NX_WAYUSED,
  // and with any other first event the thread stays here.
  const uint32_t action = events.front().Cat;
  if (SentByClass(action)) return (mask & static_cast<uint32_t>(t->NetKind())) != 0;
  if (action == ha_EMPTY2USED || action == ha_USED2EMPTY) return (mask & NX_WAYUSED) != 0;
  return false;
}

void HemNetSendThread(const HemNetThreadRef& ref, const Nx_ChanId_t& channel, bool load) {
  if (IsNull(channel)) {
    // The loop walks a copy, so a change to Peers during the sending cannot invalidate the
    // iteration. Each of these sends goes out as an ordinary list item, even if the caller asked
    // for a load.
    for (const HemNetPeer& p : std::vector<HemNetPeer>(HemNetState::Instance().Peers))
      HemNetSendThread(ref, p.peer, false);
    return;
  }
  // A first filter, applied when queueing. SendThreadItem asks again when the item's turn comes,
  // because the item carries just a reference and the thread may have changed or gone in the
  // meantime.
  if (!HemNetThreadAllowed(ref, channel)) return;
  HemNetSendItem item;
  item.kind = load ? NX_THREAD_LOAD : NX_THREAD_LIST;
  item.thread = ref;
  HemNetQueueSignal(channel, std::move(item));
}

void HemNetThreadChanged(const HemNetThreadRef& ref) { HemNetSendThread(ref, {}, false); }

void HemNetAnnounceThread(Vect_thread& v, uint16_t thId) {
  // The kind is taken from the thread itself rather than from the vector it was found in; an
  // unknown id announces nothing.
  const HemThread* t = v.FindById(thId);
  if (!t) return;
  HemNetThreadChanged({t->NetKind(), thId});
}

void HemNetThreadRemoved(const HemNetThreadRef& ref, const Nx_ChanId_t& channel) {
  HemNetState& st = HemNetState::Instance();
  if (IsNull(channel)) {
    // Every known peer; a peer row without a channel of its own (being set
    // up) has nobody to tell, and would name all peers again.
    for (const HemNetPeer& p : std::vector<HemNetPeer>(st.Peers))
      if (!IsNull(p.peer)) HemNetThreadRemoved(ref, p.peer);
    return;
  }
  // Updates of the thread still waiting for this peer are withdrawn before the deletion is queued,
  // since they would describe a thread that is going away.
  if (HemNetPeerQueue* q = st.FindQueue(channel))
    std::erase_if(q->queue, [&](const HemNetSendItem& i) { return i.kind == NX_THREAD_LIST && i.thread == ref; });
  // The link can go before the deletion is sent, because SendDeleteItem writes this workstation's
  // own id and the receiver translates it through its own link map.
  st.LinksOf(ref.graphKind).RemoveLocal(channel, ref.thId);
  HemNetSendItem item;
  item.kind = NX_THREAD_DELETE;
  item.thread = ref;
  HemNetQueueSignal(channel, std::move(item));
}

void HemNetSendGraph(const Nx_ChanId_t& peer, int32_t graphKind) {
  Vect_thread& v = HemNetVectorOf(graphKind);
  const int32_t n = v.Count();
  char order[80] = "";
  ProfileReadString("СвязьГИД", "ПорядокПередачиГИД", "", order, sizeof order);
  // With any other setting, or none, the walk runs from the last index down to the first.
  const bool upwards = std::strcmp(order, "обратный") == 0;
  // Spaces out the progress reports: 250 threads give a step of 4 and thus 63 reports, while a
  // graph of fewer than 100 threads gives 2. Adding 2 also keeps the divisor below from being
  // zero.
  const int32_t step = n / 100 + 2;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t index = upwards ? k : n - 1 - k;
    const HemThread* t = v.At(index);
    if (t->IsUnitBound() || t->IsStationPseudoPe() || t->IsStationStateMark()) {
      HemNetSendThread({graphKind, t->ThId}, peer, true);
    } else if (t->IsWarningMark() || t->IsContextInfoMark() || t->IsPossessionMark()) {
      // These marks travel as warnings and not as threads. The signal is built here and stored in
      // the item, so it shows the warning as it was when queued, unlike a thread, whose block is
      // built at sending time.
      WarningRecord w{};
      if (HemThread::GetPassInfo(*t, w, 0) == 0) {
        HemNetSendItem item;
        item.kind = NX_WARNING;
        item.thread = {1, w.Id};
        item.signal = HemWarningsBuildSignal(w, NX_WARNING);
        HemNetQueueSignal(peer, std::move(item));
      }
    }
    // Either direction reports how many threads have been passed. Walking down from 250 threads,
    // index 248 is the second one visited and gives 250 - 248 = 2.
    if (index % step == 0) HemNetQueueProgress(peer, graphKind, upwards ? index + 1 : n - index, n);
  }
  // Closes the series of reports with the end marker in both figures. An empty graph sends no
  // progress at all.
  if (n != 0) HemNetQueueProgress(peer, graphKind, kHemProgressEnd, kHemProgressEnd);
}

// Decides whether this workstation may edit the thread on its own. With no peers, no ready graph
// or an unknown id nothing stands against it. Otherwise every fact event, except the information
// kinds, must touch a station whose flags include a bit of 0x18; a single event outside refuses
// the edit. Forecast events are not examined.
bool HemThreadEditAllowed(uint16_t thId) {
  if (HemNetState::Instance().Peers.empty() || !GraphReady()) return true;
  Vect_thread& v = HEM_global().vReal;
  const int32_t index = v.IndexOf(thId);
  if (index < 0) return true;
  const HemThread* t = v.At(index);
  const std::span<HemEvent> events = v.Events(index);
  for (int32_t i = 0; i < t->fact && i < static_cast<int32_t>(events.size()); ++i) {
    const HemEvent& e = events[static_cast<size_t>(i)];
    if (HemEvent::IsInformationKind(e.Cat)) continue;
    // The second station counts only if Cat is nonzero and its bit 0x20 is clear: Cat 0x03 uses
    // Park, Cat 0x23 gives 0.
    const int32_t s2 = e.Cat != 0 && !(e.Cat & 0x20) ? e.Park : 0;
    if (!(HemNetStationFlags(e.ESR) & 0x18) && !(s2 != 0 && (HemNetStationFlags(s2) & 0x18))) return false;
  }
  return true;
}

// Unlike HemThreadEditAllowed this refuses when in doubt: a graph that is not ready, an unknown id
// or a thread bound to no unit gives false, and that holds even without peers.
bool HemThreadActAllowed(uint16_t thId) {
  if (!GraphReady()) return false;
  Vect_thread& v = HEM_global().vReal;
  const int32_t index = v.IndexOf(thId);
  if (index < 0) return false;
  if (!v.At(index)->IsUnitBound()) return false;
  if (HemNetState::Instance().Peers.empty()) return true;
  for (const HemEvent& e : v.Events(index)) {
    if (HemEvent::IsInformationKind(e.Cat)) continue;
    const int32_t s2 = e.Cat != 0 && !(e.Cat & 0x20) ? e.Park : 0;
    // The first event that is not of an information kind settles the answer, and later ones are
    // not looked at. A thread made up of information events alone falls out of the loop and is
    // allowed.
    return HemNetAllowedMask(0x18, e.ESR, s2);
  }
  return true;
}

bool HemNetForecastAllowed() {
  if (!GraphReady()) return false;
  const HemNetState& st = HemNetState::Instance();
  if (!(HEM_global().options & PREDICT)) return false;
  // With the forecast option on, any one of three conditions is enough: role bit 0x08, role bit
  // 0x01, or an empty list of own stations.
  return (st.RoleMask & 0x08) || st.OwnStations.empty() || (st.RoleMask & 0x01);
}

// --- received threads ---

namespace {

// The slot blocks of an edit signal (0: slot empty) and the pair of slots
// whose blocks are tested.
struct EditSlots {
  size_t blockAt[4] = {0, 0, 0, 0};
  int tested[2] = {0, 1};
};

// Blocks are stored one after another from offset 50 with no gap for an empty slot, so the place
// of one depends on all before it. With slots 0 and 2 filled and three events in the first block,
// slot 2 starts at 50 + 222 + 3 * kHemEventBytes. Since the first block is at 50, offset 0 is free
// to mean "empty".
EditSlots LocateEditSlots(const std::vector<uint8_t>& s) {
  EditSlots e;
  const int32_t kind = HemGetI32(s, 0);
  size_t at = 50;
  for (int slot = 0; slot < 4; ++slot) {
    if (HemGetU16(s, 26 + 4 * slot) == 0) continue;
    e.blockAt[slot] = at;
    at += 222 + kHemEventBytes * static_cast<size_t>(std::max(HemGetI32(s, at + 6), 0));
  }
  // The bit works the opposite way for the two groups of kinds. For a deletion or a tear a set bit
  // selects slots 2 and 3; for the other kinds a clear bit does. A signal too short to hold byte
  // 46 counts as having the bit clear.
  const bool bit = (s.size() > 46 && (s[46] & 0x02) != 0);
  const bool newPair = kind == NX_EDITTHREAD_DELETE || kind == NX_EDITTHREAD_TEAR ? bit : !bit;
  e.tested[0] = newPair ? 2 : 0;
  e.tested[1] = newPair ? 3 : 1;
  return e;
}

bool EditConcernsHere(const std::vector<uint8_t>& s, const EditSlots& e) {
  for (int slot : e.tested)
    if (e.blockAt[slot] && TouchesOwnStation(ReadBlock(s, e.blockAt[slot]).events)) return true;
  return false;
}

// Writes `events` as the thread's used events (the first `fact` of them
// fact events).
void SetEvents(Vect_thread& v, uint16_t thId, const std::vector<HemEvent>& events, int32_t fact) {
  int32_t index = v.IndexOf(thId);
  if (index < 0) return;
  HemThread* t = v.At(index);
  // The old events have to go first, because the loop below appends and would otherwise leave them
  // standing in front of the received ones.
  if (t->UsedEvents() > 0) HemRemoveEvents(*t, 0, t->UsedEvents());
  v.EnsureEventReserve(index, static_cast<int32_t>(events.size()));
  // Taken again after the reserve call, so that no pointer obtained before the event storage was
  // enlarged is used for the appends.
  t = v.At(index);
  for (size_t i = 0; i < events.size(); ++i) {
    if (static_cast<int32_t>(i) < fact) HemAppendFactEvent(*t, events[i]);
    else t->AppendPredictEvent(events[i]);
  }
}

bool IsUnitAddress(int32_t a) { return a >= 1 && a <= kHighestUnitAddress; }

// Whether a unit address names a rolling unit's record of this run's store
// (the caller holds the model).
bool UnitRecordHere(int32_t address) {
  // The range and the open store are checked before the address is used to position on a record.
  // The answer is yes only if both the positioning and the read succeed.
  if (!IsUnitAddress(address) || !recstore::IsOpen()) return false;
  DbSlotHold hold(recstore::kBadAddress, recstore::kBadField);
  recstore::PeRec r{};
  return recstore::SetCurrentRecord(static_cast<recstore::DbAddr>(address)) == recstore::kOk &&
         recstore::ReadRecord(r) == recstore::kOk;
}

// The identification of the summary into the thread; whether it changed.
// A thread bound to a unit of this run gives the unit the received train
// number; a peer's address that names no unit here is not trusted.
}  // namespace

bool HemNetTakeIdentification(const HemThread& sum, HemThread& t) {
  uint8_t attached[sizeof(ForecastBlock)];
  std::memcpy(attached, &sum.forecast, sizeof attached);
  ClearAttachedWork(attached);
  // This has to be worked out before the assignments below overwrite the old values. The callers
  // use the result to decide whether the thread must be passed on to other peers.
  const bool changed = (t.flags_data & kHemNetFlags) != (sum.flags_data & kHemNetFlags) ||
                       std::memcmp(&t.ident, &sum.ident, sizeof t.ident) != 0 ||
                       std::memcmp(&t.forecast, attached, sizeof attached) != 0;
  // Only the bits of kHemNetFlags are taken from the peer, the rest stay local. If the mask were
  // 0x0F, local flags 0x35 and received flags 0x1A would give 0x30 | 0x0A = 0x3A.
  t.flags_data = (t.flags_data & ~kHemNetFlags) | (sum.flags_data & kHemNetFlags);
  // Marks the thread as one a peer sent. OnThreadRefreshed reads this flag to keep a workstation
  // that does not lead the graph from sending it back.
  t.flags_data |= TF_NETTHREAD;
  t.flags_data &= ~uint32_t(TF_CALCED);
  t.uCategory = sum.uCategory;
  t.idBinded = sum.idBinded;
  t.ident = sum.ident;
  std::memcpy(&t.forecast, attached, sizeof attached);
  if (IsUnitAddress(t.PeDBA)) {
    // Held across both the check and the write, so the unit's record is tested and changed under
    // the same hold of the model. If the model cannot be opened, the thread still gets its new
    // identification and only the unit is left alone.
    CNetFuncSync model;
    if (model.Open() && UnitRecordHere(t.PeDBA)) HemWriteUnitIdent(t.PeDBA, t.ident, false, false, nullptr);
  }
  return changed;
}

namespace {

// Tells a peer which id its object has here, so that it can fill in its own link map. For a
// warning the kind is 4 and `local` is the warning's id.
void QueueLink(const Nx_ChanId_t& channel, int32_t graphKind, uint16_t local) {
  HemNetSendItem item;
  item.kind = NX_THREAD_LINK;
  item.thread = {graphKind, local};
  HemNetQueueSignal(channel, std::move(item));
}

// The signals of the graph's own kinds, built when their turn comes.
int SendThreadItem(HemNetSendItem& item, std::vector<uint8_t>& out) {
  if (IsNull(item.target) || item.thread.thId == 0) return 0;
  // Asked once more at sending time. A yes also guarantees what the next lines rely on: the id is
  // found in the vector and the thread has at least one event.
  if (!HemNetThreadAllowed(item.thread, item.target)) return 0;
  Vect_thread& v = HemNetVectorOf(item.thread.graphKind);
  const int32_t index = v.IndexOf(item.thread.thId);
  const std::span<HemEvent> events = v.Events(index);
  if (!TouchesPeerStation(events, item.target)) return 0;
  // The signal is built on the first attempt and kept in the item, so another call for the same
  // item sends the same bytes.
  if (item.signal.empty()) {
    const HemNetLink* link = HemNetState::Instance().LinksOf(item.thread.graphKind).LinkOfLocal(item.target, item.thread.thId);
    std::vector<uint8_t> block =
        HemNetThreadBlock(*v.At(index), events, item.thread.graphKind, link ? link->peerId : 0);
    item.signal = HemSignalHeader(item.kind, item.target, static_cast<int32_t>(events.size()), kHemSignalHeader);
    item.signal.insert(item.signal.end(), block.begin(), block.end());
  }
  out = item.signal;
  return 1;
}

int SendLinkItem(HemNetSendItem& item, std::vector<uint8_t>& out) {
  // Looked up when the item's turn comes. If the link has been removed since it was queued, there
  // is no pair of ids left to report and nothing is sent.
  const HemNetLink* link = HemNetState::Instance().LinksOf(item.thread.graphKind).LinkOfLocal(item.target, item.thread.thId);
  if (!link) return 0;
  out = HemSignalHeader(NX_THREAD_LINK, item.target, 0, 36);
  // The link's own address is not this process's to tell: the receiver
  // knows the channel it came from.
  HemPutU16(out, 28, item.thread.thId);
  // The two ids change sides on the way: the receiver reads offset 28 as the peer's id and offset
  // 30 as its own.
  HemPutU16(out, 30, link->peerId);
  HemPutI32(out, 32, item.thread.graphKind);
  return 1;
}

int SendDeleteItem(HemNetSendItem& item, std::vector<uint8_t>& out) {
  if (item.thread.thId == 0) return 0;
  out = HemSignalHeader(NX_THREAD_DELETE, item.target, 0, 22 + 222);
  // Only the kind and this workstation's id are filled in; HemNetOnThreadDelete reads no more than
  // these two and the source channel.
  HemPutI32(out, 22, item.thread.graphKind);
  HemPutU16(out, 26, item.thread.thId);
  return 1;
}

// An item whose signal was built when it was queued.
int SendPrepared(HemNetSendItem& item, std::vector<uint8_t>& out) {
  if (item.signal.empty()) return 0;
  out = item.signal;
  return 1;
}

// --- the rows of the command road ---

// The stations of events: each event's station and, for an event that is
// not a station event, its second one.
std::vector<int32_t> StationsOf(std::span<const HemEvent> events) {
  // Codes come out in event order with repeats kept: a station event at 10 followed by a run from
  // 10 to 20 gives 10, 10, 20.
  std::vector<int32_t> out;
  for (const HemEvent& e : events) {
    out.push_back(e.ESR);
    if (!e.IsStationEvent()) out.push_back(e.Park);
  }
  return out;
}

std::vector<int32_t> LocalThreadStations(int32_t graphKind, uint16_t local) {
  // Serves signals that carry an id but no events, so that their stations can still be found. An
  // unknown thread yields an empty list.
  if (!GraphReady() || local == 0) return {};
  Vect_thread& v = HemNetVectorOf(graphKind);
  const int32_t index = v.IndexOf(local);
  return index < 0 ? std::vector<int32_t>{} : StationsOf(v.Events(index));
}

std::vector<int32_t> ThreadSignalStations(const std::vector<uint8_t>& s) {
  return StationsOf(ReadBlock(s, kHemSignalHeader).events);
}

// A dry run of HemNetOnThreadList that changes nothing. It follows the same branches: a load can
// only create, a known local id must be linked to the source, then come the peer's id, the search
// for a matching thread and creation. `creates` repeats the entry tests of HemNetCreateThread. A
// change to one of these functions has to be carried over to the others.
bool ThreadSignalWouldAct(const std::vector<uint8_t>& s) {
  if (!GraphReady()) return false;
  const ReceivedBlock b = ReadBlock(s, kHemSignalHeader);
  const bool creates = TouchesOwnStation(b.events) && b.events.size() >= 2;
  if (HemGetI32(s, 0) == NX_THREAD_LOAD) return creates;
  const Nx_ChanId_t source = HemSignalPeer(s);
  const HemNetLinkMap& links = HemNetState::Instance().LinksOf(b.graphKind);
  if (b.localId != 0) return links.LinkOfLocal(source, b.localId) != nullptr;
  if (links.LocalOf(source, b.summary.ThId) != 0) return true;
  return HemNetFindSameThread(s, kHemSignalHeader) != 0 || creates;
}

void ActThreadSignal(std::vector<uint8_t>& s) {
  // Stays in force until the handler returns, so refreshes and removals made inside it do not go
  // out a second time through the thread hooks.
  Receiving quiet;
  HemNetOnThreadList(s);
}

// The local thread a deletion names through the source's link.
uint16_t DeletedLocal(const std::vector<uint8_t>& s) {
  // The id in the signal is the sender's. Without a link from that source it means nothing here,
  // and the result is 0.
  const uint16_t peerId = HemGetU16(s, 26);
  if (peerId == 0) return 0;
  return HemNetState::Instance().LinksOf(HemGetI32(s, 22)).LocalOf(HemSignalPeer(s), peerId);
}

std::vector<int32_t> DeleteStations(const std::vector<uint8_t>& s) {
  return LocalThreadStations(HemGetI32(s, 22), DeletedLocal(s));
}

bool DeleteWouldAct(const std::vector<uint8_t>& s) {
  return GraphReady() && DeletedLocal(s) != 0 && HemNetVectorOf(HemGetI32(s, 22)).FindById(DeletedLocal(s));
}

void ActDelete(std::vector<uint8_t>& s) {
  Receiving quiet;
  HemNetOnThreadDelete(s);
}

bool LinkWouldAct(const std::vector<uint8_t>& s) {
  const uint16_t localId = HemGetU16(s, 30);
  const int32_t kind = HemGetI32(s, 32);
  // Kind 4 names the warnings table, any other kind a graph. These are the tests
  // HemNetOnThreadLink makes before it stores the link.
  if (kind == 4) {
    WarningRecord w{};
    return FindWarningById(w, localId) >= 0;
  }
  return GraphReady() && HemNetVectorOf(kind).FindById(localId) != nullptr;
}

// No Receiving guard is needed: the handler stores a link and refreshes no thread.
void ActLink(std::vector<uint8_t>& s) { HemNetOnThreadLink(s); }

std::vector<int32_t> EditStations(const std::vector<uint8_t>& s) {
  const EditSlots e = LocateEditSlots(s);
  std::vector<int32_t> out;
  // Only the tested pair counts, so the rights are asked for the same blocks that decide in
  // EditConcernsHere whether the edit matters here.
  for (int slot : e.tested)
    if (e.blockAt[slot]) {
      const std::vector<int32_t> st = StationsOf(ReadBlock(s, e.blockAt[slot]).events);
      out.insert(out.end(), st.begin(), st.end());
    }
  return out;
}

bool EditWouldAct(const std::vector<uint8_t>& s) { return GraphReady() && EditConcernsHere(s, LocateEditSlots(s)); }

void ActEdit(std::vector<uint8_t>& s) {
  Receiving quiet;
  HemNetOnEditThread(s);
}

// The head and tail of NX_THESAME_THREAD as this workstation holds them.
std::pair<uint16_t, uint16_t> SameThreadLocals(const std::vector<uint8_t>& s) {
  if (s.size() < 32) return {0, 0};
  const HemNetLinkMap& links = HemNetState::Instance().LinksOf(HemGetI32(s, 22));
  const Nx_ChanId_t source = HemSignalPeer(s);
  // The tail's id sits in the upper half of the word at 28: 0x00070002 gives 7. The cast to
  // unsigned keeps a set top bit from being smeared by the shift.
  const uint16_t tail = static_cast<uint16_t>(static_cast<uint32_t>(HemGetI32(s, 28)) >> 16);
  return {links.LocalOf(source, HemGetU16(s, 26)), tail ? links.LocalOf(source, tail) : uint16_t(0)};
}

std::vector<int32_t> SameThreadStations(const std::vector<uint8_t>& s) {
  const auto [head, tail] = SameThreadLocals(s);
  std::vector<int32_t> out = LocalThreadStations(HemGetI32(s, 22), head);
  const std::vector<int32_t> more = LocalThreadStations(HemGetI32(s, 22), tail);
  out.insert(out.end(), more.begin(), more.end());
  return out;
}

bool SameThreadWouldAct(const std::vector<uint8_t>& s) {
  if (!GameSlots::AnyInstalled()) return false;
  const auto [head, tail] = SameThreadLocals(s);
  // Joining needs two different threads, both linked to the source. A missing link shows up as 0.
  if (head == 0 || tail == 0 || head == tail) return false;
  const Vect_thread& v = HemNetVectorOf(HemGetI32(s, 22));
  return v.IndexOf(head) >= 0 && v.IndexOf(tail) >= 0;
}

bool EditAnswerWouldAct(const std::vector<uint8_t>&) { return GameSlots::AnyInstalled(); }

void ActWarning(std::vector<uint8_t>& s) { HemWarningsReceive(s); }

bool AccessListWouldAct(const std::vector<uint8_t>& s) {
  const Nx_ChanId_t source = HemSignalPeer(s);
  return !IsNull(source);
}
void ActAccessList(std::vector<uint8_t>& s) { HemNetOnAccessCodeList(s); }
void ActChangeAccessList(std::vector<uint8_t>& s) { HemNetOnChangeAccessCodeList(s); }

// The forecast's switches come from a peer that leads the forecast: a
// tracking server's or a dispatcher's workstation.
constexpr int32_t kForecastLeaderRole = 0x09;

std::vector<int32_t> SenderStations(const std::vector<uint8_t>& s) {
  const Nx_ChanId_t source = HemSignalPeer(s);
  std::vector<int32_t> out;
  for (const HemNetPeerStation& e : HemNetState::Instance().PeerStations)
    if (Same(e.peer, source)) out.push_back(e.code);
  return out;
}

// Whether a switch signal's parameter differs from the option bit here.
bool SwitchDiffers(const std::vector<uint8_t>& s, uint32_t bit) {
  if (!GameSlots::AnyInstalled()) return false;
  // Both sides are reduced to yes or no, so a parameter of 5 agrees with a set bit. The handlers
  // repeat this test before sending the menu command; without it a repeated signal would send the
  // switching command again although the option already has the wanted state.
  return (HemGetI32(s, 18) != 0) != ((HEM_global().options & bit) != 0);
}

bool AutoPredictWouldAct(const std::vector<uint8_t>& s) { return SwitchDiffers(s, kHemModeForecastLink); }
bool TrainPredictWouldAct(const std::vector<uint8_t>& s) { return SwitchDiffers(s, kHemModeForecastExchange); }
// As the main menu's command of the forecast: only with the forecast on
// and its thread ready.
bool RecalcWouldAct(const std::vector<uint8_t>&) {
  return GameSlots::AnyInstalled() && (HEM_global().options & PREDICT) && ForecastThreadReady();
}

void ActAutoPredict(std::vector<uint8_t>& s) { HemNetOnAutoPredict(s); }
void ActTrainPredict(std::vector<uint8_t>& s) { HemNetOnTrainPredict(s); }
void ActRecalc(std::vector<uint8_t>& s) {
  // Tested again at the moment of acting, because the option or the forecast thread may have
  // changed since the dry run.
  if (RecalcWouldAct(s)) StartForecast();
}

// The main menu's command, sent (not posted): it switches the option here
// and tells the peers in its turn.
void SendMainCommand(unsigned id) {
  // With no application object or no main window the command is dropped without notice.
  if (wl::TApplication* app = wl::GetApplicationObject())
    if (wl::TWindow* main = app->GetMainWindow()) main->SendMessage(wl::WM_COMMAND, id, 0);
}

// Declared ahead because the table of rows below needs their addresses, while the bodies stand
// with the decoding of warnings further down.
std::vector<int32_t> HemWarningsStations(const std::vector<uint8_t>& s);
bool HemWarningsWouldAct(const std::vector<uint8_t>& s);

// A received signal of a model-changing kind enters the command road as
// the command of its source channel.
void ThroughTheRoad(std::vector<uint8_t>& s) {
  // Received signals do not reach their handlers directly. The command carries the source channel
  // as its caller, and the rows installed by HemNetInstallGraphLink supply the rights, stations,
  // dry run and handler for its kind.
  if (!GameSlots::AnyInstalled()) return;
  OperatorCommand c;
  c.kind = OperatorCommand::Kind::GraphSignal;
  c.caller = GraphPeerCaller(HemSignalPeer(s));
  c.signal = s;
  GameCommandRoad().Execute(c);
}

// Role bits: 0x1F every role but a mere observer's, 0x18 a dispatcher's or
// a station duty officer's (who may edit the tracking server's graph).
constexpr int32_t kAnyRole = 0x1F;
constexpr int32_t kEditorRole = 0x18;
using R = GraphSignalRights;
// A kind needs a row here and also a HemNetSetKindRow call in HemNetInstallGraphLink, which leads
// the received signal to ThroughTheRoad. The dry run must agree with its handler about when
// something would happen. Handlers that change threads are mostly entered through an Act function
// that raises g_receiving first.
const GraphSignalRow kGraphSignalRows[] = {
    // kind, handler, rights, role bits, no station needs the link only, stations, dry run, act
    // A channel states its stations and roles: the list makes it a peer
    // of the link; a change of them is a linked peer's.
    {NX_ACCESSCODE_LIST, "HemNetOnAccessCodeList", R::AnyChannel, 0, false, nullptr, AccessListWouldAct,
     ActAccessList},
    {NX_CHANGE_ACCESSCODELIST, "HemNetOnChangeAccessCodeList", R::LinkedPeer, 0, false, nullptr,
     AccessListWouldAct, ActChangeAccessList},
    {NX_THREAD_LIST, "HemNetOnThreadList", R::GovernsStation, kAnyRole, false, ThreadSignalStations,
     ThreadSignalWouldAct, ActThreadSignal},
    {NX_THREAD_LOAD, "HemNetOnThreadList", R::GovernsStation, kAnyRole, false, ThreadSignalStations,
     ThreadSignalWouldAct, ActThreadSignal},
    {NX_THREAD_LINK, "HemNetOnThreadLink", R::LinkedPeer, 0, false, nullptr, LinkWouldAct, ActLink},
    {NX_THREAD_DELETE, "HemNetOnThreadDelete", R::GovernsStation, kAnyRole, false, DeleteStations, DeleteWouldAct,
     ActDelete},
    {NX_THESAME_THREAD, "HemNetOnSameThread", R::GovernsStation, kAnyRole, false, SameThreadStations,
     SameThreadWouldAct, HemNetOnSameThread},
    {NX_NX_EDITTHREAD_CREATE, "HemNetOnEditThread", R::GovernsStation, kEditorRole, false, EditStations,
     EditWouldAct, ActEdit},
    {NX_EDITTHREAD_CONTINUE, "HemNetOnEditThread", R::GovernsStation, kEditorRole, false, EditStations,
     EditWouldAct, ActEdit},
    {NX_EDITTHREAD_DELETE, "HemNetOnEditThread", R::GovernsStation, kEditorRole, false, EditStations, EditWouldAct,
     ActEdit},
    {NX_EDITTHREAD_ATTACH, "HemNetOnEditThread", R::GovernsStation, kEditorRole, false, EditStations, EditWouldAct,
     ActEdit},
    {NX_EDITTHREAD_TEAR, "HemNetOnEditThread", R::GovernsStation, kEditorRole, false, EditStations, EditWouldAct,
     ActEdit},
    // The answers to this workstation's own edits: the sent lists are the
    // peer's own, so the link alone is asked.
    {NX_THREAD_EDIT_OK, "HemEditConfirmed", R::LinkedPeer, 0, false, nullptr, EditAnswerWouldAct, HemEditConfirmed},
    {NX_THREAD_EDIT_NO, "HemEditRejected", R::LinkedPeer, 0, false, nullptr, EditAnswerWouldAct, HemEditRejected},
    // A train's warning names no station.
    {NX_WARNING, "HemWarningsReceive", R::GovernsStation, kAnyRole, true, HemWarningsStations, HemWarningsWouldAct,
     ActWarning},
    {NX_WARNING_DELETE, "HemWarningsReceive", R::GovernsStation, kAnyRole, true, HemWarningsStations,
     HemWarningsWouldAct, ActWarning},
    // The forecast's switches name no station of their own: the sender's
    // role on any station it serves.
    {NX_REQUEST_AUTOPREDICT, "HemNetOnAutoPredict", R::GovernsStation, kForecastLeaderRole, false, SenderStations,
     AutoPredictWouldAct, ActAutoPredict},
    {NX_REQUEST_TRAINPREDICT, "HemNetOnTrainPredict", R::GovernsStation, kForecastLeaderRole, false, SenderStations,
     TrainPredictWouldAct, ActTrainPredict},
    {NX_REQUEST_RECALCPREDICT, "StartForecast", R::GovernsStation, kForecastLeaderRole, false, SenderStations,
     RecalcWouldAct, ActRecalc},
};

bool LinkGraphReady() { return GraphReady(); }

void LoadGraph(const Nx_ChanId_t& peer, uint32_t mask) {
  // Each part is sent only if the peer's mask asks for it. The threads of the real graph are
  // queued ahead of the warning table, and that matters to the receiver: it translates the thread
  // id in a type 4 warning through its real-graph links.
  if (mask & NX_REAL) HemNetSendGraph(peer, 1);
  if (mask & NX_ASOUP) HemNetSendGraph(peer, 16);
  if (mask & NX_NORMGRA) HemNetSendGraph(peer, 8);
  if (mask & NX_WARNING_BIT) HemWarningsSendAll(peer);
}

void StationTracked(int32_t code, bool on) {
  // Code 0 stands for all stations at once. Switching off one particular station also clears
  // AUTO_STIKED, while switching off all of them through code 0 leaves that option alone.
  if (code == 0) SpySetAllStationsTracked(on);
  else SpySetStationTracked(code, on);
  if (code != 0 && !on && GameSlots::AnyInstalled()) HEM_global().options &= ~uint32_t(AUTO_STIKED);
}

void ClearGraph(bool warnings) {
  if (!GameSlots::AnyInstalled()) return;
  THemGlobal& g = HEM_global();
  g.vReal.Clear(true);
  g.vNorm.Clear(true);
  g.vASOUP.Clear(true);
  (void)warnings;  // the graph's warning marks live in vReal
}

uint32_t Options() { return GameSlots::AnyInstalled() ? HEM_global().options : 0; }

std::vector<uint8_t> WarningSignal(uint16_t id, int32_t kind) {
  WarningRecord r{};
  // An id that is no longer in the table gives an empty signal.
  if (FindWarningById(r, id) < 0) return {};
  return HemWarningsBuildSignal(r, kind);
}

void OnThreadRefreshed(const HemThread& t, bool announce) {
  // The ends of a changed thread of the graph that cross into a peer's
  // stations are marked.
  if (GameSlots::AnyInstalled() && !HemNetState::Instance().PeerStations.empty())
    if (HemThread* m = HEM_global().vReal.FindById(t.ThId); m == &t && m->fact > 0) {
      // The pointer comparison above admits only the thread stored in the real graph, not a
      // working copy with the same id. The first and the last fact event are marked; with a single
      // fact event both calls name index 0.
      HemMarkBorderEvent(*m, 0);
      HemMarkBorderEvent(*m, m->fact - 1);
    }
  // No announcement while a received signal is being handled, since the handlers pass the change
  // on themselves and leave out its source.
  if (!announce || g_receiving || HemNetState::Instance().Peers.empty() || !GameSlots::AnyInstalled()) return;
  // A thread a peer sent is passed on by the handlers themselves; a
  // workstation that does not lead the graph never sends its refreshes
  // back, lest an older copy overwrite the leader's newer one.
  if ((t.flags_data & TF_NETTHREAD) && !HemNetState::Instance().Leads()) return;
  HemNetThreadChanged({t.NetKind(), t.ThId});
}

void OnThreadRemoved(const Vect_thread& from, const HemThread& t) {
  if (g_receiving || HemNetState::Instance().Peers.empty() || !GameSlots::AnyInstalled()) return;
  THemGlobal& g = HEM_global();
  // The kind follows from which of the global vectors the thread was taken out of, compared by
  // address.
  int32_t kind = 1;
  if (&from == &g.vNorm) kind = 8;
  else if (&from == &g.vASOUP) kind = 16;
  else if (&from != &g.vReal) return;  // a working copy is no peer's business
  // The empty channel makes HemNetThreadRemoved address the known peers one by one.
  HemNetThreadRemoved({kind, t.ThId}, {});
}

}  // namespace

void HemNetInstallGraphLink() {
  // In the rows below the first function takes a received signal and the second builds an outgoing
  // one when a queued item's turn comes.
  SetGraphSignalRows(kGraphSignalRows);
  HemNetSetKindRow(NX_ACCESSCODE_LIST, {ThroughTheRoad, nullptr});
  HemNetSetKindRow(NX_CHANGE_ACCESSCODELIST, {ThroughTheRoad, nullptr});
  HemNetSetKindRow(NX_THREAD_LIST, {ThroughTheRoad, SendThreadItem});
  HemNetSetKindRow(NX_THREAD_LOAD, {ThroughTheRoad, SendThreadItem});
  HemNetSetKindRow(NX_THREAD_LINK, {ThroughTheRoad, SendLinkItem});
  HemNetSetKindRow(NX_THREAD_DELETE, {ThroughTheRoad, SendDeleteItem});
  for (int32_t k : {NX_NX_EDITTHREAD_CREATE, NX_EDITTHREAD_CONTINUE, NX_EDITTHREAD_DELETE, NX_EDITTHREAD_ATTACH,
                    NX_EDITTHREAD_TEAR})
    HemNetSetKindRow(k, {ThroughTheRoad, nullptr});
  // Warnings have no builder here: HemNetSendGraph queues them with their signal already made.
  HemNetSetKindRow(NX_WARNING, {ThroughTheRoad, nullptr});
  HemNetSetKindRow(NX_THESAME_THREAD, {ThroughTheRoad, SendPrepared});
  HemNetSetKindRow(NX_THREAD_EDIT_OK, {ThroughTheRoad, nullptr});
  HemNetSetKindRow(NX_THREAD_EDIT_NO, {ThroughTheRoad, nullptr});
  HemNetSetKindRow(NX_WARNING_DELETE, {ThroughTheRoad, nullptr});
  for (int32_t k : {NX_REQUEST_AUTOPREDICT, NX_REQUEST_TRAINPREDICT, NX_REQUEST_RECALCPREDICT})
    HemNetSetKindRow(k, {ThroughTheRoad, nullptr});
  HemNetGraphLoad load;
  load.graphReady = LinkGraphReady;
  load.loadGraph = LoadGraph;
  load.stationTracked = StationTracked;
  load.clearGraph = ClearGraph;
  load.repaintGraph = [] {
    if (wl::TWindow* layout = HEM_global().layoutWindow; layout && layout->IsWindow()) layout->Invalidate();
  };
  load.options = Options;
  load.warningSignal = WarningSignal;
  HemNetSetGraphLoad(load);
  HemSetThreadNetHooks({OnThreadRefreshed, OnThreadRemoved});
  HemInstallThreadOperations();
}

void TraceTrainGraphLink() {
  if (!GameSlots::AnyInstalled()) return;
  std::vector<int32_t> trains;
  Vect_thread& v = HEM_global().vReal;
  // The trains' threads (a received one may be bound to no unit here),
  // not the stations' pseudo units nor the marks.
  for (int32_t i = 0; i < v.Count(); ++i) {
    const HemThread* t = v.At(i);
    // The number is tested too, so a thread of the real class that carries no train number does
    // not enter the summary.
    if (t->NetKind() == 1 && t->ident.numberTrain != 0) trains.push_back(t->ident.numberTrain);
  }
  DebugTrace().Print(HemNetLinkSummary(trains, WarningsTableCount()).c_str());
}

void HemNetOnThreadLink(const std::vector<uint8_t>& s) {
  const Nx_ChanId_t source = HemSignalPeer(s);
  // From this side offset 28 is the peer's id and offset 30 this workstation's own, the reverse of
  // how SendLinkItem sees them.
  const uint16_t peerId = HemGetU16(s, 28);
  const uint16_t localId = HemGetU16(s, 30);
  const int32_t kind = HemGetI32(s, 32);
  if (kind == 4) {
    WarningRecord w{};
    if (FindWarningById(w, localId) < 0) return;
  } else {
    if (!GraphReady() || !HemNetVectorOf(kind).FindById(localId)) return;
  }
  // Reached only while the local warning or thread still exists, so a late answer does not create
  // a link to something already removed.
  HemNetState::Instance().LinksOf(kind).Set(source, peerId, localId);
}

// Finds the local counterpart of a received thread. A load creates at once. Otherwise the id the
// sender has for this workstation is tried first, then the link from the sender's own id, and last
// a comparison of events. A counterpart is merged, and if none is found the thread is created.
void HemNetOnThreadList(std::vector<uint8_t>& s) {
  if (!GraphReady()) return;
  HemNetState& st = HemNetState::Instance();
  const Nx_ChanId_t source = HemSignalPeer(s);
  const size_t at = kHemSignalHeader;
  const size_t sum = at + 10;
  // The bound thread's id is the sender's and has to be translated before the block is read. The
  // result is written back into the signal itself, which is why `s` is not const and why this
  // comes before any call that decodes the block.
  const uint16_t bound = HemGetU16(s, sum + 128);
  if (bound != 0) {
    uint16_t local = 0;
    if (st.RequestMask & NX_NORMGRA) {
      const bool norm = (GetU32(s, sum + 100) & TF_NORM) != 0;
      // A thread and the one it is bound to lie in different graphs: for one flagged TF_NORM the
      // id is looked up among the real links, for any other among the normative ones.
      local = (norm ? st.RealLinks : st.NormLinks).LocalOf(source, bound);
      if (local == 0) local = bound;
    }
    HemPutU16(s, sum + 128, local);
  }
  const int32_t graphKind = HemGetI32(s, at);
  HemNetLinkMap& links = st.LinksOf(graphKind);
  if (HemGetI32(s, 0) == NX_THREAD_LOAD) {
    HemNetCreateThread(s, at);
    return;
  }
  const uint16_t mine = HemGetU16(s, at + 4);
  if (mine != 0) {
    // The sender believes the thread is linked here. If this side holds no such link, the signal
    // is ignored rather than merged into whatever thread has that id.
    if (!links.LinkOfLocal(source, mine)) return;
    HemNetMergeThread(s, at, mine);
    return;
  }
  const uint16_t peerId = HemGetU16(s, sum + 94);
  if (const uint16_t local = links.LocalOf(source, peerId)) {
    HemNetMergeThread(s, at, local);
    return;
  }
  const uint16_t same = HemNetFindSameThread(s, at);
  if (same == 0) {
    HemNetCreateThread(s, at);
    return;
  }
  // An update of the matched thread still waiting for the source is withdrawn, since it would
  // carry the state from before this signal.
  if (HemNetPeerQueue* q = st.FindQueue(source))
    std::erase_if(q->queue,
                  [&](const HemNetSendItem& i) { return i.kind == NX_THREAD_LIST && i.thread.thId == same; });
  // A thread already linked to a different id of this peer belongs to that other id, so the
  // received one gets a thread of its own.
  if (const HemNetLink* l = links.LinkOfLocal(source, same)) {
    if (l->peerId != peerId) {
      HemNetCreateThread(s, at);
      return;
    }
  } else {
    // The link is stored before QueueLink's item can be sent, because SendLinkItem sends nothing
    // without it.
    links.Set(source, peerId, same);
    QueueLink(source, graphKind, same);
  }
  HemNetMergeThread(s, at, same);
}

// Looks for a local thread that shows the same run as the received block and returns its id, or 0.
// A thread linked to the source is judged by its link alone; the rest are compared event by event,
// using just the fact events of the local thread.
uint16_t HemNetFindSameThread(const std::vector<uint8_t>& s, size_t at) {
  const ReceivedBlock b = ReadBlock(s, at);
  const Nx_ChanId_t source = HemSignalPeer(s);
  const HemNetLinkMap& links = HemNetState::Instance().LinksOf(b.graphKind);
  // Leading information events say nothing about the run and are passed over before the
  // comparison.
  size_t first = 0;
  while (first < b.events.size() && HemEvent::IsInformationKind(b.events[first].Cat)) ++first;
  Vect_thread& v = HemNetVectorOf(b.graphKind);
  for (int32_t index = 0; index < v.Count(); ++index) {
    const HemThread* t = v.At(index);
    if (const HemNetLink* l = links.LinkOfLocal(source, t->ThId)) {
      if (b.summary.ThId == 0 || l->peerId == b.summary.ThId) return t->ThId;
      continue;
    }
    const std::span<HemEvent> all = v.Events(index);
    const size_t fact = std::min<size_t>(static_cast<size_t>(std::max(t->fact, 0)), all.size());
    if (fact == 0) continue;
    size_t from = 0, matched = 0;
    bool same = false, started = false;
    // Received events are skipped until one matches; after that the first one without a match ends
    // the attempt. One match is enough if it is a station event or has the same position in both
    // lists. Otherwise all fact events must be matched: with two local facts at 0 and 1 that match
    // received events 1 and 2, the positions differ, but matched = 2 equals fact.
    for (size_t i = first; i < b.events.size() && !same; ++i) {
      size_t j = from;
      while (j < fact && !all[j].SameAs(b.events[i])) ++j;
      if (j == fact) {
        if (started) break;
        continue;
      }
      started = true;
      ++matched;
      if (all[j].IsStationEvent() || j == i) same = true;
      // The search goes on behind the last match, so events count only when they come in the same
      // order.
      from = j + 1;
    }
    if (same || matched == fact) return t->ThId;
  }
  return 0;
}

uint16_t HemNetCreateThread(const std::vector<uint8_t>& s, size_t at) {
  ReceivedBlock b = ReadBlock(s, at);
  // A thread is created only if it touches a station of this workstation and has at least two
  // events. 0 is returned otherwise, and also when the vector refuses it. ThreadSignalWouldAct
  // repeats these two tests.
  if (!TouchesOwnStation(b.events)) return 0;
  if (b.events.size() < 2) return 0;
  HemThread t;
  // A unit address of the peer's run binds the thread only when it names
  // a rolling unit here too; otherwise the thread stays unbound.
  t.PeDBA = b.summary.PeDBA;
  if (IsUnitAddress(t.PeDBA)) {
    CNetFuncSync model;
    if (!model.Open() || !UnitRecordHere(t.PeDBA)) t.PeDBA = -1;
  }
  // Comes after the unit address has been settled, because this call writes the train's
  // identification into the unit that PeDBA names.
  HemNetTakeIdentification(b.summary, t);
  t.flags_data |= TF_MUSNTTRANSFER;
  t.sum_T_stop = b.summary.sum_T_stop;
  t.sum_T_move = b.summary.sum_T_move;
  t.sum_L = b.summary.sum_L;
  t.ComingLate = b.summary.ComingLate;
  t.fact = b.fact;
  t.predict = static_cast<int32_t>(b.events.size()) - b.fact;
  // The thread borrows the events of `b`, which end with this function. After the append the work
  // goes on with `made`, the vector's own thread, and no longer with `t`.
  t.ArrayBody = b.events.data();
  Vect_thread& v = HemNetVectorOf(b.graphKind);
  const int32_t index = v.Append(t);
  if (index < 0) return 0;
  HemThread* made = v.At(index);
  HemRefreshThread(*made, TF_MUSNTTRANSFER);
  const uint16_t id = made->ThId;
  const Nx_ChanId_t source = HemSignalPeer(s);
  // Link first, then the notice to the source, then the other peers. The source gets the new id
  // instead of the thread it has just sent.
  HemNetState::Instance().LinksOf(b.graphKind).Set(source, b.summary.ThId, id);
  QueueLink(source, b.graphKind, id);
  for (const Nx_ChanId_t& p : PeersBut(source)) HemNetSendThread({b.graphKind, id}, p, false);
  return id;
}

bool HemNetMergeThread(const std::vector<uint8_t>& s, size_t at, uint16_t local) {
  const ReceivedBlock b = ReadBlock(s, at);
  Vect_thread& v = HemNetVectorOf(b.graphKind);
  const int32_t index = v.IndexOf(local);
  if (index < 0) return false;
  HemThread* t = v.At(index);
  bool changed = false;
  // A block without events changes neither identification nor events; the thread is then just
  // refreshed and the result is false.
  if (!b.events.empty()) changed = HemNetTakeIdentification(b.summary, *t);
  const std::span<HemEvent> mine = v.Events(index);
  // Both the number of fact events and the whole run must agree. The same events with another
  // split between fact and forecast count as different and are written anew.
  const bool sameEvents = t->fact == b.fact && std::equal(mine.begin(), mine.end(), b.events.begin(), b.events.end());
  if (!sameEvents && !b.events.empty()) {
    // The received run replaces the thread's: the peer's graph is the
    // newer one for the stations it serves.
    SetEvents(v, local, b.events, b.fact);
    changed = true;
  }
  // Looked up again by id, since the pointer from before SetEvents should not be relied on once
  // the events have been rewritten.
  t = v.FindById(local);
  if (!t) return false;
  HemRefreshThread(*t, TF_MUSNTTRANSFER);
  // Passing on nothing but real changes is what lets an update die out among linked workstations
  // instead of going round without end.
  if (changed)
    for (const Nx_ChanId_t& p : PeersBut(HemSignalPeer(s))) HemNetSendThread({b.graphKind, local}, p, false);
  return changed;
}

void HemNetOnThreadDelete(const std::vector<uint8_t>& s) {
  const uint16_t peerId = HemGetU16(s, 26);
  if (peerId == 0 || !GraphReady()) return;
  const int32_t kind = HemGetI32(s, 22);
  const Nx_ChanId_t source = HemSignalPeer(s);
  HemNetLinkMap& links = HemNetState::Instance().LinksOf(kind);
  const uint16_t local = links.LocalOf(source, peerId);
  if (local == 0) return;
  // The source's link is removed first, then the thread. The other peers are told with the local
  // id, which each of them translates through its own link.
  links.RemovePeerId(source, peerId);
  HemNetDropThread(HemNetVectorOf(kind), local, true);
  for (const Nx_ChanId_t& p : PeersBut(source)) HemNetThreadRemoved({kind, local}, p);
}

bool HemNetDropThread(Vect_thread& v, uint16_t thId, bool remove) {
  // With `remove` set the thread leaves the vector. Otherwise it stays and is normalized and
  // refreshed with a request to build its image.
  HemThread* t = v.FindById(thId);
  if (!t) return false;
  t->flags_data &= ~uint32_t(TF_NOT_IMAGE);
  t->flags_data |= TF_MUSNTTRANSFER;
  if (remove) {
    v.RemoveById(thId);
    return true;
  }
  int32_t spanStop = 0;
  HemNormalize(*t, nullptr, spanStop, t->LastChange);
  // Searched for again because normalizing may have removed the thread; the result is still true,
  // as the thread was there at the start.
  if ((t = v.FindById(thId))) HemRefreshThread(*t, TF_NEED_BUILD_IMAGE);
  return true;
}

bool HemThreadWriteEvent(HemThread& t, int32_t index, const HemEvent& e) {
  // An index equal to UsedEvents() is allowed and appends the event. At least one reserve place
  // must be left, as this function does not enlarge the body.
  if (index < 0 || index > t.UsedEvents() || t.reserv < 1) return false;
  HemInsertEventSlot(t, index);
  t.ArrayBody[index] = e;
  // An event on the edge of this workstation's area: the first or last fact
  // event, not a station event, with exactly one of its two stations here.
  const bool edge = index == 0 || index == t.fact - 1;
  // The comparison is true when just one of the two stations has flags here. A run between two own
  // stations, or between two foreign ones, is not marked.
  if (edge && !e.IsStationEvent() && ((HemNetStationFlags(e.ESR) != 0) != (HemNetStationFlags(e.Park) != 0)))
    t.ArrayBody[index].Ops |= kTeCrossesBorder;
  return true;
}

bool HemJoinThreads(uint16_t newId, uint16_t oldId) {
  if (!GraphReady() || newId == oldId) return false;
  Vect_thread& v = HEM_global().vReal;
  HemThread* old = v.FindById(oldId);
  HemThread* fresh = v.FindById(newId);
  if (!old || !fresh) return false;
  // The new thread takes over the old one's unit, identification, category and binding but keeps
  // its own events. The old thread is not removed here; HemNetOnEditThread does that afterwards.
  fresh->PeDBA = old->PeDBA;
  fresh->ident = old->ident;
  fresh->uCategory = old->uCategory;
  fresh->idBinded = old->idBinded;
  HemNetState& st = HemNetState::Instance();
  for (const HemNetPeer& p : st.Peers)
    if (const HemNetLink* l = st.RealLinks.LinkOfLocal(p.peer, oldId)) {
      // Copied out before the link is removed, because `l` points to the link that RemoveLocal
      // takes away. The peer's id then leads to the new thread, so later signals from that peer
      // find it.
      const uint16_t peerId = l->peerId;
      st.RealLinks.RemoveLocal(p.peer, oldId);
      st.RealLinks.Set(p.peer, peerId, newId);
    }
  HemRefreshThread(*fresh);
  return true;
}

void HemNetOnEditThread(const std::vector<uint8_t>& s) {
  if (!GraphReady()) return;
  const EditSlots slots = LocateEditSlots(s);
  if (!EditConcernsHere(s, slots)) return;
  const size_t* blockAt = slots.blockAt;
  const Nx_ChanId_t source = HemSignalPeer(s);
  uint16_t made[4] = {0, 0, 0, 0};
  // New threads are created before the old ones are touched, so that HemJoinThreads has both at
  // hand.
  for (int slot : {2, 3})
    if (blockAt[slot]) made[slot] = HemNetCreateThread(s, blockAt[slot]);
  HemNetState& st = HemNetState::Instance();
  const uint16_t old0 = st.RealLinks.LocalOf(source, HemGetU16(s, 26));
  const uint16_t old1 = st.RealLinks.LocalOf(source, HemGetU16(s, 30));
  // Slot 3 is preferred to slot 2 and the second old thread to the first. With new ids 41 and 42
  // and old ids 7 and 0, thread 42 takes over from 7, while 41 keeps its received identity.
  const uint16_t fresh = made[3] ? made[3] : made[2];
  const uint16_t old = old1 ? old1 : old0;
  if (fresh && old) HemJoinThreads(fresh, old);
  // Removal has to wait until after the join, which copies from the old thread. Links that the
  // join did not move are dropped here, for every peer.
  for (uint16_t id : {old0, old1})
    if (id) {
      HEM_global().vReal.RemoveById(id);
      for (const HemNetPeer& p : st.Peers) st.RealLinks.RemoveLocal(p.peer, id);
    }
  HemReplyEditOk(s);
}

void HemNetOnAutoPredict(const std::vector<uint8_t>& s) {
  // The menu command switches the option over, so it is sent only when the wanted state differs
  // from the present one.
  if (SwitchDiffers(s, kHemModeForecastLink)) SendMainCommand(kCmForecastLink);
}

void HemNetOnTrainPredict(const std::vector<uint8_t>& s) {
  if (SwitchDiffers(s, kHemModeForecastExchange)) SendMainCommand(kCmForecastExchange);
}

// --- warnings ---

namespace {

// Transfer order of the 97 bytes: {signal offset, record offset, length}.
struct Span3 {
  size_t to, from, n;
};
// The lengths add up to 97 and leave no gap on either side. One table serves both building and
// decoding, so the two cannot drift apart. Record bytes 12 and 13, for example, travel first, at
// signal offsets 22 and 23.
constexpr Span3 kTransfer[] = {{0, 12, 2}, {2, 14, 1}, {3, 0, 4}, {7, 4, 4}, {11, 15, 4}, {15, 19, 4}, {19, 8, 4}, {23, 23, 74}};
constexpr size_t kWarningAt = 22;
// Lies in the last span, where signal and record offsets are equal, so the same number serves for
// both.
constexpr size_t kTextRef = 70;

bool OwnStationListed(int32_t code) {
  if (code == 0) return false;
  for (const HemNetOwnStation& e : HemNetState::Instance().OwnStations)
    if (e.code == code) return true;
  return false;
}

}  // namespace

std::vector<uint8_t> HemWarningsBuildSignal(const WarningRecord& record, int32_t kind) {
  const std::string text = WarningCommentText(record);
  const size_t l = text.size();
  // The 97 record bytes start at 22, the text length is at 119 and the text at 123. A text of 10
  // bytes gives a signal of 135, with the text in bytes 123 to 132.
  std::vector<uint8_t> s = HemSignalHeader(kind, {}, static_cast<int32_t>(l), 125 + l);
  uint8_t rec[sizeof(WarningRecord)];
  std::memcpy(rec, &record, sizeof rec);
  for (const Span3& p : kTransfer) PutBytes(s, kWarningAt + p.to, rec + p.from, p.n);
  // No address of this process leaves it: whether a text follows.
  HemPutI32(s, kWarningAt + kTextRef, l > 0 ? 1 : 0);
  HemPutI32(s, 119, static_cast<int32_t>(l));
  PutBytes(s, 123, text.data(), l);
  return s;
}

void HemWarningsSendAll(const Nx_ChanId_t& channel) {
  // Goes by the table's present size and sends by id; an entry that cannot be read is skipped.
  for (size_t i = 0; i < WarningsTableCount(); ++i) {
    WarningEntry e{};
    if (WarningsTableAt(i, e)) HemWarningsTransmitTo(e.record.Id, NX_WARNING, channel);
  }
}

namespace {

// A received warning's record (its text block not yet made) and its place.
struct ReceivedWarning {
  WarningRecord w{};
  int32_t a = 0, b = 0;
  bool trainWarning = false;
  bool textFollows = false;
};

ReceivedWarning DecodeWarning(const std::vector<uint8_t>& s) {
  ReceivedWarning r;
  uint8_t rec[sizeof(WarningRecord)] = {};
  for (const Span3& p : kTransfer) GetBytes(s, kWarningAt + p.to, rec + p.from, p.n);
  r.textFollows = HemGetI32(s, kWarningAt + kTextRef) != 0;
  // The received word only says whether a text follows. It is cleared in the record, or it would
  // later be taken for the number of a comment block of this workstation.
  std::memset(rec + kTextRef, 0, 4);
  std::memcpy(&r.w, rec, sizeof r.w);
  r.a = StationValueToCode(r.w.EsrOne);
  r.b = StationValueToCode(r.w.EsrTwo);
  // A train's warning has both station fields zero and a nonzero word at signal offset 33, which
  // the transfer table puts into record bytes 15 to 18.
  r.trainWarning = r.w.EsrOne == 0 && r.w.EsrTwo == 0 && HemGetI32(s, kWarningAt + 11) != 0;
  return r;
}

bool WarningConcernsHere(const ReceivedWarning& r) {
  return r.trainWarning || OwnStationListed(r.a) || OwnStationListed(r.b);
}

}  // namespace

namespace {
// The road's row of the warning kinds: the place's stations, and whether
// reception would enter, change or cancel anything (a deletion needs a
// warning linked to the peer's).
std::vector<int32_t> HemWarningsStations(const std::vector<uint8_t>& s) {
  const ReceivedWarning r = DecodeWarning(s);
  // An empty list stands for "no station", which the table's rows for warnings admit on the
  // strength of the link alone.
  if (r.trainWarning) return {};
  return {r.a, r.b};
}

bool HemWarningsWouldAct(const std::vector<uint8_t>& s) {
  if (!GameSlots::AnyInstalled() || !ProfileReadBool("отладка", "ПриемПредупреждений", true)) return false;
  const ReceivedWarning r = DecodeWarning(s);
  if (!WarningConcernsHere(r)) return false;
  // A new or changed warning is worth handling as soon as it concerns this place. A deletion also
  // needs a link from the peer's id to a warning that still exists here.
  if (HemGetI32(s, 0) != NX_WARNING_DELETE) return true;
  WarningRecord have{};
  const uint16_t local = HemNetState::Instance().WarningLinks.LocalOf(HemSignalPeer(s), r.w.Id);
  return local != 0 && FindWarningById(have, local) >= 0;
}
}  // namespace

void HemWarningsReceive(const std::vector<uint8_t>& s) {
  if (!ProfileReadBool("отладка", "ПриемПредупреждений", true)) return;
  const int32_t kind = HemGetI32(s, 0);
  const ReceivedWarning r = DecodeWarning(s);
  if (!WarningConcernsHere(r)) return;
  const bool textFollows = r.textFollows;
  WarningRecord w = r.w;
  const int32_t l = HemGetI32(s, 119);
  if (textFollows && l > 0) {
    std::string text(static_cast<size_t>(l), '\0');
    GetBytes(s, 123, text.data(), text.size());
    // Cut at the first zero byte. If the announced length runs past the end of the signal,
    // GetBytes copies nothing and the text ends up empty.
    text.resize(std::strlen(text.c_str()));
    // From here on `w` refers to a comment block made for it. The paths that end without calling
    // ApplyWarning give it back through `release`.
    SetWarningCommentBlock(w, NewWarningComment(text));
  }
  const Nx_ChanId_t source = HemSignalPeer(s);
  HemNetLinkMap& links = HemNetState::Instance().WarningLinks;
  const uint16_t peerId = w.Id;
  uint16_t local = links.LocalOf(source, peerId);
  auto release = [&] {
    if (const uint32_t block = WarningCommentBlock(w)) ReleaseWarningComment(block);
  };
  if (local != 0) {
    WarningRecord have{};
    if (FindWarningById(have, local) >= 0) {
      // The id and the number of the text block differ between workstations even for the same
      // warning. The probe takes both from the local record so that they do not count as a
      // difference; the texts themselves are compared separately.
      WarningRecord probe = w;
      probe.Id = local;
      SetWarningCommentBlock(probe, WarningCommentBlock(have));
      if (WarningEquals(probe, have) && WarningCommentText(w) == WarningCommentText(have)) {
        release();
        return;
      }
    }
    // The peer's id is replaced by the local one before the record is applied, since the warning
    // is known here under that id.
    w.Id = local;
    if (kind == NX_WARNING_DELETE) CancelWarning(w);
    ApplyWarning(w, kWarningChangeOrCancel);
    return;
  }
  // No link leads from this peer's warning to a local one, so there is nothing to cancel and only
  // the text block has to be given back.
  if (kind == NX_WARNING_DELETE) {
    release();
    return;
  }
  // A local warning that is the received one: of its kind, at its place
  // and time; equal when every field (but its id and text block number)
  // and the text agree.
  uint16_t found = 0;
  bool equal = false;
  for (size_t i = 0; i < WarningsTableCount() && !found; ++i) {
    WarningEntry e{};
    if (!WarningsTableAt(i, e) || e.record.Type != w.Type || !WarningSamePlace(w, e.record)) continue;
    WarningRecord probe = w;
    probe.Id = e.record.Id;
    SetWarningCommentBlock(probe, WarningCommentBlock(e.record));
    // The first entry of the same type at the same place ends the search, whether or not it is
    // equal in the rest.
    found = e.record.Id;
    equal = WarningEquals(probe, e.record) && WarningCommentText(w) == WarningCommentText(e.record);
  }
  if (found) {
    if (equal) {
      release();
    } else {
      // Same type and place but different content: the local warning keeps its id and takes over
      // the received fields.
      w.Id = found;
      ApplyWarning(w, kWarningChangeOrCancel);
    }
    local = found;
  } else {
    // In a warning of type 4 this field holds the peer's id of a thread. It is translated through
    // the real-graph links and becomes 0 if that thread is not linked here.
    if (w.Type == 4) w.Vpas = HemNetState::Instance().RealLinks.LocalOf(source, static_cast<uint16_t>(w.Vpas));
    // Zeroed so that the peer's id is not taken for a local one; after a successful call the new
    // id is read back from the record.
    w.Id = 0;
    if (!ApplyWarning(w, kWarningNew)) return;
    local = w.Id;
  }
  // A local warning already linked to this source keeps its link. Otherwise the pair is stored and
  // the peer is told the local id under kind 4, so that a later change or deletion finds the
  // warning directly.
  if (local != 0 && !links.LinkOfLocal(source, local)) {
    links.Set(source, peerId, local);
    QueueLink(source, 4, local);
  }
}
