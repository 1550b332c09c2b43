#pragma once
// What the fault subsystem asks of the model above it (the interlocking
// and the movement link the fault library, so it cannot call them by
// name): setting a switch's flags, sending rolling units of a group to a
// fault's place, and acting on a faulty unit. The movement provides them;
// the start-up installs them once (frame/ModelHooks.h), before a game is
// loaded. They are functions of the program, not a game's state.
#include <cstdint>
#include <string>

namespace recstore { struct PeRec; }

class FaultModelServices {
 public:
  virtual ~FaultModelServices() = default;
  // The switch's object flags (1 or 2) set (mode 0) or toggled (mode 1);
  // the interlocking's answer.
  virtual int32_t SetObjectFlags(const std::string& switchName, int32_t value, int32_t mode) = 0;
  // Offers the call to the place (a unit or a station object's record
  // address) to the rolling units whose group name is `group`: to every
  // one, or with `firstOnly` until one accepts, the moving units before
  // the waiting ones. The number that accepted.
  virtual int32_t CallUnitsTo(const std::string& group, int32_t target, bool firstOnly) = 0;
  // The unit at a record address: stopped when it moves; started (15 km/h,
  // clipped to its own maximum) when it stands; its speed held to `limit`
  // km/h, or with a negative limit the fault's limit lifted.
  virtual void StopUnit(int32_t unit) = 0;
  virtual void StartUnit(int32_t unit) = 0;
  virtual void LimitUnitSpeed(int32_t unit, int32_t limit) = 0;
  // The unit's speed (km/h) at the current game time.
  virtual int32_t UnitSpeedNow(const recstore::PeRec& unit) = 0;
};

void SetFaultModelServices(FaultModelServices* services);
// None until the start-up installs them; a caller without them logs and
// does nothing.
FaultModelServices* TheFaultModelServices();
