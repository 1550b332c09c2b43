#pragma once
// The program's one road to the duty-shift component (`Dutyroll`, class
// Dutyroll.DutyrollComponent): the wrapper creates it by class, tells it
// the main settings file and turns the program's 1251 texts into the
// component's BSTR texts and back. Every call but Init made before Init
// succeeded writes the error log and answers 1.
#include "com/Dutyroll.h"
#include "com/runtime.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace wl { class TWindow; }

// One row of the train graph's distance axis as the duty shift sees it.
struct DutyStationRow {
  std::string name;  // 1251
  int32_t esr = 0;
  int32_t secondEsr = 0;  // set on span rows
  uint32_t flags = 0;     // bit 2: the row ends a range of the list
};

class CDutyrollEncapsulation {
 public:
  // `silent` 1: no boxes when the initialisation fails.
  explicit CDutyrollEncapsulation(int32_t silent = 0);
  ~CDutyrollEncapsulation();
  CDutyrollEncapsulation(const CDutyrollEncapsulation&) = delete;
  CDutyrollEncapsulation& operator=(const CDutyrollEncapsulation&) = delete;

  // 0 once the component is created and knows the settings file; 1 when it
  // cannot be created (box 12083/12084) or [Файлы] "Relief" is empty (box
  // 12085/12086), the boxes unless silent.
  int Init();
  bool Initialised() const { return ready_; }
  // Loads the duty file without a dialog; 0.
  int InitDutyroll();
  // The component's answers (S_OK, S_FALSE when there is no such name);
  // `out` is 1251 text and is left as it was without a name.
  HRESULT GetCurrentDncWithInitials(std::string& out);
  HRESULT GetCurrentDspWithInitials(std::string& out, int32_t esr);
  HRESULT GetPreviousDncWithInitials(std::string& out);
  // The registration dialog, typing allowed when this workstation holds
  // right 31; S_OK after OK.
  HRESULT ShowRegistration();
  // A dispatcher (1251 full name) the next registration makes current; 0.
  int ChangeDnc(const std::string& fullName);
  // The graph's station rows: a span row, ESR 0 and rows with flag 2 are
  // skipped, each ESR code added once; 0.
  int AddStations(const std::vector<DutyStationRow>& rows);
  // AddStations over the rows the installed source gives (none: nothing).
  int AddStations();

 private:
  // The log line of a call before Init; 1.
  int NotInitialised(int line) const;
  com::ComPtr<IDutyrollComponent> component_;
  int32_t silent_;
  bool ready_ = false;
  bool comStarted_ = false;
};

// The rows AddStations hands to the component, in order: station rows with
// an ESR code and without flag 2, each ESR code once.
std::vector<DutyStationRow> DutyStationsToAdd(const std::vector<DutyStationRow>& rows);

// Where the graph's station rows come from (installed by the program's
// start; none in a process without the graph).
void SetDutyStationRowSource(std::function<std::vector<DutyStationRow>()> source);
// The rows the installed source gives now.
std::vector<DutyStationRow> DutyGraphStationRows();
