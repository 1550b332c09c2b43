#pragma once
// PickwellLib: the game selection wizard, libPickwell.so. One class,
// NSPickwell, with the interface IPickwell and its one method; the
// teacher's and the local trainer's start-up create it in process and call
// SelectGame once on the GUI thread.
#include "com/com.h"

#include <cstdint>

inline constexpr CLSID CLSID_NSPickwell = com::GuidLiteral("{7BE91B36-0A87-4488-8427-61F1EDAA1A93}");
inline constexpr CLSID CLSID_ActivePartListener = com::GuidLiteral("{B329E0EC-33D5-426F-B3D5-91D4FB89DA3B}");
inline constexpr const char* kNSPickwellProgId = "Pickwell.NSPickwell";

struct IPickwell : IUnknown {
  static constexpr IID iid = com::GuidLiteral("{6FDFD571-5624-4C3B-A4FD-360F76988518}");
  // Runs the wizard modally over `pController` (an NSController on which
  // IGeneralInformator::Init was called) and `pDBReports` (the reports
  // object, may be null). S_OK when it ended with Finish: the chosen game is
  // the controller's active game and `pGuid` holds its polygon's GUID;
  // S_FALSE otherwise. The two trailing arguments are not used.
  virtual HRESULT SelectGame(IUnknown* pController, IUnknown* pDBReports, GUID* pGuid, int32_t, int32_t) = 0;
};
