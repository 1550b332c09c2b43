// The graph's option bits in the registry.
#include "Hem/HemOptions.h"

#include <string>

#include "Hem/HemGlobal.h"
#include "platform/registry.h"

namespace {

// The strings are the registry value names that ReadBits and WriteBits use, so each spelling has
// to stay as it is: under a changed one, a value already stored would count as missing and its bit
// would load as off.
constexpr HemOptionName kModeNames[] = {
    {PREDICT, "PREDICT"}, {ASOUP_UPDATE, "ASOUP_UPDATE"}, {CALC_EXIST, "CALC_EXIST"}, {AUTO_STIKED, "AUTO_STIKED"}};

// These bits belong to options2 and the ones above to options. A bit listed in the wrong table
// would be loaded into, and saved from, the wrong word.
constexpr HemOptionName kShowNames[] = {
    {GID_MASTER, "GID_MASTER"},
    {GID_SHOW, "GID_SHOW"},
    {NORM_MASTER, "NORM_MASTER"},
    {NORM_SHOW, "NORM_SHOW"},
    {ACCOUNT_SHOW, "ACCOUNT_SHOW"},
    {LENGHTCHECK, "LENGHTCHECK"},
    {WEIGHTCHECK, "WEIGHTCHECK"},
    {PMT_SHOW, "PMT_SHOW"},
    {COMLATE_PASS_SHOW, "COMLATE_PASS_SHOW"},
    {COMLATE_GRUZ_SHOW, "COMLATE_GRUZ_SHOW"},
    {DEVIA_PASS_SHOW, "DEVIA_PASS_SHOW"},
    {DEVIA_GRUZ_SHOW, "DEVIA_GRUZ_SHOW"},
    {VISIBLE_PREDICT, "VISIBLE_PREDICT"},
};

// Clears each named bit and sets it again when its value starts with '1';
// false when a value is missing or empty (a value that cannot be read
// counts as missing).
bool ReadBits(const plat::RegKey& key, std::span<const HemOptionName> names, uint32_t& word) {
  bool all = true;
  for (const HemOptionName& n : names) {
    // Clearing comes before the read, so a missing value leaves the bit off instead of at whatever
    // the word held before. Bits without a name in the table are not touched.
    word &= ~n.bit;
    std::string text;
    // A missing value only spoils the result; the loop goes on, so the names after it are still
    // read.
    if (!key.IsOpen() || key.GetString(n.name, text) != plat::RegOk || text.empty()) {
      all = false;
      continue;
    }
    // Only the first character counts: "1" and "10" set the bit, "0" and " 1" leave it cleared.
    if (text[0] == '1') word |= n.bit;
  }
  return all;
}

void WriteBits(const plat::RegKey& key, std::span<const HemOptionName> names, uint32_t word) {
  for (const HemOptionName& n : names) key.SetString(n.name, (word & n.bit) ? "1" : "0");
}

}  // namespace

// Both spans view constant tables with static lifetime, so callers may keep them.
std::span<const HemOptionName> HemModeOptionNames() { return kModeNames; }
std::span<const HemOptionName> HemShowOptionNames() { return kShowNames; }

bool THemGlobal::LoadOptions() {
  plat::RegKey key;
  plat::RegKey::Create(plat::RegHive::LocalMachine, kHemOptionsKey, key);
  // Both words are read before the results are joined. With the calls placed directly in the && a
  // value missing from the first table would leave options2 unread. If the key did not open,
  // ReadBits clears the named bits of both words and the result is false.
  const bool mode = ReadBits(key, kModeNames, options);
  const bool show = ReadBits(key, kShowNames, options2);
  return mode && show;
}

bool THemGlobal::SaveOptions() const {
  plat::RegKey key;
  if (plat::RegKey::Create(plat::RegHive::LocalMachine, kHemOptionsKey, key) != plat::RegOk) return true;
  WriteBits(key, kModeNames, options);
  WriteBits(key, kShowNames, options2);
  return true;
}
