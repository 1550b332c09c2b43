#pragma once
// The printer set-up dialog of a print kind (0 train graph, 1 its
// applications, 2 dispatcher orders, 3 station picture): the printer's
// device name, the choice of the printer and of the page, and, where the
// dialog is run to print, the print button that prints the dialog's parent
// window on one page. The choice is made in the printer object itself;
// keeping it in the kind's set-up file is the caller's (SavePrinterSetup).
#include "wl/rpcdialog.h"

namespace wl {
class TButton;
class TEdit;
class TPrinter;
}  // namespace wl

// The caption of the set-up dialog of `kind` and the title a print of that
// kind carries ("неизвестно" for a kind outside 0..3; no caption then).
const char* PrintSetupCaption(int kind);
const char* PrintTitle(int kind);

class TPrintSetupDlg : public TRpcDialog {
 public:
  // `printer` is not owned and outlives the dialog.
  TPrintSetupDlg(wl::TWindow* parent, wl::TPrinter* printer, int kind, bool showPrintButton);
  void SetupWindow() override;

  DECLARE_RESPONSE_TABLE(TPrintSetupDlg)
 public:
  void CmOk();
  void CmPrinterSetup();
  void CmPageSetup();
  void CmPrint();

 private:
  void ShowDeviceName();

  wl::TPrinter* printer_;
  wl::TEdit* device_;
  wl::TButton* print_;
  wl::TButton* ok_;
  int kind_;
  bool showPrintButton_;
};
