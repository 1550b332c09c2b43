/*
 * Shows how far freight work on one siding has got, in a modeless dialog with a page per front and
 * a list of which wagons are or will be ready for collection. Siding events arrive in SidingEvent,
 * are sent on as a window message, and EvSidingNotify then refreshes the page concerned and
 * rebuilds the list through FillReadiness and ReadinessLines. The completion-notice flag lives in
 * the model, so the check box is read back from there.
 */
#include "Trn_window/ShipState.h"

#include <cstdio>
#include <ctime>
#include <map>
#include <utility>

#include "Net/ModelInterface.h"
#include "Trn_window/ShippingYards.h"
#include "Trn_window/YardFronts.h"
#include "TrnFreight/CargoCatalogue.h"
#include "TrnYards/ShipYard.h"
#include "platform/codepage.h"
#include "qzlib/Packed.h"
#include "qzlib/trace.h"
#include "rpc/Client.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"
#include "wl/geometry.h"
#include "wl/listview.h"
#include "wl/uicp.h"

namespace {

constexpr const char* kNothingReady = "Нет вагонов, готовых к уборке";

struct Counts {
  int32_t loaded = 0, empty = 0;
};
// Ready time -> wagon type -> counts, both ascending.
using ReadyGroups = std::map<int32_t, std::map<int32_t, Counts>>;

std::string ReadyClock(int32_t seconds) {
  // localtime_r wants a pointer to time_t, so the 32-bit seconds are widened into a variable
  // first. The format ends in a space because the caller appends its text directly.
  const std::time_t moment = seconds;
  std::tm local{};
  localtime_r(&moment, &local);
  char text[32] = {};
  std::strftime(text, sizeof text, "В %H:%M ", &local);
  return text;
}

std::string TypeName(int32_t type) {
  const WagonKind* kind = WagonKindOfType(type);
  // Types unknown to the catalogue keep separate groups but share this label, so it can appear
  // more than once in a line.
  return kind ? kind->abbreviation : "другие";
}

// The model's answer, or 0 when the server is gone.
template <typename Call>
int32_t Ask(Call call) {
  try {
    return call();
  } catch (const rpc::CallError&) {
    // Callers read 0 as "off" or "no", so a lost server shows as a cleared box and a disabled
    // button.
    return 0;
  }
}

}  // namespace

std::vector<std::string> ReadinessLines(const std::vector<PnpWagon>& wagons) {
  ReadyGroups groups;
  for (const PnpWagon& wagon : wagons) {
    // The low four bits hold the freight state. Masking also gives 0 to 15 should the stored char
    // be negative.
    const int32_t state = qz::Value(wagon.record.HREN_WAG) & 0x0F;
    if (state > 3) {
      // A record-store wagon (perhaps of a restored game) in no state.
      DebugTrace().Print("ПНП: вагон " + std::to_string(qz::Value(wagon.record.NOMER_WAG)) +
                         " без грузового состояния (" + std::to_string(state) + ")");
      continue;
    }
    // Key 0 stands for "ready now" and sorts ahead of positive times. States 1 and 2 are still
    // being worked and wait for their end time; 0 and 3 are ready at once.
    const int32_t ready = state == 1 || state == 2 ? qz::Value(wagon.record.END_TO_TIME_VAN) : 0;
    // The leading digit of an eight-digit number is the type: 61234567 / 10000000 = 6.
    Counts& counts = groups[ready][qz::Value(wagon.record.NOMER_WAG) / 10000000];
    const bool loaded = state == 1 || (state == 3 && qz::Value(wagon.record.NETTO_WAG) != 0);
    ++(loaded ? counts.loaded : counts.empty);
  }
  // This return also protects the loop below, which calls std::next on begin() and so needs at
  // least one group.
  if (groups.empty()) return {kNothingReady};
  // Each later time counts the wagons ready by then.
  for (auto it = groups.begin(); std::next(it) != groups.end(); ++it)
    for (const auto& [type, counts] : it->second) {
      // Ascending order makes the totals cumulative. With type 6 at 1/0 now and 0/2 at 10:00, the
      // 10:00 group becomes 1/2. The insertion goes into the next group's map, not the one being
      // walked.
      Counts& later = std::next(it)->second[type];
      later.loaded += counts.loaded;
      later.empty += counts.empty;
    }
  std::vector<std::string> lines;
  // With no group at 0, a first line says that nothing is ready yet, before the later times.
  if (groups.begin()->first != 0) lines.emplace_back(kNothingReady);
  for (const auto& [time, types] : groups) {
    std::string line = time == 0 ? "Готово к уборке" : ReadyClock(time) + "будет готово к уборке";
    Counts total;
    bool first = true;
    for (const auto& [type, counts] : types) {
      char part[160];
      std::snprintf(part, sizeof part, "%c %d/%d %s", first ? ' ' : ',', counts.loaded, counts.empty,
                    TypeName(type).c_str());
      line += part;
      first = false;
      total.loaded += counts.loaded;
      total.empty += counts.empty;
    }
    char sum[64];
    std::snprintf(sum, sizeof sum, ". Всего %d/%d", total.loaded, total.empty);
    lines.push_back(line + sum);
  }
  return lines;
}

DEFINE_RESPONSE_TABLE1(TShipState, TRpcDialog, wl::EvMessage(WM_SIDING_NOTIFY, &TShipState::EvSidingNotify),
                       wl::EvCommand(TShipState::kClose, &TShipState::CmClose),
                       wl::EvCommand(TShipState::kWork, &TShipState::CmWork),
                       wl::EvCommand(TShipState::kJournal, &TShipState::CmJournal),
                       wl::EvCommand(TShipState::kNotice, &TShipState::CmNotice))

