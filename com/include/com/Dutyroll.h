#pragma once
// DutyrollLib: the duty-shift component, libDutyroll.so. One class,
// DutyrollComponent, with two interfaces: IDutyrollComponent (who is on
// duty: the dispatcher of the polygon and each station's duty officer, kept
// in the duty file) and IDispatcherOrders (the closed-stage order form).
// Texts cross as BSTR and are held inside as 1251 text.
#include "com/com.h"

#include <cstdint>

inline constexpr CLSID CLSID_DutyrollComponent = com::GuidLiteral("{CFF40C53-F25C-46E8-A13A-92AB69EB32A0}");
inline constexpr const char* kDutyrollComponentProgId = "Dutyroll.DutyrollComponent";
inline constexpr const char* kDutyrollComponentVersionProgId = "Dutyroll.DutyrollComponent.1";
inline constexpr GUID LIBID_DutyrollLib = com::GuidLiteral("{E5CFEB95-3F60-419D-8B9A-E5D53C1E0A8D}");

struct IDutyrollComponent : IUnknown {
  static constexpr IID iid = com::GuidLiteral("{7625F488-299E-475E-BCDE-FC0C3CDFEE16}");
  // The registration dialog over the stations added; S_OK when closed with
  // OK (the duty file was saved), S_FALSE otherwise.
  virtual HRESULT DoModal() = 0;
  virtual HRESULT AddStationToList(BSTR strStationName, int32_t lEsr) = 0;
  // 0: the dialog only chooses existing names; other: type, rename, delete.
  virtual HRESULT SetSecurityRight(int32_t right) = 0;
  // Adds the duty file's content to the component's own data; S_OK always.
  virtual HRESULT InitDutyroll() = 0;
  // The getters answer S_FALSE and leave the argument as it was when there
  // is no such name; the BSTR given back is the caller's to free.
  virtual HRESULT GetCurrentDnc(BSTR* currentDnc) = 0;
  virtual HRESULT GetPreviousDnc(BSTR* previousDnc) = 0;
  virtual HRESULT GetCurrentDsp(BSTR* currDsp, int32_t lEsr) = 0;
  virtual HRESULT GetCurrentDncWithInitials(BSTR* currentDnc) = 0;
  virtual HRESULT GetCurrentDspWithInitials(BSTR* currDsp, int32_t lEsr) = 0;
  virtual HRESULT GetPreviousDncWithInitials(BSTR* previousDnc) = 0;
  // The settings file whose [Файлы] "Relief" names the duty file.
  virtual HRESULT InitIniFilePath(BSTR path) = 0;
  // A dispatcher the next DoModal makes the current one.
  virtual HRESULT ChangeDNC(BSTR strFullDncName) = 0;
};

// One stage (the line between two neighbouring stations) as the caller
// hands it over: records lying back to back. The texts are 1251 and NUL
// terminated; the component copies them. The size asserted is that of this
// 64-bit build (five 32-bit fields in the 32-bit layout).
struct tagStage {
  int32_t ESR1;
  int32_t ESR2;
  const char* Station1;
  const char* Station2;
  int32_t WayCount;
};
static_assert(sizeof(tagStage) == 32, "the record size of the 64-bit build");

struct IDispatcherOrders : IUnknown {
  static constexpr IID iid = com::GuidLiteral("{2E27FF78-80F0-4B17-834B-405D3867B2E6}");
  // Appends copies of the nSize records to the component's stage list.
  virtual HRESULT SetStageList(tagStage* stage, int32_t nSize) = 0;
  virtual HRESULT SetCurrentTime(int32_t time) = 0;
  // Shows the closed-stage order form over the stage list; S_OK however it
  // was closed.
  virtual HRESULT DispDoModal() = 0;
};
