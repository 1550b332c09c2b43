/*
 * Switches the keyboard to an installed Russian layout and later back to the one active before.
 * The remembered layout is set only after a successful switch, and restoring uses it up.
 */
#include "Tu/TuKeyboard.h"

#include <cstdint>
#include <optional>

#include "platform/keyboard.h"

namespace {

constexpr uint32_t kLangRussian = 25;

// The layout active before the switch; one switch is open at a time.
std::optional<uint32_t> g_remembered;

}  // namespace

bool SwitchToRussianKeyboard() {
  for (const uint32_t layout : plat::InstalledKeyboardLayouts()) {
    // The low ten bits are the primary language: 0x0419 & 0x3FF = 0x19 = 25.
    if ((layout & 0x3FF) != kLangRussian) continue;
    const uint32_t before = plat::ActiveKeyboardLayout();
    if (!plat::ActivateKeyboardLayout(layout)) return false;
    g_remembered = before;
    return true;
  }
  return false;
}

bool RestoreKeyboardLayout() {
  if (!g_remembered) return false;
  const uint32_t layout = *g_remembered;
  g_remembered.reset();
  plat::ActivateKeyboardLayout(layout);
  return true;
}
