#include "Hem/HemLoading.h"

#include "Hem/HemGlobal.h"

// The rest of the graph's start-up (its options, the graph file, the
// network state) comes with the settings pass of the graph.
void HemReadSettings(int32_t) {
  THemGlobal& g = HEM_global();
  g.LoadDispatcherArea();
  g.LoadAccountingCategories();
  g.UpdateEarliestMoment();
  // From here on the graph records the movement.
  g.graphOn = true;
}

void HemApplyRestoredWarnings(int32_t) {}
