#pragma once
// The allocator of thread ids (`ThId`, 16 bits, unique over every thread the
// game holds).
//
// It keeps no list of the ids in use: when its free range is spent it asks
// its registered enumerators for every id in use and finds a new free range
// by halving 1..0xFFFF, down to a window of 4096 ids handed out from a
// bitmap. When the last window is full it refuses: `Next` answers 0, which
// every caller takes as "no thread", and the error log says
// "Idtf_t = Overflow".
//
// `Next` and the walk of the enumerators run under the program's vector lock
// (qz_Vector::RegistryLock), which the thread vectors' appends hold too, so
// that a worker thread adding to its own vector and the GUI thread never
// hand out one id twice.
#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ThreadIdEnumerator {
 public:
  using Visit = std::function<void(uint16_t id)>;
  // Calls `visit` with every id in use (0 ends nothing and is skipped). On
  // the first pass of a refill the enumerator also checks its ids for
  // duplicates.
  virtual void VisitIds(bool firstPass, const Visit& visit) = 0;

 protected:
  ~ThreadIdEnumerator() = default;
};

class Idtf_t {
 public:
  static constexpr int kWindow = 4096;

  // One id; 0 when every id is in use.
  uint16_t Next();
  // Finds a new free range; false when there is none (the overflow).
  bool Refill();
  // At the head of the list, unless already listed.
  void Register(ThreadIdEnumerator* e);
  void Unregister(ThreadIdEnumerator* e);
  // Threads came in with ids of their own (a loaded file, a peer): the
  // current free range may hold them, so the next id comes from a refill.
  void ForgetRange();

  // Called on an overflow before the refusal is logged, to add the state of
  // the holder (the thread counts of the graph's vectors).
  void SetOverflowReport(std::function<std::string()> report) { overflowReport_ = std::move(report); }

  // For the tests of the bitmap mode: 0 in bitmap mode.
  uint16_t NextSequential() const { return next_; }
  int32_t WindowBase() const { return windowBase_; }

 private:
  int32_t HighestClearBit() const;

  uint16_t next_ = 0;
  int32_t windowBase_ = 0;
  int32_t remaining_ = 0;
  std::bitset<kWindow> bitmap_;
  std::vector<ThreadIdEnumerator*> enumerators_;  // newest first
  std::function<std::string()> overflowReport_;
};
