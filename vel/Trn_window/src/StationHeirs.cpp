#include "Trn_window/StationHeirs.h"

#include <algorithm>

#include <cstring>

#include "Net/ClientRights.h"
#include "Net/ControlRights.h"
#include "Net/ModelInterface.h"
#include "Net/MsgBlocks.h"
#include "Net/PeerExchange.h"
#include "Se/SeGlobal.h"
#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "Se/composition/StationLoading.h"
#include "Se/o_base.h"
#include "SharedSourceFiles/StationRoles.h"
#include "TrnFreight/SidingControlRights.h"
#include "qzlib/Exchange.h"
#include "qzlib/GameSlots.h"
#include "recstore/schema.h"
#include "rpc/Client.h"
#include "vel/CommandIds.h"
#include "wl/dialog.h"

namespace {

std::vector<HeirVelStation*>& ListedHeirs() {
  static std::vector<HeirVelStation*> listed;
  return listed;
}

// The number of the station that `window` shows, 0 for none.
int32_t StationShownBy(wl::TWindow* window) {
  if (!window) return 0;
  const std::vector<StationRecord>& stations = StationTable();
  for (size_t i = 0; i < stations.size(); ++i)
    if (stations[i].Window == window) return static_cast<int32_t>(i + 1);
  return 0;
}

int32_t StationTotal() { return static_cast<int32_t>(StationTable().size()); }

bool IsStationNumber(int32_t number) { return number >= 1 && number <= StationTotal(); }

// The name of a client-table row: its first text field, at most 1024
// characters, never read past the field.
std::string ParticipantName(const ClientTable::Record& record) {
  const char* text = reinterpret_cast<const char*>(record.data());
  return std::string(text, strnlen(text, ClientTable::kAddressAt));
}

// The name of this workstation's own participant (entry 0), or none.
bool OwnParticipantName(std::string& name) {
  const ClientTable& table = ClientTable::Instance();
  if (table.Count() == 0) return false;
  name = ParticipantName(table.Get(0));
  return true;
}

}  // namespace

HeirVelStation::HeirVelStation(int32_t stationNumber) {
  if (!IsStationNumber(stationNumber)) return;
  station_ = stationNumber;
  ListedHeirs().push_back(this);
}

HeirVelStation::HeirVelStation(const std::vector<uint32_t>& objectAddresses) {
  if (objectAddresses.empty() || objectAddresses.front() == 0) return;
  // The sharing list is the model's cache: copied, since asking for rights
  // may reach code that fills it further.
  const std::vector<uint32_t> sharing = ObjectsSharingStateByte(objectAddresses.front());
  for (const uint32_t object : sharing) {
    if (object == 0) continue;
    const int32_t number = o_base(static_cast<recstore::DbAddr>(object)).StationNumber();
    if (!IsStationNumber(number) || !::HasControlRights(number)) continue;
    station_ = number;
    ListedHeirs().push_back(this);
    return;
  }
}

HeirVelStation::HeirVelStation(wl::TWindow* parent) {
  // The parent shows the station itself, or is bound to one.
  if (const int32_t shown = StationShownBy(parent)) {
    station_ = shown;
    stationWindow_ = parent;
  } else if (HeirVelStation* bound = HeirOfWindow(parent); bound && bound->station_ != 0) {
    station_ = bound->station_;
    stationWindow_ = bound->stationWindow_;
  }
  if (station_ != 0) ListedHeirs().push_back(this);
}

HeirVelStation::~HeirVelStation() {
  std::vector<HeirVelStation*>& listed = ListedHeirs();
  if (auto it = std::find(listed.begin(), listed.end(), this); it != listed.end()) listed.erase(it);
}

bool HeirVelStation::StationAllowed() const { return HasControlRights(); }

bool HeirVelStation::HasControlRights() const { return station_ == 0 || ::HasControlRights(station_); }

