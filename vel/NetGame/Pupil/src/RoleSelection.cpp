/*
 * Lets the pupil pick roles from those the server still offers and have them assigned. free_ and
 * chosen_ mirror the two list boxes row by row: the buttons move a role between the vectors and
 * Fill redraws both. Refresh fetches the offer by RPC and drops chosen roles that are gone, while
 * a timer checks that the server answers. closing_ marks a dialog that is about to end, so that
 * later refreshes and lost-server calls do nothing.
 */
#include "Net/Pupil/RoleSelection.h"

#include <cstdio>
#include <cstring>

#include "Net/ModelInterface.h"
#include "Net/RoleAssignment.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"
#include "wl/dialog.h"
#include "wl/msgbox.h"
#include "wl/uicp.h"
#include "wl/window.h"

namespace {

constexpr int kChosenList = 101, kFreeList = 102, kAddButton = 103, kRemoveButton = 104, kAcceptButton = 105;
constexpr unsigned kPollTimer = 999;
constexpr unsigned kPollPeriodMs = 2000;
// 103 is also kAddButton, but the two belong to different dialogs.
constexpr int kBusyEdit = 631, kBusyHeading = 103;
constexpr int32_t kStationBit = 2;
constexpr size_t kBusyTextCapacity = 1024;

// A field filled to its last byte has no closing zero; strnlen then stops at the field's size, so
// the bytes behind it are not read.
std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

std::string RoleLine(const tagGameRole& r) {
  return FieldText(r.RoleName, sizeof r.RoleName) + " " + FieldText(r.StationName, sizeof r.StationName);
}

bool Holds(const std::vector<tagGameRole>& roles, const tagGameRole& role) {
  for (const tagGameRole& r : roles)
    if (SameRole(r, role)) return true;
  return false;
}

}  // namespace

// Returns the text to show, or nullopt when candidate may join. The first chosen role decides:
// type 1 or 512 admits no second one. Otherwise bit 2 must agree, so to a first role of type 2 a 6
// can be added (6 & 2 = 2), but a 4 cannot (4 & 2 = 0).
std::optional<std::string> RoleChoiceRefusal(const std::vector<tagGameRole>& chosen, const tagGameRole& candidate) {
  if (chosen.empty()) return std::nullopt;
  const tagGameRole& first = chosen.front();
  if (first.type == 1 || first.type == 512) {
    char text[128];
    std::snprintf(text, sizeof text, "Роль %s должна быть единственной",
                  FieldText(first.RoleName, sizeof first.RoleName).c_str());
    return std::string(text);
  }
  if ((candidate.type & kStationBit) != (first.type & kStationBit))
    return std::string("Допустимо сочетание только нескольких ролей ДСП");
  return std::nullopt;
}

// ---- CTrnClientSelectRoleDlg ----

DEFINE_RESPONSE_TABLE1(CTrnClientSelectRoleDlg, TRpcDialog, wl::EvCommand(kAddButton, &CTrnClientSelectRoleDlg::CmAdd),
                       wl::EvCommand(kRemoveButton, &CTrnClientSelectRoleDlg::CmRemove),
                       wl::EvCommand(kAcceptButton, &CTrnClientSelectRoleDlg::CmAccept),
                       wl::EvCommand(wl::IDCANCEL, &CTrnClientSelectRoleDlg::CmCancel))

CTrnClientSelectRoleDlg::CTrnClientSelectRoleDlg(wl::TWindow* parent, int32_t participantId)
    : TRpcDialog(parent, wl::TResId(kTemplate)),
      participantId_(participantId),
      freeList_(new wl::TListBox(this, kFreeList)),
      chosenList_(new wl::TListBox(this, kChosenList)),
      alive_(std::make_shared<CTrnClientSelectRoleDlg*>(this)) {}

CTrnClientSelectRoleDlg::~CTrnClientSelectRoleDlg() { *alive_ = nullptr; }

