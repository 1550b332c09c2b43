// The role page of a networked exercise: the participants the controller
// knows, their roles, the speed-up and the pupils' self-registration.
#include <cstring>
#include <vector>

#include "com/bstr.h"
#include "com/connection_points.h"
#include "listener.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "wizard.h"
#include "wl/msgbox.h"

namespace pickwell {

namespace {

// These ids have to match the controls of the page. ChildWithId looks them up at run time and its
// result is tested before use, so an id that finds nothing leaves that part of the page idle
// without an error.
enum : int {
  kAvailable = 10004,
  kRows = 10007,
  kPlayerRoles = 10008,
  kGive = 10009,
  kTake = 10010,
  kCount = 10011,
  kSpeedText = 10012,
  kActiveCount = 10013,
  kSpeedBar = 10021,
  kPermission = 10022,
  kEditPupils = 10023,
};

// Posted to the page by the notifications of other threads.
constexpr uint32_t kParticipantsChanged = wl::WM_USER + 54;

// ReadPermission and PermissionClicked must use the same key and value, or the box would not come
// back as it was left.
constexpr const char* kPermissionKey = "Software\\Ambrin\\Vel";
constexpr const char* kPermissionValue = "PupilsPermission";

// The type is tested as a bit mask, so a station role may carry other bits as well.
bool IsStationRole(const tagGameRole& r) { return (r.type & kRoleStation) != 0; }
// Type and ESR code together identify a role; other fields of the record are not compared.
bool SameRole(const tagGameRole& a, const tagGameRole& b) { return a.type == b.type && a.StationESR == b.StationESR; }
// A count from the controller's record, kept inside its array.
int32_t RoleCount(const tagPartData& p) {
  // Loops over the roles array rely on this bound: a count of -1 becomes 0, and one above
  // kMaxParticipantRoles becomes kMaxParticipantRoles.
  const int32_t n = p.roles_count;
  return n < 0 ? 0 : (n > kMaxParticipantRoles ? kMaxParticipantRoles : n);
}
// A participant without roles gets an empty cell instead of "0".
std::string CountText(int32_t n) { return n == 0 ? std::string() : std::to_string(n); }

// "PupilsPermission": one character "0" or "1"; anything else is 0.
int32_t ReadPermission() {
  plat::RegKey key;
  std::string text;
  if (plat::RegKey::Open(plat::RegHive::LocalMachine, kPermissionKey, key) != plat::RegOk ||
      key.GetString(kPermissionValue, text) != plat::RegOk)
    return 0;
  return text == "1" ? 1 : 0;
}

}  // namespace

CPlayerRoleList::CPlayerRoleList(CSetupRolesPage& page, wl::TModule* module)
    : wl::TListBox(&page, kPlayerRoles, module), page_(page) {}

// Grey takes precedence over the selection colour: while the chosen participant has no database
// id, even a selected role is drawn in grey text on the highlight background. The page is asked at
// each drawing, so no copy of that state has to be kept here.
void CPlayerRoleList::DrawItem(wl::TDC& dc, int index, const wl::TRect& rect, bool selected) {
  dc.FillRect(rect, wl::TBrush(selected ? wl::GetSysColor(wl::COLOR_HIGHLIGHT) : wl::Rgb(255, 255, 255)));
  const int text = !page_.SelectedAuthorised() ? wl::COLOR_GRAYTEXT
                   : selected                  ? wl::COLOR_HIGHLIGHTTEXT
                                               : wl::COLOR_WINDOWTEXT;
  dc.SetTextColor(wl::GetSysColor(text));
  dc.SetBkMode(wl::TRANSPARENT);
  wl::TRect r = rect;
  dc.DrawText(GetString(index), r, wl::DT_SINGLELINE | wl::DT_VCENTER);
}

// The list receives a page that is still under construction, so its constructor may only keep the
// reference and must not call the page's methods.
CSetupRolesPage::CSetupRolesPage(CGameMaster& m) : WizardPage(m, kRolesPage), playerRoles_(*this, &m.Module()) {}

// The row index is used directly as the controller's participant index, which holds because
// ShowParticipants fills the rows in that order. A participant counts as authorised once its
// database id is not 0; no selection or a failed lookup gives false.
bool CSetupRolesPage::SelectedAuthorised() const {
  wl::TListView* rows = Rows();
  const int sel = rows ? rows->GetSelectedIndex() : -1;
  tagPartData pd{};
  return sel >= 0 && master_.participants->GetPart(sel, &pd) == S_OK && pd.DB_id != 0;
}

CSetupRolesPage::~CSetupRolesPage() {
  // The connection point may still hold the listener after the page is gone, so the listener must
  // lose its pointer to the page here, even if CleanupWindow never ran.
  if (listener_) listener_->Init(nullptr);
}

// A double click reaches GiveRole and TakeRole without passing the buttons, so a disabled button
// does not protect those handlers; they have to check the selection and the participant
// themselves.
DEFINE_RESPONSE_TABLE1(CSetupRolesPage, wl::TPropertyPage,
  wl::EvMessage(kParticipantsChanged, &CSetupRolesPage::EvParticipantsChanged),
  wl::EvChildNotify(kRows, wl::LVN_SELCHANGE, &CSetupRolesPage::ParticipantSelected),
  wl::EvChildNotify(kPlayerRoles, wl::LBN_SELCHANGE, &CSetupRolesPage::UpdateButtons),
  wl::EvChildNotify(kAvailable, wl::LBN_SELCHANGE, &CSetupRolesPage::UpdateButtons),
  wl::EvChildNotify(kAvailable, wl::LBN_DBLCLK, &CSetupRolesPage::GiveRole),
  wl::EvChildNotify(kPlayerRoles, wl::LBN_DBLCLK, &CSetupRolesPage::TakeRole),
  wl::EvChildNotify(kSpeedBar, wl::TBN_POSCHANGED, &CSetupRolesPage::SpeedUpMoved),
  wl::EvCommand(kGive, &CSetupRolesPage::GiveRole),
  wl::EvCommand(kTake, &CSetupRolesPage::TakeRole),
  wl::EvCommand(kPermission, &CSetupRolesPage::PermissionClicked),
  wl::EvCommand(kEditPupils, &CSetupRolesPage::RegistrationClicked))

wl::TListView* CSetupRolesPage::Rows() const { return dynamic_cast<wl::TListView*>(ChildWithId(kRows)); }
wl::TListBox* CSetupRolesPage::List(int id) const { return dynamic_cast<wl::TListBox*>(ChildWithId(id)); }

void CSetupRolesPage::SetupWindow() {
  WizardPage::SetupWindow();
  const WizardLanguage& lang = master_.Language();
  for (auto [button, text] : {std::pair{kGive, 1u}, std::pair{kTake, 2u}})
    if (TWindow* b = ChildWithId(button)) b->SetToolTipUtf8(lang.String(master_.Module().Pack(), text));
  if (wl::TListView* rows = Rows()) {
    const int w = rows->GetWindowRect().Width();
    rows->InsertColumn(0, lang.String(master_.Module().Pack(), 5), w / 2 - 10);
    rows->InsertColumn(1, lang.String(master_.Module().Pack(), 6), w / 2 - 14);
    rows->InsertColumn(2, std::string(), 20);
    // Image 0 for a participant that is not active, image 1 for an active one.
    if (const wl::TLangPack* pack = master_.Module().Pack())
      rows->SetSmallImages({pack->PicturePath(10005), pack->PicturePath(10004)});
  }
  // The listener exists before Connect is ever called, which does nothing without one. It gets the
  // page as its view now, but notifications start only with Advise in OnSetActive.
  listener_ = com::MakeObject<ActivePartListener>();
  listener_->Init(this);
  // The handle is kept in an atomic because AddItem, UpdateItem and RemoveItem read it on the
  // controller's threads.
  window_ = GetHandle();
  if (auto* e = dynamic_cast<wl::TEdit*>(ChildWithId(kActiveCount))) e->SetTextUtf8("0");
  if (auto* bar = dynamic_cast<wl::TTrackBar*>(ChildWithId(kSpeedBar))) bar->SetRange(1, 10);
  int32_t permission = ReadPermission();
  if (auto* c = dynamic_cast<wl::TCheckBox*>(ChildWithId(kPermission))) c->SetCheck(permission);
  // The stored permission is handed to the controller at once, so that its flag and the check box
  // agree before the first click.
  master_.participants->SetRegistrationEnable(&permission);
}

void CSetupRolesPage::CleanupWindow() {
  // The order matters. Clearing the handle first keeps later notifications from being posted to
  // the dying window, Disconnect then ends the subscription, and Init with null waits for the
  // listener's lock, so no call into the page is running when it returns. Restored pupils are
  // dropped only after that.
  window_ = wl::kNoHandle;
  Disconnect();
  if (listener_) listener_->Init(nullptr);
  DropUnconnectedRestored();
  WizardPage::CleanupWindow();
}

bool CSetupRolesPage::OnSetActive() {
  GUID gameId = master_.gameGuid, polygon{};
  ISimulatorGame* game = nullptr;
  // A page that cannot be shown leaves no game of this wizard behind: the
  // next Next makes another one.
  if (master_.games->GetGame(&gameId, &game, &polygon) != S_OK || !game) {
    ErrorBox(U8(u8"Невозможно загрузить данные по выбранной игре"));
    master_.RemoveMadeGame();
    return false;
  }
  master_.polygonGuid = polygon;
  game_ = game;
  tagGameRole* roles = nullptr;
  int32_t count = 0;
  if (FAILED(master_.participants->GetAvailableRoles(game_, &roles, &count, 0))) {
    // The array is freed on the failure path too; CoTaskMemFree accepts null, so it does not
    // matter whether the call had allocated anything.
    CoTaskMemFree(roles);
    ErrorBox(U8(u8"Недоступна инфомация по ролям игры"), master_.Language().Localized(u8"Тренажер"));
    game_ = nullptr;
    master_.RemoveMadeGame();
    return false;
  }
  // The list boxes hold only text, so this map leads from a shown title back to its role. It keeps
  // the roles already given away as well: RefillAvailable merely hides them, and TakeRole needs to
  // find them here.
  available_.clear();
  for (int32_t i = 0; roles && i < count; ++i) {
    uint16_t* title = nullptr;
    int32_t len = 0;
    if (SUCCEEDED(master_.participants->GetFullRoleName(game_, roles[i], &title, &len)) && title) {
      std::u16string text;
      // The title ends at its length or at a zero unit, whichever comes first, so a length that
      // includes the terminator adds no stray character.
      for (int32_t k = 0; k < len && title[k]; ++k) text += static_cast<char16_t>(title[k]);
      available_[text] = roles[i];
    }
    CoTaskMemFree(title);
  }
  CoTaskMemFree(roles);
  RefillAvailable();
  int32_t speed = 1;
  game_->GetSpeedUp(&speed);
  speedUp_ = speed;
  if (auto* bar = dynamic_cast<wl::TTrackBar*>(ChildWithId(kSpeedBar))) bar->SetPosition(speedUp_);
  if (auto* e = dynamic_cast<wl::TEdit*>(ChildWithId(kSpeedText))) e->SetTextUtf8(std::to_string(speedUp_));
  Sheet()->SetWizardButtons(wl::TPropertySheet::PSWIZB_BACK | wl::TPropertySheet::PSWIZB_FINISH);
  // Connecting before the first display closes a gap: a participant who joins in between posts a
  // message that redraws the rows afterwards. In the opposite order that change would not show
  // until the next notification.
  Connect();
  RestoreSavedParticipants();
  ShowParticipants();
  // Cleared only on success, after which posted notifications refresh the rows again and a later
  // Reset has work to do.
  resetDone_ = false;
  UpdateButtons();
  return true;
}

void CSetupRolesPage::Connect() {
  // A cookie other than 0 means the sink is already advised. Returning here keeps a second
  // activation of the page from subscribing twice and losing the first cookie.
  if (cookie_ != 0 || !listener_) return;
  com::ComPtr<IConnectionPointContainer> container;
  com::ComPtr<IConnectionPoint> point;
  if (FAILED(master_.games.As(container)) ||
      FAILED(container->FindConnectionPoint(IAddRemovePartNotify::iid, point.Put())))
    return;
  com::ComPtr<IAddRemovePartNotify> sink;
  if (FAILED(listener_.As(sink))) return;
  DWORD cookie = 0;
  if (SUCCEEDED(point->Advise(sink.Get(), &cookie))) cookie_ = cookie;
}

void CSetupRolesPage::Disconnect() {
  if (cookie_ == 0) return;
  com::ComPtr<IConnectionPointContainer> container;
  com::ComPtr<IConnectionPoint> point;
  if (SUCCEEDED(master_.games.As(container)) &&
      SUCCEEDED(container->FindConnectionPoint(IAddRemovePartNotify::iid, point.Put())))
    point->Unadvise(cookie_);
  // The cookie is forgotten even if the container or the point could not be reached, so that a
  // later Connect can subscribe anew.
  cookie_ = 0;
}

// The pupils who were in the saved game and entered it last, with the
// roles of the places they entered.
void CSetupRolesPage::RestoreSavedParticipants() {
  int32_t gameId = 0;
  // A game id of 0 or a missing pupils database leaves nothing to look up, and the page simply
  // starts with the participants the controller already has.
  if (!game_ || FAILED(game_->GetGameID(&gameId)) || gameId == 0 || !master_.dbPupils) return;
  I4 num = 0;
  I4* users = nullptr;
  if (FAILED(master_.dbPupils->GetSavedGameUsers(gameId, &num, &users)) || !users) num = 0;
  tagGameRole* roles = nullptr;
  int32_t roleCount = 0;
  // If the roles cannot be read the count is 0, and the pupils are still restored, only without
  // roles.
  if (num > 0 && FAILED(master_.participants->GetAvailableRoles(game_, &roles, &roleCount, 0))) roleCount = 0;
  for (I4 u = 0; u < num; ++u) {
    // The zeroed record gives the pupil address 0 and activity 0. Together with a database id
    // these are the marks by which DropUnconnectedRestored later recognises someone who never
    // connected.
    tagPartData pd{};
    pd.DB_id = users[u];
    tagNetUserStruct user{};
    if (SUCCEEDED(master_.dbPupils->GetUserByID(users[u], &user))) {
      const std::string surname =
          user.m_Surname ? plat::Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(user.m_Surname),
                                                                 SysStringLen(user.m_Surname)))
                         : std::string();
      // One byte is left free so that the zeroed record still ends the name, and the cut falls
      // between whole UTF-8 characters.
      const std::string cut = CutUtf8(surname, sizeof pd.name - 1);
      std::memcpy(pd.name, cut.data(), cut.size());
      // The strings of the user record belong to the caller once the lookup succeeds, the unused
      // ones included.
      for (BSTR b : {user.m_Surname, user.m_Name, user.m_Patronymic, user.m_Group, user.m_Education}) SysFreeString(b);
    }
    I4 eventCount = 0;
    tagEventsTable* events = nullptr;
    if (FAILED(master_.dbPupils->GetLastInputEventsForUserAndGame(gameId, users[u], &eventCount, &events)) || !events)
      eventCount = 0;
    for (I4 e = 0; e < eventCount; ++e) {
      I4 esr = 0;
      bool found = false;
      // role_ID tells which table place_ID points into: 1 for sections, 2 for stations. Roles are
      // then matched by ESR code, so an event with role_ID 2 whose station has code 1234 adds the
      // available role with StationESR 1234. For another role_ID, or without the polygon database,
      // found stays false and the event adds nothing.
      if (events[e].role_ID == 1 && master_.dbPolygons) {
        tagSectionTable s{};
        found = SUCCEEDED(master_.dbPolygons->GetSectionById(events[e].place_ID, &s));
        esr = s.ESR_code;
        SysFreeString(s.sect_name);
      } else if (events[e].role_ID == 2 && master_.dbPolygons) {
        tagStationTable s{};
        found = SUCCEEDED(master_.dbPolygons->GetStationById(events[e].place_ID, &s));
        esr = s.ESR_code;
        SysFreeString(s.stat_name);
      }
      // The bound on roles_count keeps a pupil with many events from writing past the record's
      // array.
      for (int32_t r = 0; found && roles && r < roleCount && pd.roles_count < kMaxParticipantRoles; ++r)
        if (roles[r].StationESR == esr) pd.roles[pd.roles_count++] = roles[r];
    }
    CoTaskMemFree(events);
    master_.participants->AddSavedParticipant(&pd);
  }
  CoTaskMemFree(roles);
  CoTaskMemFree(users);
  RefillAvailable();
}

