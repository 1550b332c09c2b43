// The main menu's commands of the simulation operator: the station marks,
// the lists of rolling units, locomotives, consists and loads, the station
// work and the ASOUP messages.
#include "Operator/OperatorCommands.h"

#include "Operator/OperatorDialogs.h"
#include "vel/CommandIds.h"

void AddOperatorCommands(CommandRows& t) {
  t.push_back(Row(kCmMarks, [](const CommandCall& c) { RunListPEstation(&c.client); },
                  [](const CommandCall& c) { return !c.facts.displayOnly; }));
  t.push_back(Row(kCmRollingUnits, [](const CommandCall& c) { RunOperatorList(&c.client, "RollingUnitList"); }));
  t.push_back(Row(kCmLocomotives, [](const CommandCall& c) { RunOperatorList(&c.client, "LocomotiveList"); }));
  t.push_back(Row(kCmConsists, [](const CommandCall& c) { RunOperatorList(&c.client, "ConsistList"); }));
  t.push_back(Row(kCmLoads, [](const CommandCall& c) { RunOperatorList(&c.client, "LoadList"); }));
  t.push_back(Row(kCmStationWork, [](const CommandCall& c) { RunOperatorList(&c.client, "StationWork"); }));
  t.push_back(Row(kCmAsoupMessages, [](const CommandCall& c) { RunOperatorList(&c.client, "AsoupMessages"); }));
}
