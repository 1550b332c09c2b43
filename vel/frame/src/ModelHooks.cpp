#include "frame/ModelHooks.h"

#include "HemPlaces/HemPlaces.h"
#include "frame/EventSounds.h"
#include "movement/Waiting.h"
#include "Net/ElementModelCalls.h"

void InstallModelHooks() {
  InstallElementEvents();
  InstallBellOutputs();
  InstallWaitingListeners();
  InstallHemPlaces();
}
