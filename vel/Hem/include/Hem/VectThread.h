#pragma once
// One set of train-graph threads: the thread records and one shared array
// of all their events. A thread's events are a contiguous run of the shared
// array: its `fact` fact events, its `predict` predicted events, then
// `reserv` zero-filled spare slots; the runs follow each other in the order
// of the threads, so thread i's first event is at
//   first_idx(i) = first_idx(i-1) + fact(i-1) + predict(i-1) + reserv(i-1).
// Growing one thread's reserve moves the events of the later threads; their
// stored `first_idx` go stale and are recomputed on their next access
// (`EventBase`), which every read of a thread goes through (`At`).
//
// A thread's cached address of its first event (`ArrayBody`) is valid until
// the next change of the shared array.
//
// The image elements of the drawing are not kept yet: a thread has no image
// (`Image` null, `imcount` and `imreserv` 0).
#include <climits>
#include <cstdint>
#include <ctime>
#include <functional>
#include <span>
#include <vector>

#include "Hem/HemRecords.h"

class Idtf_t;

class Vect_thread {
 public:
  // Threads added without an id get one from `ids`.
  explicit Vect_thread(Idtf_t& ids);
  Vect_thread(const Vect_thread&) = delete;
  Vect_thread& operator=(const Vect_thread&) = delete;

  int32_t Count() const { return static_cast<int32_t>(threads_.size()); }
  int32_t EventCount() const { return static_cast<int32_t>(events_.size()); }
  // The bytes the vector stands for in the graph's accounts: 225 a thread,
  // 65 an image element, 27 an event slot.
  int64_t MemorySize() const;
  // Drops what lies before `before`, the oldest moment the graph keeps:
  // each thread answers its trim (HemTrimBefore): its reserve goes (1), the
  // thread goes (2), or it stays (0); a thread that should go but stays is
  // logged.
  void WipeOldest(time_t before);

  // The thread at `index` with its event base and address brought up to
  // date; a bad index is an impossible state (fatal stop).
  HemThread* At(int32_t index);
  HemThread* AtChecked(int32_t index);
  // The used events of the thread at `index`.
  std::span<HemEvent> Events(int32_t index);

  HemThread* FindById(uint16_t id);
  int32_t IndexOf(uint16_t id) const;
  int32_t IndexOfPe(int32_t pe) const;
  // The thread whose used events hold shared-array index `eventIndex`, or -1.
  int32_t ThreadOfEventIndex(int32_t eventIndex);
  // The shared-array index of thread `index`'s first event; the array's
  // size for an index at or past the last thread.
  int32_t EventBase(int32_t index);
  int32_t EventBaseBound() const { return eventBound_; }

  // Appends `r` with a new id and copies its used events (read from its
  // `ArrayBody`) to the end of the shared array; `r` gets no spare slots.
  // -1 and nothing added when no id is left.
  int32_t Append(const HemThread& r);
  // As Append, marking the image to be built and refreshing the thread.
  int32_t Add(const HemThread& r);
  // `r` without an id goes through Add. With `keepId` an id already in
  // this vector gives -1. Otherwise `r` is appended with its id, without
  // events (its counts are set to 0: the caller appends the events).
  int32_t AddRaw(const HemThread& r, bool keepId);
  // Gives thread `index`, which has no used events yet (a record added by
  // AddRaw), `events` as its used events, the first `factCount` of them
  // fact events and the rest predicted. False, changing nothing, when the
  // thread has events already or `factCount` is outside 0..events.size().
  bool LoadEvents(int32_t index, std::span<const HemEvent> events, int32_t factCount);
  void RemoveAt(int32_t index);
  // A unit `newUnit` divides from `oldUnit` at the station way
  // `stationObject`: the new unit's thread takes the old thread's events
  // from its last start or pass on that way (a pass becomes a stop and a
  // start); the old thread ends with an open-end disformation at `now`.
  // False, changing nothing, when the old unit has no thread or none of its
  // starts or passes lies on that way. (Hem/HemReport.h)
  bool SplitOffUnit(int32_t newUnit, int32_t oldUnit, uint32_t stationObject, time_t now);
  // Removes the thread with `id` when there is one; answers 0.
  uint16_t RemoveById(uint16_t id);
  // The threads and events of `from`, without their images, regions and
  // special-information items; nothing when `from` never held a thread.
  void CopyFrom(const Vect_thread& from);
  void Clear(bool freeImages);

  // Grows (or, negative, shrinks) the spare slots of thread `index` by `n`.
  void GrowEventReserve(int32_t index, int32_t n);
  // `n` when the thread has `n` spare slots already; else grows by the
  // missing amount and answers 0.
  int32_t EnsureEventReserve(int32_t index, int32_t n);

  // The earliest moment of the shared array, spare slots included; INT_MAX
  // when it is empty.
  time_t EarliestMoment() const;

  // Called with each thread before it leaves the vector (the graph object
  // clears its selections of it).
  void SetRemovalObserver(std::function<void(const HemThread&)> observer) { onRemove_ = std::move(observer); }

  // Every id in use, in thread order.
  template <class F>
  void ForEachId(F&& f) const {
    for (const HemThread& t : threads_) f(t.ThId);
  }

 private:
  int32_t AppendThread(HemThread t, const HemEvent* events, int32_t count);
  void CheckThreadIndex(int32_t index, int line) const;

  Idtf_t& ids_;
  std::vector<HemThread> threads_;
  std::vector<HemEvent> events_;
  // Highest thread index whose stored first_idx is known to be right.
  int32_t eventBound_ = 0;
  // Whether the vector ever held a thread (the copy of one that never did
  // changes nothing).
  bool hasBlock_ = false;
  std::function<void(const HemThread&)> onRemove_;
};

// The refresh that follows every change of a thread: the image is to be
// built (unless it is to be erased), the accounting mark asked for an
// accountable thread, the moment of the change noted and the "not to the
// peers" mark of the change dropped.
void HemRefreshThread(HemThread& t, uint32_t extraFlags = 0);

// The train-graph link's view of thread changes: `changed` after every
// refresh of a thread, `removed` before a thread leaves a vector. Set once
// by the link's start-up; without it nothing is told. `announce` is false
// for a change the peers must not hear of: one marked TF_MUSNTTRANSFER (a
// change made for a peer's sake), a thread whose image is being erased, or
// one with at most one event.
struct HemThreadNetHooks {
  void (*changed)(const HemThread& t, bool announce) = nullptr;
  void (*removed)(const Vect_thread& from, const HemThread& t) = nullptr;
};
void HemSetThreadNetHooks(const HemThreadNetHooks& hooks);
