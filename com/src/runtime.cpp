#include "com/runtime.h"

#include "com/server.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/registry.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

namespace fs = std::filesystem;

namespace {

struct ThreadInit {
  int count = 0;
  DWORD model = COINIT_MULTITHREADED;
};
thread_local ThreadInit threadInit;

std::atomic<long> liveObjects{0};
std::atomic<long> serverLocks{0};

constexpr DWORD kModelMask = COINIT_APARTMENTTHREADED;

std::string ClsidKey(const CLSID& clsid) { return "CLSID\\" + com::GuidToString(clsid); }

// The library that serves `clsid`, from InprocServer32's default value.
bool ServerPath(const CLSID& clsid, fs::path& out) {
  plat::RegKey key;
  if (plat::RegKey::Open(plat::RegHive::ClassesRoot, ClsidKey(clsid) + "\\InprocServer32", key) != plat::RegOk)
    return false;
  std::string path;
  if (key.GetString("", path) != plat::RegOk || path.empty()) return false;
  out = plat::NormalizePath(plat::ToUtf8(path));
  if (out.is_relative()) out = plat::ProgramFolder() / out;
  return true;
}

// Loaded server libraries by path; they stay loaded for the whole run.
HRESULT LoadServer(const fs::path& path, DllGetClassObjectFn& entry) {
  static std::mutex mutex;
  static std::map<std::string, DllGetClassObjectFn> loaded;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = loaded.find(path.string());
  if (it == loaded.end()) {
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return CO_E_DLLNOTFOUND;
    auto fn = reinterpret_cast<DllGetClassObjectFn>(::dlsym(handle, "DllGetClassObject"));
    if (!fn) {
      ::dlclose(handle);
      return CO_E_ERRORINDLL;
    }
    it = loaded.emplace(path.string(), fn).first;
  }
  entry = it->second;
  return S_OK;
}

}  // namespace

// ---- initialisation, object counts, task memory ------------------------------

HRESULT CoInitializeEx(void*, DWORD coinit) {
  const DWORD model = coinit & kModelMask;
  if (threadInit.count > 0) {
    if (model != threadInit.model) return RPC_E_CHANGED_MODE;
    ++threadInit.count;
    return S_FALSE;
  }
  threadInit.model = model;
  threadInit.count = 1;
  return S_OK;
}

void CoUninitialize() {
  if (threadInit.count > 0) --threadInit.count;
}

void* CoTaskMemAlloc(size_t size) { return std::malloc(size ? size : 1); }

void* CoTaskMemRealloc(void* p, size_t size) { return std::realloc(p, size ? size : 1); }

void CoTaskMemFree(void* p) { std::free(p); }

