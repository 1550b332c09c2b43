/*
 * Keeps thread records in one array and the events of them all in a second, where a thread owns
 * one consecutive run: fact events, then predicted ones, then an unused reserve. A run's start is
 * summed from the lengths of the runs before it, and eventBound_ tells up to which record the
 * starts are current, so a change of a run's length must pull it back. Pointers given out by At
 * hold only until the arrays next change. Adding, removing, copying and growing take one
 * program-wide recursive lock, so they may call each other.
 */
#include "Hem/VectThread.h"

#include <algorithm>
#include <mutex>

#include "Hem/HemGlobal.h"
#include "Hem/HemIdentity.h"
#include "Hem/Idtf.h"
#include "qzlib/GameClock.h"
#include "qzlib/GameSlots.h"
#include "qzlib/Qz_class.h"
#include "qzlib/error.h"

namespace {

// The program's vector lock: the appends and the id allocator's walk of the
// ids in use share it.
std::recursive_mutex& VectorLock() { return qz_Vector::RegistryLock(); }

}  // namespace

namespace {
HemThreadNetHooks& NetHooks() {
  static HemThreadNetHooks hooks;
  return hooks;
}
}  // namespace

void HemSetThreadNetHooks(const HemThreadNetHooks& hooks) { NetHooks() = hooks; }

void HemRefreshThread(HemThread& t, uint32_t extraFlags) {
  t.hNewImage = nullptr;
  uint32_t add = extraFlags;
  if (!(t.flags_data & TF_NEED_ERASE_IMAGE)) add |= TF_NEED_BUILD_IMAGE;
  // An accountable thread asks for its accounting mark: one marked for
  // accounting, or of an accounting category of the game's graph.
  if ((t.flags_data & TF_ACCOUNT) || (GameSlots::AnyInstalled() && HemIsAccountable(t, HEM_global())))
    add |= TF_NEED_ACCMARK;
  // extraFlags go in before the announce test, so a TF_MUSNTTRANSFER passed in them also keeps
  // this change from being announced.
  t.flags_data |= add;
  t.LastChange = GameClock::Instance().CurrentGameTime();
  // The mark is read before it is dropped: a change made for a peer's sake
  // is not announced back.
  const bool announce = !(t.flags_data & (TF_MUSNTTRANSFER | TF_NEED_ERASE_IMAGE)) && t.UsedEvents() > 1;
  t.flags_data &= ~uint32_t(TF_MUSNTTRANSFER);
  if (NetHooks().changed) NetHooks().changed(t, announce);
}

Vect_thread::Vect_thread(Idtf_t& ids) : ids_(ids) {}

// Two threads with 10 events and no images give 2 * 225 + 10 * 27 = 720. At zeroes the image
// counts, so a record it has handed out adds nothing for images.
int64_t Vect_thread::MemorySize() const {
  int64_t images = 0;
  for (const HemThread& t : threads_) images += int64_t(t.imcount) + t.imreserv;
  return int64_t(Count()) * 225 + images * 65 + int64_t(EventCount()) * 27;
}

void Vect_thread::CheckThreadIndex(int32_t index, int line) const {
  if (index < 0 || index >= Count()) SystemFailureAt("\"Нет такой нити\"", "Vel\\hem", line);
}

// Brings the starts up to date through record e and returns where its run begins; e equal to
// Count() gives the end of the array. Runs of 3, 2 and 4 events start at 0, 3 and 5, and
// EventBase(3) is 9.
int32_t Vect_thread::EventBase(int32_t e) {
  const int32_t n = Count();
  if (n == 0) return EventCount();
  const int32_t last = std::min(e, n - 1);
  int32_t start = std::clamp(eventBound_, 0, n - 1);
  if (start == 0) threads_[0].first_idx = 0;
  for (int32_t i = start + 1; i <= last; ++i) {
    const HemThread& p = threads_[static_cast<size_t>(i - 1)];
    threads_[static_cast<size_t>(i)].first_idx = p.first_idx + p.fact + p.predict + p.reserv;
  }
  if (eventBound_ < last) eventBound_ = last;
  if (e >= n) return EventCount();
  return threads_[static_cast<size_t>(e)].first_idx;
}

// Refreshes the record's start and event pointer before handing it out. An empty run at the
// array's end gets a null ArrayBody, but one in the middle points at the next thread's first
// event, so the counts decide what may be read.
HemThread* Vect_thread::At(int32_t index) {
  if (index < 0 || index >= Count()) qz_Vector::Fault("[]", index);
  if (eventBound_ < index) EventBase(index);
  HemThread& t = threads_[static_cast<size_t>(index)];
  t.ArrayBody = t.first_idx < EventCount() ? &events_[static_cast<size_t>(t.first_idx)] : nullptr;
  t.Image = nullptr;
  t.imcount = t.imreserv = 0;
  return &t;
}

