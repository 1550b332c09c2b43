#pragma once
// The station-element model's process-wide context: the composition's
// tables and fonts, the station table and the icon sets and the exchange
// mode, with the station services other code calls through it.
//
// The context holds no second copy of what the composition reader keeps:
// it names them (StationTable, IconSetTable, TheCompositionTables,
// TheFontSet).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Se/composition/Composition.h"
#include "qzlib/Exchange.h"

class FontSet;
struct IconSet;
class FaultFacade;
namespace wl {
class TWindow;
class TMDIClient;
class TDC;
struct TRect;
}
class o_base;

class SeGlobalContext {
 public:
  std::vector<StationRecord>& Stations();
  int StationCount();
  // Station n (1-based), none outside 1..count.
  StationRecord* Station(int n);
  std::vector<IconSet>& IconSets();
  CompositionTables& Tables();
  FontSet& Fonts();

  // Whether the command sink that the exchange-mode selection installs is
  // the model's (simulation, pupil client or server). The exchange mode
  // itself is the workstation's one, ExchangeMode() (qzlib/Exchange.h).
  void SetModelCommandSink(bool modelCommandSink) { modelSink_ = modelCommandSink; }
  bool ModelCommandSink() const { return modelSink_; }

  // The owner of message boxes (the main window's MDI client); none before
  // the main window exists, and then nothing is asked.
  wl::TMDIClient* MainWindow() const { return mainWindow_; }
  void SetMainWindow(wl::TMDIClient* window) { mainWindow_ = window; }

  // The start loaded no stations (bit 1 of the application's start flags).
  bool StartsWithoutStations() const { return noStations_; }
  void SetStartsWithoutStations(bool on) { noStations_ = on; }

  // The alias table of block buttons: (value, key) pairs kept sorted by key.
  void AddAlias(uint32_t value, uint32_t key);
  const std::vector<std::pair<uint32_t, uint32_t>>& Aliases() const { return aliases_; }
  void ClearAliases() { aliases_.clear(); }

  // The fault subsystem's facade, asked for until it gives one (none on a
  // workstation that does not run the model).
  FaultFacade* FaultManager();

 private:
  bool modelSink_ = false;
  wl::TMDIClient* mainWindow_ = nullptr;
  bool noStations_ = false;
  std::vector<std::pair<uint32_t, uint32_t>> aliases_;
  FaultFacade* fault_ = nullptr;
};

SeGlobalContext& SeGlobal();

// ---- Mode tests ----
// The command sink is the simulation's, the pupil client's or the server's,
// or the exchange mode is local simulation.
bool IsSimulatorMode();
// The composition delivered control-panel extension records.
bool PanelExtensionsLoaded();
// The application's loading pass runs (set by the pass alone).
bool LoadingInProgress();
void SetLoadingInProgress(bool on);

// ---- Station services (station number n, 1-based) ----
// " n: <name>, ЕСР 0xxxx, ПЗ <km> [<mode>] {<roles>}" cut to `length` - 1
// characters and NUL-terminated; a number outside 1..count leaves the
// buffer untouched.
void StationTitle(int n, char* buffer, size_t length);
// The caption of station n's window: its title; empty for no such station.
std::string SpyUnitText(int32_t number);
// 1 "СУ", 2 "АУ" with flag bit 0 else "РУ", 3 "ДУ", other modes no text; in
// the interface code page.
std::string ControlModeText(int32_t mode, uint8_t flags);
// The text of a station's control mode, only in a simulator mode.
std::string StationControlModeText(int n);
// Stores the mode; the station window's caption becomes the title.
void SetStationControlMode(int n, int32_t mode);
// The station's label, else its role text.
std::string StationLabelText(const StationRecord& station);
// The role words of a station's role flags ("ДСП,ДНЦ" for both).
std::string StationRoleWords(int32_t flags);
// The station window when it exists and has a handle.
wl::TWindow* StationWindow(const StationRecord& station);
// Maps the device context so that the station's cell (x, y) is the origin.
void CellToWindow(const StationRecord& station, wl::TDC& dc, int x, int y);
// The shown rectangle in logical units when the station's view area is set.
bool ShownRect(const StationRecord& station, wl::TRect& rect);

// The code and role flags of station index + 1; equal when the codes are
// and the flags share a bit or either has none.
struct StationIdentity {
  int32_t Code = 0;
  int32_t RoleFlags = 0;
  bool operator==(const StationIdentity& o) const {
    return Code == o.Code && ((RoleFlags & o.RoleFlags) != 0 || RoleFlags == 0 || o.RoleFlags == 0);
  }
};
StationIdentity StationIdentityOf(int index);

// The element's HARD_POS and the live state there (0 outside the memory).
std::pair<int32_t, uint8_t> IndexStatePair(const o_base& object);
// The value aliased to a record address, else the address itself; unless
// `scanAll`, the search ends at the first key above the address.
uint32_t MapAlias(uint32_t address, bool scanAll);
// Hands a state to the layout binding of an index (a switch's 0: the
// binding's value without the bits 0x83).
void PassStateToLayout(int32_t index, uint8_t state);

// ---- Fault hooks ----
void FaultSecondHook(int32_t gameSecond);
bool FaultAllowsState(int32_t index, uint8_t state);
bool FaultStateChanged(int32_t index, uint8_t oldState, uint8_t newState);
bool FaultAllowsUnitAction(uint32_t unitAddress, int32_t action);
void InitFaultObjects();

// ---- Small window services ----
int MdiMessageBox(const char* text, const char* caption, unsigned type);
// The box that closes itself (without a countdown here), owned by the MDI
// client; its result.
int ShowTimedMessageBox(const char* text, const char* caption, int type);
// The keyboard focus to the client window of the active station window, else
// to the MDI client.
void FocusActiveStationWindow();
// Starts the configured outside workstation program and keeps whether it
// did.
void LaunchExternalWorkstation();
// The show command of the main window: 6 (minimised) when the command's low
// 4 bits are not 0 and the outside program was started, else the command.
int MainWindowShowCommand(int command);
