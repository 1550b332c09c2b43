/*
 * Wraps the duty roll COM component and runs the duty shift registration on top of it. Init has to
 * succeed first: it creates the component, checks that a duty file is configured and hands over
 * the profile's path; until then the other calls log an error and return 1. The registration then
 * fills the component's station list from the graph's station rows, shows the modal dialog and
 * traces who is on duty. The same station filter serves both the list and the trace, so the two
 * cover the stations by one rule. Text crosses the COM border as BSTR and is converted here.
 */
#include "HemWindow/DutyrollEncapsulation.h"

#include <set>
#include <string>

#include "Hem/HemGlobal.h"
#include "Net/NetShell.h"
#include "Se/StationNames.h"
#include "com/runtime.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/msgbox.h"

namespace {

constexpr uint32_t kRightDutyEditing = 31;
// A station row's flag that keeps it out of the duty list.
constexpr uint16_t kRowNotOnDuty = 0x02;

// A station without a name in the current language gets an empty string and still stays in the
// list.
std::string DutyStationName(int32_t esr) {
  const char* name = StationNamesList::Instance().NameOf(esr, CurrentPrimaryLanguage());
  return name ? std::string(name) : std::string();
}

}  // namespace

// A nonzero `silent` suppresses only the message boxes of Init; its return codes stay the same.
CDutyrollEncapsulation::CDutyrollEncapsulation(int32_t silent) : silent_(silent) {}

// The pointer is held raw with one reference taken over in Init, so it is released exactly once,
// here.
CDutyrollEncapsulation::~CDutyrollEncapsulation() {
  if (component_) component_->Release();
}

// Both conditions matter: after an Init that found no duty file the component is held while
// `initialised_` is still false. `line` is the caller's line, for the log.
bool CDutyrollEncapsulation::Ready(int line) const {
  if (initialised_ && component_) return true;
  LogError("Файл %s: строка %d -> Попытка использования интерфейса IDutyrollComponent до его инициализации",
           "CDutyrollEncapsulation", line);
  return false;
}

int32_t CDutyrollEncapsulation::Init() {
  const auto refuse = [this](uint32_t text, uint32_t caption) {
    if (!silent_)
      wl::MessageBox(wl::kNoHandle, ResourceText(text).narrow, ResourceText(caption).narrow,
                     wl::MB_OK | wl::MB_ICONSTOP | wl::MB_TOPMOST);
    return 1;
  };
  // A repeated call reuses the component already held, so Init can be tried again after a failure
  // without creating a second one.
  if (!component_) {
    com::ComPtr<IDutyrollComponent> created;
    if (FAILED(com::CreateInstance(CLSID_DutyrollComponent, created)) || !created)
      return refuse(kTextDutyrollMissing, kTextDutyrollMissingCaption);
    // Detach passes the reference on to `component_`; otherwise the local smart pointer would
    // release it at the end of this block.
    component_ = created.Detach();
  }
  char relief[257] = {};
  ProfileReadPath("Файлы", "Relief", "", relief, sizeof relief, false);
  // Without a duty file the component stays held, unused, until the wrapper
  // goes.
  if (relief[0] == '\0') return refuse(kTextDutyrollNoRelief, kTextDutyrollNoReliefCaption);
  // The Relief value is only tested for presence above; what the component receives is the path of
  // the profile file itself.
  com::UniqueBstr path(com::BstrFromUtf8(ProfileFilePath()));
  if (!path) return 1;
  component_->InitIniFilePath(path.get());
  initialised_ = true;
  return 0;
}

// The component's own result is dropped, so 0 means only that the call was made.
int32_t CDutyrollEncapsulation::InitDutyroll() {
  if (!Ready(__LINE__)) return 1;
  component_->InitDutyroll();
  return 0;
}

// The refusal value 1 equals S_FALSE, which the SUCCEEDED macro accepts, so callers must compare
// with S_OK.
int32_t CDutyrollEncapsulation::GetCurrentDncWithInitials(BSTR* out) {
  if (!Ready(__LINE__)) return 1;
  return component_->GetCurrentDncWithInitials(out);
}