// The rows mirror the controller's list, index for index: a notification
// that arrives while the list is being shown changes nothing twice.
void CSetupRolesPage::ShowParticipants() {
  wl::TListView* rows = Rows();
  if (!rows) return;
  ParticipantAddress* ips = nullptr;
  int32_t count = 0;
  master_.participants->GetAllPupils(&ips, &count);
  // Only the count is wanted; the records themselves are fetched by index below, so the addresses
  // can go at once.
  CoTaskMemFree(ips);
  const int selected = rows->GetSelectedIndex();
  int shown = 0;
  for (int32_t i = 0; i < count; ++i) {
    tagPartData pd{};
    // The list may have become shorter since it was counted. The loop then stops, and shown holds
    // the number of rows really filled.
    if (master_.participants->GetPart(i, &pd) != S_OK) break;
    // Existing rows are overwritten and only missing ones added, which keeps the selection in
    // place. With 5 rows and 3 participants, rows 0 to 2 get new text, and the loop at the end
    // deletes row 4 and then row 3.
    if (shown >= rows->GetItemCount()) rows->InsertItem(-1, std::string());
    rows->SetItemText(shown, 0, AddressText(pd.ip));
    rows->SetItemImage(shown, pd.activity == 1 ? 1 : 0);
    rows->SetItemText(shown, 1, TextFromController(reinterpret_cast<const uint8_t*>(pd.name), sizeof pd.name));
    rows->SetItemText(shown, 2, CountText(RoleCount(pd)));
    rows->SetItemData(shown, pd.DB_id);
    ++shown;
  }
  while (rows->GetItemCount() > shown) rows->DeleteItem(rows->GetItemCount() - 1);
  // A selection whose row has been deleted is cleared before the calls below, since they use the
  // selected index to ask the controller for a participant.
  if (selected >= shown) rows->SetSelectedIndex(-1);
  RefreshPlayerRoles();
  RefillAvailable();
  UpdateCounters();
  UpdateButtons();
}

