#include "qzlib/DbSlots.h"

#include "qzlib/error.h"

namespace {

int g_slots[kDbSlotCount] = {};

bool InTable(int slot) { return slot >= 0 && slot < kDbSlotCount; }

}  // namespace

int (&DbSlotTable())[kDbSlotCount] { return g_slots; }

void DbSlotAdd(int* slot, int code) {
  // A code of 0 put into a slot would leave the slot free, and a later
  // holder could be given the same index and lose its code to this
  // caller's release.
  if (code == 0) {
    *slot = -1;
    return;
  }
  for (int i = 0; i < kDbSlotCount; ++i) {
    if (g_slots[i] == 0) {
      g_slots[i] = code;
      *slot = i;
      return;
    }
  }
  SystemFailureAt("VISTA", "SeGlobal", 707);
}

void DbSlotPair(int* firstSlot, int* secondSlot, int firstCode, int secondCode) {
  DbSlotAdd(firstSlot, firstCode);
  DbSlotAdd(secondSlot, secondCode);
}

void DbSlotRelease(int firstSlot, int secondSlot) {
  DbSlotRelease(firstSlot);
  DbSlotRelease(secondSlot);
}

void DbSlotRelease(int slot) {
  if (InTable(slot)) g_slots[slot] = 0;
}

bool DbErrorTolerated(int code) {
  if (code == 0) return false;
  for (int held : g_slots)
    if (held == code) return true;
  return false;
}
