#pragma once
// The fault registry's entry for the faults the model raises by itself
// (accidents of rolling units). The registry comes with the fault
// subsystem; until then the entry is a stand-in that traces each raised
// fault and keeps it in a list of the game in hand, where the shift's
// owner (and a test) can see what the model raised.
#include <cstdint>
#include <string>
#include <vector>

// The blank of a fault: a template name (empty: the template given beside
// the blank), the fault's text and the object the fault lies on (a record
// address of the station model).
struct BlankFault_t {
  std::string templateName;
  std::string text;
  uint32_t object = 0;
};

namespace Heaven {

// Raises a fault of the template with the blank for the rolling unit at
// the record address `unit` (0: no unit).
void RaiseFault(const char* faultTemplate, const BlankFault_t& blank, uint32_t unit);
// The repair crew of the unit's registered fault counts as arrived; false
// when the unit has no registered fault.
bool RepairCrewArrive(uint32_t unit);

// A locomotive with the registered fault ran into a depot: the fault gets
// the event (for example "прибытие_депо"). False when no fault of that
// number is registered.
bool SetDepotLoco(int32_t fault, const char* eventName);

// One fault as the stand-in keeps it.
struct RaisedFault {
  std::string faultTemplate;
  std::string text;
  uint32_t object = 0;
  uint32_t unit = 0;
};
// The faults raised in the game in hand, oldest first.
std::vector<RaisedFault>& RaisedFaults();

}  // namespace Heaven
