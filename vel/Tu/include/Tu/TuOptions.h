#pragma once
// The operator's telecontrol options: 30 on/off choices of how the
// telecontrol windows behave at this workstation, kept in the game's
// TuSystem and stored as one text of 31 '0'/'1' characters in section
// "НастройкаТУ", key "НастройкаТУ" of the main settings file.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct TuSystem;

// The options by number (the comments say what each governs).
enum TuOption : int {
  kTuOptDefaultWindow = 0,      // a default window is chosen
  kTuOptCommandMenu = 1,        // the command menu of the station window's bottom strip
  kTuOptCommandMenuTips = 2,
  kTuOptDefaultMenu = 3,        // default window: the command menu
  kTuOptWindow4 = 4,            // the command window of kind 4 may be used
  kTuOptWindow4Tips = 5,
  kTuOptDefault4 = 6,
  kTuOptWindow5 = 7,
  kTuOptWindow5Tips = 8,
  kTuOptDefault5 = 9,
  kTuOptWindow1 = 10,
  kTuOptWindow1Tips = 11,
  kTuOptDefault1 = 12,
  kTuOptWindow2 = 13,
  kTuOptWindow2Tips = 14,
  kTuOptDefault2 = 15,
  kTuOptWindow3 = 16,
  kTuOptWindow3Tips = 17,
  kTuOptDefault3 = 18,
  kTuOptSwitchByMouse = 19,     // switch commands by a click on a switch
  kTuOptSwitchByMouseTips = 20,
  kTuOptStationMenu = 21,       // the station telecontrol menu window
  kTuOptStationMenuTips = 22,
  kTuOptConfirmResponsible = 23,  // commands with flag 0x0008 are confirmed
  kTuOptReportRefused = 24,     // a refused command is reported and stops polling
  kTuOptDonCheck = 25,          // the route check before Don commands
  kTuOptToolBarIndicator = 26,
  kTuOptMouseControl = 27,      // telecontrol by clicks on station pictures
  kTuOptConfirmOrdinary = 28,   // commands without flag 0x0008 are confirmed
  kTuOptConfirmBound = 29,      // commands bound to a clicked object are confirmed
};
constexpr size_t kTuOptionCount = 30;
using TuOptions = std::array<uint8_t, kTuOptionCount>;

// The option stored at each of the 31 positions; -1 at position 25, which
// holds a constant '0'.
extern const std::array<int, 31> kTuOptionAtPosition;

// The defaults: the window options of the loaded command-window kinds, the
// switch, confirmation, indicator, mouse and bound-command options on, the
// refusal report on unless the clock runs by key, every other option off.
TuOptions DefaultTuOptions(const TuSystem& system, bool keyClock);

// The options of a stored text: exactly 31 characters, each '0' or '1';
// none otherwise.
std::optional<TuOptions> ParseTuOptions(std::string_view text);
// The 31 characters of the options ('1' where an option is 1).
std::string TuOptionsText(const TuOptions& options);

// Sets the system's options from the settings file, or the defaults (with a
// line in the error log) when the stored text is missing or not 31
// characters of '0' and '1'.
void LoadTuOptions(TuSystem& system);
// Writes the system's options back to the settings file.
void SaveTuOptions(const TuSystem& system);
// The defaults into `options`, with the clock read from [настройка] "Время".
void SetDefaultTuOptions(TuOptions& options, const TuSystem& system);
