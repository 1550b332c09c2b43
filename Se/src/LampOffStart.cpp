// The one-time start pass of the link-control lamps (types 15 and 16).
#include <vector>
#include <utility>

#include "Se/Lamps.h"
#include "Se/ModelMemory.h"
#include "qzlib/GameClock.h"
#include "recstore/engine.h"
#include "qzlib/GameSlots.h"

namespace {
// What this file keeps of the game in hand.
struct LampOffGame {
  bool lampOffPassDue = true;
};
constinit const GameSlot<LampOffGame> kLampOffGameSlot("lamp-off pass");
LampOffGame& Game() { return *kLampOffGameSlot; }
}  // namespace

int LampOffStartPass() {
  if (!Game().lampOffPassDue) return 0;
  Game().lampOffPassDue = false;
  GameClock& clock = GameClock::Instance();
  clock.SetAlarmHandler(&EventAlarmHandler);

  using namespace recstore;
  struct Lamp {
    DbAddr address;
    int16_t index;
  };
  std::vector<Lamp> lamps;
  for (int rc = FirstRecord(OBJ_REC); rc == kOk; rc = NextRecord(OBJ_REC)) {
    ObjRec r{};
    DbAddr a = 0;
    if (GetCurrentRecord(&a) != kOk || ReadRecord(r) != kOk) break;
    if (r.OBJTYPE == 15 || r.OBJTYPE == 16) lamps.push_back({a, r.HARD_POS});
  }

  ModelMemory& memory = ModelMemory::Instance();
  for (const auto& [a, index] : lamps) {
    // The first alarms fall 1 to 16 seconds after the start, by the low
    // four bits of the address, so that the lamps do not all act at once.
    clock.AddAlarm((a & 15) + 1, reinterpret_cast<void*>(static_cast<uintptr_t>(a)));
    // Index 0 is no element's: every index that repeats nothing holds 0.
    if (index < 1) continue;
    const std::vector<uint32_t>& links = std::as_const(memory).Repeaters();
    for (uint32_t j = 1; j + 1 <= memory.Count() && j < links.size(); ++j) {
      if (links[j] != static_cast<uint32_t>(index)) continue;
      const uint32_t linked = std::as_const(memory).RecordAddresses()[j];
      ObjRec r{};
      if (linked == 0 || SetCurrentRecord(linked) != kOk || ReadRecord(r) != kOk) continue;
      r.STATE[2].ICCLR = r.STATE[1].ICCLR;
      WriteRecord(r);
    }
  }
  for (const auto& [a, index] : lamps)
    if (index > 0 && memory.Contains(index)) memory.Live()[static_cast<size_t>(index)] = 1;
  return 1;
}
