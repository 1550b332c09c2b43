// The one-line information text of a unit.
#include <string>

#include "movement/CPe.h"
#include "movement/UnitKindNames.h"
#include "movement/UnitSnapshot.h"
#include "movement/WagonGroups.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

// Joins kind, name, locomotive numbers, wagon count and length in that order. The locomotive and
// wagon parts drop out when there is nothing to count, but the length is written even then: a unit
// of kind 1 with two locomotives and no wagons shows only kind, name and length.
std::string CPe::InfoText() const {
  auto text = [](uint32_t id) { return std::string(ResourceText(id).narrow); };
  std::string info = KindName(Record()) + " " + Name() + ":";
  UnitInfoPart summary;
  ConsistSummary(*this, summary);
  int32_t locomotives = 0;
  for (const LocomotiveGroup& g : summary.groups) locomotives += g.count;
  // A train names its locomotives after "Л. №".
  const bool train = TIP_PE == 0 || TIP_PE == 8 || TIP_PE == 10;
  if (train && locomotives > 0)
    info += " " + text(kTextLocomotivesShort) + ". №" + WagonGroupsNumbersText(summary, false);
  if (summary.wagons > 0) info += " " + text(kTextInfoWagons) + std::to_string(summary.wagons);
  info += " " + text(kTextInfoLength) + " " + std::to_string(LEN_PE) + text(kTextInfoMetres);
  return info;
}
