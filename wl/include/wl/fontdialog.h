#pragma once
// The standard font dialog (screen fonts with their effects: underline,
// strike-out and a text colour) and the shell's folder browser. GUI thread
// only.
#include <functional>
#include <optional>
#include <string>

#include "wl/dc.h"
#include "wl/types.h"

namespace wl {

struct TFontChoice {
  TFont font;
  TColor color = 0;
};

// Shows the font dialog over `owner` starting from `choice`; true with the
// chosen font and colour in `choice` when the user confirms, false (and
// `choice` kept) when the dialog is cancelled.
bool ChooseFont(THandle owner, TFontChoice& choice);

// Shows the folder browser over `owner` with `title` (interface code
// page) and `start` as the folder shown first (1251). The chosen folder
// (1251, '/' separated), or none when the browser is cancelled.
std::optional<std::string> BrowseForFolder(THandle owner, const std::string& title, const std::string& start);

namespace testing {
// Hooks that see each font dialog or folder browser before it is shown:
// a value answers it without showing it (none: a cancel). None removes
// the hook.
void SetFontDialogHook(std::function<std::optional<TFontChoice>(const TFontChoice& initial)> hook);
struct FolderBrowserRecord {
  std::string title;  // UTF-8
  std::string start;  // 1251
};
// The inner optional: the folder chosen, or none for a cancel.
void SetFolderBrowserHook(std::function<std::optional<std::string>(const FolderBrowserRecord&)> hook);
}  // namespace testing

}  // namespace wl
