#include "frame/ModelHooks.h"

#include "Hem/HemIntake.h"
#include "HemPlaces/HemPlaces.h"
#include "Spy/SpyLog.h"
#include "frame/EventSounds.h"
#include "movement/Waiting.h"
#include "Net/ElementModelCalls.h"
#include "Net/NetModelCalls.h"

void InstallModelHooks() {
  InstallElementEvents();
  InstallNetModel();
  InstallBellOutputs();
  InstallWaitingListeners();
  InstallHemPlaces();
  SetHemActionLog(SpyLogAction);
}
