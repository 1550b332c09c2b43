#pragma once
// The freight work's 60-byte siding event records that the train
// information of a unit is made of. Their layout is the freight work's;
// until it is built its stand-in leaves them zero
// (FreightRecordsStandIn.cpp).
#include <array>
#include <cstdint>

#include "recstore/schema.h"

using FreightEventRecord = std::array<char, 60>;

// The record that stands before a locomotive member: its position in the
// consist, the unit's number without its marker bit, and a value.
void ShipYardEventInit(FreightEventRecord& record, int32_t index, int32_t number, int32_t value);
// The record of one consist member, at `position`, followed by `next`.
void ShipYardEventFromMember(FreightEventRecord& record, recstore::DbAddr member, int32_t position, int32_t next,
                             recstore::DbAddr unit);