bool HeirVelStation::HasControlRights(int32_t stationNumber) { return ::HasControlRights(stationNumber); }

void HeirVelStation::RightsChanged() { StationRightsChanged(); }

const std::vector<HeirVelStation*>& HeirVelStation::Listed() { return ListedHeirs(); }

HeirVelStation* HeirOfWindow(wl::TWindow* window) { return dynamic_cast<HeirVelStation*>(window); }

void NotifyHeirStations(int32_t stationCode) {
  // A notified window may close and leave the list: walk a copy, asking
  // for each whether it is still listed.
  const std::vector<HeirVelStation*> copy = ListedHeirs();
  for (HeirVelStation* h : copy) {
    const std::vector<HeirVelStation*>& now = ListedHeirs();
    if (std::find(now.begin(), now.end(), h) == now.end()) continue;
    if (stationCode != 0) {
      // A window without a station hears only the notice for all.
      const int32_t number = h->StationNumber();
      if (!IsStationNumber(number) || StationCodeByIndex(number) != stationCode) continue;
    }
    h->RightsChanged();
  }
}

void RefreshStationWindows(int32_t stationCode) { NotifyHeirStations(stationCode); }

std::string ControlRightsJournalText(int32_t controlMode) {
  return std::string(" Права управления получил ") + (controlMode == 3 || controlMode == 1 ? "ДНЦ" : "ДСП");
}

void NotifySidingsOfControlRights(int32_t stationCode, int32_t controlMode) {
  // The sidings' journals keep a line of at most 199 characters.
  char line[200] = {};
  const std::string text = ControlRightsJournalText(controlMode);
  std::memcpy(line, text.data(), std::min(text.size(), sizeof line - 1));
  const bool journal = ExchangeMode() != Exchange::Pupil && !LoadingInProgress();
  TellSidingsOfControlRights(stationCode, journal ? line : nullptr);
  NotifyHeirStations(stationCode);
  // Units may have left with the station's rights; the start-up sets every
  // station's mode before any box can be about a unit.
  if (!LoadingInProgress()) CloseStaleUnitBoxes();
}

std::string StationTitle(const StationRecord* station) {
  if (station == nullptr) return "нет данных";
  std::string title(station->StationName, strnlen(station->StationName, sizeof station->StationName));
  if (const std::string mode = ControlModeText(station->ControlMode, station->ControlFlags); !mode.empty())
    title += " [" + mode + "]";
  std::string own;
  bool operatingPost = false;
  if (OwnParticipantName(own)) {
    const int32_t role = ParticipantRoleCode(own.c_str(), true);
    operatingPost = role == 1 || role == 2 || role == 0x200;
  }
  if (!operatingPost) title += " {" + StationLabelText(*station) + "}";
  return title;
}

int32_t ParticipantRoleCode(const char* name, bool raw) {
  if (name == nullptr) return 0;
  const std::string_view text(name);
  if (text.starts_with("Преподаватель")) return 0x203;
  int32_t code = 0;
  auto search = [&](const auto& table) {
    for (const RoleEntry& e : table) {
      const std::string_view role(e.Name, strnlen(e.Name, sizeof e.Name));
      if (role.empty()) break;  // the table's end
      if (text.starts_with(role)) {
        code = e.Code;
        return true;
      }
    }
    return false;
  };
  if (!search(AccessRoleTable)) search(PositionRoleTable);
  if (code == 0x200 && !raw) return 1;
  return code;
}

namespace {

// The living information boxes of a game: a box outlives no game it was
// made in, and a box of an ended game is only unlisted from the game it
// went with.
const GameSlot<std::vector<CPe_ModalDlgInfo*>> kPeInfoBoxes("pe info boxes");

// Whether the model has unit `number`; a call that fails counts as yes, so
// that a lost server closes no box.
bool UnitStillExists(int32_t number) {
  recstore::PeRec record{};
  int32_t size = static_cast<int32_t>(sizeof record);
  try {
    return model::rpcgetPeRecord(number, &size, reinterpret_cast<char*>(&record), CheckUpParticipantName().c_str()) !=
           0;
  } catch (const rpc::CallError&) {
    return true;
  }
}

}  // namespace

