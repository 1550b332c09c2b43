/*
 * Makes the objects of a route blink through bits in the live model memory and ends the blinking
 * after a set time. ToggleSignalLamp starts it for a command's lamp and adds an entry to
 * system.blinks; TuBlinkTick takes out the entries that are due and clears the marks. For lamps of
 * another type ToggleSignalLamp sets or clears the lit bit directly.
 */
#include "Tu/TuBlink.h"

#include <algorithm>
#include <vector>

#include "Se/ModelMemory.h"
#include "Se/o_base.h"
#include "Uart/ObjectChannel.h"
#include "interlocking/ElementAccess.h"
#include "interlocking/Routes.h"
#include "platform/tick.h"
#include "qzlib/Packed.h"

namespace {

constexpr uint8_t kLampType = 9;
constexpr uint8_t kSwitchLampType = 14;
constexpr uint8_t kBlinkBits = 0x82;

// An index outside the model reads as state 0, the same as an object with no bits set.
uint8_t StateOf(int16_t index) {
  ModelMemory& memory = ModelMemory::Instance();
  return memory.Contains(index) ? memory.Live()[size_t(index)] : 0;
}

// The route objects that blink: those whose owner has bit 0 of OBJ_NATURE.
std::vector<o_base> BlinkingObjects(const TuSystem& system, uint32_t route) {
  std::vector<o_base> objects;
  for (const RoutePair& p : RouteObjects(static_cast<recstore::DbAddr>(route))) {
    o_base object(p.object);
    if (object.Address() != 0 && (uint8_t(object.OBJ_NATURE) & 1)) objects.push_back(object);
  }
  // Keeps the first and the last object: of five, the middle three go.
  if (system.blinkEndsOnly && objects.size() > 2) objects.erase(objects.begin() + 1, objects.end() - 1);
  return objects;
}

}  // namespace

void MarkRouteBlinking(const TuSystem& system, uint32_t route, bool on) {
  ModelAccessScope access;
  for (const o_base& object : BlinkingObjects(system, route)) {
    const int16_t index = qz::Value(object.HARD_POS);
    const uint8_t state = StateOf(index);
    if (on) {
      // Objects with bit 0 set are left alone; the others get bits 7 and 1, so state 0 becomes
      // 0x82.
      if (!(state & 1)) SetObjectState(index, state | kBlinkBits);
    } else if ((state & kBlinkBits) == kBlinkBits) {
      // 0x7D clears just the two blink bits, 0x82 going back to 0. UartBitProcess comes after
      // that, so the live memory it is given already holds the new state.
      SetObjectState(index, state & 0x7D);
      UartBitProcess(object.Address(), ModelMemory::Instance().Live());
    } else {
      // Without both blink bits present only bit 7 is cleared; bit 1 keeps its value.
      SetObjectState(index, state & 0x7F);
    }
  }
}

void ToggleSignalLamp(TuSystem& system, const TuCommand& record) {
  if (!system.blinking || record.signalObject == 0) return;
  const o_base lamp(static_cast<recstore::DbAddr>(record.signalObject));
  if (lamp.Address() == 0) return;
  const int16_t index = qz::Value(lamp.HARD_POS);
  const uint8_t state = StateOf(index);
  const bool listed = std::any_of(system.blinks.begin(), system.blinks.end(),
                                  [&](const TuBlink& b) { return b.lamp == record.signalObject; });
  // A lamp already listed does not start a second blink or extend the first. It falls through to
  // the type check below, which ends the call for this type.
  if (uint8_t(lamp.OBJTYPE) == kSwitchLampType && !(state & 1) && !listed) {
    const recstore::DbAddr route = RouteOfButton(lamp.FullName(), 0);
    if (route == 0) return;
    system.blinks.push_back({plat::GetTickCount() + uint32_t(system.blinkSeconds) * 1000u, route, record.signalObject});
    MarkRouteBlinking(system, route, true);
    return;
  }
  if (!(record.flags & kTuFlagNotSent) || uint8_t(lamp.OBJTYPE) != kLampType) return;
  ModelAccessScope access;
  // The collect flag decides the direction: without it a lit lamp goes out, with it a lamp lights
  // only from state 0.
  if (!(record.flags & kTuFlagCollectLamp) && (state & 1)) SetObjectState(index, state & 0xFE);
  else if ((record.flags & kTuFlagCollectLamp) && state == 0) SetObjectState(index, 1);
}

void TuBlinkTick(TuSystem& system, uint32_t nowMs) {
  std::vector<TuBlink> due;
  std::erase_if(system.blinks, [&](const TuBlink& b) {
    // The signed difference keeps the order right across a wrap of the tick counter, as long as
    // the times lie less than about 24 days apart.
    if (int32_t(nowMs - b.dueMs) < 0) return false;
    due.push_back(b);
    return true;
  });
  for (const TuBlink& b : due) {
    const o_base lamp(static_cast<recstore::DbAddr>(b.lamp));
    // If the lamp has bit 0 set by now, the route's marks are not touched; the entry is gone from
    // the list either way.
    if (!(StateOf(qz::Value(lamp.HARD_POS)) & 1)) MarkRouteBlinking(system, b.route, false);
  }
}
