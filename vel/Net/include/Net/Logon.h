#pragma once
// The operator's logon and the user list with its rights. They come with
// their own work; until then the logon dialog says it is not available,
// the user table is empty and every right is granted.
namespace wl { class TWindow; }

void RunLogonDialog(wl::TWindow* parent);
bool UserHasRight(int right);
// Builds the user table and chooses the current user; a step of the
// loading pass.
void BuildUserTable();
