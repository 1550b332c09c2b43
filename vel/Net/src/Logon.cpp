#include "Net/Logon.h"

#include "qzlib/QZ_TrustMem.h"
#include "qzlib/Qz_class.h"
#include "qzlib/profile.h"
#include "wl/notavailable.h"

void RunLogonDialog(wl::TWindow*) { ShowNotAvailableYet("TLogonDialog"); }

void BuildUserTable() {
  BuildUserList();
  qz_VectorOf<UserRow> users(&UserList());
  const uint32_t row = ProfileReadBool("отладка", "Админ", false) ? 1 : 0;
  if (row < users.Count()) SetCurrentUserId(users[row].id);
}
