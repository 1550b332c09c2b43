/*
 * Asks the driver of a unit to confirm entry to a siding and mirrors the question in the unit's
 * state flags on the model. Building the dialog marks the question as asked. Yes marks it answered
 * and starts the operation, while No or a plain close takes it back through Withdraw. The local
 * copy in flags_ and the confirmed_ mark decide whether there is still something to withdraw.
 */
#include "Operator/SidingEntryQuestion.h"

#include <string>

#include "Net/ModelInterface.h"
#include "Net/StationModelCalls.h"
#include "TrnYards/ShipYard.h"
#include "movement/UnitSnapshot.h"
#include "qzlib/Packed.h"
#include "rpc/Client.h"
#include "wl/uicp.h"

namespace {

// The unit's flags of the siding question: asked, answered, entering.
constexpr int32_t kAsked = 0x80, kAnswered = 0x100, kEntering = 0x200;
// The bit of a unit key that names no part of its number.
constexpr int32_t kKeyMark = 0x100000;

std::string EntryQuestion(const TDescrShipYard* yard) {
  return "Подтверждаете заезд на ПНП \"" + (yard ? yard->name : std::string()) + "\"?";
}

// A failed call on the model changes nothing here: the server is gone.
template <class Call>
void OnModel(Call call) {
  try {
    call();
  } catch (const rpc::CallError&) {
  }
}

}  // namespace

CTrainDriverQuest_Enter_PNP_Dlg::CTrainDriverQuest_Enter_PNP_Dlg(int32_t, TDescrShipYard* yard,
                                                                 std::unique_ptr<UnitSnapshot> snapshot)
    : TShippingQuery(yard, EntryQuestion(yard), nullptr), snapshot_(std::move(snapshot)) {
  // Just the marker bit is dropped: 0x100005 becomes 5.
  key_ = qz::Value(snapshot_->record.NOMER_PE) & ~kKeyMark;
  flags_ = qz::Value(snapshot_->record.FEATURES);
  OnModel([&] { model::rpcsetPeStateFlags(key_, kAsked, kAnswered); });
  flags_ = (flags_ | kAsked) & ~kAnswered;
}

CTrainDriverQuest_Enter_PNP_Dlg::~CTrainDriverQuest_Enter_PNP_Dlg() = default;

void CTrainDriverQuest_Enter_PNP_Dlg::SetupWindow() {
  TShippingQuery::SetupWindow();
  SetCaption(Cp1251ToUi("Машинист локомотива №" + snapshot_->KindText(false)).c_str());
}

void CTrainDriverQuest_Enter_PNP_Dlg::OnYes() {
  // Both calls share one try, so when setting the flags fails the operation is not requested, yet
  // the dialog still closes.
  OnModel([&] {
    model::rpcsetPeStateFlags(key_, kAsked | kAnswered | kEntering, 0);
    model::rpcdoPeOperation(key_, 0);
  });
  flags_ |= kAnswered;
  confirmed_ = true;
  CloseLater();
}

// Withdraw has to run before flags_ changes here, because it returns at once when kAsked is
// already clear.
void CTrainDriverQuest_Enter_PNP_Dlg::OnNo() {
  CloseLater();
  Withdraw();
  flags_ = (flags_ | kAnswered) & ~kAsked;
}

void CTrainDriverQuest_Enter_PNP_Dlg::CleanupWindow() {
  if (!confirmed_) Withdraw();
  TUserBox::CleanupWindow();
}

void CTrainDriverQuest_Enter_PNP_Dlg::Withdraw() {
  if ((flags_ & kAsked) == 0 || (flags_ & kAnswered) != 0) return;
  OnModel([&] { model::rpcsetPeStateFlags(key_, 0, kAsked | kAnswered); });
  // Withdrawn once: a later close finds the question answered.
  flags_ |= kAnswered;
}

// Gives null without a yard, a unit number or a snapshot, and when the window cannot be created.
CTrainDriverQuest_Enter_PNP_Dlg* OpenSidingEntryQuestion(int32_t unit, TDescrShipYard* yard) {
  if (!yard || unit == 0) return nullptr;
  std::unique_ptr<UnitSnapshot> snapshot = FetchUnitSnapshot(unit);
  if (!snapshot) return nullptr;
  auto* box = new CTrainDriverQuest_Enter_PNP_Dlg(unit, yard, std::move(snapshot));
  if (box->Create()) return box;
  delete box;
  return nullptr;
}
