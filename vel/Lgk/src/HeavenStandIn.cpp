// Stand-in of the fault registry's entry until the fault subsystem is
// built: a raised fault is traced and kept in the game's list; no fault is
// registered, so no crew can arrive.
#include "Lgk/Heaven.h"

#include "qzlib/GameSlots.h"
#include "qzlib/trace.h"

namespace Heaven {
namespace {
constinit const GameSlot<std::vector<RaisedFault>> kRaisedFaults("raised faults");
}  // namespace

void RaiseFault(const char* faultTemplate, const BlankFault_t& blank, uint32_t unit) {
  const char* name = faultTemplate != nullptr ? faultTemplate : "";
  DebugTrace().PrintFmt("Неисправность \"%s\": %s, объект %u, ПЕ %u", name, blank.text.c_str(),
                        static_cast<unsigned>(blank.object), static_cast<unsigned>(unit));
  kRaisedFaults->push_back({name, blank.text, blank.object, unit});
}

bool RepairCrewArrive(uint32_t) { return false; }
bool SetDepotLoco(int32_t, const char*) { return false; }

std::vector<RaisedFault>& RaisedFaults() { return *kRaisedFaults; }

}  // namespace Heaven
