#pragma once
// The process-wide table of record-store error codes that are expected for
// the moment.
//
// A record-store user that runs an operation which may fail in a known way
// (an address that may be stale, a file that may be missing) puts the error
// code into a slot first and frees the slot afterwards; while a slot holds a
// code, the record store's error hook lets that error pass instead of
// stopping the program (it does so for -905, -6 and -5 only). The table has
// 5 slots; a slot holding 0 is free. GUI thread (or under the model lock),
// as the record store itself.
#include <cstdint>

inline constexpr int kDbSlotCount = 5;

// Puts `code` into the first free slot and gives its index (0..4) in `slot`.
// Code 0 expects nothing: it takes no slot and gives -1. With every slot
// taken the program stops ("VISTA", SeGlobal 707).
void DbSlotAdd(int* slot, int code);
// Two slots at once, as DbSlotAdd each.
void DbSlotPair(int* firstSlot, int* secondSlot, int firstCode, int secondCode);
// Frees the slots. An index outside the table (-1: no slot) names no slot
// and is ignored.
void DbSlotRelease(int firstSlot, int secondSlot);
void DbSlotRelease(int slot);

// Whether a slot holds `code` now: the record store's error hook asks it.
// Never true for 0.
bool DbErrorTolerated(int code);

// The table itself, for the record store's older callers that free a slot
// by storing 0 into it.
int (&DbSlotTable())[kDbSlotCount];

// Holds one or two codes for the life of a scope (also when an exception
// leaves it).
class DbSlotHold {
 public:
  explicit DbSlotHold(int code) { DbSlotAdd(&first_, code); }
  DbSlotHold(int firstCode, int secondCode) { DbSlotPair(&first_, &second_, firstCode, secondCode); }
  ~DbSlotHold() { DbSlotRelease(first_, second_); }
  DbSlotHold(const DbSlotHold&) = delete;
  DbSlotHold& operator=(const DbSlotHold&) = delete;

 private:
  int first_ = -1;
  int second_ = -1;
};
