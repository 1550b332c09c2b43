/*
 * Finds elements by name and reads or changes their live states. A lookup by name goes on to the
 * element's master, so the functions that work by name act on the master's state byte. A change
 * passes the fault subsystem first, then reaches the live view and last the layout.
 */
#include "interlocking/ElementAccess.h"

#include "qzlib/DryRun.h"

#include "Se/ModelMemory.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "Simulate/SimulationClock.h"
#include "recstore/engine.h"

namespace {

// Bits 0, 1, 4 and 7 of a state.
constexpr uint8_t kAgreementBits = 0x93;

}  // namespace

void EnterModelAccess() {
  // Only the outermost entry restores the views; nested ones just count. Each entry needs its
  // LeaveModelAccess, or later entries would no longer restore them.
  if (++ModelAccessDepth() == 1) ModelMemory::Instance().RestoreViews();
}

void LeaveModelAccess() { --ModelAccessDepth(); }

// Falls back to the named record itself when it has no other master or the master's record cannot
// be read. Zero means that the name is unknown.
recstore::DbAddr FindObjectByName(const std::string& name, recstore::ObjRec* image) {
  recstore::ObjRec found{};
  const recstore::DbAddr at = FindObjectRecordByName(name, &found);
  if (at == 0) {
    if (image) *image = found;
    return 0;
  }
  o_base element(at);
  const recstore::DbAddr master = element.Find();
  if (master != 0 && master != at && ReadObjectRecord(master, found)) {
    if (image) *image = found;
    return master;
  }
  if (image) *image = found;
  return at;
}

// An unknown name and a state of 0 give the same answer.
uint8_t ObjectStateByName(const std::string& name) {
  recstore::ObjRec image{};
  if (FindObjectByName(name, &image) == 0) return 0;
  ModelMemory& memory = ModelMemory::Instance();
  return memory.Contains(image.HARD_POS) ? memory.LiveView()[static_cast<size_t>(image.HARD_POS)] : 0;
}

bool SetObjectState(int32_t index, uint8_t value) {
  ModelMemory& memory = ModelMemory::Instance();
  if (index < 1 || !memory.Contains(index)) return false;
  std::vector<uint8_t>& live = memory.LiveView();
  if (InDryRun()) {
    // The fault subsystem is asked, not told: a dry run ends at a state that
    // it allows and that differs, and the same state again reaches the
    // layout only when run for real.
    if (!FaultAllowsState(index, value)) return false;
    if (live[static_cast<size_t>(index)] != value) NoteGameChange();
    return true;
  }
  // A refusal leaves both the live byte and the layout as they were.
  if (!FaultStateChanged(index, live[static_cast<size_t>(index)], value)) return false;
  if (live[static_cast<size_t>(index)] != value) NoteGameChange();
  live[static_cast<size_t>(index)] = value;
  PassStateToLayout(index, value);
  // The byte is read again after the layout call, and only the agreement bits count: 0x85 where
  // 0x81 was asked for is success, 0x01 is not, because bit 7 differs.
  return ((live[static_cast<size_t>(index)] ^ value) & kAgreementBits) == 0;
}

bool SetObjectStateByName(const std::string& name, uint8_t value) {
  recstore::ObjRec image{};
  if (FindObjectByName(name, &image) == 0) return false;
  return SetObjectState(image.HARD_POS, value);
}

// Elements of a type other than 9 are refused, so a name shared with another kind of element
// cannot change it.
bool SetLampStateByName(const std::string& name, uint8_t value) {
  recstore::ObjRec image{};
  if (FindObjectByName(name, &image) == 0 || image.OBJTYPE != 9) return false;
  return SetObjectState(image.HARD_POS, value);
}
