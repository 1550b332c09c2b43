#include "HemWindow/HemWindows.h"

#include "wl/notavailable.h"

wl::TWindow* NewTrainGraphLayout() {
  ShowNotAvailableYet("THemLayoutGraph");
  return nullptr;
}
void RunGraphProperties(wl::TWindow*, int) { ShowNotAvailableYet("THemProperties"); }
void RunHemColorFontDlg(wl::TWindow*) { ShowNotAvailableYet("HemColorFontDlg"); }
void RunRecalcSpeedList(wl::TWindow*) { ShowNotAvailableYet("TRecalcSpeedList"); }
void RunHemTabsEditorDlg(wl::TWindow*) { ShowNotAvailableYet("CHemTabsEditorDlg"); }
void RunIndividualAccountList(wl::TWindow*) { ShowNotAvailableYet("TIndividualAccountList"); }
int RunPEGroupsDlg(wl::TWindow*) {
  ShowNotAvailableYet("TPEGroupsDlg");
  return 902;
}
void RunPriorCategories(wl::TWindow*) { ShowNotAvailableYet("TPriorCategories"); }
void HemUndoLast() { ShowNotAvailableYet("HemUndoLast"); }
bool HemEditClosed() { return true; }
bool HemUndoStorePresent() { return false; }
void HemLayoutShowEditPane(bool) {}
void HemLayoutShowAccountPane(bool) {}
void HemGraphDropSpecialView() {}
void HemGraphCloseAuxWindow() {}
void HemGraphExportWarnings(int) { ShowNotAvailableYet("THemGraph::ExportWarnings"); }
void HemGraphImportWarnings(int) { ShowNotAvailableYet("THemGraph::ImportWarnings"); }
