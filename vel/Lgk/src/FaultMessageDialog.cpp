// A crew's report about a fault, fresh or from the fault's protocol, with
// the operator's confirmation or close.
#include "Lgk/FaultMessage.h"

#include <cstring>
#include <exception>
#include <utility>

#include "Lgk/FaultEvent.h"
#include "Lgk/FaultRecords.h"
#include "Lgk/FullFaultList.h"
#include "Net/ModelInterface.h"
#include "qzlib/Packed.h"
#include "qzlib/error.h"
#include "wl/dialog.h"
#include "wl/uicp.h"

namespace {

// Stops at the first zero or at the field's end, so a record field filled to its last byte without
// a zero is still read within bounds.
std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// The duty's short name, empty for a code the duty table does not know.
std::string DutyShortName(int32_t code) {
  DutyRecord duty{};
  // Code 0 means no duty and is not looked up.
  if (code == 0 || !DutyByCode(code, duty)) return {};
  return Field(duty.shortName, sizeof duty.shortName);
}

}  // namespace

FaultMessageDialog::FaultMessageDialog(int32_t fault, int32_t kind, std::string text, std::string reporter,
                                       std::string sender, wl::TWindow* parent, int templateId, wl::TModule* module)
    : TRpcDialog(parent, templateId, module),
      fault_(fault),
      kind_(kind),
      text_(std::move(text)),
      reporter_(std::move(reporter)),
      sender_(std::move(sender)),
      textEdit_(new wl::TEdit(this, kText)),
      confirm_(new wl::TButton(this, kConfirm)) {}

// Opens a stored event: SetupWindow loads its text, author and kind, and replaces the fault key
// given here with the one in the record.
FaultMessageDialog::FaultMessageDialog(int32_t fault, int32_t eventNumber)
    : TRpcDialog(nullptr, kTemplate),
      fault_(fault),
      eventNumber_(eventNumber),
      textEdit_(new wl::TEdit(this, kText)),
      confirm_(new wl::TButton(this, kConfirm)) {}

FaultMessageDialog::FaultMessageDialog(int32_t eventNumber) : FaultMessageDialog(0, eventNumber) {}

// Fills the dialog in two steps: a stored event is loaded first, because it supplies the fault key
// that the place look-up for the caption then needs. If either look-up answers 0 or throws, the
// window closes itself.
void FaultMessageDialog::SetupWindow() {
  TRpcDialog::SetupWindow();
  resize_.SetWindow(this);
  const unsigned stretch = wl::CCtrlResize::kTopStays | wl::CCtrlResize::kLeftStays | wl::CCtrlResize::kRightFollows |
                           wl::CCtrlResize::kBottomFollows;
  resize_.AddControl(kText, stretch);
  resize_.AddControl(kGroup, stretch);
  resize_.AddControl(kConfirm, wl::CCtrlResize::kBottomFollows);
  resize_.AddControl(kClose, wl::CCtrlResize::kBottomFollows);
  // Taken once all four controls are registered; EvSize later lays them out from this state.
  resize_.Remember();
  try {
    if (eventNumber_ != 0) {
      FaultListEntry entry{};
      if (model::rpcfaultGetRecord(eventNumber_, &entry) == 0) {
        // Posted rather than closed directly, since the window is still being set up here.
        PostMessage(wl::WM_CLOSE);
        return;
      }
      static_assert(sizeof(FaultListEntry) == sizeof(FaultListTransferRecord));
      FaultListTransferRecord record;
      // The server fills the entry with the bytes of a transfer record, so they are copied back
      // unchanged; the assertion above keeps the two sizes equal.
      std::memcpy(&record, &entry, sizeof record);
      const FaultEvent e = FaultEvent::FromTransfer(record);
      fault_ = record.faultKey;
      reporter_ = DutyShortName(e.head.authorPost);
      text_ = e.message;
      sender_ = Field(e.head.authorSurname, sizeof e.head.authorSurname);
      // Only the lowest bit counts: journal 3 gives kind 1, which can be confirmed, and journal 2
      // gives kind 0, which cannot.
      kind_ = e.head.journal & 1;
      signed_ = e.head.signerPost != 0;
      if (signed_) confirm_->EnableWindow(false);
    }
    FaultListItem item{};
    char t1[100] = {}, t2[200] = {};
    // Each length goes in as the buffer's capacity and comes back as the bytes written; the third
    // text is not wanted, so it gets length 0 and no buffer.
    int32_t n1 = sizeof t1, n2 = sizeof t2, n3 = 0;
    if (model::rpcfaultGetReport(fault_, 0, sizeof item, reinterpret_cast<char*>(&item), &n1, t1, &n2, t2, &n3,
                                 nullptr) == 0) {
      PostMessage(wl::WM_CLOSE);
      return;
    }
    SetCaption(Cp1251ToUi(Field(item.placeKind, sizeof item.placeKind) + " " +
                          Field(item.placeName, sizeof item.placeName))
                   .c_str());
  } catch (const std::exception& e) {
    LogError("Сообщение о неисправности %d: %s", static_cast<int>(fault_), e.what());
    PostMessage(wl::WM_CLOSE);
    return;
  }
  if (wl::TWindow* group = GetDlgItem(kGroup))
    group->SetCaption(Cp1251ToUi(reporter_.empty() ? std::string() : "Докладывает " + reporter_).c_str());
  // The message comes first, then a line with the duty and the surname, as in "text", line break,
  // "duty surname".
  textEdit_->SetText(Cp1251ToUi(text_ + "\r\n" + reporter_ + " " + sender_).c_str());
  if (kind_ != 1) {
    confirm_->Show(wl::SW_HIDE);
    confirm_->EnableWindow(false);
  }
  KeepOnScreen();
  ModifyExStyle(0, wl::WS_EX_TOPMOST);
}

