#pragma once
// A driver's messages to the station's operator, as the movement engine has
// a driver send them inside the simulation step (model lock held).
//
// On the teacher's server a message travels to the workstations concerned:
// the securing question as network message 104, the others as message 100.
// On a workstation that runs its own model it is shown here, but never from
// inside the step: it is handed to the GUI thread and shown after it (the
// securing question runs modally). A pupil's workstation sends nothing: its
// driver is the server's.
#include <cstdint>
#include <string>

#include "qzlib/Exchange.h"

// What becomes of a driver's message of a type.
enum class DriverMessageRoute {
  None,          // neither sent nor shown
  SendQuestion,  // network message 104 (types 1, 2)
  SendBlock,     // network message 100 (types 3 to 14, 16, 20)
  ShowQuestion,  // the securing question here
  ShowBox,       // an information box here
};
// The type after the unit's FEATURES: with bit 0, 16 and 6 become 15.
int32_t EffectiveDriverMessageType(int32_t type, int32_t features);
// The route of an effective type in an exchange mode.
DriverMessageRoute RouteDriverMessage(Exchange mode, int32_t type);

// What the operator's windows do with a message shown here; set once by
// the start-up. Called on the GUI thread, after the step.
class DriverMessageWindows {
 public:
  // The securing question of unit `unit` (plain number): mode 1 the
  // consist that stays, 2 before the start; `event` the movement event the
  // other answer asks for (-1 none).
  virtual void SecuringQuestion(int32_t unit, int32_t mode, int32_t event) = 0;
  // An information box about the unit (texts in the interface code page).
  virtual void InformationBox(int32_t unit, const std::string& text, const std::string& caption) = 0;

 protected:
  ~DriverMessageWindows() = default;
};
void SetDriverMessageWindows(DriverMessageWindows* windows);

// The message of `type` with `value` from the driver of unit `unitNumber`
// (its NOMER_PE): nothing on a pupil's workstation, for number 0, or for a
// unit that does not watch its securing (FEATURES bit 2 or TIP_PE 9) unless
// the type is 20.
void DeliverDriverMessage(int32_t unitNumber, int32_t type, int32_t value);

// The text of a driver's message of a type other than the securing
// question, and its caption; false when the engine has none for it.
bool DriverMessageText(int32_t unitNumber, int32_t type, int32_t value, std::string& text, std::string& caption);
