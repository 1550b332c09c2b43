#include "Se/EventNames.h"

#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "qzlib/EventPro.h"

bool EventObjectName(uint32_t address, std::string& name, char& suffix) {
  const o_base element(address);
  if (element.Address() == 0) return false;
  name = element.BaseName();
  suffix = element.Suffix();
  return true;
}

bool EventStationName(int station, std::string& name) {
  const StationRecord* st = SeGlobal().Station(station);
  if (!st) return false;
  name = st->StationName;
  return true;
}

void InstallEventProNames() {
  EventProHooks& hooks = ProcessEventProHooks();
  hooks.objectName = &EventObjectName;
  hooks.stationName = &EventStationName;
}
