/*
 * A modeless dialog that lists the connected participants beside the roles of the selected one,
 * and lets the operator suspend or allow those roles. Participants are read through the server's
 * participant manager, and each row keeps the user's database id as its item data. Roles are
 * looked up afresh from that id whenever they are filled or toggled. The popup menu lists the
 * roles of all the participants shown; choosing an entry selects its participant and role in the
 * two lists. Closing saves the column layout and posts the dialog's own deletion.
 */
#include "Trn_window/NetConnections.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "Net/ClientRights.h"
#include "Net/NetShell.h"
#include "Se/StationIdentity.h"
#include "Trn_window/StationHeirs.h"
#include "Trn_window/TrnWindows.h"
#include "com/Orchestrix.h"
#include "platform/codepage.h"
#include "platform/display_keys.h"
#include "qzlib/Exchange.h"
#include "vel/CommandIds.h"
#include "wl/geometry.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/menu.h"

namespace {

constexpr int kRoles = 101;
constexpr int kMenuButton = 102;
constexpr int kParticipants = 103;
constexpr int kToggleButton = 104;
constexpr int kRolesGroup = 106;
constexpr int kParticipantsGroup = 107;
// Role rows: the station number in the high 16 bits, the role type in the
// low ones.
constexpr unsigned kStretch = wl::CCtrlResize::kTopStays | wl::CCtrlResize::kLeftStays |
                              wl::CCtrlResize::kRightFollows | wl::CCtrlResize::kBottomFollows;
constexpr unsigned kFollowCorner = wl::CCtrlResize::kRightFollows | wl::CCtrlResize::kBottomFollows;
// A role's text: its name, a blank and its station's name, at most 100
// characters (the pack's texts are 1251).
constexpr size_t kRoleTextLimit = 100;

std::string Pack(uint32_t id) { return plat::ToUtf8(ResourceText(id).narrow); }

// The name is read with strnlen because it may fill its field without a terminator. The limit is
// applied before the conversion to UTF-8, while one byte is still one character, so no character
// is cut in half.
std::string RoleText(const tagGameRole& role) {
  const std::string name(role.RoleName, strnlen(role.RoleName, sizeof role.RoleName));
  std::string text = name + " " + StationDisplayName(role.StationESR);
  if (text.size() > kRoleTextLimit) text.resize(kRoleTextLimit);
  return plat::ToUtf8(text);
}

// The participant of a database id, while the server has its manager.
bool FindParticipant(int32_t userId, tagPartData& part) {
  // An id of 0 stands for no user. Outside server mode the lookup fails at once, and the lists
  // that depend on it stay empty.
  if (userId == 0 || ExchangeMode() != Exchange::Server) return false;
  CParticipantManager manager;
  if (FAILED(manager.Attach()) || !manager.pIPM) return false;
  int32_t index = -1;
  part = tagPartData{};
  return manager.pIPM->GetPupilByDB_ID(userId, &part, &index) == S_OK;
}

// Keeps a count from the participant's record within the roles array, so loops up to it never
// index past its end.
int32_t RoleCount(const tagPartData& part) {
  return std::clamp<int32_t>(part.roles_count, 0, static_cast<int32_t>(kMaxParticipantRoles));
}

}  // namespace

DEFINE_RESPONSE_TABLE2(CNetConnectionsDlg, TRpcDialog, TRegPosSaveWindow, wl::EvSizeMsg())

CNetConnectionsDlg::CNetConnectionsDlg(wl::TWindow* parent)
    : TRpcDialog(parent, wl::TResId(kNetConnectionsDialog)),
      TRegPosSaveWindow("NetConnectionsDialog"),
      participants_(new wl::TListWindowEx(this, kParticipants, nullptr, "Подключения", 3)),
      roles_(new wl::TListWindowEx(this, kRoles, nullptr, "Управление", 2)) {}

CNetConnectionsDlg::~CNetConnectionsDlg() = default;