// This runs on a controller thread under the listener's lock, so it only posts and returns. The
// record is ignored because the page reads the whole list again on its own thread, and touching
// the controls from here would cross threads.
HRESULT CSetupRolesPage::AddItem(tagPartData) {
  wl::PostMessage(window_.load(), kParticipantsChanged, 0, 0);
  return S_OK;
}
HRESULT CSetupRolesPage::UpdateItem(tagPartData) {
  wl::PostMessage(window_.load(), kParticipantsChanged, 0, 0);
  return S_OK;
}
HRESULT CSetupRolesPage::RemoveItem(int32_t) {
  wl::PostMessage(window_.load(), kParticipantsChanged, 0, 0);
  return S_OK;
}

wl::LRESULT CSetupRolesPage::EvParticipantsChanged(wl::WPARAM, wl::LPARAM) {
  // A message posted before Reset can still be in the queue after it. Handling it then would fill
  // the cleared rows again while the page has no game.
  if (!resetDone_) ShowParticipants();
  return 0;
}

// The total includes restored pupils who have not reconnected, while the second figure counts
// those with activity 1. With 4 participants of whom 3 are active, the fields show 4 and 3.
void CSetupRolesPage::UpdateCounters() {
  ParticipantAddress* ips = nullptr;
  int32_t count = 0;
  master_.participants->GetAllPupils(&ips, &count);
  int active = 0;
  for (int32_t i = 0; ips && i < count; ++i) {
    tagPartData pd{};
    int32_t at = -1;
    if (master_.participants->GetPupilByIP(ips[i], &pd, &at) == S_OK && pd.activity == 1) ++active;
  }
  CoTaskMemFree(ips);
  if (auto* e = dynamic_cast<wl::TEdit*>(ChildWithId(kCount))) e->SetTextUtf8(std::to_string(count));
  if (auto* e = dynamic_cast<wl::TEdit*>(ChildWithId(kActiveCount))) e->SetTextUtf8(std::to_string(active));
}

