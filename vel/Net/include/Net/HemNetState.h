#pragma once
// The train-graph link between workstations: its state (`HemNetState`), the
// settings lists that fill it ([СвязьГИД] "Запрос" and "Полномочия", and the
// station-range lists of the graph's settings), the rights this workstation
// has on stations, the per-peer send queues of train-graph signals and the
// dispatch of a received signal.
//
// Signal layout (little-endian): +0 i32 kind, +4 u32 peer address, +8 u16
// peer port (the receiver writes the channel the signal came from there),
// +10 i32 format 2, +14 i32 sequence, +18 i32 parameter, +22 data. The
// formats are in vel/Net/README.md.
//
// Everything here runs on the GUI thread.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Net/NxConn.h"

// Signal kinds.
enum : int32_t {
  NX_ACCESSCODE_LIST = 1,
  NX_THREAD_LINK = 2,
  NX_THREAD_LIST = 3,
  NX_THREAD_DELETE = 4,
  NX_THESAME_THREAD = 5,
  NX_CHANGE_ACCESSCODELIST = 6,
  NX_FULL_LOAD = 7,  // stays inside the send queue, never sent
  NX_WARNING = 10,
  NX_WARNING_DELETE = 11,
  NX_DISPLAY_INFO = 12,
  NX_REQUEST_INFO = 13,
  NX_THREAD_EDIT_OK = 14,
  NX_THREAD_EDIT_NO = 15,
  NX_NX_EDITTHREAD_CREATE = 16,
  NX_EDITTHREAD_CONTINUE = 17,
  NX_EDITTHREAD_DELETE = 20,
  NX_EDITTHREAD_ATTACH = 21,
  NX_EDITTHREAD_TEAR = 22,
  NX_REQUEST_RECALCPREDICT = 23,
  NX_REQUEST_AUTOPREDICT = 24,
  NX_REQUEST_AUTOBLPREDICT = 25,
  NX_THREAD_LOAD = 26,
  NX_REQUEST_TRAINPREDICT = 27,
};

// Request bits ("Запрос") and graph kinds of a thread reference.
enum : uint32_t {
  NX_REAL = 0x01,
  NX_WAYUSED = 0x02,
  NX_WARNING_BIT = 0x04,
  NX_NORMGRA = 0x08,
  NX_ASOUP = 0x10,
  NX_ALL = 0x3F,
};

inline constexpr size_t kHemSignalHeader = 22;
inline constexpr int32_t kHemProgressEnd = 0x7FFFFFFF;

struct HemNetPeer {
  Nx_ChanId_t peer;
  uint32_t requestMask = 0;
};

struct HemNetOwnStation {
  int32_t code = 0;
  int32_t flags = 0;
  bool operator==(const HemNetOwnStation&) const = default;
};

struct HemNetPeerStation {
  int32_t code = 0;
  int32_t flags = 0;
  Nx_ChanId_t peer;
};

// A station of a station-range list and whether it is included.
struct HemStationRange {
  int32_t code = 0;
  int32_t included = 0;
  bool operator==(const HemStationRange&) const = default;
};

struct HemNetThreadRef {
  int32_t graphKind = 0;
  uint16_t thId = 0;
  bool operator==(const HemNetThreadRef&) const = default;
};

// One queued signal.
struct HemNetSendItem {
  int32_t sequence = 0;
  int32_t kind = 0;
  Nx_ChanId_t target;
  int32_t format = 2;
  HemNetThreadRef thread;
  uint32_t extra32 = 0;
  uint16_t extra16 = 0;
  // The prepared signal; empty until first built.
  std::vector<uint8_t> signal;
};

// The send queue of one peer and the items sent to it that may still be
// confirmed or refused.
struct HemNetPeerQueue {
  int32_t counter = 0;
  std::deque<HemNetSendItem> queue;
  std::deque<HemNetSendItem> sent;
  Nx_ChanId_t channel;
};

