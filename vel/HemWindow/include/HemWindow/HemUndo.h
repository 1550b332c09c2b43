#pragma once
// The undo of the dispatcher's edits of whole threads of vReal (attach,
// tear, delete). Each edit is one record: copies of the threads as they
// were before it go into the before store `vPrev`, copies of the threads it
// produced into the after store `vResult`, and the live peer links of the
// before threads into `vLink`. The records, newest last, form the undo list
// of the game's graph. With a peer link every recorded edit and every undo
// goes to the peers as its NX_EDITTHREAD_* signal, and the newest record
// stays unsettled (every graph-editing command disabled) until the peer
// answers: an acceptance settles it, a refusal rolls the edit back.
//
// The list's operations belong to the graph object of the game but live
// here, beside the peer link they reach. A record names threads only by
// ThId: each step looks them up again.
//
// Everything here runs on the GUI thread.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Hem/Idtf.h"
#include "Hem/VectThread.h"
#include "Net/HemNetState.h"

class HemThread;
struct HemEvent;

// Bits of `HemUndoRecord::undoFlags`.
enum : uint32_t {
  US_SETTLED = 0x1,  // needs no peer's answer
  US_INVERSE = 0x2,  // undoes the record before it in the list
  US_NOUNDO = 0x4,   // not undoable: saves nothing, never listed
};

// Kinds of edit.
enum : uint32_t {
  kUndoNone = 0,
  kUndoCreate = 1,    // both attached threads were the selected threads
  kUndoContinue = 2,  // one of them was
  kUndoAttach = 3,
  kUndoTear = 4,
  kUndoDelete = 7,
};

inline constexpr size_t kUndoDescriptionBytes = 28;

// One undo record, a plain value of 40 bytes. Group 1 = the before pairs
// (ThId in vReal, its copy in vPrev), group 2 = the after pairs (ThId in
// vReal, its copy in vResult); a pair is set when both words are non-zero.
struct HemUndoRecord {
  uint32_t reserved0;
  uint32_t reserved1;
  uint32_t opNumber;  // sequence of the edit signal last sent for it
  uint32_t kind;
  uint16_t prevId1;
  uint16_t prevCopy1;
  uint16_t prevId2;
  uint16_t prevCopy2;
  // The after ids are ThIds like the others; held unsigned so that an id
  // above 0x7FFF stays an id.
  uint16_t resultId1;
  uint16_t resultCopy1;
  uint16_t resultId2;
  uint16_t resultCopy2;
  int32_t cnt_link;  // entries of vLink saved for this record
  uint32_t undoFlags;

  HemUndoRecord& Init(uint32_t editKind);
  // Copies of up to two threads of vReal into the group's store.
  bool SaveOperation(int32_t group, uint16_t a, uint16_t b);
  // A copy of one thread limited to the stay of event `eventIndex`.
  bool SaveThreadEdit(int32_t group, uint16_t thId, int32_t eventIndex);
  // Adds a copy of `t` with `facts` to the group's store; its ThId in `copy`.
  bool CopyThread(int32_t group, const HemThread& t, std::span<const HemEvent> facts, uint16_t& copy);
  void SaveLinks();
  bool IsValid() const;
  bool Apply(bool restoreLinks);
  bool RestoreBefore();
  bool RestoreThread(uint16_t copy, uint16_t thId);
  bool CarryNewEvents();
  void RemoveResults();
  bool RestoreLinks();
  bool BuildInverse(HemUndoRecord& inverse);
  void Discard();
  std::array<uint8_t, kUndoDescriptionBytes> Describe() const;
  // The send item of the edit signal; false when no payload can be built.
  bool FillSignal(HemNetSendItem& item) const;
  void ReportError(int32_t code, int32_t group, uint16_t thId) const;

  bool Names(uint16_t thId) const {
    return thId != 0 && (thId == prevId1 || thId == prevId2 || thId == resultId1 || thId == resultId2);
  }

 private:
  uint16_t& Id(int32_t group, int i);
  uint16_t& Copy(int32_t group, int i);
  uint16_t Id(int32_t group, int i) const { return const_cast<HemUndoRecord*>(this)->Id(group, i); }
  uint16_t Copy(int32_t group, int i) const { return const_cast<HemUndoRecord*>(this)->Copy(group, i); }
  bool PairSet(int32_t group, int i) const { return Id(group, i) != 0 && Copy(group, i) != 0; }
  bool AnyPairBusy(int32_t group) const;
  // Nothing of the record's stores is missing and no ThId it would
  // restore is in vReal: Apply will not stop half-way.
  bool CanRestore() const;
};
static_assert(sizeof(HemUndoRecord) == 40);

// The undo list of the game's graph and its stores.
class HemUndoList {
 public:
  HemUndoList();
  HemUndoList(const HemUndoList&) = delete;
  HemUndoList& operator=(const HemUndoList&) = delete;

  void PushUndo(const HemUndoRecord& record);
  bool Undo();
  bool IsUndoSettled() const;
  bool IsInPendingEdit(uint16_t thId) const;
  void ConfirmUndo(int32_t number);
  void RejectUndo(int32_t number);
  void PurgeUndo();
  int32_t DropDependentUndo(const HemUndoRecord& record, int32_t index);
  int32_t DropUndoOfThread(uint16_t thId, int32_t index);

  bool Empty() const { return records.empty(); }
  // Every record and its copies and links gone.
  void Clear();

  // Copies in the stores take ids of their own.
  Idtf_t copyIds;
  Vect_thread vPrev{copyIds};
  Vect_thread vResult{copyIds};
  std::vector<HemNetLink> vLink;
  std::vector<HemUndoRecord> records;  // newest last
  // The trace lines of the undo written in this game, newest last.
  std::vector<std::string> traceLines;
  // Told apart in the send queues, where equal items are merged.
  uint32_t editCounter = 0;

 private:
  void RemoveAt(int32_t index);
};

// The undo list of the game in hand.
HemUndoList& HemUndo();

// A peer link is up: a peer of the list is connected and asks for the
// executed graph (bit 0x1).
bool HemPeerLinkActive();
// The payload of an edit signal: the 22-byte head, the description, then
// each set pair's saved copy (prevId1, prevId2, resultId1, resultId2) as a
// thread block carrying the pair's ThId; empty when a copy is missing.
std::vector<uint8_t> HemNetEditPayload(const HemUndoRecord& record);
// Queues the record's edit signal for every peer; `opNumber` takes the
// sequence of the last one queued. Nothing without a payload or a peer.
void HemNetSendEdit(HemUndoRecord& record);
// The peer's answers to an edit (signals 14 and 15).
void HemEditConfirmed(std::vector<uint8_t>& signal);
void HemEditRejected(std::vector<uint8_t>& signal);

// Where the events of `y` that `x` lacks begin (an index into y), or -1.
int32_t HemThreadFindTail(const HemThread* x, const HemThread* y);
// Thread `a` of vReal goes on with thread `b`'s fact events from `from`
// and takes b's unit.
void HemThreadMergeTail(uint16_t a, uint16_t b, int32_t from);
void HemThreadJoinTail(const HemThread* x, const HemThread* y);
// The signal code of an edit kind (0 for none).
int32_t HemUndoKindSignal(uint32_t kind);
