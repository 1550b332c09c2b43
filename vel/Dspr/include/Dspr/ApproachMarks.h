#pragma once
// What the station model's loading hands to the speed warnings.
#include <cstdint>
#include <string>

#include "recstore/schema.h"

// A track approach element at a fresh start: its entry (record address,
// OBJ_IN_ROUTE, 0, STAGE_END) is appended to the warnings' mark list, the
// span table's boundaries that a saved game keeps. An image without
// OBJ_IN_ROUTE gives none; once the span table is built the list stays.
void AddApproachEntry(uint32_t address, const recstore::ObjRec& image);

// The text of a station's kilometre position for its title; empty when the
// warnings give none.
std::string KilometreText(int32_t position);
