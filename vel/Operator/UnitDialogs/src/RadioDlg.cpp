/*
 * Lets the operator pick a unit from a box and opens the train or shunting dialog for it. The
 * addresses come from the caller or from StationUnitAddresses; Build reads a record for each,
 * SetupWindow turns the records into lines, and CmOpen uses the selected position as index into
 * items_, so box and items_ must keep the same order. The model is called during construction,
 * which is why RunTrnRadioDlg wraps the constructors in its try.
 */
#include "Operator/RadioDlg.h"

#include <algorithm>

#include "Net/ModelInterface.h"
#include "Net/StationModelCalls.h"
#include "Operator/ManevrDlg.h"
#include "Operator/OperatorDialogs.h"
#include "Operator/TrainDlg.h"
#include "Se/Boards.h"
#include "qzlib/Packed.h"
#include "rpc/Client.h"
#include "vel/CommandIds.h"
#include "wl/buttonborl.h"
#include "wl/dialog.h"
#include "wl/lang.h"

namespace {

// Decides which dialog CmOpen opens: kinds 0, 8 and 10 the train dialog, every other kind the
// shunting dialog.
bool HasTrainNumber(int kind) { return kind == 0 || kind == 8 || kind == 10; }

}  // namespace

std::vector<uint32_t> StationUnitAddresses(int32_t station) {
  std::vector<int32_t> room(static_cast<size_t>(TTrnRadioDlg::kFirstRoom));
  int32_t answered = 0;
  for (;;) {
    const auto size = static_cast<int32_t>(room.size());
    answered = model::rpcgetStationPeList(station, size, room.data(), 0, ModelCallerName());
    // The routine stores and counts at most the room; a full answer may
    // have left units out, so the room grows until one is not full.
    if (answered < size || size >= TTrnRadioDlg::kMostUnits) break;
    // With a room of 100, an answer of 99 ends the loop, while an answer of 100 leads to another
    // call with 400. The size stops at kMostUnits, which also ends the loop.
    room.assign(static_cast<size_t>(std::min(size * 4, TTrnRadioDlg::kMostUnits)), 0);
  }
  std::vector<uint32_t> out;
  // A negative answer gives an empty list, and one above the room is held to the room, so the loop
  // below stays inside the vector.
  const auto kept = static_cast<size_t>(std::clamp<int32_t>(answered, 0, static_cast<int32_t>(room.size())));
  for (size_t i = 0; i < kept; ++i) out.push_back(static_cast<uint32_t>(room[i]));
  return out;
}

DEFINE_RESPONSE_TABLE1(TTrnRadioDlg, TRpcDialog, wl::EvCommand(TTrnRadioDlg::kOpen, &TTrnRadioDlg::CmOpenChosen))

TTrnRadioDlg::TTrnRadioDlg(wl::TWindow* parent)
    : TRpcDialog(parent, wl::TResId(kTrainRadioDialog)), HeirVelStation(parent), owner_(parent) {
  // Without a station number the model isn't asked and the dialog starts with no units.
  Build(StationNumber() > 0 ? StationUnitAddresses(StationNumber()) : std::vector<uint32_t>{});
}

TTrnRadioDlg::TTrnRadioDlg(wl::TWindow* parent, const std::vector<uint32_t>& addresses)
    : TRpcDialog(parent, wl::TResId(kTrainRadioDialog)), HeirVelStation(parent), owner_(parent) {
  Build(addresses);
}

void TTrnRadioDlg::Build(const std::vector<uint32_t>& addresses) {
  list_ = new wl::TComboBox(this, kUnits);
  new wl::TButtonBorl(this, kOpen);
  for (uint32_t address : addresses) {
    Item item{address, {}};
    // A unit whose record went meanwhile is left out.
    if (model::rpcgetDbPeRecord(static_cast<int32_t>(address), static_cast<int32_t>(sizeof item.record),
                                reinterpret_cast<char*>(&item.record)) != 0)
      items_.push_back(item);
  }
}

// Only kinds 1, 8 and 9 get a word after the display text; for kind 1, bit 0x04 of FEATURES
// chooses between two.
std::string TTrnRadioDlg::LineOf(const Item& item) {
  std::string line = UnitDisplayText(item.record) + " ";
  switch (qz::Value(item.record.TIP_PE)) {
    case 8: line += ResourceText(kTextRadioSpecialTrain).narrow; break;
    case 1:
      line += ResourceText((qz::Value(item.record.FEATURES) & 0x04) != 0 ? kTextRadioShuntingDrawn
                                                                        : kTextRadioShuntingCars)
                  .narrow;
      break;
    case 9: line += ResourceText(kTextRadioRecoveryTrain).narrow; break;
    default: break;
  }
  return line;
}

void TTrnRadioDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  for (const Item& item : items_) list_->AddString(LineOf(item).c_str());
  if (!items_.empty()) list_->SetSelIndex(0);
  // With nothing to choose from the dialog closes itself. The message is posted, so it is handled
  // after the set-up has returned.
  if (items_.empty()) PostMessage(wl::WM_CLOSE);
}

void TTrnRadioDlg::StationRightsChanged() {
  // A dialog without a station isn't bound to station rights and stays open.
  if (StationNumber() == 0) return;
  if (!StationAllowed() && IsWindow()) CmCancel();
}

wl::TWindow* TTrnRadioDlg::CmOpen() {
  const int selected = list_->GetSelIndex();
  if (selected < 0 || static_cast<size_t>(selected) >= items_.size()) return nullptr;
  const recstore::PeRec& record = items_[static_cast<size_t>(selected)].record;
  const int32_t number = qz::Value(record.NOMER_PE);
  // The new window gets owner_ as its parent, not this dialog, which closes right after.
  wl::TWindow* opened = HasTrainNumber(qz::Value(record.TIP_PE)) ? static_cast<wl::TWindow*>(OpenTrainDialog(owner_, number))
                                                                 : OpenShuntingDialog(owner_, number);
  CloseWindow(wl::IDOK);
  return opened;
}

void RunTrnRadioDlg(wl::TWindow* parent, int32_t, const std::vector<uint32_t>& units) {
  TTrnRadioDlg* d = nullptr;
  try {
    d = units.empty() ? new TTrnRadioDlg(parent) : new TTrnRadioDlg(parent, units);
  } catch (const rpc::CallError&) {
    EndProgramAfterServerLost(parent ? parent->GetHandle() : wl::kNoHandle);
    return;
  }
  // The dialog is modeless and outlives this function; it is deleted here only when its window
  // can't be created.
  if (!d->Create()) {
    delete d;
    return;
  }
  d->Show(wl::SW_SHOW);
}
