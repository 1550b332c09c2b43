// What the redraw pass tells the telecontrol: its two-bit lamps, the "tu_"
// lamps whose lit state runs their bound command ten model seconds later,
// and the stations whose activity changed.
#include "Tu/TuLamps.h"

#include <algorithm>

#include "Se/SeGlobal.h"
#include "Simulate/SimulationClock.h"
#include "Tu/ActiveStations.h"
#include "Tu/TuSystem.h"
#include "wl/mdi.h"

bool TelecontrolLampListed(uint32_t address) {
  const TuSystem& system = TheTuSystem();
  return std::find(system.signalLamps.begin(), system.signalLamps.end(), address) != system.signalLamps.end();
}

// State 1 queues the lamp; another state removes all its entries, so a lamp that goes out in time
// runs nothing. Lit at second 100, it is due at 110.
void TuLampChanged(TuSystem& system, uint32_t lamp, uint8_t state, int32_t modelSecond) {
  if (!system.ready || lamp == 0) return;
  if (state == 1) {
    system.litLamps.push_back({lamp, modelSecond + 10});
    return;
  }
  std::erase_if(system.litLamps, [lamp](const TuLitLamp& e) { return e.lamp == lamp; });
}

// Due entries leave the queue as they are returned, so each is handed out once. An entry due at
// 110 is taken from second 110 on.
std::vector<uint32_t> TakeDueTuLamps(TuSystem& system, int32_t modelSecond) {
  std::vector<uint32_t> due;
  if (!system.ready) return due;
  std::erase_if(system.litLamps, [&](const TuLitLamp& e) {
    if (e.due > modelSecond) return false;
    if (e.lamp != 0) due.push_back(e.lamp);
    return true;
  });
  return due;
}

void TelecontrolLampHook(uint32_t address, uint8_t state) {
  TuLampChanged(TheTuSystem(), address, state, CurrentModelSecond());
}

void TuLampTick() {
  // The queue is emptied of due lamps before the checks below: those falling due during loading
  // are dropped, not posted later.
  const std::vector<uint32_t> due = TakeDueTuLamps(TheTuSystem(), CurrentModelSecond());
  if (due.empty() || LoadingInProgress()) return;
  wl::TMDIClient* client = SeGlobal().MainWindow();
  if (!client) return;
  // Posted rather than run here, so the command starts from the window's message handling.
  for (uint32_t lamp : due)
    client->PostMessage(kTuObjectCommandMessage, 0, static_cast<wl::LPARAM>(lamp));
}

// A negative station, meaning no change, becomes 0.
int NextStationActivityChange(bool becameActive) {
  const int station = TakeStationActivityChange(becameActive);
  return station < 0 ? 0 : station;
}
