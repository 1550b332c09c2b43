#pragma once
// Taking a unit's train number away: it becomes a shunting unit known by
// its locomotive. Under the model lock.
#include <cstdint>

#include "movement/CPe.h"

// True when the unit may not be renumbered now: its record cannot be read
// again, it moves, or it stands on a haul.
bool MayNotRenumber(CPe& unit);
// The unit gets `number` (its parity turning its head round when needed),
// kind 1 and no index or letter text: 1 done, 2 on a haul (nothing
// changed), 0 when another unit has the number already.
int32_t ClearTrainNumber(CPe& unit, int32_t number);

// The model interface's routine (procedure 11): clears the train number of
// unit `*number`; `*result` 0 no such unit, 2 not now, else the change's
// answer with `*number` the unit's new number. Answers 1.
int32_t rpcchangeTrainNumber(int32_t* number, int32_t* result);
