#pragma once
// The outside components the menu's commands create, and the box that tells
// the operator one could not be created or started: an expected problem of
// the installation, after which the program goes on.
#include <cstdio>

#include "com/runtime.h"

#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/msgbox.h"

inline void ShowComponentNotCreated(const char* component) {
  RegisterResourceFormat(kTextComponentNotCreated, "s");
  char text[600];
  std::snprintf(text, sizeof text, ResourceText(kTextComponentNotCreated).narrow, component);
  wl::MessageBox(wl::kNoHandle, text, ResourceText(kTextNotInThisBuild).narrow, wl::MB_OK | wl::MB_ICONERROR);
}

// Creates the in-process component of a class for an interface (GUIDs in
// their text form) and lets it go again: this build calls none of the
// components' operations yet. False when it could not be created.
inline bool CreateAndReleaseComponent(const char* classId, const char* interfaceId) {
  GUID clsid{}, iid{};
  com::ParseGuid(classId, clsid);
  com::ParseGuid(interfaceId, iid);
  const bool init = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  void* object = nullptr;
  const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, &object);
  if (object) static_cast<IUnknown*>(object)->Release();
  if (init) CoUninitialize();
  return SUCCEEDED(hr) && object;
}
