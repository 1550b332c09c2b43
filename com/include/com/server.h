#pragma once
// What a component library lib<Name>.so needs to serve its classes: the
// export macro for its four entry points, a class factory, and the
// registration of its classes in the class registry.
//
//   COM_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& riid, void** ppv) {
//     if (clsid == CLSID_Thing) return com::CreateClassFactory<Thing>(riid, ppv);
//     return CLASS_E_CLASSNOTAVAILABLE;
//   }
//   COM_EXPORT HRESULT DllRegisterServer() { return com::RegisterServerClass(kThing, COM_THIS_LIBRARY); }
//   COM_EXPORT HRESULT DllUnregisterServer() { return com::UnregisterServerClass(kThing); }
//   COM_EXPORT HRESULT DllCanUnloadNow() { return com::CanUnloadNow(); }
#include "com/base.h"
#include "com/object.h"

#include <exception>
#include <new>
#include <optional>
#include <string_view>

#define COM_EXPORT extern "C" __attribute__((visibility("default")))

COM_EXPORT HRESULT DllRegisterServer();
COM_EXPORT HRESULT DllUnregisterServer();
COM_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& riid, void** ppv);
COM_EXPORT HRESULT DllCanUnloadNow();

// The entry points' types, for whoever looks them up with dlsym.
using DllRegisterServerFn = HRESULT (*)();
using DllGetClassObjectFn = HRESULT (*)(const CLSID&, const IID&, void**);

namespace com {

// A factory that creates T with `new T()`; no aggregation.
template <class T>
class ClassFactory final : public ComObject<IClassFactory> {
 public:
  HRESULT CreateInstance(IUnknown* outer, const IID& riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    try {
      ComPtr<T> obj = MakeObject<T>();
      return obj->QueryInterface(riid, ppv);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (...) {
      return E_FAIL;
    }
  }
  HRESULT LockServer(bool lock) override {
    com::LockServer(lock);
    return S_OK;
  }
};

template <class T>
HRESULT CreateClassFactory(const IID& riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  auto* factory = new (std::nothrow) ClassFactory<T>();
  if (!factory) return E_OUTOFMEMORY;
  ComPtr<ClassFactory<T>> hold(factory);
  return factory->QueryInterface(riid, ppv);
}

// S_OK when no object is alive and no server lock is taken in the process
// (a safe answer for every library: it never says "unload" too early).
HRESULT CanUnloadNow();

struct ServerClass {
  CLSID clsid;
  std::string_view progId;          // may be empty
  std::string_view description;     // the keys' default value (1251)
  std::string_view threadingModel = "Both";
};

// Writes HKCR\CLSID\{clsid} (default: description; InprocServer32 default:
// the absolute path of the library that holds `addressInLibrary`, and
// "ThreadingModel"; ProgID) and HKCR\<ProgID> (default: description; CLSID).
// SELFREG_E_CLASS when the registry cannot be written, E_INVALIDARG for a
// malformed ProgID.
HRESULT RegisterServerClass(const ServerClass& cls, const void* addressInLibrary);
// Removes HKCR\CLSID\{clsid} and HKCR\<ProgID> (the latter only while it
// still names this class). Keys already gone are not an error.
HRESULT UnregisterServerClass(const ServerClass& cls);

// HKCR\<independentProgId> (default: the class's description; CLSID;
// CurVer: the class's versioned ProgID).
HRESULT RegisterIndependentProgId(const ServerClass& cls, std::string_view independentProgId);
// Removes HKCR\<independentProgId> while it still names `clsid`; another
// class may have taken the name over since, and keeps it then.
HRESULT UnregisterIndependentProgId(const CLSID& clsid, std::string_view independentProgId);

// A class registered with both ProgIDs (`server.progId` is the versioned one).
struct ClassScript {
  ServerClass server;
  std::string_view independentProgId;
  std::optional<GUID> appId;  // none: the class key gets no "AppID" value
  GUID typeLib;
};

// Writes the class key anew, without what an older registration left:
// RegisterServerClass, then in CLSID\{clsid} "AppID", VersionIndependentProgID
// and TypeLib, then RegisterIndependentProgId.
HRESULT RegisterClassScript(const ClassScript& cls, const void* addressInLibrary);
// UnregisterServerClass and UnregisterIndependentProgId.
HRESULT UnregisterClassScript(const ClassScript& cls);

// HKCR\AppID\{appId} (default: name) and HKCR\AppID\<moduleFile> (AppID:
// {appId}), as a library's application id is registered.
HRESULT RegisterAppId(const GUID& appId, std::string_view name, std::string_view moduleFile);
HRESULT UnregisterAppId(const GUID& appId, std::string_view moduleFile);

// HKCR\TypeLib\{libId}\1.0 (default: help). There are no type library files:
// the interface header is the type library, but clients look its entry up.
HRESULT RegisterTypeLib(const GUID& libId, std::string_view help);
HRESULT UnregisterTypeLib(const GUID& libId);

namespace detail {
namespace {
// One per translation unit, so its address lies in the library being built.
[[maybe_unused]] const char thisLibraryAnchor = 0;
}  // namespace
}  // namespace detail

}  // namespace com

// An address inside the library that uses it, for RegisterServerClass.
#define COM_THIS_LIBRARY (static_cast<const void*>(&::com::detail::thisLibraryAnchor))
