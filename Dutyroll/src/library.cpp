// libDutyroll.so: the class DutyrollComponent with its two interfaces, and
// the library's registration entry points.
#include "DispatcherOrdersWnd.h"
#include "ReliefDlg.h"
#include "Dutyroll/DutyShiftData.h"

#include "com/Dutyroll.h"
#include "com/server.h"
#include "platform/files.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <vector>

namespace dutyroll {

namespace {

// The library's resources lie beside it as "Dutyroll.xml".
std::string PackPath() {
  // The address of this very function lets dladdr name the library that contains it, wherever it
  // was loaded from. If that fails, the bare file name is used, which depends on the working
  // directory.
  Dl_info info{};
  if (!dladdr(reinterpret_cast<const void*>(&PackPath), &info) || !info.dli_fname) return "Dutyroll.xml";
  return (std::filesystem::path(info.dli_fname).parent_path() / "Dutyroll.xml").string();
}

using GetterFn = HRESULT (*)(const CDutyShiftData&, int32_t, std::string&);

// The caller receives a new BSTR and has to free it. `out` is written only on success.
HRESULT GiveText(const std::string& text, BSTR* out) {
  BSTR copy = com::BstrFrom1251(text);
  if (!copy) return E_OUTOFMEMORY;
  *out = copy;
  return S_OK;
}

// The front of the list is the dispatcher on duty and the entry behind it the previous one. The
// getters return S_FALSE and leave `name` alone when there is no such entry.
HRESULT CurrentDnc(const CDutyShiftData& data, int32_t, std::string& name) {
  if (data.dispatchers.Empty()) return S_FALSE;
  name = data.dispatchers.Front().name;
  return S_OK;
}

HRESULT PreviousDnc(const CDutyShiftData& data, int32_t, std::string& name) {
  // Entry 1 exists only from two names on, hence the test before the access.
  if (data.dispatchers.Size() < 2) return S_FALSE;
  name = data.dispatchers.Entries()[1].name;
  return S_OK;
}

HRESULT CurrentDsp(const CDutyShiftData& data, int32_t esr, std::string& name) {
  const CDutyStation* station = data.FindStation(esr);
  // An unknown esr and a station without officers give the same answer.
  if (!station || station->officers.Empty()) return S_FALSE;
  name = station->officers.Front().name;
  return S_OK;
}

// One object serves both interfaces. The setters only store values, which the two modal calls use
// later, so a client sets the path, the stations and the right before DoModal.
class DutyrollComponent final : public com::ComObject<IDutyrollComponent, IDispatcherOrders> {
 public:
  HRESULT DoModal() override {
    // The module is declared before the dialog and so outlives it; the dialog keeps a pointer to
    // it.
    wl::TModule module("Dutyroll", PackPath(), false);
    if (!module.IsLoaded()) return E_FAIL;
    // The dialog's own data: the stations given, loaded from the file
    // without adding others.
    CDutyShiftData data;
    // The path and the stations have to be in place before Load. The dialog gets its own object,
    // so its edits do not reach data_; the getters go on reading what InitDutyroll loaded.
    data.SetSettingsPath(data_.SettingsPath());
    data.imposedDispatcher = data_.imposedDispatcher;
    data.stations = registrationStations_;
    data.Load(false);
    CReliefDlg dialog(std::move(data), right_, &module);
    return dialog.Execute() == wl::IDOK ? S_OK : S_FALSE;
  }
  HRESULT AddStationToList(BSTR strStationName, int32_t lEsr) override {
    registrationStations_.push_back(CDutyStation{lEsr, com::BstrTo1251(strStationName), {}});
    return S_OK;
  }
  HRESULT SetSecurityRight(int32_t right) override {
    right_ = right;
    return S_OK;
  }
  HRESULT InitDutyroll() override {
    // Fills the data behind the name getters, so InitIniFilePath has to come first. Unlike DoModal
    // it passes true to Load.
    data_.Load(true);
    return S_OK;
  }
  HRESULT GetCurrentDnc(BSTR* out) override { return Plain(CurrentDnc, 0, out); }
  HRESULT GetPreviousDnc(BSTR* out) override { return Plain(PreviousDnc, 0, out); }
  HRESULT GetCurrentDsp(BSTR* out, int32_t lEsr) override { return Plain(CurrentDsp, lEsr, out); }
  HRESULT GetCurrentDncWithInitials(BSTR* out) override { return Shortened(CurrentDnc, 0, out); }
  HRESULT GetCurrentDspWithInitials(BSTR* out, int32_t lEsr) override { return Shortened(CurrentDsp, lEsr, out); }
  HRESULT GetPreviousDncWithInitials(BSTR* out) override { return Shortened(PreviousDnc, 0, out); }
  HRESULT InitIniFilePath(BSTR path) override {
    // The path is converted to UTF-8 for the file system, while names are kept in 1251.
    data_.SetSettingsPath(plat::NormalizePath(com::BstrToUtf8(path)));
    return S_OK;
  }
  HRESULT ChangeDNC(BSTR strFullDncName) override {
    // The name is only noted here: the getters do not show it, and it becomes current when the
    // dialog opens.
    data_.imposedDispatcher = com::BstrTo1251(strFullDncName);
    return S_OK;
  }

