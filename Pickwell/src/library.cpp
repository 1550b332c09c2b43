// libPickwell.so: the wizard's classes NSPickwell and ActivePartListener.
#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "com/Pickwell.h"
#include "com/server.h"
#include "listener.h"
#include "wizard.h"

namespace pickwell {

namespace {

// The library's resources lie beside it as "Pickwell.xml".
std::string PackPath() {
  // The address of a function in this library makes dladdr report the library's own file and not
  // the host program's, so the resource path follows the library wherever it is loaded from.
  Dl_info info{};
  // Without a path from the loader the bare name is left, which resolves against the working
  // folder.
  if (!dladdr(reinterpret_cast<const void*>(&PackPath), &info) || !info.dli_fname) return "Pickwell.xml";
  return (std::filesystem::path(info.dli_fname).parent_path() / "Pickwell.xml").string();
}

class NSPickwell final : public com::ComObject<IPickwell> {
 public:
  HRESULT SelectGame(IUnknown* pController, IUnknown* pDBReports, GUID* pGuid, int32_t, int32_t) override {
    // The two trailing integers of the interface are ignored; the wizard's result is returned
    // unchanged.
    return RunWizard(pController, pDBReports, pGuid, PackPath());
  }
};

// Each class under its version ProgID; the version-independent one names
// it through CurVer.
const com::ClassScript kClasses[] = {
    {{CLSID_NSPickwell, kNSPickwellVersionProgId, "NSPickwell Class", "Free"}, kNSPickwellProgId, APPID_Pickwell,
     LIBID_PickwellLib},
    {{CLSID_ActivePartListener, kActivePartListenerVersionProgId, "ActivePartListener Class", "Free"},
     kActivePartListenerProgId, APPID_Pickwell, LIBID_PickwellLib}};

constexpr const char* kTypeLibHelp = "Pickwell 1.0 Type Library";
constexpr const char* kLibraryFile = "Pickwell.DLL";

}  // namespace
}  // namespace pickwell

COM_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& riid, void** ppv) {
  if (clsid == CLSID_NSPickwell) return com::CreateClassFactory<pickwell::NSPickwell>(riid, ppv);
  if (clsid == CLSID_ActivePartListener) return com::CreateClassFactory<pickwell::ActivePartListener>(riid, ppv);
  // COM callers expect a null out pointer together with a failure code.
  if (ppv) *ppv = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}
COM_EXPORT HRESULT DllCanUnloadNow() { return com::CanUnloadNow(); }
COM_EXPORT HRESULT DllRegisterServer() {
  // The first failure ends registration with its code. Entries made before it stay until
  // DllUnregisterServer takes them out.
  if (const HRESULT hr = com::RegisterAppId(APPID_Pickwell, "Pickwell", pickwell::kLibraryFile); FAILED(hr)) return hr;
  if (const HRESULT hr = com::RegisterTypeLib(LIBID_PickwellLib, pickwell::kTypeLibHelp); FAILED(hr)) return hr;
  for (const com::ClassScript& c : pickwell::kClasses)
    if (const HRESULT hr = com::RegisterClassScript(c, COM_THIS_LIBRARY); FAILED(hr)) return hr;
  return S_OK;
}
COM_EXPORT HRESULT DllUnregisterServer() {
  // Unlike registration, removal goes on past a failure so that a partly registered library can
  // still be cleared. The last failure is the one returned: if a class and then the type library
  // fail, the caller sees the type library's code.
  HRESULT result = S_OK;
  for (const com::ClassScript& c : pickwell::kClasses)
    if (const HRESULT hr = com::UnregisterClassScript(c); FAILED(hr)) result = hr;
  for (const HRESULT hr :
       {com::UnregisterAppId(APPID_Pickwell, pickwell::kLibraryFile), com::UnregisterTypeLib(LIBID_PickwellLib)})
    if (FAILED(hr)) result = hr;
  return result;
}