// The step runs later, and only if the dialog object and its window still exist.
void CTrnClientSelectRoleDlg::Post(void (CTrnClientSelectRoleDlg::*step)()) {
  std::weak_ptr<CTrnClientSelectRoleDlg*> alive = alive_;
  wl::PostCall([alive, step] {
    if (const auto dialog = alive.lock(); dialog && *dialog && (*dialog)->IsWindow()) ((*dialog)->*step)();
  });
}

void CTrnClientSelectRoleDlg::PostServerLost() { Post(&CTrnClientSelectRoleDlg::ServerLost); }
void CTrnClientSelectRoleDlg::PostRefresh() { Post(&CTrnClientSelectRoleDlg::Refresh); }

void CTrnClientSelectRoleDlg::EndNoFreeRole() { Destroy(kNoFreeRole); }

// Several calls may have been posted, by the timer, Refresh and the server's closing message; the
// first one ends the dialog.
void CTrnClientSelectRoleDlg::ServerLost() {
  if (closing_) return;
  closing_ = true;
  KillTimer(kPollTimer);
  Destroy(kServerLost);
}

void CTrnClientSelectRoleDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  SetTimer(kPollTimer, kPollPeriodMs);
  if (wl::TWindow* accept = GetDlgItem(kAcceptButton)) accept->EnableWindow(false);
  Refresh();
  ConnectionTrace().Print("Клиент: выполнил запрос ролей по RPC-каналу");
  if (!closing_ && freeList_->GetCount() > 0) freeList_->SetSelIndex(0);
}

void CTrnClientSelectRoleDlg::Refresh() {
  if (closing_) return;
  free_.clear();
  int32_t count = 0;
  std::vector<tagGameRole> received;
  try {
    model::rpcgetAvailableRoleCount(&count);
    if (count <= 0) {
      // Also from the set-up, before the dialog's loop runs: the end is
      // posted.
      closing_ = true;
      KillTimer(kPollTimer);
      Post(&CTrnClientSelectRoleDlg::EndNoFreeRole);
      return;
    }
    received.resize(static_cast<size_t>(count));
    int32_t capacity = count;
    // A result of 0 delivers no roles: the free list is shown empty and chosen_ is kept.
    if (model::rpcgetAvailableRoles(&capacity, received.data(), 0) == 0) {
      Fill();
      return;
    }
    // capacity comes back from the call and is bounded by the allocated count: with 5 asked for, 3
    // leaves 3 roles and 8 still leaves 5.
    received.resize(static_cast<size_t>(std::clamp(capacity, 0, count)));
  } catch (const std::exception&) {
    PostServerLost();
    return;
  }
  for (const tagGameRole& r : received)
    if (!Holds(chosen_, r)) free_.push_back(r);
  // With A, B, C received and B, D chosen, free_ gets A and C, and D leaves chosen_.
  std::erase_if(chosen_, [&](const tagGameRole& r) { return !Holds(received, r); });
  Fill();
}

void CTrnClientSelectRoleDlg::Fill() {
  freeList_->ClearList();
  chosenList_->ClearList();
  for (const tagGameRole& r : free_) freeList_->AddString(Cp1251ToUi(RoleLine(r)).c_str());
  for (const tagGameRole& r : chosen_) chosenList_->AddString(Cp1251ToUi(RoleLine(r)).c_str());
  if (wl::TWindow* accept = GetDlgItem(kAcceptButton)) accept->EnableWindow(!chosen_.empty());
}

