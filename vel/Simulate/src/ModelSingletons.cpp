/*
 * Holds one shared approach-zone map and one parameter record. A failed allocation yields null and
 * is retried next call.
 */
#include "Simulate/ModelSingletons.h"

#include <memory>
#include <new>

ApproachZoneMap* ApproachZoneBuilder() {
  static std::unique_ptr<ApproachZoneMap> builder;
  if (!builder) builder.reset(new (std::nothrow) ApproachZoneMap());
  return builder.get();
}

SimulationParameterRecord& SimulationParameters() {
  static SimulationParameterRecord record{};
  return record;
}
