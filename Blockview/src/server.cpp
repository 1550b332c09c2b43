// The entry points of libBlockview.so: the class factory of MappedFile, the
// unload test over the module's own lock count, and the registration
// scripts (AppID, class with both ProgIDs, type library).
#include "mapped_file.h"

#include "com/server.h"

#include <atomic>
#include <new>

namespace {

using blockview::MappedFile;
using blockview::moduleLocks;

constexpr const char* kDescription = "MappedFile Class";
constexpr const char* kTypeLibHelp = "Blockview 1.0 Type Library";
constexpr const char* kAppIdName = "Blockview";
constexpr const char* kAppIdModule = "Blockview.DLL";

// Counts itself in `moduleLocks` for its whole life, so a client holding only a factory keeps the
// library loaded. It starts with no references, and its creator must take one before using it.
class MappedFileFactory final : public IClassFactory {
 public:
  MappedFileFactory() { ++moduleLocks; }
  ~MappedFileFactory() { --moduleLocks; }

  HRESULT QueryInterface(const IID& riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!(riid == IUnknown::iid) && !(riid == IClassFactory::iid)) return E_NOINTERFACE;
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG Release() override {
    const ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

  HRESULT CreateInstance(IUnknown* outer, const IID& riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // An outer object may only ask for the inner unknown.
    if (outer && !(riid == IUnknown::iid)) return CLASS_E_NOAGGREGATION;
    auto* object = new (std::nothrow) MappedFile(outer);
    if (!object) return E_OUTOFMEMORY;
    IUnknown* inner = object->Inner();
    // This temporary reference guards the object during the query. On success the count goes 0, 1,
    // 2 and back to 1, which is the caller's; on refusal it goes 0, 1, 0 and the object is
    // deleted.
    inner->AddRef();
    const HRESULT hr = inner->QueryInterface(riid, ppv);
    inner->Release();  // destroys the object when the interface was refused
    return hr;
  }
  // The lock is counted for the module, not for this factory, so it outlasts the factory and can
  // be given back through another one.
  HRESULT LockServer(bool lock) override {
    if (lock)
      ++moduleLocks;
    else
      --moduleLocks;
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs_{0};
};

const com::ClassScript kClass{{CLSID_MappedFile, kMappedFileProgId, kDescription, "Free"},
                              kMappedFileIndependentProgId,
                              APPID_Blockview,
                              LIBID_BlockviewLib};

}  // namespace

COM_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!(clsid == CLSID_MappedFile)) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new (std::nothrow) MappedFileFactory();
  if (!factory) return E_OUTOFMEMORY;
  // Same pattern as in CreateInstance: without this reference a refused interface would leave the
  // factory undeleted.
  factory->AddRef();
  const HRESULT hr = factory->QueryInterface(riid, ppv);
  factory->Release();
  return hr;
}

COM_EXPORT HRESULT DllCanUnloadNow() { return moduleLocks.load() == 0 ? S_OK : S_FALSE; }

// Each step runs only if the one before succeeded, and the first failure is returned.
COM_EXPORT HRESULT DllRegisterServer() {
  HRESULT hr = com::RegisterAppId(APPID_Blockview, kAppIdName, kAppIdModule);
  if (SUCCEEDED(hr)) hr = com::RegisterClassScript(kClass, COM_THIS_LIBRARY);
  if (SUCCEEDED(hr)) hr = com::RegisterTypeLib(LIBID_BlockviewLib, kTypeLibHelp);
  return hr;
}

// Unlike registration, all three removals are tried whatever the others return. The first failure
// in the order class, type library, AppID is reported: if the last two both fail, the caller gets
// the type library's code.
COM_EXPORT HRESULT DllUnregisterServer() {
  HRESULT hr = com::UnregisterClassScript(kClass);
  const HRESULT lib = com::UnregisterTypeLib(LIBID_BlockviewLib);
  const HRESULT app = com::UnregisterAppId(APPID_Blockview, kAppIdModule);
  if (SUCCEEDED(hr)) hr = FAILED(lib) ? lib : app;
  return hr;
}
