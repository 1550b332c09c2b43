#pragma once
// The box of a function whose subsystem is not in this build yet: the
// operator learns that the command exists but cannot run here.

// `function` is the function's name in the interface code page.
void ShowNotAvailableYet(const char* function);
