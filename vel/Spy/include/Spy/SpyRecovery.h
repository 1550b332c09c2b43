#pragma once
// Keeping a train's identity across a moment's loss: a unit that appears
// without an identity takes the identity of a unit that stood frozen, or
// was forgotten, at the same station in the same direction shortly before
// with no other unit between them; a frozen train gives its identity to a
// unit that appeared just before. Also the direction table of station
// pairs.
#include <cstdint>
#include <string>

#include "recstore/engine.h"

// Reads the recovery's switches ([настройка], keys of texts 14177 and
// 14177+14179) and the direction table ([направление], keys of texts 14180
// for odd and 14181 for even: pairs of station numbers "a-b" separated by
// commas or line ends). A malformed pair is logged and skipped.
void SpyReadAnalysisSettings();
// Adds the pairs of one key's value to the table; false when a pair was
// malformed (the others are added).
bool SpyAddDirectionPairs(const std::string& value, int32_t direction);
// The direction (1 odd, 2 even) of the ordered pair of station codes, 0
// when the table has none.
int32_t SpyDirection(int32_t from, int32_t to);
// The direction of the unit's train-graph thread (found by the unit, else
// by the thread id), 0 when unknown.
int32_t SpyDirectionOfThread(recstore::DbAddr unit, uint16_t thread);
// Remembers a forgotten unit (only with the recovery on and every value
// set) with its thread in the executed graph (0 for none).
void SpyRememberForgotten(recstore::DbAddr unit, recstore::DbAddr head, int32_t station, int32_t direction,
                          int32_t second, int32_t second2, uint16_t thread = 0);
// Removes the unit's records: from the appeared list for 1 and 2, from the
// frozen list for 1 and 3. Result 1.
int SpyDropUnitRecords(recstore::DbAddr unit, int which);
// 1 when the adjacency from unit a's head reaches b (a unit's end, or with
// mode 1 the section b) within one station without meeting a third unit;
// -1 when a third unit stands between; 0 when undetermined.
int SpyUnitsBetween(recstore::DbAddr a, recstore::DbAddr b, int mode);
// A train that appeared (kinds 0, 8, 10 with ADDOPEN_PE and TIMEOPEN_PE
// set) looks for an identity: 0 when it took one, 1 otherwise (it is then
// listed as appeared).
int SpyRecoverNewUnit(recstore::DbAddr unit);
// A one-section train frozen on a falsely free section (LS) gives its
// identity to a unit that appeared there within 60 s: 0 when it did (the
// frozen unit is forgotten), 1 otherwise (it is listed as frozen).
int SpyRecoverFrozenUnit(recstore::DbAddr unit);