void CSetupRolesPage::RefreshPlayerRoles() {
  wl::TListBox* mine = List(kPlayerRoles);
  wl::TListView* rows = Rows();
  if (!mine || !rows) return;
  // The list is emptied before the selection is checked, so without a selected participant it
  // stays empty instead of showing the previous one's roles.
  mine->ClearList();
  const int sel = rows->GetSelectedIndex();
  tagPartData pd{};
  if (sel < 0 || master_.participants->GetPart(sel, &pd) != S_OK) return;
  for (int32_t i = 0; i < RoleCount(pd); ++i) {
    uint16_t* title = nullptr;
    int32_t len = 0;
    if (SUCCEEDED(master_.participants->GetFullRoleName(game_, pd.roles[i], &title, &len)) && title) {
      std::u16string text;
      for (int32_t k = 0; k < len && title[k]; ++k) text += static_cast<char16_t>(title[k]);
      mine->AddStringUtf8(plat::Utf16ToUtf8(text));
    }
    CoTaskMemFree(title);
  }
}

void CSetupRolesPage::RefillAvailable() {
  wl::TListBox* list = List(kAvailable);
  if (!list) return;
  list->ClearList();
  // Roles held by every participant are collected first, because a role given to anyone must
  // disappear from the offer for all.
  std::vector<tagGameRole> held;
  ParticipantAddress* ips = nullptr;
  int32_t count = 0;
  master_.participants->GetAllPupils(&ips, &count);
  CoTaskMemFree(ips);
  for (int32_t i = 0; i < count; ++i) {
    tagPartData pd{};
    if (master_.participants->GetPart(i, &pd) != S_OK) break;
    for (int32_t r = 0; r < RoleCount(pd); ++r) held.push_back(pd.roles[r]);
  }
  // The map is ordered by title, so a role that is taken back returns to its old place in the
  // list.
  for (const auto& [title, role] : available_) {
    bool taken = false;
    for (const tagGameRole& h : held) taken |= SameRole(h, role);
    if (!taken) list->AddStringUtf8(plat::Utf16ToUtf8(title));
  }
}

