#pragma once
// The operator's logon and the user list's step of the loading pass. The
// logon dialog comes with its own work; until then it says it is not
// available, and the current user is the one the loading pass chose.
#include "Net/UserList.h"

namespace wl { class TWindow; }

void RunLogonDialog(wl::TWindow* parent);
// Builds the user list and chooses the current user: "Пользователь", or
// "Администратор" with [отладка] "Админ" on; a step of the loading pass.
void BuildUserTable();
