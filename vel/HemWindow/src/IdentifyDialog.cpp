// The train identification dialog.
#include "HemWindow/IdentifyDialog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Hem/HemGlobal.h"
#include "Hem/HemIdentifyForm.h"
#include "Hem/HemReport.h"
#include "Hem/VectThread.h"
#include "qzlib/error.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/editex.h"
#include "wl/infotip.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/scrollbar.h"
#include "wl/updown.h"

namespace {

// The position in this array is the position in marks_: 0 goes with PE_Inf_Long, 1 with
// PE_Inf_Tagel, 2 with PE_Inf_Razr and 3 with PE_Inf_Negab. LoadFromThreadOrUnit, Marks and
// EnableMarks rely on that order.
constexpr int kMarkIds[4] = {106, 107, 108, 109};
// This array and the two after it run in parallel: entry i gives the edit, the up-down and the
// validator kind for character i of Negabarit. Reordering one alone would pair an edit with the
// wrong arrows.
constexpr int kDigitIds[3] = {118, 117, 114};
constexpr int kStepIds[3] = {kNegabUpDown3, kNegabUpDown2, kNegabUpDown1};
constexpr int kValidatorKinds[3] = {3, 2, 1};
constexpr int kEightId = 120;
constexpr int kSimulationEdit = 144, kSimulationUpDown = 123, kSimulationGroup = 122;
constexpr int kOk = 901, kCancel = 902, kNoAction = 919;
constexpr int kNumberEdit = 775;

}  // namespace

// The number edit is bound twice: EN_CHANGE goes to Changed on each edit, while EN_KILLFOCUS
// re-evaluates the marks only when the focus leaves. Box 109 has its own handler because it also
// switches the code controls.
DEFINE_RESPONSE_TABLE1(TIdentifyDialog, CChangePeNumDlg,
  wl::EvCommand(kOk, &TIdentifyDialog::CmOk),
  wl::EvCommand(kCancel, &TIdentifyDialog::CmCancel),
  wl::EvCommand(kNoAction, &TIdentifyDialog::CmNothing),
  wl::EvChildNotify(109, wl::BN_CLICKED, &TIdentifyDialog::BnNegab),
  wl::EvChildNotify(106, wl::BN_CLICKED, &TIdentifyDialog::Changed),
  wl::EvChildNotify(107, wl::BN_CLICKED, &TIdentifyDialog::Changed),
  wl::EvChildNotify(108, wl::BN_CLICKED, &TIdentifyDialog::Changed),
  wl::EvChildNotify(120, wl::BN_CLICKED, &TIdentifyDialog::Changed),
  wl::EvChildNotify(114, wl::EN_CHANGE, &TIdentifyDialog::Changed),
  wl::EvChildNotify(117, wl::EN_CHANGE, &TIdentifyDialog::Changed),
  wl::EvChildNotify(118, wl::EN_CHANGE, &TIdentifyDialog::Changed),
  wl::EvChildNotify(775, wl::EN_CHANGE, &TIdentifyDialog::Changed),
  wl::EvChildNotify(777, wl::EN_CHANGE, &TIdentifyDialog::Changed),
  wl::EvChildNotify(101, wl::EN_CHANGE, &TIdentifyDialog::Changed),
  wl::EvChildNotify(102, wl::EN_CHANGE, &TIdentifyDialog::Changed),
  wl::EvChildNotify(775, wl::EN_KILLFOCUS, &TIdentifyDialog::EnNumberKillFocus),
  wl::EvMessage(wl::WM_VSCROLL, &TIdentifyDialog::EvVScrollMsg))

TIdentifyDialog::TIdentifyDialog(wl::TWindow* parent, uint16_t thId, THemGlobal* graph)
    : CChangePeNumDlg(parent, wl::TResId(kDialogTrainIdentify)), mode_(0), graph_(graph), thId_(thId), unit_(0) {
  MakeControls();
}