void CSetupRolesPage::UpdateButtons() {
  wl::TListView* rows = Rows();
  wl::TListBox* avail = List(kAvailable);
  wl::TListBox* mine = List(kPlayerRoles);
  const int sel = rows ? rows->GetSelectedIndex() : -1;
  const bool authorised = SelectedAuthorised();
  // Giving stays enabled for a participant who is not authorised, so that GiveRole can explain the
  // refusal; taking requires authorisation.
  if (TWindow* give = ChildWithId(kGive)) give->EnableWindow(sel >= 0 && avail && avail->GetSelIndex() >= 0);
  if (TWindow* take = ChildWithId(kTake)) take->EnableWindow(authorised && mine && mine->GetSelIndex() >= 0);
}

void CSetupRolesPage::ParticipantSelected() {
  RefreshPlayerRoles();
  UpdateButtons();
}

void CSetupRolesPage::GiveRole() {
  const WizardLanguage& lang = master_.Language();
  const std::string title = lang.Localized(u8"Тренажер");
  wl::TListView* rows = Rows();
  wl::TListBox* avail = List(kAvailable);
  const int sel = rows ? rows->GetSelectedIndex() : -1;
  tagPartData pd{};
  // The record is read afresh, because the controller's threads may have changed it since the row
  // was drawn.
  if (sel >= 0 && avail && master_.participants->GetPart(sel, &pd) == S_OK) {
    const int at = avail->GetSelIndex();
    auto role = at < 0 ? available_.end() : available_.find(plat::Utf8ToUtf16(avail->GetStringUtf8(at)));
    const int32_t n = RoleCount(pd);
    bool holds = false;
    for (int32_t i = 0; role != available_.end() && i < n; ++i) holds |= SameRole(pd.roles[i], role->second);
    if (pd.DB_id == 0) {
      ErrorBox(lang.Localized(u8"Игрок еще не авторизован!"), title);
    } else if (role == available_.end()) {
    } else if (n > 0 && !(IsStationRole(pd.roles[0]) && IsStationRole(role->second))) {
      ErrorBox(lang.Localized(u8"Роль ДНЦ(ДСЦ) должна быть единственна"), title);
    } else if (holds) {
    } else if (n >= kMaxParticipantRoles) {
      ErrorBox(lang.Localized(u8"Превышено допустимое число ролей!"), title);
    } else {
      // n is below the array's size here, so the new role goes into the first free slot and the
      // count follows it.
      pd.roles[n] = role->second;
      pd.roles_count = n + 1;
      master_.participants->SetPart(sel, &pd);
      // The changed row is updated directly, without waiting for a notification; then both role
      // lists are rebuilt, so the role moves from one to the other.
      rows->SetItemText(sel, 2, CountText(pd.roles_count));
      RefreshPlayerRoles();
      RefillAvailable();
    }
  }
  UpdateButtons();
}