// Sends the operator's response, signed or not, at most once per dialog. A stored event gets a new
// header through rpcfaultApply; a fresh report becomes a new event through rpcfaultSetDuty, which
// also passes it to the fault's repair.
void FaultMessageDialog::Record(bool sign) {
  if (recorded_) return;
  // Set before the calls, so a second command cannot add the same event twice; a failed call is
  // logged and not repeated.
  recorded_ = true;
  char name[101] = {};
  const int32_t duty = GetFaultUserIdentity(nullptr, 0, name, sizeof name);
  try {
    if (eventNumber_ != 0) {
      // A stored report keeps its author, journal and text: only its
      // signature is set, and the server replaces the header with it.
      FaultListEntry entry{};
      if (model::rpcfaultGetRecord(eventNumber_, &entry) == 0) return;
      FaultListTransferRecord record;
      std::memcpy(&record, &entry, sizeof record);
      FaultEvent e = FaultEvent::FromTransfer(record);
      // The signer's name is cut to 30 bytes, though the buffer holds up to 100.
      e.SetSigner(duty, std::string_view(name, strnlen(name, 30)));
      // The server refuses a header of any other size than FaultEventHead.
      model::rpcfaultApply(eventNumber_, static_cast<int32_t>(sizeof e.head), reinterpret_cast<const char*>(&e.head));
      return;
    }
    DutyRecord reporter{};
    // A reporter whose name the duty table does not have is recorded with code 0.
    const int32_t reporterCode = DutyByName(reporter_, reporter) ? reporter.code : 0;
    FaultEvent e(text_, reporterCode, sender_, 1, kind_, 3);
    if (sign) e.SetSigner(duty, std::string_view(name, strnlen(name, 30)));
    model::rpcfaultSetDuty(fault_, static_cast<int32_t>(sizeof e.head), reinterpret_cast<const char*>(&e.head),
                           text_.c_str());
  } catch (const std::exception& e) {
    LogError("Ответ на сообщение о неисправности %d: %s", static_cast<int>(fault_), e.what());
  }
}

void FaultMessageDialog::CmConfirm() {
  // Tested again here, so the rule does not rest on the button being hidden or disabled.
  if (signed_ || kind_ != 1) return;
  Record(true);
  Destroy(wl::IDOK);
}

void FaultMessageDialog::CmClose() {
  // A fresh report is recorded unsigned; a stored one stays as it is.
  if (eventNumber_ == 0) Record(false);
  Destroy(wl::IDCANCEL);
}

// A modeless dialog frees itself after closing; a modal one is left to its caller.
void FaultMessageDialog::Destroy(int retVal) {
  // Asked before the base call, which ends the window and with it the answer.
  const bool modeless = IsWindow() && !IsModal();
  TRpcDialog::Destroy(retVal);
  if (!modeless || deletePosted_) return;
  deletePosted_ = true;
  // Deletion waits for a posted call because command handlers of this object are still on the
  // stack; deletePosted_ keeps a second Destroy from deleting twice.
  wl::PostCall([this] { delete this; });
}

void FaultMessageDialog::EvSize(unsigned sizeType, const wl::TSize& size) {
  TRpcDialog::EvSize(sizeType, size);
  resize_.Resize();
}

// IDCANCEL shares the close handler, so leaving with Esc also records a fresh report unsigned.
DEFINE_RESPONSE_TABLE1(FaultMessageDialog, TRpcDialog, wl::EvCommand(FaultMessageDialog::kConfirm, &FaultMessageDialog::CmConfirm),
                       wl::EvCommand(FaultMessageDialog::kClose, &FaultMessageDialog::CmClose),
                       wl::EvCommand(wl::IDCANCEL, &FaultMessageDialog::CmClose), wl::EvSizeMsg())

namespace {

// Owns the dialog only until Create succeeds; from then on Destroy deletes it, so callers must not
// keep the pointer.
bool CreateModeless(FaultMessageDialog* dialog) {
  if (dialog->Create()) return true;
  delete dialog;
  return false;
}

}  // namespace

bool ShowFaultCrewMessage(wl::TWindow* parent, int32_t fault, int32_t kind, const std::string& text,
                          const std::string& reporter, const std::string& sender) {
  return CreateModeless(new FaultMessageDialog(fault, kind, text, reporter, sender, parent));
}

void ShowFaultEntryMessage(wl::TWindow*, int32_t faultKey, int32_t eventNumber) {
  // Event number 0 would make the dialog treat the entry as a fresh report, so nothing opens.
  if (eventNumber == 0) return;
  CreateModeless(new FaultMessageDialog(faultKey, eventNumber));
}
