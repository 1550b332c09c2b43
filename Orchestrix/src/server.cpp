// The entry points of libOrchestrix.so: the class factory, the unload test
// and the registration of NSController, its AppID and the type library.
#include "controller.h"

#include "com/server.h"

namespace {

constexpr const char* kTypeLibHelp = "Orchestrix 1.0 Type Library";
constexpr const char* kLibraryFile = "Orchestrix.DLL";

// Registration and removal both use this one description, so that what is removed matches what was
// written. "Free" is the COM threading model, under which calls may arrive on several threads at
// once.
const com::ClassScript kClass{{CLSID_NSController, kNSControllerProgId, "NSController Class", "Free"},
                              kNSControllerIndependentProgId,
                              APPID_Orchestrix,
                              LIBID_OrchestrixLib};

}  // namespace

COM_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& riid, void** ppv) {
  if (clsid == CLSID_NSController) return com::CreateClassFactory<orchestrix::NSController>(riid, ppv);
  // COM expects a null out pointer whenever the call fails.
  if (ppv) *ppv = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}

COM_EXPORT HRESULT DllCanUnloadNow() { return com::CanUnloadNow(); }

// Stops at the first failure and returns it; the steps already done stay in place.
COM_EXPORT HRESULT DllRegisterServer() {
  if (const HRESULT hr = com::RegisterClassScript(kClass, COM_THIS_LIBRARY); FAILED(hr)) return hr;
  if (const HRESULT hr = com::RegisterAppId(APPID_Orchestrix, "Orchestrix", kLibraryFile); FAILED(hr)) return hr;
  return com::RegisterTypeLib(LIBID_OrchestrixLib, kTypeLibHelp);
}

COM_EXPORT HRESULT DllUnregisterServer() {
  HRESULT result = com::UnregisterClassScript(kClass);
  // Both calls run while the list is built, before any result is looked at, so one failure does
  // not stop the other removals. The last failure is returned.
  for (const HRESULT hr :
       {com::UnregisterAppId(APPID_Orchestrix, kLibraryFile), com::UnregisterTypeLib(LIBID_OrchestrixLib)})
    if (FAILED(hr)) result = hr;
  return result;
}