void CSetupRolesPage::TakeRole() {
  wl::TListView* rows = Rows();
  wl::TListBox* mine = List(kPlayerRoles);
  const int sel = rows ? rows->GetSelectedIndex() : -1;
  tagPartData pd{};
  if (sel < 0 || !mine || master_.participants->GetPart(sel, &pd) != S_OK) return;
  const int at = mine->GetSelIndex();
  // The title is looked up among all the game's roles, where a role remains while someone holds
  // it.
  auto role = at < 0 ? available_.end() : available_.find(plat::Utf8ToUtf16(mine->GetStringUtf8(at)));
  if (role == available_.end()) return;
  const int32_t n = RoleCount(pd);
  for (int32_t i = 0; i < n; ++i) {
    if (!SameRole(pd.roles[i], role->second)) continue;
    // The last role fills the gap, so removing A from A, B, C leaves C, B with a count of 2. The
    // order of the remaining roles is not kept. If the last role itself is removed, it is copied
    // onto itself and the count drops.
    pd.roles[i] = pd.roles[n - 1];
    pd.roles_count = n - 1;
    master_.participants->SetPart(sel, &pd);
    break;
  }
  rows->SetItemText(sel, 2, CountText(RoleCount(pd)));
  RefreshPlayerRoles();
  RefillAvailable();
  UpdateButtons();
}

