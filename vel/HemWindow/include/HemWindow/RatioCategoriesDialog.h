#pragma once
// The ratio categories dialog (template 65): which top-level categories of
// the indicator table are counted (their flag kCategoryCounted). Apply
// writes the choice into the rows, the indicator section of the category
// file named in the registry, and refreshes the accounting.
#include <cstdint>

#include "wl/rpcdialog.h"

class THemGlobal;
namespace wl {
class TListView;
}

inline constexpr unsigned kDialogRatioCategories = 65;
inline constexpr int kRatioCategoriesApplied = 901;
inline constexpr int kRatioCategoriesCancelled = 902;

class TRatioCategoriesDlg : public TRpcDialog {
 public:
  TRatioCategoriesDlg(THemGlobal& graph, wl::TWindow* parent, unsigned resId = kDialogRatioCategories,
                      wl::TModule* module = nullptr);

  void SetupWindow() override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;
  // One item per top-level indicator row: image 1 counted, 0 not; item
  // data the row's key.
  void FillList();
  // Flips the item's image between counted and not counted.
  void ToggleItem(int item);
  // The items' choice into the rows, the file and the accounting; ends
  // with kRatioCategoriesApplied.
  void Apply();
  void CmCancel();

  DECLARE_RESPONSE_TABLE(TRatioCategoriesDlg)

 private:
  THemGlobal& graph_;
  wl::TListView* list_;
};

// Runs the dialog over `parent`; its result.
int RunRatioCategories(THemGlobal& graph, wl::TWindow* parent);