// Links between a peer's thread ids (or warning ids) and the local ones.
struct HemNetLink {
  Nx_ChanId_t peer;
  uint16_t peerId = 0;
  uint16_t localId = 0;
};
class HemNetLinkMap {
 public:
  // The local id linked to the peer's id on that channel, or 0.
  uint16_t LocalOf(const Nx_ChanId_t& peer, uint16_t peerId) const;
  // The link of a local id on that channel, or null.
  const HemNetLink* LinkOfLocal(const Nx_ChanId_t& peer, uint16_t localId) const;
  // Sets the local id of the peer's id (adds the link when it is missing).
  void Set(const Nx_ChanId_t& peer, uint16_t peerId, uint16_t localId);
  // Removes the link of a local id on the channel; whether one went.
  bool RemoveLocal(const Nx_ChanId_t& peer, uint16_t localId);
  // Removes the link of a peer's id; whether one went.
  bool RemovePeerId(const Nx_ChanId_t& peer, uint16_t peerId);
  void RemovePeer(const Nx_ChanId_t& peer);
  void Clear() { links_.clear(); }
  const std::vector<HemNetLink>& Links() const { return links_; }

 private:
  std::vector<HemNetLink> links_;
};

// The result of a settings list: the error text (settings file, section,
// key named) when the list is wrong.
struct HemListResult {
  bool ok = true;
  std::string error;
};

// The stations from a to b in order (the topology's route), empty when none.
using HemNetRoute = std::function<std::vector<int32_t>(int32_t, int32_t)>;

class HemNetState {
 public:
  static HemNetState& Instance();

  HemNetLinkMap RealLinks;     // graph kinds 1 and 2
  HemNetLinkMap NormLinks;     // 8
  HemNetLinkMap AsoupLinks;    // 16
  HemNetLinkMap WarningLinks;  // 4, between warning ids
  std::vector<HemNetPeer> Peers;             // sorted by address, port
  std::vector<HemNetPeerQueue> SendQueues;   // sorted by address, port
  std::vector<HemNetOwnStation> OwnStations; // sorted by code
  std::vector<HemNetPeerStation> PeerStations;  // sorted by code, address, port
  uint32_t RequestMask = 0;
  uint32_t RoleMask = 0;
  // The items waiting in all send queues at the last send-more notice
  // ("QueueSend" of the status line).
  size_t QueuedTotal = 0;
  // The last progress value a peer's load reported (0 none yet) and the
  // last tracking server this workstation had.
  int32_t LastProgress = 0;
  Nx_ChanId_t LastTracking;
  // The graph kind the download window last showed (0 none); a load that
  // begins with it keeps the window's first caption.
  int32_t DownloadKind = 0;

  // Empties every list and mask.
  void Clear();
  // The link map of a graph kind.
  HemNetLinkMap& LinksOf(int32_t graphKind);

  // Whether a role is given, and whether it is the tracking server's.
  bool HasRole() const { return !OwnStations.empty(); }
  bool IsTrackingServer() const { return (RoleMask & 0x01) != 0; }
  // No own stations, or the tracking role: this workstation sends the
  // full load and the forecast switches to its peers.
  bool Leads() const { return OwnStations.empty() || IsTrackingServer(); }

  // [СвязьГИД] "Запрос" (the value as read, default "{NX_ALL}"); skipped
  // when the mask is set already.
  HemListResult ParseRequests(const std::string& value);
  // [СвязьГИД] "Полномочия"; skipped when the own stations are set
  // already. `exchangeServer`: the workstation is a networked game's server.
  HemListResult ParseRights(const std::string& value, const HemNetRoute& route, bool exchangeServer);
  // A station-range list ("Станции_без_ТС" and the like): emptied first;
  // `filled` false for an empty value.
  static HemListResult ParseStationList(const std::string& value, const char* section, const char* key,
                                        std::vector<HemStationRange>& list, const HemNetRoute& route,
                                        bool* filled = nullptr);

  const HemNetPeer* FindPeer(const Nx_ChanId_t& peer) const;
  HemNetPeerQueue* FindQueue(const Nx_ChanId_t& peer);
  HemNetPeerQueue& QueueOf(const Nx_ChanId_t& peer);
  // The peer's request mask: 0x3F for the null channel, 0 for a peer that
  // sent none.
  uint32_t RequestMaskOf(const Nx_ChanId_t& peer) const;
  void SetPeer(const Nx_ChanId_t& peer, uint32_t requestMask);
  // Whether a logged kind of bad signal from the peer was logged already.
  bool FirstBadSignal(const Nx_ChanId_t& peer, int32_t kind);