TShipState::TShipState(TDescrShipYard* yard, int32_t stationNumber)
    : TRpcDialog(nullptr, wl::TResId(kShipStateDialog)), TShipping(yard, 0, stationNumber) {
  work_ = new wl::TButton(this, kWork);
  journal_ = new wl::TButton(this, kJournal);
  notice_ = new wl::TCheckBox(this, kNotice);
  header_ = new wl::TListView(this, kHeader);
  readiness_ = new wl::TListBox(this, kReadiness);
  place_ = new wl::TStatic(this, kPlace);
}

void TShipState::SetCaptionText() { SetCaption(Cp1251ToUi("Положение на ПНП " + Title()).c_str()); }

void TShipState::SetupWindow() {
  TRpcDialog::SetupWindow();
  SetCaptionText();
  const char* const columns[] = {"Фронт", "Выгрузка", "Погрузка", "К уборке"};
  const int width = header_->GetClientRect().Width() / 4;
  for (int i = 0; i < 4; ++i) header_->InsertColumn(i, plat::ToUtf8(columns[i]), width);
  RightsChanged();
  // The readiness list is read from the pages of fronts_, so this window must exist before
  // FillReadiness runs.
  fronts_ = new TYardFrontsWnd(place_, Yard());
  FillReadiness();
  PlaceAtCursor(this);
}

void TShipState::SetNoticeBox() {
  const std::string key = Key();
  // Passing 255 asks for the flag, and the answer becomes the check mark; CmNotice passes 0 or 1
  // to set it.
  notice_->SetCheck(Ask([&] { return model::rpcshipSetState(key.c_str(), 255); }) != 0 ? wl::TCheckBox::BF_CHECKED
                                                                                       : wl::TCheckBox::BF_UNCHECKED);
  notice_->EnableWindow(HasControlRights());
}

void TShipState::RightsChanged() {
  if (!IsWindow()) return;
  SetNoticeBox();
  const std::string key = Key();
  // The conditions short-circuit: without control rights the model is not asked.
  work_->EnableWindow(HasControlRights() && Ask([&] { return model::rpcshipGetState(key.c_str()); }) != 0 &&
                      IsSidingFreeForWorkstation(key, 1));
  SetCaptionText();
}

void TShipState::FillReadiness() {
  readiness_->ClearList();
  std::vector<PnpWagon> wagons;
  if (fronts_)
    for (TabPicture* page : fronts_->Pages())
      if (auto* front = dynamic_cast<YardFront*>(page))
        for (PnpWagon& wagon : front->PageWagons()) wagons.push_back(std::move(wagon));
  // The list scrolls sideways across its widest line.
  for (const std::string& line : ReadinessLines(wagons)) {
    const std::string shown = Cp1251ToUi(line);
    readiness_->AddString(shown.c_str());
    const int width = readiness_->TextWidth(shown.c_str());
    if (width > readiness_->GetHorizontalExtent()) readiness_->SetHorizontalExtent(width + 5);
  }
}

void TShipState::SidingEvent(const SidingMessage& message) {
  // The event's value travels as wParam and its kind as lParam, which is how EvSidingNotify
  // unpacks them.
  if (IsWindow()) SendMessage(WM_SIDING_NOTIFY, static_cast<wl::WPARAM>(message.value), message.kind);
}

wl::LRESULT TShipState::EvSidingNotify(wl::WPARAM wParam, wl::LPARAM lParam) {
  const auto front = static_cast<int32_t>(wParam);
  switch (lParam) {
    case 1:
    case 4: {
      // A front without a page (a peer's message) refreshes nothing.
      const std::vector<TabPicture*> pages = fronts_ ? fronts_->Pages() : std::vector<TabPicture*>();
      // Front numbers start at 1 and pages at 0, so front 3 is pages[2]. Testing for less than 1
      // first keeps a negative number from turning into a huge size_t.
      if (front < 1 || static_cast<size_t>(front) > pages.size()) return 1;
      if (auto* page = dynamic_cast<YardFront*>(pages[static_cast<size_t>(front - 1)])) page->RefreshFrontPage();
      FillReadiness();
      break;
    }
    case 2:
      if (TDescrShipYard* yard = Yard()) {
        yard->RefreshTracks();
        // Here the local yard is asked about a locomotive, whereas RightsChanged asks the model
        // through rpcshipGetState.
        work_->EnableWindow(!yard->ShipYardWithoutLocomotive() && HasControlRights() &&
                            IsSidingFreeForWorkstation(Key(), 1));
      }
      SetNoticeBox();
      break;
    case 9:
      SetNoticeBox();
      break;
    default:
      break;
  }
  return 1;
}

void TShipState::CmClose() { CloseWindow(wl::IDCANCEL); }

void TShipState::CmWork() { OpenShippingWindow(Key(), 1, StationNumber()); }

void TShipState::CmJournal() { OpenShippingWindow(Key(), 2, 0); }

void TShipState::CmNotice() {
  const std::string key = Key();
  const int32_t on = notice_->GetCheck() == wl::TCheckBox::BF_CHECKED ? 1 : 0;
  // A failed call goes unreported; the box keeps the user's choice until SetNoticeBox next reads
  // the flag.
  Ask([&] { return model::rpcshipSetState(key.c_str(), on); });
}

void TShipState::Destroy(int retVal) {
  // Must be read before the base Destroy, after which IsWindow can no longer tell that a window
  // was there. The delete is posted so that callers still on the stack finish with a live object,
  // and deletePosted_ keeps it to one.
  const bool modeless = IsWindow() && !IsModal();
  TRpcDialog::Destroy(retVal);
  if (!modeless || deletePosted_) return;
  deletePosted_ = true;
  wl::PostCall([this] { delete this; });
}
