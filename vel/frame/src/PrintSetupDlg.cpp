// The printer set-up dialog of a print kind.
#include "frame/PrintSetupDlg.h"

#include <string>

#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/printer.h"
#include "wl/printout.h"

namespace {

struct KindTexts {
  const char* caption;
  const char* title;
};
const KindTexts kKindTexts[4] = {
    {"Принтер для графика", "ГИД"},
    {"Принтер для приложений", "приложения"},
    {"Принтер для приказов", "приказы"},
    {"Принтер для мнемосхемы с текущим состоянием", "мнемосхема"},
};

bool KnownKind(int kind) { return kind >= 0 && kind < 4; }

}  // namespace

const char* PrintSetupCaption(int kind) { return KnownKind(kind) ? kKindTexts[kind].caption : nullptr; }
const char* PrintTitle(int kind) { return KnownKind(kind) ? kKindTexts[kind].title : "неизвестно"; }

DEFINE_RESPONSE_TABLE1(TPrintSetupDlg, TRpcDialog,
  wl::EvCommand(wl::IDOK, &TPrintSetupDlg::CmOk),
  wl::EvCommand(kIdPrintSetupPrinter, &TPrintSetupDlg::CmPrinterSetup),
  wl::EvCommand(kIdPrintSetupPage, &TPrintSetupDlg::CmPageSetup),
  wl::EvCommand(kIdPrintSetupPrint, &TPrintSetupDlg::CmPrint))

TPrintSetupDlg::TPrintSetupDlg(wl::TWindow* parent, wl::TPrinter* printer, int kind, bool showPrintButton)
    : TRpcDialog(parent, wl::TResId(kPrintSetupDialog)),
      printer_(printer),
      kind_(kind),
      showPrintButton_(showPrintButton) {
  device_ = new wl::TEdit(this, kIdPrintSetupDevice);
  print_ = new wl::TButton(this, kIdPrintSetupPrint);
  ok_ = new wl::TButton(this, wl::IDOK);
}

void TPrintSetupDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  if (const char* caption = PrintSetupCaption(kind_)) SetCaption(caption);
  if (!showPrintButton_) {
    print_->Show(wl::SW_HIDE);
    // OK alone, in the middle of the client area at its own height.
    const wl::TRect at = ok_->GetWindowRect();
    const wl::TPoint topLeft = ScreenToClient(at.TopLeft());
    const int left = (GetClientRect().Width() - at.Width()) / 2;
    ok_->MoveWindow(wl::TRect(left, topLeft.y, left + at.Width(), topLeft.y + at.Height()), true);
  }
  ShowDeviceName();
}

// A printer whose pages go to a file is named by its file.
void TPrintSetupDlg::ShowDeviceName() {
  std::string name = printer_ ? printer_->DeviceName() : std::string();
  if (name.empty() && printer_) name = printer_->FileName();
  device_->SetText(name.c_str());
}

// The choice is already in the printer object: OK only closes, and the
// dialog's result says nothing was printed.
void TPrintSetupDlg::CmOk() { Destroy(wl::IDCANCEL); }

void TPrintSetupDlg::CmPrinterSetup() {
  if (printer_ && printer_->ChoosePrinter(this, "Настройка принтера")) ShowDeviceName();
}

void TPrintSetupDlg::CmPageSetup() {
  if (printer_ && printer_->Setup(this, "Настройка страницы печати")) ShowDeviceName();
}

void TPrintSetupDlg::CmPrint() {
  if (!printer_ || !GetParent()) return;
  wl::TPrintingScope printing;
  wl::TApxPrintout printout(printer_, PrintTitle(kind_), GetParent(), wl::kPrintOtherWindow);
  wl::PrintPrintout(*printer_, printout);
}
