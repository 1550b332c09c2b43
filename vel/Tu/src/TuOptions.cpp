// Reading, writing and the defaults of the operator's telecontrol options.
#include "Tu/TuOptions.h"

#include <cstring>

#include "Tu/TuSystem.h"
#include "qzlib/error.h"
#include "qzlib/ModelSettings.h"
#include "qzlib/profile.h"

// The index is the place of a character in the stored text, the value is the option it sets; the
// character at index 1 sets option 4. At -1 the character is checked but sets nothing, and it is
// written as '0'. The order is the stored format, so changing it would give saved texts another
// meaning.
const std::array<int, 31> kTuOptionAtPosition = {
    1, 4, 7, 10, 13, 16, 19,  // the menu and window kinds, the switch commands
    2, 5, 8, 11, 14, 17, 20,  // their tooltips
    0,                        // a default window is chosen
    3, 6, 9, 12, 15, 18,      // the default window
    23, 28, 25, 24, -1, 21, 22, 27, 26, 29};

namespace {

constexpr const char* kSection = "НастройкаТУ";

bool KeyClock() { return CurrentModelSettings().KeyStepTime(); }

}  // namespace

TuOptions DefaultTuOptions(const TuSystem& system, bool keyClock) {
  TuOptions o{};
  const auto& loaded = system.windowKindLoaded;
  // The menu is on by default only if at least one window kind is loaded.
  o[kTuOptCommandMenu] = loaded[1] || loaded[2] || loaded[3] || loaded[4] || loaded[5];
  o[kTuOptWindow4] = loaded[4];
  o[kTuOptWindow5] = loaded[5];
  o[kTuOptWindow1] = loaded[1];
  o[kTuOptWindow2] = loaded[2];
  o[kTuOptWindow3] = loaded[3];
  for (int on : {kTuOptSwitchByMouse, kTuOptConfirmResponsible, kTuOptToolBarIndicator, kTuOptMouseControl,
                 kTuOptConfirmOrdinary, kTuOptConfirmBound})
    o[on] = 1;
  o[kTuOptReportRefused] = keyClock ? 0 : 1;
  return o;
}

// All or nothing: a wrong length or a single character other than 0 and 1 rejects the whole text,
// so options are never partly set.
std::optional<TuOptions> ParseTuOptions(std::string_view text) {
  if (text.size() != kTuOptionAtPosition.size()) return std::nullopt;
  TuOptions o{};
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '0' && text[i] != '1') return std::nullopt;
    if (kTuOptionAtPosition[i] >= 0) o[kTuOptionAtPosition[i]] = uint8_t(text[i] - '0');
  }
  return o;
}

std::string TuOptionsText(const TuOptions& options) {
  std::string text(kTuOptionAtPosition.size(), '0');
  for (size_t i = 0; i < text.size(); ++i)
    if (kTuOptionAtPosition[i] >= 0 && options[kTuOptionAtPosition[i]] == 1) text[i] = '1';
  return text;
}

void SetDefaultTuOptions(TuOptions& options, const TuSystem& system) {
  options = DefaultTuOptions(system, KeyClock());
}

void LoadTuOptions(TuSystem& system) {
  // Much longer than the 31 characters expected, so an overlong value fails the length check and
  // isn't quietly cut to fit.
  char text[101] = {};
  ProfileReadString(kSection, kSection, "", text, sizeof text);
  if (const std::optional<TuOptions> stored = ParseTuOptions(text)) {
    system.options = *stored;
    return;
  }
  // An absent key is a workstation whose operator never chose: no fault.
  if (text[0] != '\0')
    LogError("Настройка ТУ \"%s\" не из 31 знака 0 и 1: действуют значения по умолчанию", text);
  SetDefaultTuOptions(system.options, system);
}

void SaveTuOptions(const TuSystem& system) {
  ProfileWriteString(kSection, kSection, TuOptionsText(system.options).c_str());
}
