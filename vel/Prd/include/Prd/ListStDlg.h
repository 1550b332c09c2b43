#pragma once
// The forecast's station list of one train: the stations the train may
// still be forecast to, the next on its way chosen; 901 (or a double click)
// makes the chosen one the destination of the train's forecast, 902
// changes nothing. The dialog opens at the point it is given (screen
// coordinates).
#include <cstdint>

#include "wl/ctrlresize.h"
#include "wl/types.h"
#include "wl/rpcdialog.h"

class THemGlobal;
namespace wl {
class TListBox;
}

inline constexpr unsigned kListStTemplate = 96;
inline constexpr int kListStList = 101;
inline constexpr int kListStOk = 901;
inline constexpr int kListStCancel = 902;

class TListStDlg : public TRpcDialog {
 public:
  TListStDlg(wl::TPoint at, uint16_t thId, THemGlobal& graph, wl::TWindow* parent, wl::TModule* module = nullptr);

  DECLARE_RESPONSE_TABLE(TListStDlg)
 public:
  void SetupWindow() override;
  wl::LRESULT EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) override;
  void EvSize(unsigned sizeType, const wl::TSize& size) override;
  void CmOk();
  wl::TListBox& List() const { return *list_; }

 private:
  wl::TPoint at_;
  uint16_t thId_;
  THemGlobal& graph_;
  wl::TListBox* list_;
  wl::CCtrlResize resize_;
};

// Runs the dialog for thread `thId` of the executed graph at `at`; its
// result (kListStOk when a destination was set).
int RunListStDialog(wl::TWindow* parent, wl::TPoint at, uint16_t thId, THemGlobal& graph);
