#pragma once
// What the block-set sources share: the record-store walks of routes and
// buttons, lamp states, the approach hold and the warnings.
#include <cstdint>
#include <string>
#include <vector>

#include "interlocking/Blocks.h"

namespace blocks {

// The members of the owner in the set, in set order.
std::vector<DbAddr> Members(int set, DbAddr owner);
// The owner of the member in the set; 0 when not connected.
DbAddr Owner(int set, DbAddr member);
// The route's buttons and objects in route order (0 for a member that is
// not connected).
std::vector<DbAddr> RouteButtons(DbAddr route);
std::vector<DbAddr> RouteObjects(DbAddr route);
// The route of a button's first route membership; 0 for none.
DbAddr FirstRouteOfButton(DbAddr button);
std::string ButtonName(DbAddr button);
DbAddr ButtonByName(const std::string& name);
// The model-memory index of an object, 0 for none.
int32_t StateIndexOf(DbAddr object);
uint8_t LiveState(int32_t index);
// Writes a lamp when its index is set.
void SetLamp(int32_t index, uint8_t value);
// The index of the lamp (nature 8) that bears the button's name; 0 for none.
int32_t ButtonLampIndex(DbAddr button);
// Inside the set-up pass of the loading.
bool SetUpRunning();
void SetSetUpRunning(bool on);
// The hold of the trains waiting at a haul end section, and their release.
void ApproachHold(DbAddr section);
void ApproachRelease(DbAddr section);
// A warning of a template for an object, in a topmost system-modal box.
void TemplateWarning(DbAddr object, int32_t templateNumber, int32_t trainNumber);
// The fatal stop of an impossible block state.
[[noreturn]] void BlockFatal(const char* source, int line);

}  // namespace blocks
