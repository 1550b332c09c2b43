#pragma once
// The sheet tabs editor (template 133): a check list of the graph's sheets
// in tab order, the checked ones shown as tabs, with buttons that move the
// selected sheet up or down. Moves and checks act on the sheet set's tab
// order at once; OK stores it ([ГИД] "LRUлист") and rebuilds the layout's
// tabs, Cancel puts back the order the dialog found.
#include <string>
#include <vector>

#include "Hem/HemSheets.h"
#include "wl/rpcdialog.h"

class THemGlobal;
namespace wl {
class TListView;
}

inline constexpr unsigned kDialogTabsEditor = 133;

// The "LRUлист" text of a tab order: "sheet:visible" items separated by
// ",".
std::string HemTabOrderText(const std::vector<HemSheetTab>& tabs);

class CHemTabsEditorDlg : public TRpcDialog {
 public:
  CHemTabsEditorDlg(THemGlobal& graph, wl::TWindow* parent, unsigned resId = kDialogTabsEditor, wl::TModule* module = nullptr);

  void SetupWindow() override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;
  void MoveUp();
  void MoveDown();

  DECLARE_RESPONSE_TABLE(CHemTabsEditorDlg)

 private:
  void CmOk();
  void CmCancel();
  // The buttons for the selected row.
  void EnableMoves();
  void CheckChanged(int row);
  void InsertRow(int at, HemSheetTab tab);
  // The single selected row, -1 for none or several.
  int SingleSelection() const;

  THemGlobal& graph_;
  wl::TListView* list_;
  std::vector<HemSheetTab> saved_;
};

void RunTabsEditor(THemGlobal& graph, wl::TWindow* parent);