HemThread* Vect_thread::AtChecked(int32_t index) {
  HemThread* t = At(index);
  // The whole run of the thread lies inside the shared array.
  if (t->first_idx < 0 || int64_t(t->first_idx) + t->fact + t->predict + t->reserv > EventCount())
    qz_Vector::Fault("[]", t->first_idx);
  return t;
}

std::span<HemEvent> Vect_thread::Events(int32_t index) {
  HemThread* t = AtChecked(index);
  if (!t->ArrayBody) return {};
  return {t->ArrayBody, static_cast<size_t>(t->fact + t->predict)};
}

HemThread* Vect_thread::FindById(uint16_t id) {
  const int32_t i = IndexOf(id);
  return i < 0 ? nullptr : At(i);
}

// Searches from the end, so if two records share an id, which AddRaw permits with keepId false,
// the later one is found.
int32_t Vect_thread::IndexOf(uint16_t id) const {
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (threads_[static_cast<size_t>(i)].ThId == id) return i;
  return -1;
}

int32_t Vect_thread::IndexOfPe(int32_t pe) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (threads_[static_cast<size_t>(i)].PeDBA == pe) return i;
  return -1;
}

// A reserve slot belongs to no thread: a run at 3 with two used events and one in reserve answers
// for 3 and 4, while 5 gives -1.
int32_t Vect_thread::ThreadOfEventIndex(int32_t eventIndex) {
  if (eventIndex < 0 || eventIndex >= EventCount()) return -1;
  for (int32_t i = Count() - 1; i >= 0; --i) {
    const HemThread* t = At(i);
    if (eventIndex >= t->first_idx && eventIndex < t->first_idx + t->fact + t->predict) return i;
  }
  return -1;
}

// Runs under the caller's lock. The count must equal fact + predict, because the starts of later
// runs are summed from the record's counts and not from the events really inserted.
int32_t Vect_thread::AppendThread(HemThread t, const HemEvent* events, int32_t count) {
  // The events may lie in this vector's own array, which the append moves.
  std::vector<HemEvent> copy;
  if (events && count > 0) copy.assign(events, events + count);
  t.first_imidx = t.imcount = t.imreserv = 0;
  t.Image = nullptr;
  t.reserv = 0;
  // The counts say what came: a record without its events has none.
  if (copy.empty()) t.fact = t.predict = 0;
  t.first_idx = EventCount();
  t.ArrayBody = nullptr;
  threads_.push_back(t);
  events_.insert(events_.end(), copy.begin(), copy.end());
  hasBlock_ = true;
  return Count() - 1;
}

int32_t Vect_thread::Append(const HemThread& r) {
  std::lock_guard<std::recursive_mutex> lock(VectorLock());
  HemThread t = r;
  t.ThId = ids_.Next();
  // Without a free id nothing has been touched yet, so the vector stays as it was.
  if (t.ThId == 0) return -1;
  return AppendThread(t, r.ArrayBody, r.ArrayBody ? r.fact + r.predict : 0);
}

int32_t Vect_thread::Add(const HemThread& r) {
  std::lock_guard<std::recursive_mutex> lock(VectorLock());
  HemThread t = r;
  t.hNewImage = nullptr;
  t.ThId = ids_.Next();
  if (t.ThId == 0) return -1;
  t.flags_data |= TF_NEED_BUILD_IMAGE;
  const int32_t index = AppendThread(t, r.ArrayBody, r.ArrayBody ? r.fact + r.predict : 0);
  HemRefreshThread(*At(index));
  return index;
}

int32_t Vect_thread::AddRaw(const HemThread& r, bool keepId) {
  if (r.ThId == 0) return Add(r);
  std::lock_guard<std::recursive_mutex> lock(VectorLock());
  if (keepId && IndexOf(r.ThId) >= 0) return -1;
  HemThread t = r;
  t.hNewImage = nullptr;
  t.hMyRegion = nullptr;
  t.flags_data |= TF_NEED_BUILD_IMAGE;
  // No events come with the record: counts that claimed some would break
  // the runs of the shared array.
  t.fact = t.predict = 0;
  const int32_t index = AppendThread(t, nullptr, 0);
  // The record brought its own id instead of one from Next(), so the allocator is told once the
  // record is in.
  ids_.ForgetRange();
  HemRefreshThread(*At(index));
  return index;
}