// Edits a unit rather than a thread: graph_ stays null, so loading and storing go through
// HemServices. Mode 1 makes CmOk insist on an index.
TIdentifyDialog::TIdentifyDialog(wl::TWindow* parent, int32_t unit, unsigned resId, wl::TModule* module)
    : CChangePeNumDlg(parent, wl::TResId(resId), module), mode_(1), graph_(nullptr), thId_(0), unit_(unit) {
  MakeControls();
}

TIdentifyDialog::TIdentifyDialog(wl::TWindow* parent, THemGlobal* graph, uint16_t thId, int, unsigned resId,
                                 wl::TModule* module)
    : CChangePeNumDlg(parent, wl::TResId(resId), module), mode_(1), graph_(graph), thId_(thId), unit_(0) {
  MakeControls();
}

// Called from the constructor bodies, when the base has already made number_ and graph_ and thId_
// are set; the thread lookup at the end needs both.
void TIdentifyDialog::MakeControls() {
  number_->SetFocusNotify(true);
  for (int i = 0; i < 4; ++i) marks_[i] = new wl::TCheckBox(this, kMarkIds[i]);
  for (int i = 0; i < 3; ++i) {
    digits_[i] = new wl::TEdit(this, kDigitIds[i], 2);
    digits_[i]->SetValidator(new wl::TNegabValidator(kValidatorKinds[i]));
    steps_[i] = new wl::TUpDown(this, kStepIds[i]);
    steps_[i]->SetBuddy(digits_[i]);
  }
  eight_ = new wl::TCheckBox(this, kEightId);
  // For a thread the opening number is known here; for a unit it is filled in by
  // LoadFromThreadOrUnit.
  if (graph_)
    if (const HemThread* t = graph_->vReal.FindById(thId_)) number_at_open_ = t->TrainNumber();
}

void TIdentifyDialog::SetupWindow() {
  CChangePeNumDlg::SetupWindow();
  // RebuildCaption does nothing until this is set, so notifications raised by the base set-up
  // cannot touch the caption.
  windowExists_ = true;
  // The model's own count field is not kept here: it is only shown on a
  // simulating workstation, and this dialog writes the thread or the unit.
  for (int id : {kSimulationEdit, kSimulationUpDown, kSimulationGroup})
    if (wl::TWindow* w = ChildWithId(id)) w->Show(wl::SW_HIDE);
  // The range goes in before loading, which sets positions from 0 to 8.
  for (wl::TUpDown* u : steps_) u->SetRange(0, 8);
  // The order matters: EnableNegab follows the check box that loading sets, and the caption is
  // built from the loaded controls.
  LoadFromThreadOrUnit();
  EnableMarks();
  EnableNegab();
  RebuildCaption();
  KeepOnScreen();
}

// Fills the controls from the thread when there is a graph, otherwise from the unit's
// identification. A thread that is no longer found leaves the controls as they are.
void TIdentifyDialog::LoadFromThreadOrUnit() {
  HemThread temp;
  const HemThread* t = nullptr;
  if (graph_) {
    t = graph_->vReal.FindById(thId_);
    if (!t) return;
  } else if (unit_ != 0) {
    // A temporary thread carries the unit's identification, so that the code below serves both
    // sources. Without the service its ident keeps its initial values.
    temp.PeDBA = unit_;
    if (HemServices().fillIdentification) HemServices().fillIdentification(unit_, temp.ident);
    t = &temp;
    number_at_open_ = temp.ident.numberTrain;
  } else {
    SYSTEM_FAILURE_HERE("Vel\\Idntfydl");
  }
  // The index may fill its array with no terminating zero, hence the bounded length.
  const std::string index(t->ident.index, strnlen(t->ident.index, sizeof t->ident.index));
  TrainNumberRecord record;
  InitTrainRecord(record, t->IsUnitBound() ? t->ident.numberTrain : 0, index.c_str());
  ShowTrainRecord(record, true);
  const uint8_t q = t->ident.QZD;
  marks_[0]->SetCheck((q & PE_Inf_Long) ? 1 : 0);
  marks_[1]->SetCheck((q & PE_Inf_Tagel) ? 1 : 0);
  marks_[2]->SetCheck((q & PE_Inf_Razr) ? 1 : 0);
  marks_[3]->SetCheck((q & PE_Inf_Negab) ? 1 : 0);
  if (q & PE_Inf_Negab) {
    for (int i = 0; i < 3; ++i) {
      const char c = t->ident.Negabarit[i];
      // Characters outside '0' to '8' become 0. A stored "3950" gives 3, 0 and 5 in the three
      // edits, and its last '0' leaves the eight box clear.
      stepPos_[i] = c >= '0' && c <= '8' ? c - '0' : 0;
      steps_[i]->SetPos(stepPos_[i]);
      digits_[i]->SetText(std::string(1, static_cast<char>('0' + stepPos_[i])).c_str());
    }
    eight_->SetCheck(t->ident.Negabarit[3] == '8' ? 1 : 0);
  }
}

