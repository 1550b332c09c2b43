/*
 * Shows an information box built from a text resource around the given function name; a null name
 * becomes empty.
 */
#include "wl/notavailable.h"

#include <cstdio>

#include "wl/lang.h"
#include "wl/msgbox.h"

void ShowNotAvailableYet(const char* function) {
  RegisterResourceFormat(14001, "s");
  char text[600];
  std::snprintf(text, sizeof text, ResourceText(14001).narrow, function ? function : "");
  wl::MessageBox(wl::kNoHandle, text, ResourceText(14002).narrow, wl::MB_OK | wl::MB_ICONINFORMATION);
}
