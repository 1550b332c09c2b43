#pragma once
// The file-open and file-save dialogs. Paths are narrow 1251 texts (file names on disk are
// UTF-8); the filter text is in the interface code page.
#include <functional>
#include <optional>
#include <vector>
#include <string>

#include "wl/types.h"

namespace wl {

// Flags of the file dialogs, with the values the program's callers use.
enum : unsigned {
  OFN_HIDEREADONLY = 0x00000004,
  OFN_NOCHANGEDIR = 0x00000008,
  OFN_PATHMUSTEXIST = 0x00000800,
  OFN_FILEMUSTEXIST = 0x00001000,
  OFN_EXPLORER = 0x00080000,
};

// One name filter of a filter text: its description and its patterns.
struct FileFilter {
  std::string description;  // interface code page
  std::string patterns;     // "*.mnc;*.MNC"
};

// Splits a filter text of "description|patterns|" pairs (the last '|' may
// be missing; a description without its patterns is dropped).
std::vector<FileFilter> ParseFileFilter(const std::string& filter);

// Shows the modal file-open dialog in `folder` with the filters of `filter`
// and `defaultExtension` (without the dot) added to a typed name that has
// none. Returns the chosen file, or empty when the user cancels. With
// OFN_FILEMUSTEXIST only an existing file can be chosen. The process's
// working folder is never changed.
std::string OpenFileDialog(THandle owner, const std::string& folder, const std::string& defaultExtension,
                           const std::string& filter, unsigned flags);
// The file-save dialog, as the open one: any name may be typed, and the
// dialog asks before an existing file is chosen.
std::string SaveFileDialog(THandle owner, const std::string& folder, const std::string& defaultExtension,
                           const std::string& filter, unsigned flags);

namespace testing {

// One file dialog as it was asked for.
struct FileDialogRecord {
  std::string folder;
  std::string defaultExtension;
  std::string filter;
  unsigned flags = 0;
  bool save = false;  // the save dialog
};

// A hook that sees each file dialog before it is shown: a value answers the
// dialog (empty for a cancel) without showing it. None removes the hook.
void SetFileDialogHook(std::function<std::optional<std::string>(const FileDialogRecord&)> hook);

// Called once the file dialog is up, inside its loop, with a function that
// chooses a path (UTF-8, as the user would type it) and presses Open, and
// one that cancels. For tests of the real dialog.
struct FileDialogDriver {
  std::function<void(const std::string& utf8Path)> choose;
  std::function<void()> cancel;
  std::vector<std::string> nameFilters;  // as the dialog shows them, UTF-8
};
void SetFileDialogShownHook(std::function<void(const FileDialogDriver&)> hook);

}  // namespace testing
}  // namespace wl