  HRESULT SetStageList(tagStage* stage, int32_t nSize) override {
    // A null array is accepted when the size says there is nothing to read.
    if (nSize > 0 && !stage) return E_POINTER;
    AppendStages(stages_, stage, nSize);
    return S_OK;
  }
  HRESULT SetCurrentTime(int32_t time) override {
    currentTime_ = time;
    return S_OK;
  }
  HRESULT DispDoModal() override {
    wl::TModule module("Dutyroll", PackPath(), false);
    if (!module.IsLoaded()) return E_FAIL;
    CDispatcherOrdersWnd form(stages_, &module);
    form.Execute();
    return S_OK;
  }

 private:
  HRESULT Plain(GetterFn get, int32_t esr, BSTR* out) const {
    if (!out) return E_POINTER;
    std::string name;
    const HRESULT hr = get(data_, esr, name);
    // On S_FALSE `out` stays untouched, so a caller should set it to null beforehand.
    if (hr != S_OK) return hr;
    return GiveText(name, out);
  }
  // The getter's full name, shortened to the surname with initials; a name
  // without words is given back whole with S_FALSE.
  HRESULT Shortened(GetterFn get, int32_t esr, BSTR* out) const {
    if (!out) return E_POINTER;
    std::string name;
    // S_FALSE has two meanings here: no name, with `out` untouched, or the whole name handed over,
    // which the caller must still free.
    if (get(data_, esr, name) != S_OK) return S_FALSE;
    std::string shortName;
    if (!SurnameWithInitials(name, shortName)) {
      const HRESULT hr = GiveText(name, out);
      return FAILED(hr) ? hr : S_FALSE;
    }
    return GiveText(shortName, out);
  }

  // Until SetSecurityRight is called, names can only be chosen, not typed.
  int32_t right_ = 0;
  // Kept apart from data_.stations, so each DoModal starts again from the stations the client
  // gave.
  std::vector<CDutyStation> registrationStations_;
  CDutyShiftData data_;
  std::vector<StageCopy> stages_;
  int32_t currentTime_ = 0;
};

// Registration and unregistration share this description, so the same entries are written and
// removed. "Both" is the COM threading model for single-threaded and multithreaded apartments.
const com::ClassScript kClass{{CLSID_DutyrollComponent, kDutyrollComponentVersionProgId, "DutyrollComponent Class",
                               "Both"},
                              kDutyrollComponentProgId,
                              std::nullopt,
                              LIBID_DutyrollLib};

constexpr const char* kTypeLibHelp = "Dutyroll 1.0 Type Library";

}  // namespace
}  // namespace dutyroll

COM_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& riid, void** ppv) {
  if (clsid == CLSID_DutyrollComponent) return com::CreateClassFactory<dutyroll::DutyrollComponent>(riid, ppv);
  // COM expects a null pointer along with a failure code.
  if (ppv) *ppv = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}
COM_EXPORT HRESULT DllCanUnloadNow() { return com::CanUnloadNow(); }
COM_EXPORT HRESULT DllRegisterServer() {
  // The type library goes first; if it fails, the class is not registered.
  if (const HRESULT hr = com::RegisterTypeLib(LIBID_DutyrollLib, dutyroll::kTypeLibHelp); FAILED(hr)) return hr;
  return com::RegisterClassScript(dutyroll::kClass, COM_THIS_LIBRARY);
}
COM_EXPORT HRESULT DllUnregisterServer() {
  // Both removals are tried even if the first one fails, so that as little as possible remains.
  // The class's error is reported in preference to the library's.
  const HRESULT cls = com::UnregisterClassScript(dutyroll::kClass);
  const HRESULT lib = com::UnregisterTypeLib(LIBID_DutyrollLib);
  return FAILED(cls) ? cls : lib;
}
