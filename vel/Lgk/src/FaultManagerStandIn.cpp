// Stand-in until fault injection is built: there is no fault manager, so
// every state and every action is allowed.
#include "Lgk/FaultManager.h"
#include "qzlib/GameSlots.h"

FaultFacade* CreateFaultFacade() { return nullptr; }
void CreateFaultObjects() {}

// No fault rule exists yet, so no rule matches a unit.
void FaultManager::FaultRuleMatchObject(const recstore::PeRec&, int) {}
// The fault manager of the game in hand.
constinit const GameSlot<FaultManager> kGetFaultManagerSlot("fault manager");

FaultManager& GetFaultManager() { return *kGetFaultManagerSlot; }
