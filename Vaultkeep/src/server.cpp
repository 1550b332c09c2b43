// The entry points of libVaultkeep.so: class factories, the unload test and
// the registration of the five classes and the type library.
#include "game.h"
#include "polygon_lesson.h"
#include "role_template.h"
#include "storage.h"

#include "com/server.h"
#include "platform/registry.h"

#include <string>

namespace {

struct ClassScript {
  CLSID clsid;
  const char* progId;       // versioned
  const char* independent;  // version-independent
  const char* description;
};

const ClassScript kClasses[] = {
    {CLSID_SimulatorStorage, "Vaultkeep.SimulatorStorage.1", "Vaultkeep.SimulatorStorage", "SimulatorStorage Class"},
    {CLSID_SimulatorGame, "Vaultkeep.SimulatorGame.1", "Vaultkeep.SimulatorGame", "SimulatorGame Class"},
    {CLSID_SimulatorPolygon, "Vaultkeep.SimulatorPolygon.1", "Vaultkeep.SimulatorPolygon", "SimulatorPolygon Class"},
    {CLSID_SimulatorLesson, "Vaultkeep.SimulatorLesson.1", "Vaultkeep.SimulatorLesson", "SimulatorLesson Class"},
    {CLSID_LessonRoleTemplate, "Vaultkeep.LessonRoleTemplate.1", "Vaultkeep.LessonRoleTemplate",
     "LessonRoleTemplate Class"},
};

constexpr const char* kTypeLibHelp = "Vaultkeep 1.0 Type Library";

bool Ok(plat::RegStatus st) { return st == plat::RegOk; }
bool Gone(plat::RegStatus st) { return st == plat::RegOk || st == plat::RegFileNotFound; }

HRESULT RegisterClassScript(const ClassScript& c) {
  const std::string clsidText = com::GuidToString(c.clsid);
  const std::string clsidKey = "CLSID\\" + clsidText;
  // The class key is written anew, without what an older registration left.
  if (!Gone(plat::RegDeleteTree(plat::RegHive::ClassesRoot, clsidKey))) return SELFREG_E_CLASS;
  HRESULT hr = com::RegisterServerClass({c.clsid, c.progId, c.description, "Free"}, COM_THIS_LIBRARY);
  if (FAILED(hr)) return hr;
  plat::RegKey key, sub, independent;
  const bool ok = Ok(plat::RegKey::Open(plat::RegHive::ClassesRoot, clsidKey, key)) &&
                  Ok(key.CreateSub("VersionIndependentProgID", sub)) && Ok(sub.SetString("", c.independent)) &&
                  Ok(key.CreateSub("TypeLib", sub)) && Ok(sub.SetString("", com::GuidToString(LIBID_VaultkeepLib))) &&
                  Ok(plat::RegKey::Create(plat::RegHive::ClassesRoot, c.independent, independent)) &&
                  Ok(independent.SetString("", c.description)) && Ok(independent.CreateSub("CLSID", sub)) &&
                  Ok(sub.SetString("", clsidText)) && Ok(independent.CreateSub("CurVer", sub)) &&
                  Ok(sub.SetString("", c.progId));
  return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT UnregisterClassScript(const ClassScript& c) {
  HRESULT hr = com::UnregisterServerClass({c.clsid, c.progId, c.description, "Free"});
  CLSID current{};
  // Another class may have taken the name over since; leave it alone then.
  if (SUCCEEDED(CLSIDFromProgID(c.independent, &current)) && current == c.clsid &&
      !Gone(plat::RegDeleteTree(plat::RegHive::ClassesRoot, c.independent)))
    hr = SELFREG_E_CLASS;
  return hr;
}

}  // namespace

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

COM_EXPORT HRESULT DllRegisterServer() {
  for (const ClassScript& c : kClasses) {
    const HRESULT hr = RegisterClassScript(c);
    if (FAILED(hr)) return hr;
  }
  plat::RegKey key;
  const bool ok =
      Ok(plat::RegKey::Create(plat::RegHive::ClassesRoot, "TypeLib\\" + com::GuidToString(LIBID_VaultkeepLib) + "\\1.0",
                              key)) &&
      Ok(key.SetString("", kTypeLibHelp));
  return ok ? S_OK : SELFREG_E_CLASS;
}

COM_EXPORT HRESULT DllUnregisterServer() {
  HRESULT result = S_OK;
  for (const ClassScript& c : kClasses) {
    const HRESULT hr = UnregisterClassScript(c);
    if (FAILED(hr)) result = hr;
  }
  if (!Gone(plat::RegDeleteTree(plat::RegHive::ClassesRoot, "TypeLib\\" + com::GuidToString(LIBID_VaultkeepLib))))
    result = SELFREG_E_CLASS;
  return result;
}
