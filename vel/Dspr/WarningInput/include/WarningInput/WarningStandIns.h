#pragma once
// What the warning commands call of dialogs that other work brings: the
// comment dialog of the train graph and the cancel-time question of the
// warnings list. Until they come, each stand-in answers "nothing done".
#include <cstdint>
#include <string>

#include "Dspr/WarningRecord.h"

namespace wl {
class TWindow;
}

// The comment dialog over the record with its caption; 901 accepted, 903
// cancel the comment, other values nothing. Stand-in: says it is not
// available yet and answers 902.
int RunWarningCommentDialog(wl::TWindow* owner, WarningRecord& record, const std::string& caption);
// A new end time for a warning (0: no change). Stand-in: 0.
int32_t AskCancelTime(wl::TWindow* owner, int32_t now, int32_t start, bool window);
