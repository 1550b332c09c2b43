#include "wl/notavailable.h"

#include <cstdio>

#include "wl/lang.h"
#include "wl/msgbox.h"

void ShowNotAvailableYet(const char* function) {
  RegisterResourceFormat(13990, "s");
  char text[600];
  std::snprintf(text, sizeof text, ResourceText(13990).narrow, function ? function : "");
  wl::MessageBox(wl::kNoHandle, text, ResourceText(13991).narrow, wl::MB_OK | wl::MB_ICONINFORMATION);
}
