#pragma once
// The duty-shift component (`Dutyroll.DutyrollComponent`) as the program
// reaches it: created in process, told the settings file, given the
// stations of the train graph, and asked who is on duty. The program's
// texts are 1251; the component's are BSTRs.
#include <cstdint>
#include <string>
#include <vector>

#include "com/Dutyroll.h"
#include "com/bstr.h"

struct HemStationRow;
namespace wl { class TWindow; }

class CDutyrollEncapsulation {
 public:
  // `silent` 1: no boxes when the component cannot be set up.
  explicit CDutyrollEncapsulation(int32_t silent);
  ~CDutyrollEncapsulation();
  CDutyrollEncapsulation(const CDutyrollEncapsulation&) = delete;
  CDutyrollEncapsulation& operator=(const CDutyrollEncapsulation&) = delete;

  // Creates the component and names the settings file to it when [Файлы]
  // "Relief" is set: 0; otherwise (unless silent) a box says which of the
  // two failed: 1.
  int32_t Init();
  // Every call below answers 1 and writes the error log's line when `Init`
  // has not succeeded.
  // Loads the duty file without a dialog; 0.
  int32_t InitDutyroll();
  // The component's answers (S_OK, or S_FALSE with `out` untouched when
  // there is no such name); the BSTR is the caller's.
  int32_t GetCurrentDncWithInitials(BSTR* out);
  int32_t GetCurrentDspWithInitials(BSTR* out, int32_t esr);
  int32_t GetPreviousDncWithInitials(BSTR* out);
  // The registration dialog at the right level of this workstation (1 with
  // right 31, else 0): S_OK after OK.
  int32_t ShowRegistration();
  // A dispatcher (1251 full name) the registration makes current; 0, or 1
  // when the name cannot be converted.
  int32_t ChangeDnc(const char* fullName);
  // The train graph's stations (`DutyStationsOf`) handed to the component;
  // 0, or 1 when a name cannot be converted.
  int32_t AddStations();

  bool Initialised() const { return initialised_; }

 private:
  // False (with the log line of `line`) before a successful `Init`.
  bool Ready(int line) const;

  IDutyrollComponent* component_ = nullptr;
  int32_t silent_;
  bool initialised_ = false;
};

// One station the component is told of: its name (1251) and ESR code.
struct DutyStation {
  std::string name;
  int32_t esr = 0;
};
// The stations of the graph's rows in row order: span rows (a second
// station), rows of ESR 0 and rows with flag bit 2 are skipped, and each
// ESR code is taken once. `nameOf` gives a station's 1251 name.
std::vector<DutyStation> DutyStationsOf(const std::vector<HemStationRow>& rows,
                                        std::string (*nameOf)(int32_t esr));

// The main window's duty-shift command: `Init` (with boxes), the stations,
// the registration dialog. True when it ended with OK; the shortened names
// of the dispatcher and of each station's officer then go to the trace.
bool RunDutyShiftRegistration(wl::TWindow* parent);