CPe_ModalDlgInfo::CPe_ModalDlgInfo(int32_t unitNumber, const std::string& message, const std::string& caption)
    : CPe_ModalDlgInfo(unitNumber, message, caption, kTemplate, kMessageControl) {}

CPe_ModalDlgInfo::CPe_ModalDlgInfo(const CPeMsgBlock* block)
    : CPe_ModalDlgInfo(block ? block->value : 0, block ? block->text : std::string(),
                       block ? block->caption : std::string(), kTemplate, kMessageControl) {}

CPe_ModalDlgInfo::CPe_ModalDlgInfo(const std::string& message, const std::string& caption)
    : CPe_ModalDlgInfo(0, message, caption, kTemplate, kMessageControl) {}

CPe_ModalDlgInfo::CPe_ModalDlgInfo(int32_t unitNumber, const std::string& message, const std::string& caption,
                                   int templateId, int messageControl)
    : TUserBox(nullptr, wl::TResId(templateId), 0), unit_(unitNumber), text_(message), caption_(caption),
      message_(new wl::TEdit(this, messageControl)) {
  kPeInfoBoxes->push_back(this);
  listed_ = true;
  Open();
}

CPe_ModalDlgInfo::~CPe_ModalDlgInfo() { Unlist(); }

void CPe_ModalDlgInfo::Open() {
  if (Create()) return;
  // No window to close later: the box goes once its maker has returned.
  Unlist();
  wl::PostCall([this] { delete this; });
}

void CPe_ModalDlgInfo::Unlist() {
  if (!listed_) return;
  listed_ = false;
  std::vector<CPe_ModalDlgInfo*>& boxes = *kPeInfoBoxes;
  if (auto at = std::find(boxes.begin(), boxes.end(), this); at != boxes.end()) boxes.erase(at);
}

void CPe_ModalDlgInfo::SetupWindow() {
  TUserBox::SetupWindow();
  SetCaption(caption_.c_str());
  message_->SetText(text_.c_str());
}

void CPe_ModalDlgInfo::Destroy(int retVal) {
  // Closed boxes are no longer the stale ones' concern, even while their
  // deletion is still on its way.
  Unlist();
  TUserBox::Destroy(retVal);
}

const std::vector<CPe_ModalDlgInfo*>& PeInfoBoxes() { return *kPeInfoBoxes; }

void CloseStaleUnitBoxes() {
  // The walk goes over a copy: a box may go while the units are asked for.
  const std::vector<CPe_ModalDlgInfo*> boxes = *kPeInfoBoxes;
  for (CPe_ModalDlgInfo* box : boxes) {
    const std::vector<CPe_ModalDlgInfo*>& now = *kPeInfoBoxes;
    if (std::find(now.begin(), now.end(), box) == now.end()) continue;
    if (!box->IsWindow()) {
      std::vector<CPe_ModalDlgInfo*>& list = *kPeInfoBoxes;
      list.erase(std::find(list.begin(), list.end(), box));
      continue;
    }
    if (box->UnitNumber() != 0 && !UnitStillExists(box->UnitNumber())) box->PostMessage(wl::WM_CLOSE);
  }
}

void InstallPeInfoBoxes() {
  SetPeBlockViewer([](const CPeMsgBlock& block) { new CPe_ModalDlgInfo(&block); });
}

void ShowPeInfoBox(int32_t unitNumber, const std::string& text, const std::string& caption) {
  new CPe_ModalDlgInfo(unitNumber, text, caption);
}

std::string CheckUpParticipantName() {
  const ClientTable::Record first = ClientTable::Instance().Get(0);
  if (IsEmptyRecord(first)) return {};
  return ReadClientRecord(first).roleName;
}
