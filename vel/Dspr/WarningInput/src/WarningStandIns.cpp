// Stand-ins of the comment dialog and the cancel-time question: each says
// it is not available yet (the dialog) or changes nothing (the time).
#include "WarningInput/WarningStandIns.h"

#include "wl/notavailable.h"

int RunWarningCommentDialog(wl::TWindow*, WarningRecord&, const std::string&) {
  ShowNotAvailableYet("TCommentDialog");
  return 902;
}

int32_t AskCancelTime(wl::TWindow*, int32_t, int32_t, bool) { return 0; }
