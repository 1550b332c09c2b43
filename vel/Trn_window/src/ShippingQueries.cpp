/*
 * Asks the dispatcher yes-or-no questions about a siding and sends the agreed answer to the model.
 * The boxes share TShippingQuery for caption, text and closing, and each subclass supplies its own
 * OnYes. Also here are a counted lock on the main frame and a lookup that turns a message
 * parameter back into a yard.
 */
#include "Trn_window/ShippingQueries.h"

#include <utility>
#include <vector>

#include "Net/ModelInterface.h"
#include "Se/StationIdentity.h"
#include "TrnYards/SidingRegistry.h"
#include "rpc/Client.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/uicp.h"
#include "wl/window.h"

namespace {

int g_holders = 0;

wl::TWindow* MainFrame() {
  wl::TApplication* app = wl::GetApplicationObject();
  return app ? app->GetMainWindow() : nullptr;
}

std::vector<uint32_t> MemberAddresses(const TDescrShipYard* yard) {
  std::vector<uint32_t> members;
  if (yard)
    for (int32_t member : yard->Members) members.push_back(static_cast<uint32_t>(member));
  return members;
}

}  // namespace

MainFrameDisabled::MainFrameDisabled() {
  // The count lets holders nest: with two alive, the first to go leaves the frame disabled and the
  // second enables it.
  if (g_holders++ == 0)
    if (wl::TWindow* frame = MainFrame(); frame && frame->IsWindow()) frame->EnableWindow(false);
}

MainFrameDisabled::~MainFrameDisabled() {
  if (--g_holders == 0)
    if (wl::TWindow* frame = MainFrame(); frame && frame->IsWindow()) frame->EnableWindow(true);
}

int MainFrameDisabled::Holders() { return g_holders; }

std::string ShippingQueryCaption(const TDescrShipYard& yard) {
  return "ПНП " + yard.name + "  ст." + StationDisplayName(yard.stationCode);
}

DEFINE_RESPONSE_TABLE1(TShippingQuery, TUserBox, wl::EvCommand(wl::IDOK, &TShippingQuery::OnYes),
                       wl::EvCommand(wl::IDCANCEL, &TShippingQuery::OnNo))

TShippingQuery::TShippingQuery(TDescrShipYard* yard, std::string question, wl::TWindow* parent)
    : TUserBox(parent, wl::TResId(kShippingQueryDialog), 0), HeirVelStation(MemberAddresses(yard)), yard_(yard),
      key_(yard ? yard->sidingKey : std::string()), question_(std::move(question)) {
  answer_ = new wl::TEdit(this, kAnswerField);
}

TShippingQuery::~TShippingQuery() = default;

void TShippingQuery::SetupWindow() {
  TUserBox::SetupWindow();
  if (yard_) SetCaption(Cp1251ToUi(ShippingQueryCaption(*yard_)).c_str());
  answer_->SetText("");
  answer_->SetText(Cp1251ToUi(question_).c_str());
}

void TShippingQuery::RightsChanged() {
  // A question left open after control rights are lost closes itself unanswered.
  if (!HasControlRights() && IsWindow()) CloseLater();
}

void TShippingQuery::OnNo() { CloseLater(); }

void TShippingQuery::CloseLater() {
  // Posted rather than sent, so the handler that asked for it returns before the box closes.
  if (IsWindow()) PostMessage(wl::WM_CLOSE);
}

TShippingOut::TShippingOut(TDescrShipYard* yard)
    : TShippingQuery(yard, "Маневровая работа на ПНП закончена .\r\n Разрешаете выезд на станцию?", nullptr) {}

void TShippingOut::OnYes() {
  try {
    model::rpcshipOut(key_.c_str());
  } catch (const rpc::CallError&) {
    // The server is gone: nothing to undo here.
  }
  CloseLater();
}

TShippingNotice::TShippingNotice(TDescrShipYard* yard)
    : TShippingQuery(yard, "Уведомить ПНП о предстоящей маневровой работе на их территории?", nullptr) {}

void TShippingNotice::OnYes() {
  // This only posts the close, so the box and key_ are still there for the call below.
  OnNo();
  try {
    model::rpcshipNotify(key_.c_str());
  } catch (const rpc::CallError&) {
    // The server is gone: nothing to undo here.
  }
}

TShippingQuery* OpenShippingNotice(TDescrShipYard* yard) {
  if (!yard) return nullptr;
  auto* box = new TShippingNotice(yard);
  if (box->Create()) return box;
  delete box;
  return nullptr;
}

TDescrShipYard* RegisteredYard(wl::LPARAM lParam) {
  if (lParam == 0) return nullptr;
  // The parameter is compared with the addresses of registered yards and not dereferenced, so one
  // that matches no registered yard gives null.
  for (auto& [code, station] : SidingRegistry())
    for (auto& [name, yard] : station.sidings)
      if (reinterpret_cast<wl::LPARAM>(&yard) == lParam) return &yard;
  return nullptr;
}

TShippingQuery* OpenShippingOut(TDescrShipYard* yard) {
  if (!yard) return nullptr;
  auto* box = new TShippingOut(yard);
  // The caller gets a created box or null; one that failed to open is deleted here.
  if (box->Create()) return box;
  delete box;
  return nullptr;
}
