#pragma once
// `TPEGroupsDlg`: the train categories' display, indicator and forecast
// rows edited in one tree, each kind with its panel; on confirmation the
// tables go back to the caller, the category file is written and the main
// window hears 1298.
#include <cstdint>
#include <vector>

#include "Hem/TrainCategories.h"
#include "wl/rpcdialog.h"
#include "wl/treewindow.h"

namespace wl {
class TCheckBox;
class TEdit;
}  // namespace wl

inline constexpr unsigned kDialogPEGroups = 15;

class TPEGroupsDlg : public TRpcDialog {
 public:
  // `first`: the group opened first (1 display, 2 indicators, 3 forecast).
  TPEGroupsDlg(wl::TWindow* parent, TrainCategoryTables& tables, int first, unsigned resId = kDialogPEGroups,
               wl::TModule* module = nullptr);

  void SetupWindow() override;
  // The copies being edited.
  const TrainCategoryTables& Edited() const { return edited_; }
  // The row shown: its table (1, 2, 3; 0 none) and index.
  int ShownTable() const { return table_; }
  int32_t ShownRow() const { return row_; }

  DECLARE_RESPONSE_TABLE(TPEGroupsDlg)

 private:
  wl::LRESULT EvNotify(wl::WPARAM id, wl::LPARAM info);
  void ShowRow(intptr_t data);
  void WidthChanged();
  void PatternChanged(unsigned id);
  void ToggleIndicator();
  void IndicatorText();
  void PriorityChanged();
  void CmConfirm();
  void CmCancel();
  void CmSaveScheme();
  TrainCategoryRow* Selected();
  void AddRows(wl::HTREEITEM under, int table);

  TrainCategoryTables& caller_;
  TrainCategoryTables edited_;
  int first_;
  int table_ = 0;
  int32_t row_ = -1;
  bool filling_ = false;
  wl::TTreeWindow* tree_;
  wl::TEdit* name_;
  wl::TEdit* from_;
  wl::TEdit* to_;
  wl::TEdit* width_;
  wl::TEdit* indicator_;
  wl::TEdit* priority_;
  wl::TCheckBox* shown_;
  std::vector<wl::TCheckBox*> pattern_;
};
