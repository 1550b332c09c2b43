// The entry points of libVaultkeep.so: class factories, the unload test and
// the registration of the five classes and the type library.
#include "game.h"
#include "polygon_lesson.h"
#include "role_template.h"
#include "storage.h"

#include "com/server.h"

namespace {

// Registration and unregistration both walk this table. DllGetClassObject does not use it and
// compares the identifiers itself, so a new class needs an entry here and a branch there.
const com::ClassScript kClasses[] = {
    {{CLSID_SimulatorStorage, "Vaultkeep.SimulatorStorage.1", "SimulatorStorage Class", "Free"},
     "Vaultkeep.SimulatorStorage", std::nullopt, LIBID_VaultkeepLib},
    {{CLSID_SimulatorGame, "Vaultkeep.SimulatorGame.1", "SimulatorGame Class", "Free"}, "Vaultkeep.SimulatorGame",
     std::nullopt, LIBID_VaultkeepLib},
    {{CLSID_SimulatorPolygon, "Vaultkeep.SimulatorPolygon.1", "SimulatorPolygon Class", "Free"},
     "Vaultkeep.SimulatorPolygon", std::nullopt, LIBID_VaultkeepLib},
    {{CLSID_SimulatorLesson, "Vaultkeep.SimulatorLesson.1", "SimulatorLesson Class", "Free"},
     "Vaultkeep.SimulatorLesson", std::nullopt, LIBID_VaultkeepLib},
    {{CLSID_LessonRoleTemplate, "Vaultkeep.LessonRoleTemplate.1", "LessonRoleTemplate Class", "Free"},
     "Vaultkeep.LessonRoleTemplate", std::nullopt, LIBID_VaultkeepLib},
};

constexpr const char* kTypeLibHelp = "Vaultkeep 1.0 Type Library";

}  // namespace

// riid names the interface wanted of the factory, not of the object it will make. For an unknown
// class the output is cleared before the error is returned.
COM_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& riid, void** ppv) {
  if (clsid == CLSID_SimulatorStorage) return com::CreateClassFactory<vaultkeep::SimulatorStorage>(riid, ppv);
  if (clsid == CLSID_SimulatorGame) return com::CreateClassFactory<vaultkeep::SimulatorGame>(riid, ppv);
  if (clsid == CLSID_SimulatorPolygon) return com::CreateClassFactory<vaultkeep::SimulatorPolygon>(riid, ppv);
  if (clsid == CLSID_SimulatorLesson) return com::CreateClassFactory<vaultkeep::SimulatorLesson>(riid, ppv);
  if (clsid == CLSID_LessonRoleTemplate) return com::CreateClassFactory<vaultkeep::LessonRoleTemplate>(riid, ppv);
  if (ppv) *ppv = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}

COM_EXPORT HRESULT DllCanUnloadNow() { return com::CanUnloadNow(); }

// Stops at the first class that fails and returns its error; the classes before it stay
// registered. The type library comes last, so it is registered once all the classes are.
COM_EXPORT HRESULT DllRegisterServer() {
  for (const com::ClassScript& c : kClasses)
    if (const HRESULT hr = com::RegisterClassScript(c, COM_THIS_LIBRARY); FAILED(hr)) return hr;
  return com::RegisterTypeLib(LIBID_VaultkeepLib, kTypeLibHelp);
}

// Unlike registration, this goes on after a failure so that as much as possible is removed. The
// result is the last error met, or S_OK.
COM_EXPORT HRESULT DllUnregisterServer() {
  HRESULT result = S_OK;
  for (const com::ClassScript& c : kClasses)
    if (const HRESULT hr = com::UnregisterClassScript(c); FAILED(hr)) result = hr;
  if (const HRESULT hr = com::UnregisterTypeLib(LIBID_VaultkeepLib); FAILED(hr)) result = hr;
  return result;
}