void CSetupRolesPage::SpeedUpMoved() {
  if (auto* bar = dynamic_cast<wl::TTrackBar*>(ChildWithId(kSpeedBar))) speedUp_ = bar->GetPosition();
  // The text field has to follow the bar, since OnWizardFinish takes the speed from the field and
  // not from speedUp_.
  if (auto* e = dynamic_cast<wl::TEdit*>(ChildWithId(kSpeedText))) e->SetTextUtf8(std::to_string(speedUp_));
}

// The controller's flag changes whatever becomes of the setting: without
// the right to write it only this run allows self-registration.
void CSetupRolesPage::PermissionClicked() {
  auto* c = dynamic_cast<wl::TCheckBox*>(ChildWithId(kPermission));
  // A missing check box counts as not ticked, so self-registration is then switched off.
  int32_t state = c && c->GetCheck() == wl::TCheckBox::BF_CHECKED ? 1 : 0;
  master_.participants->SetRegistrationEnable(&state);
  plat::RegKey key;
  if (plat::RegKey::Create(plat::RegHive::LocalMachine, kPermissionKey, key) == plat::RegOk)
    key.SetString(kPermissionValue, state ? "1" : "0");
}

void CSetupRolesPage::RegistrationClicked() {
  int32_t on = 1;
  master_.participants->SetFlagOnCreateRegWnd(&on);
}

bool CSetupRolesPage::OnWizardFinish() {
  int32_t speed = 0;
  // The speed is checked first, before anything is recorded or handed over, so a rejected entry
  // leaves the page ready for another try.
  if (!ReadSpeedUp(kSpeedText, speed)) return false;
  com::ComPtr<ILessonRoleTemplate> templ;
  if (!game_ || FAILED(game_->GetRoleTemplate(templ.Put())) || !templ) {
    ErrorBox(U8(u8"Ошибка доступа к информации по игрокам выбранной игры"));
    return false;
  }
  // The game record is generated before its id is asked for, so that GetGameID can answer with the
  // new record's number. Without the games database the id stays 0.
  master_.informator->GenerateGameRecord(master_.lessonGuid);
  I4 gameId = 0;
  if (master_.dbGames) master_.dbGames->GetGameID(&gameId);
  ParticipantAddress* all = nullptr;
  int32_t allCount = 0;
  master_.participants->GetAllPupils(&all, &allCount);
  if (allCount < 0 || !all) allCount = 0;
  // The game gets the participants that have an address. A restored pupil
  // that has not reconnected has none (it is dropped when the wizard
  // closes): every such record answers to the address 0, so handing them
  // over would give each one the first one's roles, mark those used for a
  // pupil that is gone and leave the others' roles free.
  std::vector<uint8_t> connected;
  for (int32_t i = 0; i < allCount; ++i)
    if (all[i][0] != 0 || all[i][1] != 0 || all[i][2] != 0 || all[i][3] != 0)
      connected.insert(connected.end(), all[i], all[i] + sizeof(ParticipantAddress));
  CoTaskMemFree(all);
  // The pointer refers to the vector's storage and is used until the end of the loop below, so the
  // vector must not change from here on.
  auto* ips = reinterpret_cast<ParticipantAddress*>(connected.data());
  const int32_t count = static_cast<int32_t>(connected.size() / sizeof(ParticipantAddress));
  const HRESULT handed = templ->SetParticipant(ips, count);
  // A game without connected participants may start: with a count of 0 the result of
  // SetParticipant is not considered.
  const bool written = count == 0 || SUCCEEDED(handed);
  if (!written) {
    templ.Reset();
    ErrorBox(U8(u8"Невозможно передать данные по игрокам в выбранную игру"));
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    tagPartData pd{};
    int32_t at = -1;
    // A participant who has left since the addresses were collected is skipped, and the others are
    // still handed over.
    if (master_.participants->GetPupilByIP(ips[i], &pd, &at) != S_OK) continue;
    // Names are written as at most 63 bytes of whole UTF-8 characters.
    std::string name = CutUtf8(TextFromController(reinterpret_cast<const uint8_t*>(pd.name), sizeof pd.name), 63);
    std::vector<uint8_t> bytes(name.begin(), name.end());
    // The terminating zero is part of the size passed on, so a name takes at most 64 bytes.
    bytes.push_back(0);
    game_->SetParticipantName(ips[i], bytes.data(), static_cast<int32_t>(bytes.size()));
    templ->SetParticipantRoles(ips[i], pd.roles, RoleCount(pd));
    game_->AddUsedRoles(pd.roles, RoleCount(pd));
  }
  // The role template is released before the game receives its speed and id and becomes the active
  // one.
  templ.Reset();
  game_->SetSpeedUp(speed);
  game_->SetGameID(gameId);
  master_.games->SetActiveGame();
  // Notifications end only after the game is active; the paths above that return false keep the
  // subscription, as the page stays open.
  Disconnect();
  return true;
}