namespace com {

long LiveObjectCount() { return liveObjects.load(); }
long ServerLockCount() { return serverLocks.load(); }
void LockServer(bool lock) {
  if (lock)
    ++serverLocks;
  else
    --serverLocks;
}
HRESULT CanUnloadNow() { return liveObjects.load() == 0 && serverLocks.load() <= 0 ? S_OK : S_FALSE; }

namespace detail {
void ObjectCreated() { ++liveObjects; }
void ObjectDestroyed() { --liveObjects; }
}  // namespace detail

bool IsValidProgId(std::string_view progId) {
  if (progId.empty() || progId.size() > 39) return false;
  if (progId[0] >= '0' && progId[0] <= '9') return false;
  for (char c : progId) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace com

// ---- creation ----------------------------------------------------------------

HRESULT CoGetClassObject(const CLSID& clsid, DWORD context, void*, const IID& riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (threadInit.count == 0) return CO_E_NOTINITIALIZED;
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  fs::path path;
  if (!ServerPath(clsid, path)) return REGDB_E_CLASSNOTREG;
  DllGetClassObjectFn entry = nullptr;
  if (HRESULT hr = LoadServer(path, entry); FAILED(hr)) return hr;
  HRESULT hr = entry(clsid, riid, ppv);
  if (FAILED(hr)) *ppv = nullptr;
  return hr;
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  com::ComPtr<IClassFactory> factory;
  if (HRESULT hr = CoGetClassObject(clsid, context, nullptr, IClassFactory::iid, factory.PutVoid()); FAILED(hr))
    return hr;
  HRESULT hr = factory->CreateInstance(outer, riid, ppv);
  if (FAILED(hr)) *ppv = nullptr;
  return hr;
}

HRESULT CLSIDFromProgID(std::string_view progId, CLSID* clsid) {
  if (!clsid) return E_POINTER;
  if (!com::IsValidProgId(progId)) return CO_E_CLASSSTRING;
  plat::RegKey key;
  std::string text;
  if (plat::RegKey::Open(plat::RegHive::ClassesRoot, std::string(progId) + "\\CLSID", key) != plat::RegOk ||
      key.GetString("", text) != plat::RegOk || !com::ParseGuid(text, *clsid))
    return REGDB_E_CLASSNOTREG;
  return S_OK;
}

HRESULT ProgIDFromCLSID(const CLSID& clsid, std::string* progId) {
  if (!progId) return E_POINTER;
  plat::RegKey key;
  std::string text;
  if (plat::RegKey::Open(plat::RegHive::ClassesRoot, ClsidKey(clsid) + "\\ProgID", key) != plat::RegOk ||
      key.GetString("", text) != plat::RegOk || text.empty())
    return REGDB_E_CLASSNOTREG;
  *progId = std::move(text);
  return S_OK;
}

// ---- registration --------------------------------------------------------------

namespace com {

HRESULT RegisterServerClass(const ServerClass& cls, const void* addressInLibrary) {
  if (!cls.progId.empty() && !IsValidProgId(cls.progId)) return E_INVALIDARG;
  Dl_info info{};
  if (!addressInLibrary || ::dladdr(addressInLibrary, &info) == 0 || !info.dli_fname) return SELFREG_E_CLASS;
  std::error_code ec;
  const std::string utf8Path = fs::absolute(info.dli_fname, ec).lexically_normal().string();
  // Registry texts are 1251; a path that 1251 cannot spell would name
  // another file when read back.
  const std::string path = plat::FromUtf8(utf8Path);
  if (ec || plat::ToUtf8(path) != utf8Path) return SELFREG_E_CLASS;

  using plat::RegHive;
  using plat::RegKey;
  RegKey clsidKey, server, progIdRef, progKey, progClsid;
  const std::string clsidText = GuidToString(cls.clsid);
  bool ok = RegKey::Create(RegHive::ClassesRoot, ClsidKey(cls.clsid), clsidKey) == plat::RegOk &&
            clsidKey.SetString("", cls.description) == plat::RegOk &&
            clsidKey.CreateSub("InprocServer32", server) == plat::RegOk && server.SetString("", path) == plat::RegOk &&
            server.SetString("ThreadingModel", cls.threadingModel) == plat::RegOk;
  if (ok && !cls.progId.empty()) {
    ok = clsidKey.CreateSub("ProgID", progIdRef) == plat::RegOk && progIdRef.SetString("", cls.progId) == plat::RegOk &&
         RegKey::Create(RegHive::ClassesRoot, cls.progId, progKey) == plat::RegOk &&
         progKey.SetString("", cls.description) == plat::RegOk &&
         progKey.CreateSub("CLSID", progClsid) == plat::RegOk && progClsid.SetString("", clsidText) == plat::RegOk;
  }
  return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterServerClass(const ServerClass& cls) {
  using plat::RegHive;
  bool ok = true;
  auto drop = [&ok](std::string_view path) {
    plat::RegStatus st = plat::RegDeleteTree(RegHive::ClassesRoot, path);
    if (st != plat::RegOk && st != plat::RegFileNotFound) ok = false;
  };
  drop(ClsidKey(cls.clsid));
  if (!cls.progId.empty() && IsValidProgId(cls.progId)) {
    CLSID current{};
    // Another class may have taken the ProgID over since; leave it alone then.
    if (SUCCEEDED(CLSIDFromProgID(cls.progId, &current)) && current == cls.clsid) drop(cls.progId);
  }
  return ok ? S_OK : SELFREG_E_CLASS;
}

namespace {

bool Ok(plat::RegStatus st) { return st == plat::RegOk; }
// A key already gone is as good as a removed one.
bool Gone(plat::RegStatus st) { return st == plat::RegOk || st == plat::RegFileNotFound; }

bool SetDefault(const plat::RegKey& parent, std::string_view sub, std::string_view value) {
  plat::RegKey key;
  return Ok(parent.CreateSub(sub, key)) && Ok(key.SetString("", value));
}

}  // namespace

HRESULT RegisterIndependentProgId(const ServerClass& cls, std::string_view independentProgId) {
  plat::RegKey key;
  const bool ok = Ok(plat::RegKey::Create(plat::RegHive::ClassesRoot, independentProgId, key)) &&
                  Ok(key.SetString("", cls.description)) && SetDefault(key, "CLSID", GuidToString(cls.clsid)) &&
                  SetDefault(key, "CurVer", cls.progId);
  return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterIndependentProgId(const CLSID& clsid, std::string_view independentProgId) {
  CLSID current{};
  if (SUCCEEDED(CLSIDFromProgID(independentProgId, &current)) && current == clsid &&
      !Gone(plat::RegDeleteTree(plat::RegHive::ClassesRoot, independentProgId)))
    return SELFREG_E_CLASS;
  return S_OK;
}

HRESULT RegisterClassScript(const ClassScript& cls, const void* addressInLibrary) {
  const std::string clsidKey = ClsidKey(cls.server.clsid);
  // A registry without the classes root yet (RegKeyDeleted) holds no old
  // class key either: the first registration in a fresh registry goes on.
  if (const plat::RegStatus st = plat::RegDeleteTree(plat::RegHive::ClassesRoot, clsidKey);
      !Gone(st) && st != plat::RegKeyDeleted)
    return SELFREG_E_CLASS;
  if (const HRESULT hr = RegisterServerClass(cls.server, addressInLibrary); FAILED(hr)) return hr;
  plat::RegKey key;
  const bool ok = Ok(plat::RegKey::Open(plat::RegHive::ClassesRoot, clsidKey, key)) &&
                  (!cls.appId || Ok(key.SetString("AppID", GuidToString(*cls.appId)))) &&
                  SetDefault(key, "VersionIndependentProgID", cls.independentProgId) &&
                  SetDefault(key, "TypeLib", GuidToString(cls.typeLib));
  if (!ok) return SELFREG_E_CLASS;
  return RegisterIndependentProgId(cls.server, cls.independentProgId);
}

HRESULT UnregisterClassScript(const ClassScript& cls) {
  const HRESULT hr = UnregisterServerClass(cls.server);
  const HRESULT independent = UnregisterIndependentProgId(cls.server.clsid, cls.independentProgId);
  return FAILED(independent) ? independent : hr;
}

HRESULT RegisterAppId(const GUID& appId, std::string_view name, std::string_view moduleFile) {
  const std::string appIdText = GuidToString(appId);
  plat::RegKey app, module;
  const bool ok = Ok(plat::RegKey::Create(plat::RegHive::ClassesRoot, "AppID\\" + appIdText, app)) &&
                  Ok(app.SetString("", name)) &&
                  Ok(plat::RegKey::Create(plat::RegHive::ClassesRoot, "AppID\\" + std::string(moduleFile), module)) &&
                  Ok(module.SetString("AppID", appIdText));
  return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterAppId(const GUID& appId, std::string_view moduleFile) {
  // The key AppID itself belongs to every server and stays.
  const bool byId = Gone(plat::RegDeleteTree(plat::RegHive::ClassesRoot, "AppID\\" + GuidToString(appId)));
  const bool byModule = Gone(plat::RegDeleteTree(plat::RegHive::ClassesRoot, "AppID\\" + std::string(moduleFile)));
  return byId && byModule ? S_OK : SELFREG_E_CLASS;
}

HRESULT RegisterTypeLib(const GUID& libId, std::string_view help) {
  plat::RegKey key;
  const bool ok =
      Ok(plat::RegKey::Create(plat::RegHive::ClassesRoot, "TypeLib\\" + GuidToString(libId) + "\\1.0", key)) &&
      Ok(key.SetString("", help));
  return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterTypeLib(const GUID& libId) {
  return Gone(plat::RegDeleteTree(plat::RegHive::ClassesRoot, "TypeLib\\" + GuidToString(libId))) ? S_OK
                                                                                                  : SELFREG_E_CLASS;
}

}  // namespace com
