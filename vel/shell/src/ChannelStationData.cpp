// The station data the field channels build their telesignal tables from:
// the stations' telesignal groups, the logic fund and its pair table, from
// the composition read at start.
#include "shell/ChannelStationData.h"

#include <cstring>

#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "Se/composition/StationLoading.h"
#include "Uart/SubscriberTables.h"
#include "shell/FieldPartnersShell.h"

void HandStationDataToChannels() {
  InstallFieldPartners();
  UartStationData d;
  for (const StationRecord& s : StationTable()) {
    UartStationGroups g;
    g.code = s.EsrCode;
    g.name = StationDisplayName(s.EsrCode);
    std::memcpy(g.groups, s.TsGroups, sizeof g.groups);
    std::memcpy(g.sizes, s.TsBlocks, sizeof g.sizes);
    d.stations.push_back(g);
  }
  const CompositionTables& tables = TheCompositionTables();
  static_assert(sizeof(LogicBodyEntry) == sizeof(LgRecord) && sizeof(LogicMapEntry) == sizeof(LgPair));
  for (const LogicBodyEntry& e : tables.LogicBodies) {
    LgRecord r;
    std::memcpy(&r, &e, sizeof r);
    r.nextA = r.nextB = r.nextResult = -1;
    d.logic.push_back(r);
  }
  for (const LogicMapEntry& e : tables.LogicMap) {
    LgPair p;
    std::memcpy(&p, &e, sizeof p);
    d.pairs.push_back(p);
  }
  // The fund's searches halve the table: it goes in the operand order,
  // whatever order the composition file holds it in.
  LgSortPairs(d.pairs);
  UartSetStationData(std::move(d));
}
