#include "platform/keyboard.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <string>

#include "platform/registry.h"

namespace plat {
namespace {

// The layout this process activated; 0 until one is.
std::atomic<uint32_t> g_activated{0};

bool ParseLayout(const std::string& text, uint32_t& layout) {
  if (text.size() != 8) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), layout, 16);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::vector<uint32_t> InstalledKeyboardLayouts() {
  std::vector<uint32_t> layouts;
  RegKey key;
  if (RegKey::Open(RegHive::CurrentUser, "Keyboard Layout\\Preload", key) != RegOk) return layouts;
  for (int n = 1; n <= kMaxKeyboardLayouts; ++n) {
    std::string text;
    uint32_t layout = 0;
    if (key.GetString(std::to_string(n), text) != RegOk || !ParseLayout(text, layout)) break;
    layouts.push_back(layout);
  }
  return layouts;
}

uint32_t ActiveKeyboardLayout() {
  const std::vector<uint32_t> installed = InstalledKeyboardLayouts();
  const uint32_t activated = g_activated.load();
  if (std::find(installed.begin(), installed.end(), activated) != installed.end()) return activated;
  return installed.empty() ? 0 : installed.front();
}

bool ActivateKeyboardLayout(uint32_t layout) {
  const std::vector<uint32_t> installed = InstalledKeyboardLayouts();
  if (std::find(installed.begin(), installed.end(), layout) == installed.end()) return false;
  g_activated.store(layout);
  return true;
}

}  // namespace plat