 private:
  std::vector<std::pair<Nx_ChanId_t, int32_t>> badLogged_;
};

// Parses a rights list element (behind a role's colon) from `pos`; returns
// the token that ended it: '+', '}' or 0 for another. An error sets
// `result`.
char IniListParser(const std::string& text, size_t& pos, int32_t roleValue, const HemNetRoute& route,
                   HemListResult& result);

// Reads "Запрос" and "Полномочия" when [ГИД] "лист" has a value; the
// error of a wrong list, to stop the start-up with.
HemListResult HemNetLoadLinkSettings(const HemNetRoute& route, bool exchangeServer);

// The role bits of a station here (0 for 0 or a station not listed).
int32_t HemNetStationFlags(int32_t code);
bool HemNetAllowed(int32_t a, int32_t b);
bool HemTrackingServerKnown();
bool HemTrackingServerChannel(Nx_ChanId_t& channel);
// One line of what the link holds now (the end of an unattended run writes
// it to the peer trace): the tracking server, the train numbers of the
// executed graph's threads, the last progress and the warnings in force.
std::string HemNetLinkSummary(const std::vector<int32_t>& trains, size_t warnings);

// The send queues.
bool HemNetQueueSignal(const Nx_ChanId_t& channel, HemNetSendItem item);
void HemNetQueueSimple(const Nx_ChanId_t& channel, int32_t kind);
void HemNetBroadcastSimple(int32_t kind);
void HemNetPump(HemNetPeerQueue& queue, NxConnInterface& out);
// Queues the access-code list of the own stations for the peer.
void HemSendAccessCodeList(const Nx_ChanId_t& peer, int32_t kind);
// Queues NX_THREAD_EDIT_OK for the request's peer with its sequence.
void HemReplyEditOk(const std::vector<uint8_t>& request);
void HemNetEditConfirmed(HemNetPeerQueue& queue, int32_t sequence);
void HemNetEditRefused(HemNetPeerQueue& queue, int32_t sequence);
// Queues the full-load progress signal {graph kind, done, all}.
void HemNetQueueProgress(const Nx_ChanId_t& channel, int32_t graphKind, int32_t done, int32_t all);

// The notices of the peer exchange.
bool HemAcceptSignal(const Nx_ChanId_t& peer);
void HemSendPump(const Nx_ChanId_t& peer, NxConnInterface& out);
bool HemPeerLost(const Nx_ChanId_t& peer);
// What the connect notice queues for a train-graph peer.
void HemNetPeerConnected(const Nx_ChanId_t& peer);

// Whether a received signal's length fits its kind (checked before any of
// its fields is read).
bool HemNetSignalLengthOk(const uint8_t* data, size_t size);
// NX_ACCESSCODE_LIST: the source channel becomes a peer of the link (its
// request mask 0) with the stations and roles it lists; a tracking server's
// first list with new stations empties the graph's vectors once and
// switches the observers of its stations off. NX_CHANGE_ACCESSCODELIST:
// the listed stations' roles replaced or added, the observers switched.
void HemNetOnAccessCodeList(const std::vector<uint8_t>& signal);
void HemNetOnChangeAccessCodeList(const std::vector<uint8_t>& signal);
// NX_REQUEST_INFO: the source channel's request mask (the parameter) in
// `HemNetState::Peers`.
void HemNetOnRequestInfo(const std::vector<uint8_t>& signal);
// Handles one received signal (its channel written at +4, +8 already).
void HemNetDispatch(std::vector<uint8_t>& signal);

