// The fault protocol dialog: every protocol entry of every fault in one
// resizable list, with the journals to show chosen by three check boxes.
#include <cstdint>

#include "Lgk/FaultDialogs.h"
#include "Lgk/FaultEventList.h"
#include "Lgk/FaultMessage.h"
#include "qzlib/Exchange.h"
#include "wl/ctrlresize.h"
#include "wl/dialog.h"
#include "wl/listview.h"
#include "wl/regpos.h"
#include "wl/rpcdialog.h"

namespace {

constexpr int kTemplate = 107;
enum : int { kList = 101, kDu46 = 103, kVt100 = 104, kScreen = 105, kClose = 935 };

// The dialog is sized by the user and reappears where and as large as he
// left it, its list with its column widths.
class TProtocolFaultDialog : public TRpcDialog, public TRegPosSaveWindow {
 public:
  explicit TProtocolFaultDialog(wl::TWindow* parent)
      : TRpcDialog(parent, kTemplate),
        TRegPosSaveWindow("\\TGNL\\ProtocolFaultDialog"),
        list_(new TListViewMess(this, kList, "\\TProtocolFaultDialog")),
        du46_(new wl::TCheckBox(this, kDu46)),
        vt100_(new wl::TCheckBox(this, kVt100)),
        screen_(new wl::TCheckBox(this, kScreen)) {}

  DECLARE_RESPONSE_TABLE(TProtocolFaultDialog)
 public:
  void SetupWindow() override {
    TRpcDialog::SetupWindow();
    resize_.SetWindow(this);
    resize_.AddControl(kList, wl::CCtrlResize::kTopStays | wl::CCtrlResize::kLeftStays |
                                  wl::CCtrlResize::kRightFollows | wl::CCtrlResize::kBottomFollows);
    resize_.AddControl(kClose, wl::CCtrlResize::kBottomFollows);
    resize_.Remember();
    TRegPosSaveWindow::SetupWindow();
    resize_.Resize(false);
    du46_->SetCheck(wl::TCheckBox::BF_CHECKED);
    vt100_->SetCheck(wl::TCheckBox::BF_CHECKED);
    // The screen's messages are the teacher's: a pupil's workstation does
    // not show them.
    const bool pupil = ExchangeMode() == Exchange::Pupil;
    screen_->SetCheck(pupil ? wl::TCheckBox::BF_UNCHECKED : wl::TCheckBox::BF_CHECKED);
    screen_->EnableWindow(!pupil);
    ApplyFilter();
  }

  // Every way out (the close button, the window's cross, Escape) passes
  // here: the layout is kept on each.
  void Destroy(int retVal = 0) override {
    if (IsWindow()) list_->SaveColumns();
    TRegPosSaveWindow::Destroy(retVal);
    TRpcDialog::Destroy(retVal);
  }

  void EvSize(unsigned sizeType, const wl::TSize& size) override {
    TRpcDialog::EvSize(sizeType, size);
    resize_.Resize();
  }

 private:
  void ApplyFilter() {
    int32_t filter = 0;
    if (du46_->GetCheck() == wl::TCheckBox::BF_CHECKED) filter |= kJournalDu46;
    if (vt100_->GetCheck() == wl::TCheckBox::BF_CHECKED) filter |= kJournalVt100;
    if (screen_->GetCheck() == wl::TCheckBox::BF_CHECKED) filter |= kJournalScreen;
    list_->SetJournalFilter(filter);
  }
  void CmClose() { Destroy(wl::IDCANCEL); }
  // A row's entry opens in its own message dialog.
  void OpenEntry() {
    const int32_t number = list_->EntryOfRow(list_->GetSelectedIndex());
    if (number == 0) return;
    const FaultEventListItem* item = FaultEventList::Instance().FindByNumber(number);
    ShowFaultEntryMessage(GetParent() ? GetParent() : this, item ? item->faultKey : 0, number);
  }

  TListViewMess* list_;  // the dialog owns its controls
  wl::TCheckBox* du46_;
  wl::TCheckBox* vt100_;
  wl::TCheckBox* screen_;
  wl::CCtrlResize resize_;
};

DEFINE_RESPONSE_TABLE1(TProtocolFaultDialog, TRpcDialog, wl::EvCommand(kClose, &TProtocolFaultDialog::CmClose),
                       wl::EvCommand(wl::IDCANCEL, &TProtocolFaultDialog::CmClose),
                       wl::EvCommand(kDu46, &TProtocolFaultDialog::ApplyFilter),
                       wl::EvCommand(kVt100, &TProtocolFaultDialog::ApplyFilter),
                       wl::EvCommand(kScreen, &TProtocolFaultDialog::ApplyFilter),
                       wl::EvChildNotify(kList, wl::LVN_DBLCLK, &TProtocolFaultDialog::OpenEntry), wl::EvSizeMsg())

}  // namespace

void RunProtocolFaultDialog(wl::TWindow* parent) { TProtocolFaultDialog(parent).Execute(); }
