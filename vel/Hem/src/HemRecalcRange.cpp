// The accounting period kept in the registry.
#include "Hem/HemRecalcRange.h"

#include "Hem/HemGlobal.h"
#include "platform/registry.h"

void HemSaveRecalcRange(const THemGlobal& g) {
  plat::RegKey key;
  // A key that cannot be created ends the save silently; the caller gets no sign of it.
  if (plat::RegKey::Create(plat::RegHive::LocalMachine, kHemRecalcRangeKey, key) != plat::RegOk) return;
  const bool own = (g.options & kHemOwnAccountPeriod) != 0;
  key.SetDword("Random", own ? kHemOwnAccountPeriod : 0);
  // Without an own period both bounds are written as all ones; Random is then 0, so loading stops
  // before it reads them.
  key.SetDword("StartTime", own ? static_cast<uint32_t>(g.accountFrom) : 0xFFFFFFFFu);
  key.SetDword("EndTime", own ? static_cast<uint32_t>(g.accountTo) : 0xFFFFFFFFu);
}

bool HemLoadRecalcRange(THemGlobal& g, time_t now) {
  plat::RegKey key;
  if (plat::RegKey::Open(plat::RegHive::LocalMachine, kHemRecalcRangeKey, key) != plat::RegOk) return false;
  uint32_t random = 0;
  // A missing key or Random value leaves g untouched, option bit included, whereas a stored 0
  // clears the bit.
  if (key.GetDword("Random", random) != plat::RegOk) return false;
  if (random == 0) {
    g.options &= ~kHemOwnAccountPeriod;
    return false;
  }
  uint32_t start = 0, end = 0;
  // Bounds that cannot be read leave no range in force.
  if (key.GetDword("StartTime", start) != plat::RegOk || key.GetDword("EndTime", end) != plat::RegOk) {
    g.options &= ~kHemOwnAccountPeriod;
    return false;
  }
  g.accountFrom = static_cast<int32_t>(start);
  g.accountTo = static_cast<int32_t>(end);
  // Both ends are inclusive. Outside the range only the option bit is cleared; the loaded bounds
  // stay in g.
  const bool inside = now >= g.accountFrom && now <= g.accountTo;
  if (inside)
    g.options |= kHemOwnAccountPeriod;
  else
    g.options &= ~kHemOwnAccountPeriod;
  return inside;
}
