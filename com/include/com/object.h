#pragma once
// Reference-counted objects and the smart pointer that holds interfaces.
#include "com/base.h"

#include <atomic>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

namespace com {

// Objects built on ComObject that are alive in this process, and locks taken
// through IClassFactory::LockServer; DllCanUnloadNow answers from these.
long LiveObjectCount();
long ServerLockCount();
void LockServer(bool lock);

namespace detail {
void ObjectCreated();
void ObjectDestroyed();

template <class I, class... Rest>
constexpr bool DistinctIids() {
  if constexpr (sizeof...(Rest) == 0)
    return true;
  else
    return (!(I::iid == Rest::iid) && ...) && DistinctIids<Rest...>();
}
}  // namespace detail

// The base of an object that implements the interfaces Is...: reference
// counting (deleting itself at the last Release) and QueryInterface over Is
// and IUnknown. An object that implements more (an interface's parents, a
// member's interface) overrides FindInterface and calls this one.
//
// The count starts at 0: whoever creates the object takes the first
// reference (MakeObject does).
template <class... Is>
class ComObject : public Is... {
  static_assert(sizeof...(Is) > 0);
  static_assert((!(Is::iid == IUnknown::iid) && ...), "an interface lacks its own iid");
  static_assert(detail::DistinctIids<Is...>(), "two interfaces share one iid");

 public:
  HRESULT QueryInterface(const IID& riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = FindInterface(riid);
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG Release() override {
    ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

 protected:
  ComObject() { detail::ObjectCreated(); }
  virtual ~ComObject() { detail::ObjectDestroyed(); }

  // The interface pointer for `riid` (no reference taken), or null.
  virtual void* FindInterface(const IID& riid) {
    using First = std::tuple_element_t<0, std::tuple<Is...>>;
    if (riid == IUnknown::iid) return static_cast<IUnknown*>(static_cast<First*>(this));
    void* found = nullptr;
    ((riid == Is::iid && (found = static_cast<Is*>(this), true)) || ...);
    return found;
  }

 private:
  std::atomic<ULONG> refs_{0};
};

// Holds one reference to an interface (or object) pointer.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes a reference of its own (the caller keeps its reference).
  ComPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& o) : ComPtr(o.p_) {}
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ~ComPtr() { Reset(); }
  ComPtr& operator=(ComPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }

  // Adopts a reference the caller owns (an out-parameter's result).
  static ComPtr Adopt(T* p) {
    ComPtr c;
    c.p_ = p;
    return c;
  }
  T* Detach() { return std::exchange(p_, nullptr); }
  void Reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }

  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // Releases what is held and gives the slot for an out-parameter.
  T** Put() {
    Reset();
    return &p_;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }

  // Hands out a new reference through an out-parameter.
  HRESULT CopyTo(T** out) const {
    if (!out) return E_POINTER;
    *out = p_;
    if (p_) p_->AddRef();
    return S_OK;
  }

  template <class U>
  HRESULT As(ComPtr<U>& out) const {
    if (!p_) {
      out.Reset();
      return E_POINTER;
    }
    return p_->QueryInterface(U::iid, out.PutVoid());
  }

 private:
  T* p_ = nullptr;
};

// Creates an object with `new` and returns it holding the first reference.
template <class T, class... Args>
ComPtr<T> MakeObject(Args&&... args) {
  return ComPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace com
