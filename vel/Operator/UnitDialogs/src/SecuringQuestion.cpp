/*
 * Asks the driver to report that the wagons are secured and passes the answer to the model.
 * AskSecuringQuestion takes a ready snapshot and tells its caller whether to go on; a notice or
 * driver message leads to ShowSecuringQuestion, which fetches the snapshot itself. Both stay
 * silent in field exchange, for a bare unit and for modes ModeAsks refuses.
 * InstallDriverMessageWindows must have run before notices can reach this code.
 */
#include "Operator/SecuringQuestion.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "Net/ModelInterface.h"
#include "Net/SecuringNotice.h"
#include "Net/StationModelCalls.h"
#include "Trn_window/StationHeirs.h"
#include "movement/DriverMessages.h"
#include "movement/PeArithmetic.h"
#include "movement/UnitSnapshot.h"
#include "qzlib/Exchange.h"
#include "qzlib/Packed.h"
#include "rpc/Client.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/window.h"

namespace {

// Applied only by AskSecuringQuestion; ShowSecuringQuestion asks without this test.
bool AsksForSecuring(const UnitSnapshot& s) {
  return (qz::Value(s.record.FEATURES) & kPeCheckUpUnit) != 0 || qz::Value(s.record.TIP_PE) == 9;
}

bool ModeAsks(int32_t mode) {
  return mode == CTrainDriverQuest_Fix_Dlg::kRemainingConsist || mode == CTrainDriverQuest_Fix_Dlg::kBeforeStart;
}

}  // namespace

DEFINE_RESPONSE_TABLE1(CTrainDriverQuest_Fix_Dlg, TRpcDialog,
                       wl::EvCommand(CTrainDriverQuest_Fix_Dlg::kAnswerSecured, &CTrainDriverQuest_Fix_Dlg::CmSecured),
                       wl::EvCommand(CTrainDriverQuest_Fix_Dlg::kAnswerOther, &CTrainDriverQuest_Fix_Dlg::CmOther))

CTrainDriverQuest_Fix_Dlg::CTrainDriverQuest_Fix_Dlg(const UnitSnapshot* unit, int32_t mode, int32_t event,
                                                     wl::TWindow* parent)
    : TRpcDialog(parent, wl::TResId(kSecuringQuestionDialog)), unit_(unit), event_(event), mode_(mode) {
  new wl::TStatic(this, kQuestionText, 101);
}

int32_t CTrainDriverQuest_Fix_Dlg::PlainUnitNumber() const {
  return unit_ ? PePlainNumber(qz::Value(unit_->record.NOMER_PE)) : 0;
}

void CTrainDriverQuest_Fix_Dlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  if (auto* text = dynamic_cast<wl::TStatic*>(GetDlgItem(kQuestionText)))
    text->SetText(mode_ == kBeforeStart ? "Доложите о закреплении состава\n для начала движения"
                                        : "Доложите о закреплении \n остающегося состава");
  const int32_t number = PlainUnitNumber();
  // Zero also stands for a missing snapshot, so this return keeps the caption below from using a
  // null unit_.
  if (number == 0) {
    PostMessage(wl::WM_CLOSE);
    return;
  }
  if (securingText_.empty()) {
    // The peer's answer is cut to the room asked for, terminated here.
    char text[kSecuringTextRoom + 1] = {};
    int32_t room = kSecuringTextRoom;
    try {
      if (model::rpcgetPeSecuringText(number, text, &room) != 0)
        securingText_.assign(text, strnlen(text, kSecuringTextRoom));
    } catch (const rpc::CallError&) {
      // Without the text the question is still asked.
    }
  }
  const std::string caption = "Машинист " + unit_->Text(false) + ". " + securingText_;
  SetCaption(caption.c_str());
  KeepOnScreen();
}

void CTrainDriverQuest_Fix_Dlg::CmSecured() {
  const int32_t number = PlainUnitNumber();
  try {
    // The report goes first; if it throws, the operation is not sent.
    model::rpcreportPe(number, 1, -1);
    model::rpcdoPeOperation(number, 3);
  } catch (const rpc::CallError&) {
    // The server is gone: the answer cannot be given; the question ends.
  }
  Destroy(kAnswerSecured);
}

void CTrainDriverQuest_Fix_Dlg::CmOther() {
  try {
    // Only this answer passes the event on; the other one sends -1 in its place.
    model::rpcreportPe(PlainUnitNumber(), 0, event_);
  } catch (const rpc::CallError&) {
  }
  Destroy(kAnswerOther);
}

// True means the caller may go on, so a case with nothing to ask counts as true. After the
// question only the secured answer does; closing the dialog gives false. The null test must stand
// before the tests that use the snapshot.
bool AskSecuringQuestion(const UnitSnapshot* snapshot, int32_t mode, int32_t event, wl::TWindow* parent) {
  if (ExchangeMode() == Exchange::Field || !snapshot || !AsksForSecuring(*snapshot) || snapshot->IsBare() ||
      !ModeAsks(mode))
    return true;
  CTrainDriverQuest_Fix_Dlg dialog(snapshot, mode, event, parent);
  return dialog.Execute() == CTrainDriverQuest_Fix_Dlg::kAnswerSecured;
}

void ShowSecuringQuestion(int32_t unitNumber, int32_t mode, int32_t event) {
  if (ExchangeMode() == Exchange::Field || unitNumber == 0 || !ModeAsks(mode)) return;
  auto snapshot = std::make_unique<UnitSnapshot>();
  snapshot->Clear();
  int32_t size = static_cast<int32_t>(sizeof(UnitSnapshot));
  try {
    // Only a snapshot of exactly the full size is used; a shorter answer would leave part of it
    // unfilled.
    if (GetPeRecordAnywhere(unitNumber, &size, reinterpret_cast<char*>(snapshot.get())) == 0 ||
        size != static_cast<int32_t>(sizeof(UnitSnapshot)))
      return;
  } catch (const rpc::CallError&) {
    return;
  }
  if (snapshot->IsBare()) return;
  // The dialog keeps just a pointer to the snapshot, which lives until the modal run has ended.
  CTrainDriverQuest_Fix_Dlg dialog(snapshot.get(), mode, event, nullptr);
  dialog.Execute();
}

namespace {

class OperatorDriverWindows final : public DriverMessageWindows {
 public:
  void SecuringQuestion(int32_t unit, int32_t mode, int32_t event) override { ShowSecuringQuestion(unit, mode, event); }
  void InformationBox(int32_t unit, const std::string& text, const std::string& caption) override {
    ShowPeInfoBox(unit, text, caption);
  }
};

// The message handler must not run a modal question inside itself.
void OnSecuringNotice(const SecuringNotice& n) {
  // The notice is captured by copy, because the call runs after the handler has returned.
  wl::PostCall([n] { ShowSecuringQuestion(n.unit, n.mode, n.event); });
}

}  // namespace

void InstallDriverMessageWindows() {
  // Static, because its address is handed over and must stay valid after this function returns.
  static OperatorDriverWindows windows;
  SetDriverMessageWindows(&windows);
  SetSecuringNoticeHandler(&OnSecuringNotice);
}
