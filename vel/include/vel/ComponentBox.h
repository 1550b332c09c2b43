#pragma once
// The box that tells the operator an outside component or program could not
// be created or started: an expected problem of the installation, after
// which the program goes on.
#include <cstdio>

#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/msgbox.h"

inline void ShowComponentNotCreated(const char* component) {
  RegisterResourceFormat(kTextComponentNotCreated, "s");
  char text[600];
  std::snprintf(text, sizeof text, ResourceText(kTextComponentNotCreated).narrow, component);
  wl::MessageBox(wl::kNoHandle, text, ResourceText(kTextNotInThisBuild).narrow, wl::MB_OK | wl::MB_ICONERROR);
}
