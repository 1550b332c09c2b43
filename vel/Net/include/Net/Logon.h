#pragma once
// The operator's logon and the user list's step of the loading pass.
//
// `TLogonDialog` (template 56) lets the person at the workstation change the
// current operator: the list of operators (item data: their ids) with the
// current one selected, and the password field, at most 19 characters. OK
// (901) makes the selected operator current when the typed password is
// theirs (compared with the stored salted hash, never kept or shown),
// otherwise the dialog stays open with the field emptied; Cancel ends with
// 902. While the password field has the focus the keyboard types Russian,
// when the display has a Russian layout.
#include <cstdint>

#include "Net/UserList.h"
#include "wl/rpcdialog.h"

namespace wl { class TWindow; class TListBox; class TEdit; }

class TLogonDialog : public TRpcDialog {
 public:
  static constexpr int kDialog = 56, kOk = 901, kCancel = 902, kList = 101, kPassword = 102;
  // The field's 20 bytes with their terminating zero.
  static constexpr unsigned kPasswordChars = 19;

  explicit TLogonDialog(wl::TWindow* parent, wl::TModule* module = nullptr);

  DECLARE_RESPONSE_TABLE(TLogonDialog)
 public:
  void SetupWindow() override;

  wl::TListBox& List() const { return *list_; }
  wl::TEdit& Password() const { return *password_; }

 private:
  void CmAccept();
  void CmCancel();
  void PasswordFocus();
  void PasswordLeft();

  wl::TListBox* list_;
  wl::TEdit* password_;
};

// The message bar's line naming the current operator (text 12852).
std::string CurrentOperatorLine(const char* name);

// The main window's logon command: the dialog, modal.
void RunLogonDialog(wl::TWindow* parent);
// Builds the user list and chooses the current user: "Пользователь", or
// "Администратор" with [отладка] "Админ" on; a step of the loading pass.
void BuildUserTable();
