#pragma once
// The COM runtime: per-thread initialisation, creation of objects of
// in-process servers, ProgIDs, task memory.
//
// The class registry is the registry substitute (plat::RegKey): the classes
// root HKCR\CLSID\{clsid}\InprocServer32 names a server's library (its
// default value; an absolute path, or a path relative to the program folder),
// HKCR\<ProgID>\CLSID names a ProgID's class. Libraries are loaded with
// dlopen on first use and stay loaded for the rest of the run.
//
// There are no apartments: every object is called directly on the caller's
// thread, as in the multithreaded apartment; objects that threads share
// serialise themselves.
#include "com/base.h"
#include "com/object.h"

#include <cstddef>
#include <string>
#include <string_view>

enum : DWORD { COINIT_MULTITHREADED = 0x0, COINIT_APARTMENTTHREADED = 0x2 };
enum : DWORD {
  CLSCTX_INPROC_SERVER = 0x1,
  CLSCTX_INPROC_HANDLER = 0x2,
  CLSCTX_LOCAL_SERVER = 0x4,
  CLSCTX_REMOTE_SERVER = 0x10,
  CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
  CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
  CLSCTX_ALL = CLSCTX_INPROC | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
};

// Counted per thread: S_OK for the first call of a thread, S_FALSE for a
// nested one, RPC_E_CHANGED_MODE (not counted) when the model differs from
// the thread's first call. Each successful call needs one CoUninitialize.
HRESULT CoInitializeEx(void* reserved, DWORD coinit);
void CoUninitialize();

// Enters the multithreaded apartment for a scope, as the threads that make
// the component libraries' objects do; leaves it only if the entry counted.
struct ComApartment {
  ComApartment() : entered(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
  ~ComApartment() {
    if (entered) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  bool entered;
};

// Only in-process servers exist: a context without CLSCTX_INPROC_SERVER
// gives REGDB_E_CLASSNOTREG. CO_E_NOTINITIALIZED on a thread that has not
// called CoInitializeEx; REGDB_E_CLASSNOTREG for a class without a
// registered library; CO_E_DLLNOTFOUND when the library does not load;
// CO_E_ERRORINDLL when it lacks DllGetClassObject. *ppv is null on failure.
HRESULT CoGetClassObject(const CLSID& clsid, DWORD context, void* serverInfo, const IID& riid, void** ppv);
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& riid, void** ppv);

// ProgIDs are ASCII names such as "Tallyhold.ReportsDBManager".
// CO_E_CLASSSTRING for a malformed ProgID, REGDB_E_CLASSNOTREG when it is
// not registered (or its CLSID text is malformed).
HRESULT CLSIDFromProgID(std::string_view progId, CLSID* clsid);
HRESULT ProgIDFromCLSID(const CLSID& clsid, std::string* progId);

// malloc-based; CoTaskMemAlloc(0) gives a valid, unique pointer.
void* CoTaskMemAlloc(size_t size);
void* CoTaskMemRealloc(void* p, size_t size);
void CoTaskMemFree(void* p);

namespace com {

// 1..39 characters of letters, digits, '.' and '_', not starting with a
// digit: a ProgID can then never name a key outside its own.
bool IsValidProgId(std::string_view progId);

// CoCreateInstance for an in-process class, typed.
template <class T>
HRESULT CreateInstance(const CLSID& clsid, ComPtr<T>& out) {
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, T::iid, out.PutVoid());
}

}  // namespace com
