// The duty-shift component's wrapper.
#include "Net/DutyrollEncapsulation.h"
#include "vel/CommandIds.h"

#include "Net/NetShell.h"
#include "com/bstr.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/window.h"

#include <set>
#include <utility>

namespace {

// The workstation right that lets the registration type, rename and delete.
constexpr uint32_t kDutyShiftEditRights = 31;
// A graph row of this flag ends a range of the station list, not a station.
constexpr uint32_t kRowNotAStation = 2;

// The source lives in a function's static, so it is constructed on first use, whatever the order
// in which the program's globals are set up.
std::function<std::vector<DutyStationRow>()>& RowSource() {
  static std::function<std::vector<DutyStationRow>()> source;
  return source;
}

// A component's BSTR answer as 1251 text, the BSTR freed.
HRESULT TakeName(HRESULT hr, BSTR answer, std::string& out) {
  // Ownership is taken before the result is looked at, so a string handed over with a failure is
  // freed as well. The caller's text changes only on S_OK with a non-null answer.
  com::UniqueBstr owned(answer);
  if (hr == S_OK && owned) out = com::BstrTo1251(owned.get());
  return hr;
}

void ShowFailure(uint32_t text, uint32_t caption) {
  wl::TApplication* app = wl::GetApplicationObject();
  wl::TWindow* main = app ? app->GetMainWindow() : nullptr;
  wl::MessageBox(main ? main->GetHandle() : wl::kNoHandle, ResourceText(text).narrow, ResourceText(caption).narrow,
                 wl::MB_OK | wl::MB_ICONEXCLAMATION | wl::MB_TOPMOST);
}

}  // namespace

void SetDutyStationRowSource(std::function<std::vector<DutyStationRow>()> source) { RowSource() = std::move(source); }

// Until a source is set the list is empty, as calling an empty std::function would throw.
std::vector<DutyStationRow> DutyGraphStationRows() { return RowSource() ? RowSource()() : std::vector<DutyStationRow>{}; }

CDutyrollEncapsulation::CDutyrollEncapsulation(int32_t silent) : silent_(silent) {}

CDutyrollEncapsulation::~CDutyrollEncapsulation() {
  // The component must be released while COM is still up on this thread, hence before
  // CoUninitialize.
  component_.Reset();
  if (comStarted_) CoUninitialize();
}

// Returns 0 when ready and 1 on failure. A failed call may be repeated: it goes on from what is
// already held, so COM is not started twice nor the component created again.
int CDutyrollEncapsulation::Init() {
  if (ready_) return 0;
  // S_FALSE, for COM already started on this thread, counts as success and needs its own
  // CoUninitialize. A refused start leaves the flag unset, and the destructor then does not undo
  // it.
  if (!comStarted_) comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  if (!component_ && (FAILED(com::CreateInstance(CLSID_DutyrollComponent, component_)) || !component_)) {
    component_.Reset();
    if (!silent_) ShowFailure(kTextDutyrollMissing, kTextDutyrollMissingCaption);
    return 1;
  }
  char relief[257] = {};
  ProfileReadPath("Файлы", "Relief", "", relief, sizeof relief, false);
  if (!relief[0]) {
    // The component stays held and goes with the wrapper.
    if (!silent_) ShowFailure(kTextDutyrollNoRelief, kTextDutyrollNoReliefCaption);
    return 1;
  }
  com::UniqueBstr path(com::BstrFrom1251(ProfileFilePath()));
  component_->InitIniFilePath(path.get());
  ready_ = true;
  return 0;
}

// The 1 serves both kinds of caller: non-zero for the int methods, and S_FALSE, which differs from
// S_OK, for those returning HRESULT.
int CDutyrollEncapsulation::NotInitialised(int line) const {
  LogError("Файл %s: строка %d -> Попытка использования интерфейса IDutyrollComponent до его инициализации",
           "CDutyrollEncapsulation", line);
  return 1;
}

int CDutyrollEncapsulation::InitDutyroll() {
  if (!ready_) return NotInitialised(__LINE__);
  component_->InitDutyroll();
  return 0;
}

HRESULT CDutyrollEncapsulation::GetCurrentDncWithInitials(std::string& out) {
  if (!ready_) return NotInitialised(__LINE__);
  BSTR answer = nullptr;
  const HRESULT hr = component_->GetCurrentDncWithInitials(&answer);
  return TakeName(hr, answer, out);
}

HRESULT CDutyrollEncapsulation::GetCurrentDspWithInitials(std::string& out, int32_t esr) {
  if (!ready_) return NotInitialised(__LINE__);
  BSTR answer = nullptr;
  const HRESULT hr = component_->GetCurrentDspWithInitials(&answer, esr);
  return TakeName(hr, answer, out);
}

HRESULT CDutyrollEncapsulation::GetPreviousDncWithInitials(std::string& out) {
  if (!ready_) return NotInitialised(__LINE__);
  BSTR answer = nullptr;
  const HRESULT hr = component_->GetPreviousDncWithInitials(&answer);
  return TakeName(hr, answer, out);
}

HRESULT CDutyrollEncapsulation::ShowRegistration() {
  if (!ready_) return NotInitialised(__LINE__);
  // The right is passed anew before each showing, since the dialog runs inside DoModal and the
  // user's rights may have changed since the last one.
  component_->SetSecurityRight(HasRights(kDutyShiftEditRights) ? 1 : 0);
  return component_->DoModal();
}

int CDutyrollEncapsulation::ChangeDnc(const std::string& fullName) {
  if (!ready_) return NotInitialised(__LINE__);
  com::UniqueBstr name(com::BstrFrom1251(fullName));
  component_->ChangeDNC(name.get());
  return 0;
}

std::vector<DutyStationRow> DutyStationsToAdd(const std::vector<DutyStationRow>& rows) {
  std::vector<DutyStationRow> out;
  std::set<int32_t> added;
  // The set insertion stands last in the condition, so a row rejected for another reason does not
  // use up its code. Of three rows with esr 5, the first having a secondEsr, the first is dropped,
  // the second kept and the third dropped as a duplicate. Order is otherwise preserved.
  for (const DutyStationRow& row : rows)
    if (row.secondEsr == 0 && row.esr != 0 && !(row.flags & kRowNotAStation) && added.insert(row.esr).second)
      out.push_back(row);
  return out;
}

int CDutyrollEncapsulation::AddStations(const std::vector<DutyStationRow>& rows) {
  if (!ready_) return NotInitialised(__LINE__);
  for (const DutyStationRow& row : DutyStationsToAdd(rows)) {
    com::UniqueBstr name(com::BstrFrom1251(row.name));
    component_->AddStationToList(name.get(), row.esr);
  }
  return 0;
}

int CDutyrollEncapsulation::AddStations() {
  // Tested here as well, so that the row source is not called for a component that cannot take the
  // rows.
  if (!ready_) return NotInitialised(__LINE__);
  return AddStations(DutyGraphStationRows());
}
