// The entry points of libTallyhold.so: the class factory of
// "Tallyhold.ReportsDBManager" and its registration.
#include "ReportsDBManager.h"

#include "com/server.h"
#include "platform/registry.h"

#include <string>

namespace {

const com::ServerClass kReportsDBManagerClass{CLSID_ReportsDBManager, kReportsDBManagerProgId,
                                              "ReportsDBManager Class", "Apartment"};

using plat::RegHive;
using plat::RegKey;
using plat::RegOk;

// Writes the unnamed value of a subkey of parent, creating the subkey when it is missing.
bool SetDefault(const RegKey& parent, const std::string& sub, const std::string& value) {
  RegKey key;
  return parent.CreateSub(sub, key) == RegOk && key.SetString("", value) == RegOk;
}

// The class's keys beyond the server and the ProgID: the version-independent
// ProgID, the application id, the type library and the control's keys.
bool RegisterExtras() {
  // Needs the CLSID key and its InprocServer32 value to be there already, so it has to run after
  // com::RegisterServerClass. The library path is read back from that value and reused for
  // ToolboxBitmap32.
  const std::string clsid = com::GuidToString(CLSID_ReportsDBManager);
  const std::string appId = com::GuidToString(APPID_Tallyhold);
  RegKey classKey, server;
  if (RegKey::Open(RegHive::ClassesRoot, "CLSID\\" + clsid, classKey) != RegOk) return false;
  std::string library;
  if (classKey.OpenSub("InprocServer32", server) != RegOk || server.GetString("", library) != RegOk) return false;
  RegKey miscStatus;
  // The chain stops at the first step that fails and leaves the keys written before it in place.
  return classKey.SetString("AppID", appId) == RegOk &&
         SetDefault(classKey, "VersionIndependentProgID", kReportsDBManagerVersionIndependentProgId) &&
         SetDefault(classKey, "Programmable", "") && SetDefault(classKey, "Control", "") &&
         SetDefault(classKey, "ToolboxBitmap32", library + ", 107") &&
         classKey.CreateSub("MiscStatus", miscStatus) == RegOk && miscStatus.SetString("", "0") == RegOk &&
         SetDefault(miscStatus, "1", "131473") &&
         SetDefault(classKey, "TypeLib", com::GuidToString(LIBID_Tallyhold)) &&
         SetDefault(classKey, "Version", "1.0") &&
         SUCCEEDED(com::RegisterIndependentProgId(kReportsDBManagerClass, kReportsDBManagerVersionIndependentProgId)) &&
         SUCCEEDED(com::RegisterAppId(APPID_Tallyhold, "Tallyhold", "Tallyhold.DLL"));
}

}  // namespace

COM_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& riid, void** ppv) {
  // One class is served here; for another CLSID *ppv is cleared, as COM callers expect a null
  // pointer on failure.
  if (clsid == CLSID_ReportsDBManager) return com::CreateClassFactory<tallyhold::ReportsDBManager>(riid, ppv);
  if (ppv) *ppv = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}

COM_EXPORT HRESULT DllRegisterServer() {
  HRESULT hr = com::RegisterServerClass(kReportsDBManagerClass, COM_THIS_LIBRARY);
  if (FAILED(hr)) return hr;
  // RegisterExtras gives only true or false, so a failure in it becomes the general
  // self-registration error, while one from the step above keeps its own code.
  return RegisterExtras() ? S_OK : SELFREG_E_CLASS;
}

COM_EXPORT HRESULT DllUnregisterServer() {
  bool ok = SUCCEEDED(com::UnregisterServerClass(kReportsDBManagerClass));
  // Each step stands before "&& ok", so it runs even when an earlier one failed and as much as
  // possible is removed; a single failure still makes the result SELFREG_E_CLASS.
  ok = SUCCEEDED(com::UnregisterIndependentProgId(CLSID_ReportsDBManager, kReportsDBManagerVersionIndependentProgId)) &&
       ok;
  ok = SUCCEEDED(com::UnregisterAppId(APPID_Tallyhold, "Tallyhold.DLL")) && ok;
  return ok ? S_OK : SELFREG_E_CLASS;
}

COM_EXPORT HRESULT DllCanUnloadNow() { return com::CanUnloadNow(); }
