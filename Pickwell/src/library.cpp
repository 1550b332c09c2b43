// libPickwell.so: the wizard's classes NSPickwell and ActivePartListener.
#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "com/Pickwell.h"
#include "com/server.h"
#include "platform/registry.h"
#include "listener.h"
#include "wizard.h"

namespace pickwell {

namespace {

// The library's resources lie beside it as "Pickwell.xml".
std::string PackPath() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<const void*>(&PackPath), &info) || !info.dli_fname) return "Pickwell.xml";
  return (std::filesystem::path(info.dli_fname).parent_path() / "Pickwell.xml").string();
}

class NSPickwell final : public com::ComObject<IPickwell> {
 public:
  HRESULT SelectGame(IUnknown* pController, IUnknown* pDBReports, GUID* pGuid, int32_t, int32_t) override {
    return RunWizard(pController, pDBReports, pGuid, PackPath());
  }
};

// Each class under its version ProgID; the version-independent one names
// it through CurVer.
struct PickwellClass {
  com::ServerClass server;
  const char* independentProgId;
};
const PickwellClass kClasses[] = {
    {{CLSID_NSPickwell, kNSPickwellVersionProgId, "NSPickwell Class", "Free"}, kNSPickwellProgId},
    {{CLSID_ActivePartListener, kActivePartListenerVersionProgId, "ActivePartListener Class", "Free"},
     kActivePartListenerProgId}};

constexpr const char* kTypeLibHelp = "Pickwell 1.0 Type Library";
constexpr const char* kLibraryFile = "Pickwell.DLL";

bool Ok(plat::RegStatus st) { return st == plat::RegOk; }
bool Gone(plat::RegStatus st) { return st == plat::RegOk || st == plat::RegFileNotFound; }

HRESULT Register(const PickwellClass& c) {
  const std::string clsidText = com::GuidToString(c.server.clsid);
  const std::string clsidKey = "CLSID\\" + clsidText;
  if (!Gone(plat::RegDeleteTree(plat::RegHive::ClassesRoot, clsidKey))) return SELFREG_E_CLASS;
  if (const HRESULT hr = com::RegisterServerClass(c.server, COM_THIS_LIBRARY); FAILED(hr)) return hr;
  plat::RegKey key, sub, independent;
  const bool ok =
      Ok(plat::RegKey::Open(plat::RegHive::ClassesRoot, clsidKey, key)) &&
      Ok(key.SetString("AppID", com::GuidToString(APPID_Pickwell))) &&
      Ok(key.CreateSub("VersionIndependentProgID", sub)) && Ok(sub.SetString("", c.independentProgId)) &&
      Ok(key.CreateSub("TypeLib", sub)) && Ok(sub.SetString("", com::GuidToString(LIBID_PickwellLib))) &&
      Ok(plat::RegKey::Create(plat::RegHive::ClassesRoot, c.independentProgId, independent)) &&
      Ok(independent.SetString("", std::string(c.server.description))) && Ok(independent.CreateSub("CLSID", sub)) &&
      Ok(sub.SetString("", clsidText)) && Ok(independent.CreateSub("CurVer", sub)) &&
      Ok(sub.SetString("", std::string(c.server.progId)));
  return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT RegisterLibrary() {
  const std::string appIdText = com::GuidToString(APPID_Pickwell);
  plat::RegKey appId, file, typeLib;
  const bool ok = Ok(plat::RegKey::Create(plat::RegHive::ClassesRoot, "AppID\\" + appIdText, appId)) &&
                  Ok(appId.SetString("", "Pickwell")) &&
                  Ok(plat::RegKey::Create(plat::RegHive::ClassesRoot, std::string("AppID\\") + kLibraryFile, file)) &&
                  Ok(file.SetString("AppID", appIdText)) &&
                  Ok(plat::RegKey::Create(plat::RegHive::ClassesRoot,
                                          "TypeLib\\" + com::GuidToString(LIBID_PickwellLib) + "\\1.0", typeLib)) &&
                  Ok(typeLib.SetString("", kTypeLibHelp));
  return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT Unregister(const PickwellClass& c) {
  HRESULT result = com::UnregisterServerClass(c.server);
  CLSID current{};
  if (SUCCEEDED(CLSIDFromProgID(c.independentProgId, &current)) && current == c.server.clsid &&
      !Gone(plat::RegDeleteTree(plat::RegHive::ClassesRoot, c.independentProgId)))
    result = SELFREG_E_CLASS;
  return result;
}

}  // namespace
}  // namespace pickwell

COM_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& riid, void** ppv) {
  if (clsid == CLSID_NSPickwell) return com::CreateClassFactory<pickwell::NSPickwell>(riid, ppv);
  if (clsid == CLSID_ActivePartListener) return com::CreateClassFactory<pickwell::ActivePartListener>(riid, ppv);
  if (ppv) *ppv = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}
COM_EXPORT HRESULT DllCanUnloadNow() { return com::CanUnloadNow(); }
COM_EXPORT HRESULT DllRegisterServer() {
  if (const HRESULT hr = pickwell::RegisterLibrary(); FAILED(hr)) return hr;
  for (const pickwell::PickwellClass& c : pickwell::kClasses)
    if (const HRESULT hr = pickwell::Register(c); FAILED(hr)) return hr;
  return S_OK;
}
COM_EXPORT HRESULT DllUnregisterServer() {
  HRESULT result = S_OK;
  for (const pickwell::PickwellClass& c : pickwell::kClasses)
    if (const HRESULT hr = pickwell::Unregister(c); FAILED(hr)) result = hr;
  for (const std::string& key : {"AppID\\" + com::GuidToString(APPID_Pickwell),
                                 std::string("AppID\\") + pickwell::kLibraryFile,
                                 "TypeLib\\" + com::GuidToString(LIBID_PickwellLib)})
    if (!pickwell::Gone(plat::RegDeleteTree(plat::RegHive::ClassesRoot, key))) result = SELFREG_E_CLASS;
  return result;
}