void CNetConnectionsDlg::SetupWindow() {
  plat::SwitchToRussianKeyboard();
  TRpcDialog::SetupWindow();
  participants_->InsertColumn(0, Pack(kTextConnectionsAddress), 120);
  participants_->InsertColumn(1, Pack(kTextConnectionsName), 200);
  participants_->InsertColumn(2, Pack(kTextConnectionsGroup), 120);
  roles_->InsertColumn(0, Pack(kTextConnectionsRole), 150);
  roles_->InsertColumn(1, Pack(kTextConnectionsControl), 150);
  roles_->SetMultipleSelection(true);
  resize_.SetWindow(this);
  for (int id : {kParticipantsGroup, kRolesGroup, kParticipants, kRoles}) resize_.AddControl(id, kStretch);
  for (int id : {kMenuButton, kToggleButton, static_cast<int>(wl::IDCANCEL)}) resize_.AddControl(id, kFollowCorner);
  // The layout is remembered before TRegPosSaveWindow sets up the window's position, and Resize
  // then fits the controls to the size that results.
  resize_.Remember();
  TRegPosSaveWindow::SetupWindow();
  resize_.Resize(false);
  FillParticipants();
  participants_->LoadColumns();
  roles_->LoadColumns();
  if (participants_->GetItemCount() > 0) {
    participants_->SetSelectedIndex(0);
    // Called here directly, so the first participant's roles don't depend on a selection notice.
    // EnableButtons comes last because it reads both lists.
    FillRoles();
  }
  roles_->SetFocus();
  EnableButtons();
}

void CNetConnectionsDlg::Destroy(int retVal) {
  // Taken before the base classes destroy the window, as the columns can be saved only while it
  // exists. It also tells a real closing from a call on a dialog without a window, which must not
  // post a deletion.
  const bool hadWindow = IsWindow();
  if (hadWindow) {
    participants_->SaveColumns();
    roles_->SaveColumns();
  }
  TRegPosSaveWindow::Destroy(retVal);
  TRpcDialog::Destroy(retVal);
  if (!hadWindow || deletePosted_) return;
  // Modeless: it deletes itself once the call that closed it has returned,
  // out of its parent's children, so that the parent does not delete it too.
  deletePosted_ = true;
  SetParent(nullptr);
  wl::PostCall([this] { delete this; });
}

void CNetConnectionsDlg::EvSize(unsigned sizeType, const wl::TSize& size) {
  TRpcDialog::EvSize(sizeType, size);
  resize_.Resize();
}

wl::LRESULT CNetConnectionsDlg::EvCommand(unsigned id, wl::THandle control, unsigned notifyCode) {
  if (id == static_cast<unsigned>(kParticipants) && notifyCode == wl::LVN_SELCHANGE) {
    if (choosing_) return 0;
    FillRoles();
    // Runs only if no earlier selection was carried over by FillRoles, so that the toggle button
    // has a role to act on.
    if (roles_->GetItemCount() > 0 && roles_->GetSelectedCount() == 0) roles_->SetSelectedIndex(0);
    EnableButtons();
    return 0;
  }
  if (id == static_cast<unsigned>(kRoles) && notifyCode == wl::LVN_SELCHANGE) {
    EnableButtons();
    return 0;
  }
  // Passes commands that come from a control or carry no notification code; other notifications of
  // these ids go on to the checks below.
  if (control != wl::kNoHandle || notifyCode == 0) {
    if (id == static_cast<unsigned>(kMenuButton)) {
      const std::vector<wl::TMenuItem> items = StationMenu();
      if (!items.empty()) {
        const unsigned chosen = wl::TrackPopupMenu(items, *this, ScreenFacts().CursorPos());
        roles_->SetFocus();
        // The menu returns 0 when it is closed without a choice.
        if (chosen != 0) ChooseMenuEntry(chosen);
      }
      return 0;
    }
    if (id == static_cast<unsigned>(kToggleButton)) {
      ToggleSuspension();
      // Refilling shows the new state in the second column and keeps the selected rows, so the
      // same roles can be toggled back at once.
      FillRoles();
      EnableButtons();
      return 0;
    }
    if (id == static_cast<unsigned>(wl::IDCANCEL)) {
      Destroy(wl::IDCANCEL);
      return 0;
    }
  }
  if (id >= kCmConnectionsMenuFirst && id <= kCmConnectionsMenuLast) {
    ChooseMenuEntry(id);
    return 0;
  }
  return TRpcDialog::EvCommand(id, control, notifyCode);
}