void CTrnClientSelectRoleDlg::CmAdd() {
  const int at = freeList_->GetSelIndex();
  if (at < 0 || static_cast<size_t>(at) >= free_.size()) {
    // Nothing selected: only the dispatcher's rule has something to say.
    if (!chosen_.empty() && (chosen_.front().type == 1 || chosen_.front().type == 512))
      if (auto refusal = RoleChoiceRefusal(chosen_, chosen_.front()))
        wl::MessageBox(GetHandle(), Cp1251ToUi(*refusal).c_str(), Cp1251ToUi("Ошибочное действие").c_str(), wl::MB_OK);
    return;
  }
  if (const std::optional<std::string> refusal = RoleChoiceRefusal(chosen_, free_[static_cast<size_t>(at)])) {
    wl::MessageBox(GetHandle(), Cp1251ToUi(*refusal).c_str(), Cp1251ToUi("Ошибочное действие").c_str(), wl::MB_OK);
    return;
  }
  chosen_.push_back(free_[static_cast<size_t>(at)]);
  free_.erase(free_.begin() + at);
  Fill();
}

void CTrnClientSelectRoleDlg::CmRemove() {
  const int at = chosenList_->GetSelIndex();
  if (at < 0 || static_cast<size_t>(at) >= chosen_.size()) return;
  free_.push_back(chosen_[static_cast<size_t>(at)]);
  chosen_.erase(chosen_.begin() + at);
  Fill();
}

void CTrnClientSelectRoleDlg::CmAccept() {
  if (chosen_.empty()) return;
  int32_t result = 0;
  try {
    result = model::rpcassignRoles(participantId_, static_cast<int32_t>(chosen_.size()), chosen_.data());
  } catch (const std::exception&) {
    PostServerLost();
    return;
  }
  // 0 means that the roles were not assigned: the busy ones are shown, and Refresh then removes
  // from chosen_ what is no longer offered.
  if (result != 0) {
    closing_ = true;
    KillTimer(kPollTimer);
    Destroy(kAccepted);
    return;
  }
  {
    // The roles are read in the constructor only, so a posted Refresh may change chosen_ while the
    // box is open.
    CTrnBusyRolesListDlg busy(this, static_cast<int32_t>(chosen_.size()), chosen_.data());
    busy.Execute();
  }
  Refresh();
}

void CTrnClientSelectRoleDlg::CmCancel() {
  // Set before Destroy, so that a ServerLost still queued cannot replace the result kCancelled.
  closing_ = true;
  KillTimer(kPollTimer);
  Destroy(kCancelled);
}

void CTrnClientSelectRoleDlg::EvTimer(unsigned timerId) {
  if (timerId != kPollTimer) return TRpcDialog::EvTimer(timerId);
  int32_t count = 0;
  try {
    // count is not used: the call only shows whether the server still answers.
    model::rpcgetAvailableRoleCount(&count);
  } catch (const std::exception&) {
    KillTimer(kPollTimer);
    PostServerLost();
  }
}

// ---- CTrnBusyRolesListDlg ----

CTrnBusyRolesListDlg::CTrnBusyRolesListDlg(wl::TWindow* parent, int32_t count, const tagGameRole* roles)
    : TRpcDialog(parent, wl::TResId(kTemplate)) {
  std::vector<char> text(kBusyTextCapacity, '\0');
  int32_t capacity = static_cast<int32_t>(text.size());
  try {
    model::rpcgetBusyRoles(count, roles, &capacity, text.data());
  } catch (const std::exception&) {
    // The server is gone: the list stays empty, the role selection finds
    // out at its next call.
  }
  // Ends the text even if the reply fills all 1024 bytes.
  text.back() = '\0';
  text_ = text.data();
  // Roles are separated by a line break, so a text without one names at most one role and gets the
  // singular heading.
  oneRole_ = text_.find("\r\n") == std::string::npos;
}

void CTrnBusyRolesListDlg::SetupWindow() {
  TRpcDialog::SetupWindow();
  if (wl::TWindow* edit = GetDlgItem(kBusyEdit)) edit->SetCaption(Cp1251ToUi(text_).c_str());
  if (wl::TWindow* heading = GetDlgItem(kBusyHeading))
    heading->SetCaption(
        Cp1251ToUi(oneRole_ ? "Нижеприведенная роль уже занята:" : "Нижеперечисленные роли уже заняты:").c_str());
}
