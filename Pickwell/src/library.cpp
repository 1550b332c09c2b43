// libPickwell.so: the wizard's classes NSPickwell and ActivePartListener.
#include <dlfcn.h>

#include <filesystem>

#include "com/Pickwell.h"
#include "com/server.h"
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

const com::ServerClass kWizardClass{CLSID_NSPickwell, kNSPickwellProgId, "NSPickwell Class", "Free"};
const com::ServerClass kWizardVersionClass{CLSID_NSPickwell, kNSPickwellVersionProgId, "NSPickwell Class", "Free"};
const com::ServerClass kListenerClass{CLSID_ActivePartListener, kActivePartListenerProgId,
                                      "ActivePartListener Class", "Free"};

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
  for (const com::ServerClass* c : {&pickwell::kWizardVersionClass, &pickwell::kWizardClass, &pickwell::kListenerClass})
    if (const HRESULT hr = com::RegisterServerClass(*c, COM_THIS_LIBRARY); FAILED(hr)) return hr;
  return S_OK;
}
COM_EXPORT HRESULT DllUnregisterServer() {
  HRESULT result = S_OK;
  for (const com::ServerClass* c : {&pickwell::kWizardVersionClass, &pickwell::kWizardClass, &pickwell::kListenerClass})
    if (const HRESULT hr = com::UnregisterServerClass(*c); FAILED(hr)) result = hr;
  return result;
}
