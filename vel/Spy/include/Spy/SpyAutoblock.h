#pragma once
// The automatic block's work sets ([работа_автоблокировки] of the main
// settings file): two key sections whose release must be followed, within
// the set's delay, by the occupation of its two guarded sections; the
// sections excluded from false-freeness tracking; and the reaction to a
// switch that loses its position under an occupied or locked section.
//
// A line "name=key1,key2,guarded1,guarded2,delay" (qualified object names
// "<name>(<station number>)"); "отключить_ложную_свободность=a,b,..." lists
// the excluded sections and ends the reading.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "recstore/schema.h"

struct SpyAutoblockSet {
  std::string name;                       // at most 50 characters
  std::string names[4];                   // the qualified names as written
  recstore::DbAddr objects[4] = {};       // key 1, key 2, guarded 1, guarded 2
  int32_t delay = 0;                      // seconds
  int32_t error = 0;                      // 1..4: the (last) object not found
};

// Reads the sets (the observers' settings call it); every problem goes to
// the settings error log and a faulty set is skipped.
void SpyReadAutoblockSets();
// The set whose key object is the object; nullptr when none.
const SpyAutoblockSet* SpyAutoblockSetOf(recstore::DbAddr object);
// The sets read, indexed or not, in reading order.
const std::vector<std::shared_ptr<SpyAutoblockSet>>& SpyAutoblockSets();
// The sections excluded from false-freeness tracking.
const std::vector<recstore::DbAddr>& SpyFalseFreeExclusions();
// One line per set for the trace: name, the four objects, delay, error.
std::string SpyAutoblockSetLine(const SpyAutoblockSet& set);

// A key object changed from `oldState` to `newState`: freed (1 → 0), both
// guarded sections get flag 1 until now + delay and the logic control
// event 12 with (partner, 1); occupied (0 → 1), event 12 with (partner, 0).
void SpyAutoblockKeyChanged(recstore::DbAddr object, uint32_t newState, uint32_t oldState);

// A switch changed: one that lost its position (both low bits 0 from a
// position) while its section is occupied (1) or locked in a route (2)
// raises the logic control's event 1 and loses its game-clock alarm; only
// when the logic control has its controller.
void SpySwitchChanged(recstore::DbAddr object, uint32_t newState, uint32_t oldState);

// The status entries of the range of model-memory indices become SW with
// the other fields 0.
void SpyResetStatusRange(uint32_t first, uint32_t last);
// Removes every blank and tab.
void SpyTrimBlanks(std::string& text);
