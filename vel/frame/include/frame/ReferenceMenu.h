#pragma once
// The reference-data menu: up to 21 items of the main menu's pop-up titled
// by kTextPopupReferenceLists, each opening a document or program (instructions, tables)
// with the application the desktop associates with it. The items come
// from the description file named by [Файлы] "МенюНСИ": lines
// "caption=target", read once when the main window is made.
//
// And two small helpers the program shares: a tick-counter deadline and a
// five-digit number text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vel/CommandIds.h"
#include "wl/types.h"

namespace wl {
class TMenu;
}

// The items share their ids with the outside programs' report items.
inline constexpr unsigned kReferenceMenuFirst = kCmOutsideReportFirst;
inline constexpr unsigned kReferenceMenuLast = kCmOutsideReportLast;
inline constexpr unsigned kReferenceMenuMark = 20049;
inline constexpr size_t kReferenceMenuLineMax = 1024;

struct ReferenceMenuEntry {
  unsigned id = 0;
  std::string caption;  // 1251
  std::string target;   // 1251, a path or a program
};

// The entries of a description file's bytes in file order: one id per line
// for the first 21 lines (a line without "=" uses up its id and gives no
// entry; blanks before the target are skipped). Lines longer than
// kReferenceMenuLineMax bytes are cut there.
std::vector<ReferenceMenuEntry> ReadReferenceMenu(std::string_view text);

// Fills the reference pop-up of `menu` from the description file of the
// settings: its items are replaced by the entries, the file's last entry on
// top. Nothing changes without a file name, a pop-up or a readable file.
// The number of entries installed.
int InstallReferenceMenu(wl::TMenu& menu);

// A command of the reference items: opens the entry's target in its own
// folder. A target that cannot be opened is reported after a beep in an
// error box (caption kTextReferenceOpenCaption) with the text of its
// reason (kTextReferenceFileNotFound, ...PathNotFound, ...AccessDenied,
// ...NoApplication, ...OpenFailed for any other), formatted with the
// target. True when `id` is one of the installed entries.
bool ReferenceMenuCommand(unsigned id, wl::THandle owner);
// The installed entries (in file order).
const std::vector<ReferenceMenuEntry>& ReferenceMenuEntries();

// The result of opening a target, in the desktop's terms: 33 started, 2
// file not found, 3 path not found, 5 access denied, 31 no associated
// application.
int OpenReferenceTarget(const std::string& target);

// Milliseconds until `deadline` (a value of the tick counter): 0 is no
// deadline and gives `longest`; a deadline passed (a difference of
// 0x40000000 ms or more counts as passed, the counter wraps) gives 0; else
// the smaller of the time left and `longest`.
uint32_t TickRemaining(uint32_t deadline, uint32_t longest, uint32_t now);
uint32_t TickRemaining(uint32_t deadline, uint32_t longest);

// The number with at least five digits, leading zeros ("%05d").
std::string Format05d(int32_t number);
