#pragma once
// What the warning commands call of dialogs that other work brings: the
// comment dialog of the train graph (installed at start-up).
#include <cstdint>
#include <string>

#include "Dspr/WarningRecord.h"

namespace wl {
class TWindow;
}

// The comment dialog over the record with its caption; 901 accepted, 903
// cancel the comment, other values nothing. It is the train graph's comment
// dialog, which the start-up installs (the graph's windows stand above this
// library); without it the call says the dialog is not available and
// answers 902.
using WarningCommentDialog = int (*)(wl::TWindow* owner, WarningRecord& record, const std::string& caption);
void SetWarningCommentDialog(WarningCommentDialog dialog);
int RunWarningCommentDialog(wl::TWindow* owner, WarningRecord& record, const std::string& caption);