// Fills a thread that has no used events; the first factCount events become facts and the rest
// predicted. Five events with factCount 3 and a reserve of 2 grow the reserve by 3, then turn all
// 5 slots into 3 facts and 2 predicted. The run keeps its length in that last step, so the
// following starts stay right.
bool Vect_thread::LoadEvents(int32_t index, std::span<const HemEvent> events, int32_t factCount) {
  CheckThreadIndex(index, __LINE__);
  HemThread& t = threads_[static_cast<size_t>(index)];
  if (t.fact + t.predict != 0 || factCount < 0 || static_cast<size_t>(factCount) > events.size() ||
      events.size() > static_cast<size_t>(INT32_MAX - EventCount()))
    return false;
  const int32_t n = static_cast<int32_t>(events.size());
  if (n == 0) return true;
  // The events may lie in this vector's own array, which the growth moves.
  const std::vector<HemEvent> copy(events.begin(), events.end());
  EnsureEventReserve(index, n);
  // Fetched only after the growth, which may have moved the event array.
  HemThread* stored = At(index);
  std::copy(copy.begin(), copy.end(), stored->ArrayBody);
  stored->fact = factCount;
  stored->predict = n - factCount;
  stored->reserv -= n;
  return true;
}

void Vect_thread::RemoveAt(int32_t index) {
  std::lock_guard<std::recursive_mutex> lock(VectorLock());
  HemThread* t = At(index);
  if (onRemove_) onRemove_(*t);
  if (NetHooks().removed) NetHooks().removed(*this, *t);
  // Both ends are taken before anything is erased, and the reserve goes with the run. With starts
  // 0, 3 and 5, removing record 1 erases events 3 and 4.
  const int32_t from = EventBase(index);
  const int32_t to = EventBase(index + 1);
  events_.erase(events_.begin() + from, events_.begin() + to);
  threads_.erase(threads_.begin() + index);
  if (index > 0) {
    // Starts before the removed record are unchanged; those after it must be summed again.
    eventBound_ = index - 1;
  } else {
    eventBound_ = 0;
    if (!threads_.empty()) threads_[0].first_idx = threads_[0].first_imidx = 0;
  }
}

uint16_t Vect_thread::RemoveById(uint16_t id) {
  const int32_t i = IndexOf(id);
  if (i >= 0) RemoveAt(i);
  return 0;
}

// A source that never held a record leaves this vector as it is, instead of emptying it. Images,
// regions and specInfo stay with the source, and At points each record at this vector's own
// events.
void Vect_thread::CopyFrom(const Vect_thread& from) {
  if (&from == this || !from.hasBlock_) return;
  std::lock_guard<std::recursive_mutex> lock(VectorLock());
  threads_ = from.threads_;
  events_ = from.events_;
  hasBlock_ = true;
  eventBound_ = 0;
  for (int32_t i = 0; i < Count(); ++i) {
    HemThread* t = At(i);
    t->hNewImage = t->Image = t->hMyRegion = t->specInfo = nullptr;
    t->imcount = t->imreserv = 0;
  }
}

// Calls no removal hook, unlike RemoveAt, and leaves hasBlock_ set, so copying a cleared vector
// empties the target.
void Vect_thread::Clear(bool) {
  std::lock_guard<std::recursive_mutex> lock(VectorLock());
  threads_.clear();
  events_.clear();
  eventBound_ = 0;
}

void Vect_thread::GrowEventReserve(int32_t index, int32_t n) {
  CheckThreadIndex(index, __LINE__);
  if (n == 0) return;
  std::lock_guard<std::recursive_mutex> lock(VectorLock());
  HemThread& t = threads_[static_cast<size_t>(index)];
  const int64_t reserve = int64_t(t.reserv) + n;
  const int64_t total = int64_t(EventCount()) + n;
  // A negative reserve, or counts past what a record's 32-bit fields hold.
  if (reserve < 0 || reserve > INT32_MAX || total > INT32_MAX) SystemFailureAt("A", "Vel\\hem", __LINE__);
  // The reserve begins after the used events, so slots are added or, for a negative n, erased
  // there. With b = 5, n = -2 erases events 5 and 6.
  const int32_t b = EventBase(index) + t.fact + t.predict;
  t.reserv = static_cast<int32_t>(reserve);
  eventBound_ = index;
  if (n > 0)
    events_.insert(events_.begin() + b, static_cast<size_t>(n), HemEvent{});
  else
    events_.erase(events_.begin() + b, events_.begin() + b - n);
}

// Answers n if the reserve was already large enough and 0 if it had to grow.
int32_t Vect_thread::EnsureEventReserve(int32_t index, int32_t n) {
  CheckThreadIndex(index, __LINE__);
  const int32_t have = threads_[static_cast<size_t>(index)].reserv;
  if (have >= n) return n;
  GrowEventReserve(index, n - have);
  return 0;
}

time_t Vect_thread::EarliestMoment() const {
  if (events_.empty()) return INT_MAX;
  time_t earliest = events_.front().Moment;
  for (const HemEvent& e : events_) earliest = std::min(earliest, e.Moment);
  return earliest;
}