// The first mark can always be set; number_at_open_ decides for the other three together.
void TIdentifyDialog::EnableMarks() {
  marks_[0]->EnableWindow(true);
  const bool others = HemIdentifyMarksEnabled(number_at_open_);
  for (int i = 1; i < 4; ++i) marks_[i]->EnableWindow(others);
}

void TIdentifyDialog::EnableNegab() {
  const bool on = marks_[3]->GetCheck() == 1;
  for (int i = 0; i < 3; ++i) {
    digits_[i]->EnableWindow(on);
    steps_[i]->EnableWindow(on);
  }
  eight_->EnableWindow(on);
}

void TIdentifyDialog::BnNegab() {
  EnableNegab();
  RebuildCaption();
}

void TIdentifyDialog::EnNumberKillFocus() { EnableMarks(); }

// Collects the check boxes and a code of exactly four characters, with '0' for an empty edit.
// Edits holding "3", nothing and "5" with the eight box checked give "3058".
HemIdentifyMarks TIdentifyDialog::Marks() const {
  HemIdentifyMarks m;
  m.longTrain = marks_[0]->GetCheck() == 1;
  m.heavy = marks_[1]->GetCheck() == 1;
  m.razr = marks_[2]->GetCheck() == 1;
  m.outOfGauge = marks_[3]->GetCheck() == 1;
  for (wl::TEdit* d : digits_) {
    const std::string text = d->GetText();
    m.code += text.empty() ? '0' : text[0];
  }
  m.code += eight_->GetCheck() == 1 ? '8' : '0';
  return m;
}

std::string TIdentifyDialog::NumberText() const { return number_->GetText(); }

HemIndexParts TIdentifyDialog::IndexParts() const {
  return {index_[0]->GetText(), index_[1]->GetText(), index_[2]->GetText()};
}

void TIdentifyDialog::RebuildCaption() {
  if (!windowExists_) return;
  const std::string caption = HemIdentifyCaption(NumberText(), Marks(), IndexParts());
  // An empty result leaves the present title in place.
  if (!caption.empty()) SetCaption(caption.c_str());
}

// Handles the arrows of the three code digits. The up-down has already moved by the time this
// arrives, so its position is compared with stepPos_ to find the direction, and HemNegabStep
// decides where the digit may go.
wl::LRESULT TIdentifyDialog::EvVScrollMsg(wl::WPARAM wp, wl::LPARAM lp) {
  for (int i = 0; i < 3; ++i) {
    // For a scroll sent by a control, lParam is that control's handle; this finds which digit was
    // stepped.
    if (static_cast<wl::LPARAM>(steps_[i]->GetHandle()) != lp) continue;
    const int moved = static_cast<int16_t>(wp >> 16);
    int next = stepPos_[i];
    // With no movement, or a step that HemNegabStep refuses, the old value is kept, and SetPos
    // below puts the arrows back to it.
    if (moved == stepPos_[i] ||
        !HemNegabStep(kStepIds[i], stepPos_[i], moved > stepPos_[i] ? 1 : -1, next))
      next = stepPos_[i];
    stepPos_[i] = next;
    steps_[i]->SetPos(next);
    digits_[i]->SetText(std::to_string(next).c_str());
    RebuildCaption();
  }
  return 0;
}

