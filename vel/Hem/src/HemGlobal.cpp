#include "Hem/HemGlobal.h"

#include "wl/notavailable.h"
#include "qzlib/GameSlots.h"

// The train graph state of the game in hand.
constinit const GameSlot<THemGlobal> kHEMglobalSlot("train graph state");

THemGlobal& HEM_global() { return *kHEMglobalSlot; }

bool TrainCategoryTableLoaded() { return false; }

bool HemAccountListReady() {
  const THemGlobal& g = HEM_global();
  // The account list itself comes with the graph model.
  return (g.options2 & GID_SHOW) && (g.options2 & ACCOUNT_SHOW) && g.layoutWindow && g.graphWindow && false;
}

bool TrainGraphMayClose(bool panelExtension, bool setunButtonOn) {
  if (!HEM_global().layoutWindow) return false;
  return !panelExtension || !setunButtonOn;
}

void HemSaveGraph(bool) { ShowNotAvailableYet("HemSaveGraph"); }
void HemWriteAnalysisFile() {}
void HemClearWarnings(int) { ShowNotAvailableYet("HemClearWarnings"); }
