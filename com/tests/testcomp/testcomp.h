#pragma once
// The interfaces of the test component library libTestcomp.so: one class,
// "Testcomp.Counter", with two interfaces and one outgoing interface.
#include "com/com.h"

inline constexpr CLSID CLSID_TestCounter = com::GuidLiteral("{5C1D2E7A-3B4F-4A61-9E0D-7F2C8B1A6D03}");
inline constexpr const char* kTestCounterProgId = "Testcomp.Counter";

struct ICounter : IUnknown {
  static constexpr IID iid = com::GuidLiteral("{5C1D2E7A-3B4F-4A61-9E0D-7F2C8B1A6D04}");
  // Adds `delta` and fires ICounterEvents::Changed with the new value.
  virtual HRESULT Add(int32_t delta) = 0;
  virtual HRESULT Get(int32_t* value) = 0;
};

struct INamed : IUnknown {
  static constexpr IID iid = com::GuidLiteral("{5C1D2E7A-3B4F-4A61-9E0D-7F2C8B1A6D05}");
  virtual HRESULT SetName(BSTR name) = 0;
  // A copy the caller frees with SysFreeString.
  virtual HRESULT GetName(BSTR* name) = 0;
};

struct ICounterEvents : IUnknown {
  static constexpr IID iid = com::GuidLiteral("{5C1D2E7A-3B4F-4A61-9E0D-7F2C8B1A6D06}");
  virtual HRESULT Changed(int32_t value) = 0;
};
