#pragma once
// The table of the polygon's stations (`NxShowDialog`, template 2230): a
// list (102) whose column 0 is titled by kTextStationTableFirstColumn and whose next columns
// are the stations' short names in station-number order; it holds no rows.
#include "wl/rpcdialog.h"

namespace wl { class TListView; }

class NxShowDialog : public TRpcDialog {
 public:
  static constexpr int kDialog = 2230, kList = 102;
  explicit NxShowDialog(wl::TWindow* parent, int templateId = kDialog, wl::TModule* module = nullptr);

  void SetupWindow() override;
  wl::TListView& List() const { return *list_; }

 private:
  wl::TListView* list_;
};

// The main window's command: the dialog, modal.
void RunNxShowDialog(wl::TWindow* parent);
