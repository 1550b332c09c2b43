#pragma once
// The train graph's side of the link between workstations: threads and
// warnings as they travel (the thread block, the warning signal), the
// checks of what may go to a peer and what this workstation may do, the
// full load of a peer, and the handlers of received threads, deletions,
// links, dispatcher edits and warnings. The queues, the access lists and
// the dispatch are below (Net/HemNetState.h); HemNetInstallGraphLink gives
// them this side's rows.
//
// Thread block (offsets from its start): +0 i32 graph kind, +4 u16 the
// receiver's id of the thread (0 when the sender knows none), +6 i32 number
// of events n, +10 the 185-byte summary, +195 n events of 27 bytes, then 27
// spare bytes. Layouts: vel/HemWindow/README.md.
//
// Everything here runs on the GUI thread.
#include <cstdint>
#include <span>
#include <vector>

#include "Net/HemNetState.h"
#include "qzlib/WarningRecord.h"

class HemThread;
struct HemEvent;
class Vect_thread;

inline constexpr size_t kHemBlockHead = 195;
inline constexpr size_t kHemEventBytes = 27;
// The flags of a thread that travel with it.
inline constexpr uint32_t kHemNetFlags = 0x012E004C;

// The thread's summary as it travels (block +10, 185 bytes): the one list
// of its fields, written by HemNetThreadBlock and read by the handlers.
#pragma pack(push, 1)
struct HemNetThreadSummary {
  uint8_t ident[94];     // the train's identification (HemTrainIdent)
  uint16_t ThId;         // the sender's id of the thread
  int32_t PeDBA;         // the unit's address in the sender's run
  uint32_t flags;        // flags_data ANDed with kHemNetFlags
  int32_t sumStop;
  int32_t sumMove;
  int32_t sumL;
  int32_t spare;         // 0
  int32_t comingLate;
  uint32_t category;
  uint16_t idBinded;     // the bound normative thread's id
  int32_t fact;          // fact events
  int32_t predict;       // predicted events
  uint8_t forecast[47];  // the attached block, bytes 9-12 and 31-34 as 0
};
#pragma pack(pop)
static_assert(sizeof(HemNetThreadSummary) == 185);

// Registers this side's rows with the link and the graph's change hooks.
void HemNetInstallGraphLink();
// The link's line for the end of an unattended run (the program's trace):
// its tracking server, the trains of the executed graph, the last progress
// of a load and the warnings in force.
void TraceTrainGraphLink();

// The vector of a graph kind: 8 normative, 16 ASOUP, else the executed one.
Vect_thread& HemNetVectorOf(int32_t graphKind);

// The thread as it travels, with `events` (all used ones, or the fact ones
// of an edit).
std::vector<uint8_t> HemNetThreadBlock(const HemThread& t, std::span<const HemEvent> events, int32_t graphKind,
                                       uint16_t peerThId);

bool HemNetThreadAllowed(const HemNetThreadRef& ref, const Nx_ChanId_t& channel);
void HemNetSendThread(const HemNetThreadRef& ref, const Nx_ChanId_t& channel, bool load);
void HemNetThreadChanged(const HemNetThreadRef& ref);
void HemNetAnnounceThread(Vect_thread& v, uint16_t thId);
void HemNetThreadRemoved(const HemNetThreadRef& ref, const Nx_ChanId_t& channel);
// The graph kinds of the mask sent to a peer with progress, in the order
// of "ПорядокПередачиГИД".
void HemNetSendGraph(const Nx_ChanId_t& peer, int32_t graphKind);

bool HemThreadEditAllowed(uint16_t thId);
bool HemThreadActAllowed(uint16_t thId);
bool HemNetForecastAllowed();

// Received signals (their source channel at +4, +8; lengths checked).
void HemNetOnThreadLink(const std::vector<uint8_t>& s);
void HemNetOnThreadList(std::vector<uint8_t>& s);
void HemNetOnThreadDelete(const std::vector<uint8_t>& s);
void HemNetOnEditThread(const std::vector<uint8_t>& s);
// A peer's forecast switches (NX_REQUEST_AUTOPREDICT, NX_REQUEST_TRAINPREDICT):
// when the parameter differs from the option here, the main menu's command
// that switches it is sent to the main window.
void HemNetOnAutoPredict(const std::vector<uint8_t>& s);
void HemNetOnTrainPredict(const std::vector<uint8_t>& s);
// The summary's identification, the travelling flags and the attached
// block into a local thread; whether any of them changed. A thread bound to
// a rolling unit of this run's record store gives the unit the train number.
bool HemNetTakeIdentification(const HemThread& summary, HemThread& t);
// From a block at `at` of the signal: a new local thread (its id, 0 when
// none was kept), a merge into `local`, the local thread that is the
// received one (0 none).
uint16_t HemNetCreateThread(const std::vector<uint8_t>& s, size_t at);
bool HemNetMergeThread(const std::vector<uint8_t>& s, size_t at, uint16_t local);
uint16_t HemNetFindSameThread(const std::vector<uint8_t>& s, size_t at);
bool HemNetDropThread(Vect_thread& v, uint16_t thId, bool remove);
// Writes `e` into a new slot at `index` and marks an event on the edge of
// this workstation's area.
bool HemThreadWriteEvent(HemThread& t, int32_t index, const HemEvent& e);
// The new thread takes the old one's place: its unit, identification and
// links; the caller removes the old one.
bool HemJoinThreads(uint16_t newId, uint16_t oldId);

// Warnings.
void HemWarningsSendAll(const Nx_ChanId_t& channel);
std::vector<uint8_t> HemWarningsBuildSignal(const WarningRecord& record, int32_t kind);
void HemWarningsReceive(const std::vector<uint8_t>& s);
