#pragma once
// Finding station elements by name and setting their state bytes, as the
// interlocking and the windows share them; and the model-access scope that
// binds the state writes of one operation to the live model memory.
//
// All run with the model lock held. State bytes are read and written in the
// live view of the model memory (ModelMemory::LiveView).
#include <cstdint>
#include <string>

#include "Se/SimulationServices.h"
#include "recstore/schema.h"

// One level of model access: a process-wide depth counter; the outermost
// level binds the model memory's views to the live states. Leaving restores
// nothing: the binding stays until the next outermost entry.
void EnterModelAccess();
void LeaveModelAccess();
// The scope that enters on construction and leaves on every way out.
class ModelAccessScope {
 public:
  ModelAccessScope() { EnterModelAccess(); }
  ~ModelAccessScope() { LeaveModelAccess(); }
  ModelAccessScope(const ModelAccessScope&) = delete;
  ModelAccessScope& operator=(const ModelAccessScope&) = delete;
};

// FindObjectRecordByName (the first OBJ_REC bearing exactly the name) is
// the element model's: Se/SimulationServices.h.
// The same, then along the element's repeater chain to its master; the
// image is that of the element reached.
recstore::DbAddr FindObjectByName(const std::string& name, recstore::ObjRec* image = nullptr);
// The live state byte of FindObjectByName(name); 0 when there is none.
uint8_t ObjectStateByName(const std::string& name);

// Writes the state byte at a model-memory index once the fault subsystem
// allows it, and hands it to the index's layout binding. True when the byte
// afterwards agrees with the value in the bits 0x93; false when refused or
// the index is outside the memory.
bool SetObjectState(int32_t index, uint8_t value);
// The element found by FindObjectByName, by its index; false for none.
bool SetObjectStateByName(const std::string& name, uint8_t value);
// The same for a lamp (OBJTYPE 9) only; any other element is left alone.
bool SetLampStateByName(const std::string& name, uint8_t value);