void CSetupRolesPage::Reset() {
  // Back and Cancel both come here, and a second call must not clear the participants or remove
  // the game again.
  if (resetDone_) return;
  // Unsubscribing comes first, so that the changes made to the participants below do not come back
  // to this page as notifications.
  Disconnect();
  if (wl::TListBox* mine = List(kPlayerRoles)) mine->ClearList();
  if (wl::TListView* rows = Rows()) rows->DeleteAllItems();
  for (int id : {kCount, kActiveCount})
    if (auto* e = dynamic_cast<wl::TEdit*>(ChildWithId(id))) e->SetTextUtf8("0");
  ParticipantAddress* ips = nullptr;
  int32_t count = 0;
  master_.participants->GetAllPupils(&ips, &count);
  CoTaskMemFree(ips);
  for (int32_t i = 0; i < count; ++i) {
    tagPartData pd{};
    if (master_.participants->GetPart(i, &pd) != S_OK) break;
    // Roles belong to the game being given up, so each participant stays known to the controller
    // but loses them.
    pd.roles_count = 0;
    master_.participants->SetPart(i, &pd);
  }
  available_.clear();
  if (wl::TListBox* list = List(kAvailable)) list->ClearList();
  master_.RemoveMadeGame();
  game_ = nullptr;
  resetDone_ = true;
}

// Restored pupils of a saved game that never connected.
void CSetupRolesPage::DropUnconnectedRestored() {
  for (bool again = true; again;) {
    again = false;
    ParticipantAddress* ips = nullptr;
    int32_t count = 0;
    master_.participants->GetAllPupils(&ips, &count);
    CoTaskMemFree(ips);
    for (int32_t i = 0; i < count; ++i) {
      tagPartData pd{};
      if (master_.participants->GetPart(i, &pd) != S_OK) break;
      if (pd.DB_id != 0 && pd.activity == 0 && pd.ip == 0) {
        // Removal shifts the indices of those behind it and makes the count stale, so the scan
        // starts over with a fresh count. It ends after a pass that finds no record with a
        // database id, activity 0 and address 0.
        master_.participants->RemoveParticipantByInd(i);
        again = true;
        break;
      }
    }
  }
}

int CSetupRolesPage::OnWizardBack() {
  master_.informator->ClearError();
  Reset();
  // Entering the page again restores the saved pupils once more, so those who never connected have
  // to go now or they would be listed twice.
  DropUnconnectedRestored();
  return static_cast<int>(master_.secondPage);
}

// Pupils who never connected are left to CleanupWindow, which runs when the window closes.
void CSetupRolesPage::OnCancel() { Reset(); }

}  // namespace pickwell
