// The comment dialog as the start-up installs it.
#include "WarningInput/WarningStandIns.h"

#include "wl/notavailable.h"

namespace {
// Stays null until SetWarningCommentDialog is called.
WarningCommentDialog g_commentDialog = nullptr;
}

void SetWarningCommentDialog(WarningCommentDialog dialog) { g_commentDialog = dialog; }

// With no dialog installed, a notice is shown and 902 is returned; the record stays as it was.
int RunWarningCommentDialog(wl::TWindow* owner, WarningRecord& record, const std::string& caption) {
  if (g_commentDialog) return g_commentDialog(owner, record, caption);
  ShowNotAvailableYet("TCommentDialog");
  return 902;
}
