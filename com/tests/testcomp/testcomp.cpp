// A tiny in-process server for the tests of the COM layer.
#include "testcomp.h"

#include "com/server.h"

#include <mutex>
#include <string>

namespace {

class TestCounter final : public com::ComObject<ICounter, INamed, IConnectionPointContainer> {
 public:
  HRESULT Add(int32_t delta) override {
    int32_t now;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      now = value_ += delta;
    }
    // Fired after the lock is released: a sink that calls Add or Get from Changed would otherwise
    // lock the non-recursive mutex twice on one thread. `now` keeps the sum this call produced.
    events_.Fire([now](ICounterEvents* sink) { sink->Changed(now); });
    return S_OK;
  }
  HRESULT Get(int32_t* value) override {
    if (!value) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    *value = value_;
    return S_OK;
  }

  HRESULT SetName(BSTR name) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // A null BSTR counts as an empty string, its SysStringLen being 0. The explicit length also
    // keeps any embedded zero characters.
    name_.assign(name ? name : u"", SysStringLen(name));
    return S_OK;
  }
  HRESULT GetName(BSTR* name) override {
    if (!name) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    *name = SysAllocStringLen(name_.data(), static_cast<uint32_t>(name_.size()));
    // A null result means the allocation failed; an empty name still yields a non-null,
    // zero-length BSTR.
    return *name ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT EnumConnectionPoints(IEnumConnectionPoints** out) override {
    return com::EnumConnectionPointsOf({&events_}, out);
  }
  HRESULT FindConnectionPoint(const IID& riid, IConnectionPoint** out) override {
    return com::FindConnectionPointIn({&events_}, riid, out);
  }

 private:
  std::mutex mutex_;
  int32_t value_ = 0;
  std::u16string name_;
  // The 2 is the sink limit, which ConnectionPointDeliversToAdvisedSinks reaches with its third
  // Advise.
  com::ConnectionPoint<ICounterEvents> events_{*this, 2};
};

const com::ServerClass kTestCounterClass{CLSID_TestCounter, kTestCounterProgId, "Тестовый счётчик"};

}  // namespace

COM_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& riid, void** ppv) {
  if (clsid == CLSID_TestCounter) return com::CreateClassFactory<TestCounter>(riid, ppv);
  // The output is cleared on refusal too, so the caller never sees a stale pointer.
  if (ppv) *ppv = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}

COM_EXPORT HRESULT DllRegisterServer() { return com::RegisterServerClass(kTestCounterClass, COM_THIS_LIBRARY); }

COM_EXPORT HRESULT DllUnregisterServer() { return com::UnregisterServerClass(kTestCounterClass); }

COM_EXPORT HRESULT DllCanUnloadNow() { return com::CanUnloadNow(); }