int32_t CDutyrollEncapsulation::GetCurrentDspWithInitials(BSTR* out, int32_t esr) {
  if (!Ready(__LINE__)) return 1;
  return component_->GetCurrentDspWithInitials(out, esr);
}

int32_t CDutyrollEncapsulation::GetPreviousDncWithInitials(BSTR* out) {
  if (!Ready(__LINE__)) return 1;
  return component_->GetPreviousDncWithInitials(out);
}

int32_t CDutyrollEncapsulation::ShowRegistration() {
  if (!Ready(__LINE__)) return 1;
  // The editing right is passed on before every showing, so the dialog opens with the right as it
  // stands at that moment.
  component_->SetSecurityRight(HasRights(kRightDutyEditing) ? 1 : 0);
  return component_->DoModal();
}

int32_t CDutyrollEncapsulation::ChangeDnc(const char* fullName) {
  if (!Ready(__LINE__)) return 1;
  // A failed conversion is an answer, never an exception through the GUI loop.
  com::UniqueBstr name(com::BstrFrom1251(fullName ? fullName : ""));
  if (!name) return 1;
  component_->ChangeDNC(name.get());
  return 0;
}

// A failed name conversion stops the loop with 1, and the stations added before it remain in the
// component's list.
int32_t CDutyrollEncapsulation::AddStations() {
  if (!Ready(__LINE__)) return 1;
  const std::vector<HemStationRow> rows = HEM_global().stationRows;
  for (const DutyStation& s : DutyStationsOf(rows, DutyStationName)) {
    com::UniqueBstr name(com::BstrFrom1251(s.name));
    if (!name) return 1;
    component_->AddStationToList(name.get(), s.esr);
  }
  return 0;
}

// Keeps the first row of each single station in row order. With flags 0, the FirstESR/SecondESR
// pairs 10/0, 10/20, 0/0, 10/0, 30/0 give stations 10 and 30: the second has a SecondESR, the
// third no FirstESR, the fourth is a duplicate.
std::vector<DutyStation> DutyStationsOf(const std::vector<HemStationRow>& rows, std::string (*nameOf)(int32_t)) {
  std::vector<DutyStation> stations;
  std::set<int32_t> added;
  for (const HemStationRow& row : rows) {
    if (row.SecondESR != 0 || row.FirstESR == 0 || (row.flags & kRowNotOnDuty) != 0) continue;
    if (!added.insert(row.FirstESR).second) continue;
    stations.push_back({nameOf ? nameOf(row.FirstESR) : std::string(), row.FirstESR});
  }
  return stations;
}

namespace {

// A getter's text, or empty when it gave none.
template <class Get>
std::string Answer(Get&& get) {
  BSTR text = nullptr;
  const int32_t hr = get(&text);
  // Ownership is taken before the result is checked, so a string returned along with a failure
  // code is freed too.
  com::UniqueBstr owned(text);
  return hr == S_OK && text ? com::BstrTo1251(text) : std::string();
}

}  // namespace

bool RunDutyShiftRegistration(wl::TWindow*) {
  CDutyrollEncapsulation duty(0);
  if (duty.Init() != 0) return false;
  duty.AddStations();
  // Any result other than S_OK ends the run here, without a trace line.
  if (duty.ShowRegistration() != S_OK) return false;
  // Who is on duty now, for the trace: the dispatcher and each station's
  // officer.
  std::string line = "Смена: ДНЦ " + Answer([&](BSTR* t) { return duty.GetCurrentDncWithInitials(t); });
  for (const DutyStation& s : DutyStationsOf(HEM_global().stationRows, DutyStationName)) {
    const std::string officer = Answer([&](BSTR* t) { return duty.GetCurrentDspWithInitials(t, s.esr); });
    if (!officer.empty()) line += ", ДСП " + s.name + " " + officer;
  }
  DebugTrace().Print(line);
  return true;
}