void CNetConnectionsDlg::EnableButtons() {
  if (wl::TWindow* b = GetDlgItem(kMenuButton)) b->EnableWindow(participants_->GetItemCount() > 0);
  if (wl::TWindow* b = GetDlgItem(kToggleButton)) b->EnableWindow(roles_->GetSelectedCount() > 0);
}

void CNetConnectionsDlg::FillParticipants() {
  // The selection is restored by row number, not by user: if the list has changed, the same row
  // may hold another participant.
  const int was = participants_->GetSelectedIndex();
  participants_->DeleteAllItems();
  if (ExchangeMode() != Exchange::Server) return;
  CParticipantManager manager;
  if (FAILED(manager.Attach()) || !manager.pIPM) return;
  users_ = ReadReportUsers();
  for (const ReportUser& u : users_) {
    if (u.id == 0) continue;
    tagPartData part{};
    int32_t index = -1;
    // Users the manager doesn't know are left out, so row numbers don't match positions in users_;
    // the item data is what identifies a row.
    if (manager.pIPM->GetPupilByDB_ID(u.id, &part, &index) != S_OK) continue;
    in_addr address{};
    address.s_addr = htonl(part.ip);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    const int row = participants_->InsertItem(-1, text);
    participants_->SetItemData(row, u.id);
    participants_->SetItemText(row, 1, u.surname + " " + u.name + " " + u.patronymic);
    participants_->SetItemText(row, 2, u.group);
  }
  if (was >= 0 && was < participants_->GetItemCount()) {
    participants_->SetSelectedIndex(was);
    participants_->EnsureVisible(was);
  }
}

// Rebuilds the role list for the selected participant. The rows to select are collected first,
// because deleting the items loses them. A pending role from the menu replaces the old selection
// and is used up by std::exchange, so it applies to one refill only. Without a participant the
// list stays empty.
void CNetConnectionsDlg::FillRoles() {
  std::vector<int> select;
  if (pendingRole_ >= 0) {
    select.push_back(std::exchange(pendingRole_, -1));
  } else {
    for (int i = 0; i < roles_->GetItemCount(); ++i)
      if (roles_->IsItemSelected(i)) select.push_back(i);
  }
  roles_->SetSelectedIndex(-1);
  roles_->DeleteAllItems();
  const int row = participants_->GetSelectedIndex();
  tagPartData part{};
  if (row < 0 || !FindParticipant(static_cast<int32_t>(participants_->GetItemData(row)), part)) return;
  for (int32_t j = 0; j < RoleCount(part); ++j) {
    const tagGameRole& role = part.roles[j];
    const int at = roles_->InsertItem(-1, RoleText(role));
    // Station 5 with type 2 gives 0x00050002. Both masks are needed: a negative type would
    // otherwise spread its sign bits over the station number.
    roles_->SetItemData(at, (static_cast<intptr_t>(role.StationNum & 0xFFFF) << 16) | (role.type & 0xFFFF));
    const bool suspended = (RightsOfStation(role.StationNum) & kRightHandedOver) != 0;
    roles_->SetItemText(at, 1, Pack(suspended ? kTextConnectionsSuspended : kTextConnectionsAllowed));
  }
  // The new participant may have fewer roles than the last, so remembered rows past the end are
  // dropped.
  for (int i : select)
    if (i >= 0 && i < roles_->GetItemCount()) roles_->SetItemSelected(i, true);
}

