#pragma once
// PickwellLib: the game selection wizard, libPickwell.so. One class,
// NSPickwell, with the interface IPickwell and its one method; the
// teacher's and the local trainer's start-up create it in process and call
// SelectGame once on the GUI thread.
#include "com/Orchestrix.h"
#include "com/com.h"

#include <cstdint>

inline constexpr CLSID CLSID_NSPickwell = com::GuidLiteral("{7BE91B36-0A87-4488-8427-61F1EDAA1A93}");
inline constexpr CLSID CLSID_ActivePartListener = com::GuidLiteral("{B329E0EC-33D5-426F-B3D5-91D4FB89DA3B}");
inline constexpr const char* kNSPickwellProgId = "Pickwell.NSPickwell";
inline constexpr const char* kNSPickwellVersionProgId = "Pickwell.NSPickwell.1";
inline constexpr const char* kActivePartListenerProgId = "Pickwell.ActivePartListener";
inline constexpr const char* kActivePartListenerVersionProgId = "Pickwell.ActivePartListener.1";
// The library's AppID and type library, written by its registration.
inline constexpr GUID APPID_Pickwell = com::GuidLiteral("{88A68750-B158-4165-9606-6DEE7043755F}");
inline constexpr GUID LIBID_PickwellLib = com::GuidLiteral("{0BE55145-7E17-4FD0-9E01-2390602C6701}");

struct IPickwell : IUnknown {
  static constexpr IID iid = com::GuidLiteral("{6FDFD571-5624-4C3B-A4FD-360F76988518}");
  // Runs the wizard modally over `pController` (an NSController on which
  // IGeneralInformator::Init was called) and `pDBReports` (the reports
  // object, may be null). S_OK when it ended with Finish: the chosen game is
  // the controller's active game and `pGuid` holds its polygon's GUID;
  // S_FALSE otherwise. The two trailing arguments are not used.
  virtual HRESULT SelectGame(IUnknown* pController, IUnknown* pDBReports, GUID* pGuid, int32_t, int32_t) = 0;
};

// What the role page offers the listener: the controller's participant
// notifications, called on the threads that fire them.
struct IPartView : IUnknown {
  static constexpr IID iid = com::GuidLiteral("{77ED65E9-DCA1-4016-AD3E-3C2C884BBE3D}");
  virtual HRESULT AddItem(tagPartData PD) = 0;
  virtual HRESULT RemoveItem(int32_t ind) = 0;
  virtual HRESULT UpdateItem(tagPartData PD) = 0;
};

// ActivePartListener: a sink of IAddRemovePartNotify that hands every
// notification to the view given to Init (kept without a reference).
struct IActivePartListener : IUnknown {
  static constexpr IID iid = com::GuidLiteral("{E63943F9-91C1-4584-B650-376AF9EF7FC3}");
  virtual HRESULT Init(IPartView* pPV) = 0;
};
