// The entry points of libOrchestrix.so: the class factory, the unload test
// and the registration of NSController, its AppID and the type library.
#include "controller.h"

#include "com/server.h"
#include "platform/registry.h"

#include <string>

namespace {

constexpr const char* kDescription = "NSController Class";
constexpr const char* kTypeLibHelp = "Orchestrix 1.0 Type Library";
constexpr const char* kLibraryFile = "Orchestrix.DLL";

bool Ok(plat::RegStatus st) { return st == plat::RegOk; }
bool Gone(plat::RegStatus st) { return st == plat::RegOk || st == plat::RegFileNotFound; }

const com::ServerClass kClass{CLSID_NSController, kNSControllerProgId, kDescription, "Free"};

}  // namespace

COM_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& riid, void** ppv) {
  if (clsid == CLSID_NSController) return com::CreateClassFactory<orchestrix::NSController>(riid, ppv);
  if (ppv) *ppv = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}

COM_EXPORT HRESULT DllCanUnloadNow() { return com::CanUnloadNow(); }

COM_EXPORT HRESULT DllRegisterServer() {
  const std::string clsidText = com::GuidToString(CLSID_NSController);
  const std::string clsidKey = "CLSID\\" + clsidText;
  const std::string appIdText = com::GuidToString(APPID_Orchestrix);
  if (!Gone(plat::RegDeleteTree(plat::RegHive::ClassesRoot, clsidKey))) return SELFREG_E_CLASS;
  if (const HRESULT hr = com::RegisterServerClass(kClass, COM_THIS_LIBRARY); FAILED(hr)) return hr;
  plat::RegKey key, sub, independent, appId, file, typeLib;
  const bool ok =
      Ok(plat::RegKey::Open(plat::RegHive::ClassesRoot, clsidKey, key)) && Ok(key.SetString("AppID", appIdText)) &&
      Ok(key.CreateSub("VersionIndependentProgID", sub)) && Ok(sub.SetString("", kNSControllerIndependentProgId)) &&
      Ok(key.CreateSub("TypeLib", sub)) && Ok(sub.SetString("", com::GuidToString(LIBID_OrchestrixLib))) &&
      Ok(plat::RegKey::Create(plat::RegHive::ClassesRoot, kNSControllerIndependentProgId, independent)) &&
      Ok(independent.SetString("", kDescription)) && Ok(independent.CreateSub("CLSID", sub)) &&
      Ok(sub.SetString("", clsidText)) && Ok(independent.CreateSub("CurVer", sub)) &&
      Ok(sub.SetString("", kNSControllerProgId)) &&
      Ok(plat::RegKey::Create(plat::RegHive::ClassesRoot, "AppID\\" + appIdText, appId)) &&
      Ok(appId.SetString("", "Orchestrix")) &&
      Ok(plat::RegKey::Create(plat::RegHive::ClassesRoot, std::string("AppID\\") + kLibraryFile, file)) &&
      Ok(file.SetString("AppID", appIdText)) &&
      Ok(plat::RegKey::Create(plat::RegHive::ClassesRoot,
                              "TypeLib\\" + com::GuidToString(LIBID_OrchestrixLib) + "\\1.0", typeLib)) &&
      Ok(typeLib.SetString("", kTypeLibHelp));
  return ok ? S_OK : SELFREG_E_CLASS;
}

COM_EXPORT HRESULT DllUnregisterServer() {
  HRESULT result = com::UnregisterServerClass(kClass);
  CLSID current{};
  if (SUCCEEDED(CLSIDFromProgID(kNSControllerIndependentProgId, &current)) && current == CLSID_NSController &&
      !Gone(plat::RegDeleteTree(plat::RegHive::ClassesRoot, kNSControllerIndependentProgId)))
    result = SELFREG_E_CLASS;
  for (const std::string& key : {"AppID\\" + com::GuidToString(APPID_Orchestrix), std::string("AppID\\") + kLibraryFile,
                                 "TypeLib\\" + com::GuidToString(LIBID_OrchestrixLib)})
    if (!Gone(plat::RegDeleteTree(plat::RegHive::ClassesRoot, key))) result = SELFREG_E_CLASS;
  return result;
}
