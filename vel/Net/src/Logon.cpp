/*
 * Runs the dialog in which an operator is picked from the user list and becomes the current user
 * when the typed password matches. BuildUserTable has to fill that list first, since the dialog
 * shows its rows and checks the password against them; it also sets a starting user, whom the
 * dialog preselects. The current operator's name goes to the message line both when the dialog
 * opens and after a logon.
 */
#include "Net/Logon.h"

#include <cstring>
#include <string>

#include "platform/display_keys.h"
#include "qzlib/QZ_TrustMem.h"
#include "qzlib/Qz_class.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "wl/buttonborl.h"
#include "wl/dialog.h"
#include "wl/geometry.h"
#include "wl/lang.h"

namespace {

constexpr uint32_t kTextCurrentOperator = 12852;

// The name may fill its field to the last byte without a zero, so the length is bounded by the
// field's size.
std::string NameOf(const UserRow& row) { return std::string(row.name, strnlen(row.name, sizeof row.name)); }

const UserRow* RowOf(int32_t id) {
  qz_VectorOf<UserRow> users(&UserList());
  for (uint32_t i = 0; i < users.Count(); ++i)
    if (users[i].id == id) return &users[i];
  return nullptr;
}

// Empties a typed password's bytes before the text goes.
void Wipe(std::string& text) {
  // Writing through a volatile pointer keeps the compiler from dropping the zeros as stores that
  // nobody reads. It must come before clear(), which sets the size to 0.
  volatile char* p = text.data();
  for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
  text.clear();
}

}  // namespace

std::string CurrentOperatorLine(const char* name) {
  // The pack's text is a format only when it holds one "%s" and no other
  // directive; otherwise the name follows it.
  const std::string text = ResourceText(kTextCurrentOperator).narrow;
  const size_t at = text.find("%s");
  // The first percent sign must be the one of "%s" and no other may follow. "100% %s" fails, since
  // its first sign is at 3 and "%s" at 5, so the name is added after the whole text.
  const bool oneName = at != std::string::npos && text.find('%') == at && text.find('%', at + 2) == std::string::npos;
  if (oneName) return text.substr(0, at) + name + text.substr(at + 2);
  return text.empty() ? std::string(name) : text + " " + name;
}

DEFINE_RESPONSE_TABLE1(TLogonDialog, TRpcDialog, wl::EvCommand(TLogonDialog::kOk, &TLogonDialog::CmAccept),
                       wl::EvCommand(TLogonDialog::kCancel, &TLogonDialog::CmCancel),
                       wl::EvChildNotify(TLogonDialog::kPassword, wl::EN_SETFOCUS, &TLogonDialog::PasswordFocus),
                       wl::EvChildNotify(TLogonDialog::kPassword, wl::EN_KILLFOCUS, &TLogonDialog::PasswordLeft));

TLogonDialog::TLogonDialog(wl::TWindow* parent, wl::TModule* module)
    : TRpcDialog(parent, wl::TResId(kDialog), module) {
  new wl::TButtonBorl(this, kOk, module);
  new wl::TButtonBorl(this, kCancel, module);
  list_ = new wl::TListBox(this, kList);
  password_ = new wl::TEdit(this, kPassword, kPasswordChars + 1);
  password_->SetFocusNotify(true);
}

void TLogonDialog::SetupWindow() {
  TRpcDialog::SetupWindow();
  qz_VectorOf<UserRow> users(&UserList());
  const int32_t current = CurrentUserId();
  for (uint32_t i = 0; i < users.Count(); ++i) {
    const UserRow row = users[i];
    const std::string name = NameOf(row);
    const int index = list_->AddString(name.c_str());
    if (index < 0) continue;
    // The id travels with the item because a list index need not equal the user's row: a row that
    // could not be added shifts the ones after it.
    list_->SetItemData(index, row.id);
    if (row.id == current) {
      Mprintf("%s", CurrentOperatorLine(name.c_str()).c_str());
      list_->SetSelIndex(index);
    }
  }
  KeepWindowOnScreen(this);
}

void TLogonDialog::CmAccept() {
  const int index = list_->GetSelIndex();
  if (index < 0) {
    Destroy(kOk);
    return;
  }
  const auto id = static_cast<int32_t>(list_->GetItemData(index));
  std::string typed = password_->GetText();
  const bool matches = UserPasswordMatches(id, typed, UserList());
  // Wiped before the result is looked at, so both outcomes leave no typed text in this string.
  Wipe(typed);
  if (!matches) {
    // A wrong password: the dialog stays, the field empty for another try.
    password_->SetText("");
    password_->SetFocus();
    return;
  }
  SetCurrentUserId(id);
  if (const UserRow* row = RowOf(id)) {
    // The operator who logged on, for the trace (the password never).
    DebugTrace().Print("Вход оператора: " + NameOf(*row));
    Mprintf("%s", CurrentOperatorLine(NameOf(*row).c_str()).c_str());
  }
  Destroy(kOk);
}

void TLogonDialog::CmCancel() { Destroy(kCancel); }

// The Russian layout lasts as long as the password field has the focus; PasswordLeft puts the
// former one back.
void TLogonDialog::PasswordFocus() { plat::SwitchToRussianKeyboard(); }

void TLogonDialog::PasswordLeft() { plat::RestoreKeyboardLayout(); }

void RunLogonDialog(wl::TWindow* parent) { TLogonDialog(parent).Execute(); }

void BuildUserTable() {
  BuildUserList();
  qz_VectorOf<UserRow> users(&UserList());
  // Row 0 is the starting user, or row 1 with the setting on. If the list is too short for that
  // row, the current user stays unchanged.
  const uint32_t row = ProfileReadBool("отладка", "Админ", false) ? 1 : 0;
  if (row < users.Count()) SetCurrentUserId(users[row].id);
}