// The start-up check and the waiting window of a lost tracking server.
bool HemLinkStartCheck();
void HemLinkWaitWindow(bool show);
bool HemLinkWaitWindowShown();
// The download window of a full load from the tracking server: a progress
// dialog (template 22004) on the main window's MDI client, opened by the
// first progress step of a load and closed by the last one ({kind,
// 0x7FFFFFFF, 0x7FFFFFFF}, also given when the tracking server's peer is
// lost), after which the graph's window repaints. Its caption follows the
// graph kind being loaded (the real, normative and ASOUP marks' captions of
// vel/CommandIds.h, the waiting window's for any other); the gauge shows
// done × 1000 / all per mille. The end closes the waiting window too.
// NX_DISPLAY_INFO (kind at +22, done at +26, all at +30) closes the waiting
// window first.
void HemNetOnDisplayInfo(const std::vector<uint8_t>& signal);
void HemNetDownloadProgress(int32_t graphKind, int32_t done, int32_t all);
// Whether the download window is open; the graph's periodic tasks wait
// while it is.
bool HemNetLoadInProgress();
// The download window, or none.
class TVectDialog* HemNetDownloadWindow();
// Closes and deletes the window without the end of the load (the game's
// lists emptied).
void HemNetCloseDownloadWindow();
// The per mille a step shows: done × 1000 / all in 64 bits, 1000 for an
// empty load, clamped to 0..1000.
int32_t HemNetProgressPerMille(int32_t done, int32_t all);
// The caption's text id of a graph kind.
uint32_t HemNetDownloadCaption(int32_t graphKind);

// What the train graph above this library does with signals of its kinds:
// one row per kind, registered by the graph's start-up
// (HemNetInstallGraphLink). `receive` takes a signal whose length was
// checked; `send` builds an item's signal into `out` and answers 1 sent,
// 0 done without sending, -1 not done (tried again at the next pump).
struct HemNetKindRow {
  void (*receive)(std::vector<uint8_t>& signal) = nullptr;
  int (*send)(HemNetSendItem& item, std::vector<uint8_t>& out) = nullptr;
};
void HemNetSetKindRow(int32_t kind, const HemNetKindRow& row);
const HemNetKindRow* HemNetKindRowOf(int32_t kind);
// The graph's part of a full load (the threads and warnings by the mask)
// and whether the graph is set up; set by the graph's start-up.
struct HemNetGraphLoad {
  bool (*graphReady)() = nullptr;
  void (*loadGraph)(const Nx_ChanId_t& peer, uint32_t mask) = nullptr;
  // The observers: switch a station's (code 0: every station's) own
  // observation on or off when a tracking server serves it.
  void (*stationTracked)(int32_t code, bool on) = nullptr;
  // The graph's vectors emptied when a tracking server brings stations.
  void (*clearGraph)(bool warnings) = nullptr;
  // The graph's window repainted after a full load.
  void (*repaintGraph)() = nullptr;
  // The train graph's option word.
  uint32_t (*options)() = nullptr;
  // The signal of a warning (kind 10 or 11), empty when it does not exist.
  std::vector<uint8_t> (*warningSignal)(uint16_t id, int32_t kind) = nullptr;
};
void HemNetSetGraphLoad(const HemNetGraphLoad& load);
// Through the row above: a station's (0: every station's) own observation.
void HemNetStationTracked(int32_t code, bool on);
bool HemNetLoadPeer(const Nx_ChanId_t& channel);
bool HemNetGraphReady();
void HemNetLoadGraph(const Nx_ChanId_t& peer, uint32_t mask);
uint32_t HemNetGraphOptions();
void HemNetRepaintGraph();
std::vector<uint8_t> HemNetWarningSignal(uint16_t id, int32_t kind);

// Warnings: queued for one peer, or every peer for the null channel; the
// send step of their items (1 sent, 0 done without sending).
void HemWarningsTransmitTo(uint16_t id, int32_t kind, const Nx_ChanId_t& channel);
int HemWarningsSendStep(HemNetSendItem& item, std::vector<uint8_t>& out);

// Signal bytes.
void HemPutI32(std::vector<uint8_t>& b, size_t at, int32_t v);
void HemPutU16(std::vector<uint8_t>& b, size_t at, uint16_t v);
int32_t HemGetI32(const std::vector<uint8_t>& b, size_t at);
uint16_t HemGetU16(const std::vector<uint8_t>& b, size_t at);
// A header of `size` bytes: kind, the target, format 2, parameter.
std::vector<uint8_t> HemSignalHeader(int32_t kind, const Nx_ChanId_t& target, int32_t parameter, size_t size);
Nx_ChanId_t HemSignalPeer(const std::vector<uint8_t>& signal);
