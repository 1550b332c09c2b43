/*
 * Runs the recurring telecontrol work: the indicator, whose image is advanced before it is shown,
 * the lamps and blinking, and the polling for pending commands.
 */
#include "Tu/TuWork.h"

#include "Tu/TuBlink.h"
#include "Tu/TuLamps.h"
#include "Tu/TuPeriodic.h"
#include "Tu/TuToolBar.h"
#include "platform/tick.h"
#include "qzlib/GameClock.h"

void TuPeriodicWork() {
  TuToolImageTick(TheTuSystem(), GameClock::Instance().Now());
  ShowTuToolImage(TheTuSystem());
  TuLampTick();
  TuBlinkTick(TheTuSystem(), plat::GetTickCount());
}

void TuPendingCommandWork(CommandRoad& road) {
  TuSystem& system = TheTuSystem();
  TsPollTick(system, road, plat::GetTickCount(), system.pollStationCount);
}

