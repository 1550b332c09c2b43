#pragma once
// What the movement's walks along the track ask of an element record many
// times a second: whether the address holds one, its OBJTYPE, OBJ_NATURE,
// HARD_POS and EXTENT_WAY. These lie in the record's description (the fields before
// its working state, OBJ_IN_ROUTE on), which changes only by a write that
// moves recstore::LayoutGeneration, so each answer is kept in the game's
// state until then. Unlike ReadObjectRecord, an answer that is kept leaves
// the record store's current record as it was.
#include <cstdint>

#include "recstore/schema.h"

struct ObjectDescription {
  bool present = false;  // the address holds an element record
  uint8_t type = 0;      // OBJTYPE
  uint8_t nature = 0;    // OBJ_NATURE
  int16_t hardPos = 0;   // HARD_POS
  int16_t extent = 0;    // EXTENT_WAY: a section's length in metres
};

// None (present false) for 0, a closed store or an address without an
// element record.
ObjectDescription DescriptionOf(recstore::DbAddr address);
// The OBJTYPE (0 to 255) as ObjectRecordType gives it; -1 when none.
inline int DescribedType(recstore::DbAddr address) {
  const ObjectDescription d = DescriptionOf(address);
  return d.present ? d.type : -1;
}
