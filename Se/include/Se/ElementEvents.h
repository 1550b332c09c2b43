#pragma once
// What the element model tells the layers above it, and the few questions
// it asks of them, through one interface of its own. The element model
// stands below the interlocking, the movement and the model interface: it
// calls none of them by name. The start-up installs one implementation
// (InstallElementEvents, Net/ElementModelCalls.h) before anything loads;
// an element that reaches the hook while none is installed is a fault of
// the start-up and stops with it.
#include <cstdint>

class ElementEvents {
 public:
  virtual ~ElementEvents() = default;

  // The route logic's reaction to a track section (record address) that a
  // repair found occupied or free.
  virtual void SectionOccupied(uint32_t section) = 0;
  virtual void SectionFreed(uint32_t section) = 0;
  // A switch of the station (number) stood without position too long
  // (`reason` true), or found its position again (false): the station's
  // switch-burst bell gains or loses that reason.
  virtual void SwitchBurstReason(int32_t station, bool reason) = 0;
  // The element model bound its counters and locks: the approach zones are
  // built from it.
  virtual void ElementsBound() = 0;

  // The model's own routines, called directly where the model runs here,
  // else as the remote procedures of the teacher's server; results and out
  // values are those of rpcgetObjectFlags, rpcfaultGetObjectFault and
  // rpcfaultGetName (the fault's text, at most *length bytes).
  virtual int32_t ObjectFlags(const char* name, int32_t* flags) = 0;
  virtual int32_t ObjectFault(int32_t address, int32_t* fault) = 0;
  virtual int32_t FaultText(int32_t fault, int32_t* length, char* text) = 0;
};

// Installs the implementation (the start-up, once; null uninstalls it).
void SetElementEvents(ElementEvents* events);
bool ElementEventsInstalled();
// The installed implementation; the fatal stop when there is none.
ElementEvents& TheElementEvents();
