#include "frame/ModelHooks.h"

#include "Hem/HemIntake.h"
#include "Hem/HemReport.h"
#include "HemPlaces/HemPlaces.h"
#include "Spy/SpyLog.h"
#include "frame/EventSounds.h"
#include "interlocking/Topology.h"
#include "movement/FaultUnits.h"
#include "movement/LayoutSync.h"
#include "movement/Waiting.h"
#include "Net/ElementModelCalls.h"
#include "Net/NetModelCalls.h"

void InstallModelHooks() {
  InstallElementEvents();
  InstallNetModel();
  InstallBellOutputs();
  InstallWaitingListeners();
  InstallFaultUnitServices();
  InstallWaitMarkers();
  InstallHemPlaces();
  // The graph's axis may lay out a span by the stations of its route.
  HemIntakeServices hem = HemServices();
  hem.stationRoute = [](int32_t from, int32_t to) { return TopologyFindPath(from, to); };
  SetHemIntakeServices(hem);
  SetHemActionLog(SpyLogAction);
}
