// The entry points of libBlockview.so: the class factory of MappedFile, the
// unload test over the module's own lock count, and the registration
// scripts (AppID, class with both ProgIDs, type library).
#include "mapped_file.h"

#include "com/server.h"
#include "platform/registry.h"

#include <new>
#include <string>

namespace {

using blockview::MappedFile;
using blockview::moduleLocks;

constexpr const char* kDescription = "MappedFile Class";
constexpr const char* kTypeLibHelp = "Blockview 1.0 Type Library";
constexpr const char* kAppIdName = "Blockview";
constexpr const char* kAppIdModule = "Blockview.DLL";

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
    inner->AddRef();
    const HRESULT hr = inner->QueryInterface(riid, ppv);
    inner->Release();  // destroys the object when the interface was refused
    return hr;
  }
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

std::string Braced(const GUID& g) { return com::GuidToString(g); }

bool Ok(plat::RegStatus st) { return st == plat::RegOk; }
bool Gone(plat::RegStatus st) { return st == plat::RegOk || st == plat::RegFileNotFound; }

HRESULT RegisterAppId() {
  plat::RegKey app, module;
  const bool ok = Ok(plat::RegKey::Create(plat::RegHive::ClassesRoot, "AppID\\" + Braced(APPID_Blockview), app)) &&
                  Ok(app.SetString("", kAppIdName)) &&
                  Ok(plat::RegKey::Create(plat::RegHive::ClassesRoot, std::string("AppID\\") + kAppIdModule, module)) &&
                  Ok(module.SetString("AppID", Braced(APPID_Blockview)));
  return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterAppId() {
  // The key AppID itself belongs to every server and stays.
  const bool ok = Gone(plat::RegDeleteTree(plat::RegHive::ClassesRoot, "AppID\\" + Braced(APPID_Blockview))) &&
                  Gone(plat::RegDeleteTree(plat::RegHive::ClassesRoot, std::string("AppID\\") + kAppIdModule));
  return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT RegisterClassScript() {
  const std::string clsidKey = "CLSID\\" + Braced(CLSID_MappedFile);
  // The class key is written anew, without what an older registration left.
  if (!Gone(plat::RegDeleteTree(plat::RegHive::ClassesRoot, clsidKey))) return SELFREG_E_CLASS;
  const com::ServerClass cls{CLSID_MappedFile, kMappedFileProgId, kDescription, "Free"};
  HRESULT hr = com::RegisterServerClass(cls, COM_THIS_LIBRARY);
  if (FAILED(hr)) return hr;
  plat::RegKey key, sub, independent;
  bool ok = Ok(plat::RegKey::Open(plat::RegHive::ClassesRoot, clsidKey, key)) &&
            Ok(key.SetString("AppID", Braced(APPID_Blockview))) &&
            Ok(key.CreateSub("VersionIndependentProgID", sub)) && Ok(sub.SetString("", kMappedFileIndependentProgId)) &&
            Ok(key.CreateSub("TypeLib", sub)) && Ok(sub.SetString("", Braced(LIBID_BlockviewLib))) &&
            Ok(plat::RegKey::Create(plat::RegHive::ClassesRoot, kMappedFileIndependentProgId, independent)) &&
            Ok(independent.SetString("", kDescription)) && Ok(independent.CreateSub("CLSID", sub)) &&
            Ok(sub.SetString("", Braced(CLSID_MappedFile))) && Ok(independent.CreateSub("CurVer", sub)) &&
            Ok(sub.SetString("", kMappedFileProgId));
  return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterClassScript() {
  const com::ServerClass cls{CLSID_MappedFile, kMappedFileProgId, kDescription, "Free"};
  HRESULT hr = com::UnregisterServerClass(cls);
  CLSID current{};
  // Another class may have taken the name over since; leave it alone then.
  if (SUCCEEDED(CLSIDFromProgID(kMappedFileIndependentProgId, &current)) && current == CLSID_MappedFile &&
      !Gone(plat::RegDeleteTree(plat::RegHive::ClassesRoot, kMappedFileIndependentProgId)))
    hr = SELFREG_E_CLASS;
  return hr;
}

// There are no type library files here: the interface header is the type
// library. Its registry entry still names it, as clients look it up.
HRESULT RegisterTypeLib() {
  plat::RegKey key;
  const bool ok =
      Ok(plat::RegKey::Create(plat::RegHive::ClassesRoot, "TypeLib\\" + Braced(LIBID_BlockviewLib) + "\\1.0", key)) &&
      Ok(key.SetString("", kTypeLibHelp));
  return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterTypeLib() {
  return Gone(plat::RegDeleteTree(plat::RegHive::ClassesRoot, "TypeLib\\" + Braced(LIBID_BlockviewLib)))
             ? S_OK
             : SELFREG_E_CLASS;
}

}  // namespace

COM_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!(clsid == CLSID_MappedFile)) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new (std::nothrow) MappedFileFactory();
  if (!factory) return E_OUTOFMEMORY;
  factory->AddRef();
  const HRESULT hr = factory->QueryInterface(riid, ppv);
  factory->Release();
  return hr;
}

COM_EXPORT HRESULT DllCanUnloadNow() { return moduleLocks.load() == 0 ? S_OK : S_FALSE; }

COM_EXPORT HRESULT DllRegisterServer() {
  HRESULT hr = RegisterAppId();
  if (SUCCEEDED(hr)) hr = RegisterClassScript();
  if (SUCCEEDED(hr)) hr = RegisterTypeLib();
  return hr;
}

COM_EXPORT HRESULT DllUnregisterServer() {
  HRESULT hr = UnregisterClassScript();
  const HRESULT lib = UnregisterTypeLib();
  const HRESULT app = UnregisterAppId();
  if (SUCCEEDED(hr)) hr = FAILED(lib) ? lib : app;
  return hr;
}
