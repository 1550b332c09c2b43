// The element model's events and questions (Se/ElementEvents.h): the
// interlocking's reactions, and the local routine where the model runs
// here, else the teacher's server's procedure, as every call site of the
// model does.
#include "Net/ElementModelCalls.h"

#include "interlocking/ApproachRegistry.h"
#include "interlocking/BellLists.h"
#include "interlocking/SectionRelease.h"
#include "Net/ModelInterface.h"
#include "Se/ElementEvents.h"

namespace {

class ModelElementEvents final : public ElementEvents {
 public:
  void SectionOccupied(uint32_t section) override { ::SectionOccupied(section); }
  void SectionFreed(uint32_t section) override { ::SectionFreed(section); }
  void SwitchBurstReason(int32_t station, bool reason) override {
    if (reason)
      COocBellList::Instance().AddReasonAt(station);
    else
      COocBellList::Instance().RemoveReasonAt(station);
  }
  void ElementsBound() override { ApproachRegistry::BuildZones(); }

  int32_t ObjectFlags(const char* name, int32_t* flags) override { return model::rpcgetObjectFlags(name, flags); }
  int32_t ObjectFault(int32_t address, int32_t* fault) override {
    return model::rpcfaultGetObjectFault(address, fault);
  }
  // Procedure 52 gives the fault's text, which is where a trailing says how
  // the switch was forced.
  int32_t FaultText(int32_t fault, int32_t* length, char* text) override {
    return model::rpcfaultGetName(fault, length, text);
  }
};

}  // namespace

void InstallElementEvents() {
  static ModelElementEvents events;
  SetElementEvents(&events);
}
