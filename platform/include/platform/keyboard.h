#pragma once
// The keyboard layouts of the program's input, each named by its 32-bit
// layout number, whose low word is the language id (Russian 0x0419: the
// primary language 25 in its low 10 bits).
//
// The installed layouts are the values "1", "2", ... of the user's registry
// key "Keyboard Layout\Preload", each eight hexadecimal digits, taken in the
// order of their numbers while they follow on, at most ten. The active
// layout is this process's choice among them; the desktop session's own
// layout switch is not touched from here.
#include <cstdint>
#include <vector>

namespace plat {

inline constexpr int kMaxKeyboardLayouts = 10;

std::vector<uint32_t> InstalledKeyboardLayouts();
// The layout last activated while it is still installed, else the first
// installed one, else 0 (none installed).
uint32_t ActiveKeyboardLayout();
// False, and nothing changes, when `layout` is not installed.
bool ActivateKeyboardLayout(uint32_t layout);

}  // namespace plat
