/*
 * Lets the user pick the destination station of one thread from a list box and stores it as that
 * thread's stopStation. The dialog keeps the thread's id, not a pointer, and looks the thread up
 * afresh when it fills the list and again on OK. A double-click in the list and the OK button both
 * end in CmOk, which is the one place the thread is written.
 */
#include "Prd/ListStDlg.h"

#include "Hem/HemGlobal.h"
#include "Hem/VectThread.h"
#include "Prd/ForecastServices.h"
#include "wl/dialog.h"

DEFINE_RESPONSE_TABLE1(TListStDlg, TRpcDialog,
  wl::EvCommand(kListStOk, &TListStDlg::CmOk),
  wl::EvCommand(kListStCancel, &TListStDlg::CmCancel))

TListStDlg::TListStDlg(wl::TPoint at, uint16_t thId, THemGlobal& graph, wl::TWindow* parent, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(kListStTemplate), module), at_(at), thId_(thId), graph_(graph) {
  list_ = new wl::TListBox(this, kListStList, module);
}

void TListStDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  using R = wl::CCtrlResize;
  resize_.SetWindow(this);
  resize_.AddControl(kListStList, R::kTopStays | R::kLeftStays | R::kRightFollows | R::kBottomFollows);
  for (const int id : {kListStOk, kListStCancel}) resize_.AddControl(id, R::kRightFollows | R::kBottomFollows);
  resize_.Remember();
  ForecastFillDestinations(graph_.vReal.FindById(thId_), list_);
  wl::TRect r = GetWindowRect();
  // Moves the window to the requested corner and keeps its present size: a 200 by 300 window asked
  // to (100, 50) gets the rectangle 100, 50, 300, 350.
  MoveWindow({at_.x, at_.y, at_.x + r.Width(), at_.y + r.Height()}, true);
}

void TListStDlg::EvSize(unsigned sizeType, const wl::TSize& size) {
  TRpcDialog::EvSize(sizeType, size);
  resize_.Resize();
}

wl::LRESULT TListStDlg::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  if (static_cast<int>(id) == kListStList && control != wl::kNoHandle && notifyCode == wl::LBN_DBLCLK) {
    CmOk();
    return 0;
  }
  return TRpcDialog::EvCommand(id, control, notifyCode);
}

void TListStDlg::CmOk() {
  const int at = list_->GetSelIndex();
  HemThread* t = graph_.vReal.FindById(thId_);
  // Nothing chosen, or the thread gone while the dialog was open: no
  // destination.
  if (at < 0 || t == nullptr) return;
  // The item data of a row is the station code itself, so the stored destination does not depend
  // on the row's position.
  t->forecast.stopStation = static_cast<int32_t>(list_->GetItemData(at));
  CloseWindow(kListStOk);
}

int RunListStDialog(wl::TWindow* parent, wl::TPoint at, uint16_t thId, THemGlobal& graph) {
  TListStDlg dialog(at, thId, graph, parent);
  return dialog.Execute();
}
