/*
 * Holds one non-owning pointer to the installed notices object; it must be set before
 * TheStationRightsNotices is called, since null ends in SystemFailureAt.
 */
#include "Net/StationRightsNotices.h"

#include "qzlib/error.h"

namespace {

StationRightsNotices* g_notices = nullptr;

}  // namespace

void SetStationRightsNotices(StationRightsNotices* notices) { g_notices = notices; }

bool StationRightsNoticesInstalled() { return g_notices != nullptr; }

StationRightsNotices& TheStationRightsNotices() {
  if (g_notices == nullptr) SystemFailureAt("A", "StationRightsNotices", 1);
  return *g_notices;
}
