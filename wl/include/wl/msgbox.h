#pragma once
// Message boxes and beeps. Texts are narrow, in the interface code page.
#include <string>

#include "wl/types.h"

namespace wl {

// Shows a modal box with the buttons, icon, default button and top-most
// flag of `type` (MB_*); returns the id of the button pressed (IDOK ...).
int MessageBox(THandle owner, const char* text, const char* caption, unsigned type);
// The same with UTF-8 texts, for texts that the interface code page cannot
// hold (a component's own texts in either language).
int MessageBoxUtf8(THandle owner, const std::string& text, const std::string& caption, unsigned type);
// The system sound of a kind of box (MB_ICON* or MB_OK).
void MessageBeep(unsigned type);

}  // namespace wl
