#include "frame/ModelHooks.h"

#include "Dspr/Ap70Exchange.h"
#include "Hem/HemIntake.h"
#include "Hem/HemReport.h"
#include "HemPlaces/HemPlaces.h"
#include "Spy/Occupancy.h"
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
  // A unit's record that takes a thread's identification shows it on the
  // number boards of the sections it occupies.
  hem.writeUnitIdent = [](int32_t unit, const HemTrainIdent& ident, bool withMarks, bool withType) {
    recstore::PeRec written{};
    if (!HemWriteUnitIdent(unit, ident, withMarks, withType, &written)) return false;
    SpyPropagateOccupancy(static_cast<uint32_t>(unit), written, 1, 0);
    return true;
  };
  // The graph's number-change texts go out through the dispatching
  // system's file exchange, as transfer files.
  hem.exchangeText = [](const std::string& text) { Ap70SendText(text); };
  SetHemIntakeServices(hem);
  SetHemActionLog(SpyLogAction);
}