// Checks the input, closes the dialog and then stores to the thread or the unit. A refusal returns
// before Destroy, so the dialog stays open with what was typed.
void TIdentifyDialog::CmOk() {
  // Empty or non-numeric text gives 0, which counts as no number.
  const int32_t number = static_cast<int32_t>(std::strtol(NumberText().c_str(), nullptr, 10));
  const HemIndexParts parts = IndexParts();
  const auto refuse = [this](uint32_t text) {
    wl::MessageBeep(wl::MB_ICONSTOP);
    wl::MessageBox(GetHandle(), ResourceText(text).narrow, ResourceText(kTextIdentifyRefusalCaption).narrow,
                   wl::MB_OK | wl::MB_ICONSTOP | wl::MB_TOPMOST);
  };
  // The full check needs both a graph and a number. Otherwise mode 1 only demands an index, so a
  // unit given number 2001 and an all-zero index is refused.
  if (graph_ && number != 0) {
    if (const uint32_t refusal = HemIdentifyRefusal(*graph_, thId_, number, parts, mode_)) return refuse(refusal);
  } else if (mode_ == 1 && HemIndexText(parts) == "0000 000 0000") {
    return refuse(kTextIdentifyNoIndex);
  }
  const HemIdentifyMarks marks = Marks();
  const uint8_t byte = HemIdentifyMarksByte(number, marks);
  // Digits left in the edits are dropped unless the resulting byte carries the out-of-gauge bit.
  const std::string code = (byte & PE_Inf_Negab) ? marks.code : std::string();
  const std::string index = HemIndexText(parts);
  // Everything typed is in locals by now, because the controls cannot be read once the window is
  // gone.
  Destroy(kIdentifyStored);
  if (graph_) {
    HemStoreIdentification(*graph_, thId_, number, byte, index, code);
    return;
  }
  HemTrainIdent ident{};
  // The current identification is read first so that the fields not edited here are written back
  // unchanged.
  if (HemServices().fillIdentification) HemServices().fillIdentification(unit_, ident);
  ident.numberTrain = number;
  // Only the low four bits are replaced: QZD 0x95 with byte 0x08 becomes 0x98.
  ident.QZD = static_cast<uint8_t>((ident.QZD & ~0x0F) | byte);
  std::memset(ident.Negabarit, 0, sizeof ident.Negabarit);
  // Four characters are copied, which the code from Marks always has.
  std::memcpy(ident.Negabarit, code.empty() ? "0000" : code.c_str(), 4);
  if (index != "0000 000 0000") {
    std::memset(ident.index, 0, sizeof ident.index);
    // Copying at most one character less than the array leaves a terminating zero from the memset.
    std::memcpy(ident.index, index.c_str(), std::min(index.size(), sizeof ident.index - 1));
  }
  if (HemServices().writeUnitIdent) HemServices().writeUnitIdent(unit_, ident, true, false);
}

void TIdentifyDialog::CmCancel() { Destroy(kIdentifyCancelled); }

// Returns 1 only when the dialog stored; a cancel gives 0. unitAddress must not be 0, since with
// neither graph nor unit LoadFromThreadOrUnit raises a system failure.
int RunIdentifyDialog(wl::TWindow* parent, uint32_t unitAddress) {
  TIdentifyDialog dialog(parent, static_cast<int32_t>(unitAddress), kDialogTrainIdentify);
  return dialog.Execute() == kIdentifyStored ? 1 : 0;
}