void CNetConnectionsDlg::ToggleSuspension() {
  const int row = participants_->GetSelectedIndex();
  tagPartData part{};
  if (row < 0 || !FindParticipant(static_cast<int32_t>(participants_->GetItemData(row)), part)) return;
  // Rows were inserted in the order of part.roles, so the row number is also the role's index. The
  // participant has just been read again and may have fewer roles by now, hence the check against
  // RoleCount.
  for (int i = 0; i < roles_->GetItemCount(); ++i)
    if (roles_->IsItemSelected(i) && i < RoleCount(part)) ToggleRoleStationsSuspension(part.roles[i]);
}

// Fills entries_ and the menu in step, so a command id gives its entry by subtraction: the third
// item has the id kCmConnectionsMenuFirst + 2 and belongs to entries_[2]. Each call starts anew,
// which makes ids from an earlier menu refer to the new entries.
std::vector<wl::TMenuItem> CNetConnectionsDlg::StationMenu() {
  entries_.clear();
  std::vector<wl::TMenuItem> items;
  for (int row = 0; row < participants_->GetItemCount(); ++row) {
    const auto user = static_cast<int32_t>(participants_->GetItemData(row));
    tagPartData part{};
    if (!FindParticipant(user, part)) continue;
    for (int32_t j = 0; j < RoleCount(part); ++j) {
      const tagGameRole& role = part.roles[j];
      entries_.push_back({user, role.type, role.StationESR, j});
      wl::TMenuItem item;
      item.id = kCmConnectionsMenuFirst + static_cast<unsigned>(entries_.size() - 1);
      item.text = RoleText(role);
      items.push_back(std::move(item));
    }
  }
  return items;
}

void CNetConnectionsDlg::ChooseMenuEntry(unsigned id) {
  // Entries past the last command of the range are shown but do nothing.
  if (id < kCmConnectionsMenuFirst || id > kCmConnectionsMenuLast) return;
  const size_t at = id - kCmConnectionsMenuFirst;
  if (at >= entries_.size()) return;
  const MenuEntry entry = entries_[at];
  int row = -1;
  // The entry names its participant by id, so the row is searched for in the list as it is now; if
  // the participant has gone, nothing changes.
  for (int i = 0; i < participants_->GetItemCount() && row < 0; ++i)
    if (participants_->GetItemData(i) == entry.participant) row = i;
  if (row < 0) return;
  // Must be set before FillRoles, which takes it in place of the rows selected for the previous
  // participant.
  pendingRole_ = entry.roleIndex;
  // The list's notices of the selection's steps (cleared, then set) would
  // refill the roles with none selected; they are refilled once, after it.
  choosing_ = true;
  participants_->SetSelectedIndex(row);
  choosing_ = false;
  participants_->EnsureVisible(row);
  FillRoles();
  // The roles are read again by FillRoles, so the index may lie beyond a list that has become
  // shorter.
  if (entry.roleIndex < roles_->GetItemCount()) {
    roles_->SetSelectedIndex(entry.roleIndex);
    roles_->EnsureVisible(entry.roleIndex);
    roles_->SetFocus();
  }
  EnableButtons();
}

void ToggleRoleStationsSuspension(const tagGameRole& role) {
  // The toggle returns the numbers of the stations concerned, and the heirs of each are notified
  // by station code.
  for (int32_t number : ToggleHandOverForRole(role)) NotifyHeirStations(StationCode(number));
}

void RunNetConnectionsDlg(wl::TWindow* parent) {
  auto* dialog = new CNetConnectionsDlg(parent);
  // Once created, the dialog belongs to itself and is deleted through Destroy. If creation fails,
  // there is no window to close, so it is deleted here.
  if (!dialog->Create()) delete dialog;
}
