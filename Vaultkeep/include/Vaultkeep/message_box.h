#pragma once
// The message boxes of the storage library. The library has no windows of
// its own: a box goes to the hook that the program (or a test) installs;
// without one its text is written to the standard error stream.
namespace vaultkeep {

// Texts in Windows-1251. `flags` are the Windows box style bits the box asks
// for (0x10 error icon, 0x1000 system-modal, 0x2000 task-modal, 0x40000
// topmost); the hook returns the button pressed (1 = OK).
using MessageBoxHook = int (*)(const char* text, const char* caption, unsigned flags);

// Installs the hook (null restores the default) and returns the one before.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

int ShowMessageBox(const char* text, const char* caption, unsigned flags);

}  // namespace vaultkeep
