#pragma once
// The rolling units at a place on the track: the unit nearest to a point of
// a track object, or all units within a distance of it, looking at the
// units' heads (the record store's key on G_PE) or their tails (the key on
// H_PE). Only the units on the object's key are read, not all units.
//
// Under the model lock. A record-store error ends a walk; what was found
// until then is the answer.
#include <cstdint>
#include <vector>

#include "recstore/schema.h"

// Which units qualify by their movement: 0 and 3 all (3 without reading
// the unit), 1 the moving ones, 2 the standing ones (PeIsMoving).
bool UnitMotionFilter(recstore::DbAddr unit, int mode);

struct UnitPlaceSearch {
  static constexpr int32_t kNoDistance = 2147483647;

  int32_t key;                 // recstore::G_PE (heads) or recstore::H_PE (tails)
  recstore::DbAddr object;     // the track object searched on (the key value)
  recstore::DbAddr neighbour;  // the object next to it in the direction of interest
  int32_t position;            // metres from the object's joint of the point

  // Metres between the point and the unit's head (tail); kNoDistance when
  // the unit's SG_PE (SH_PE) is not the neighbour, for another key, or when
  // the unit cannot be read. A held unit counts with its stored distance to
  // the joint, any other with its current one.
  int32_t Distance(recstore::DbAddr unit) const;

  struct Found {
    recstore::DbAddr unit = 0;  // 0: none
    int32_t distance = kNoDistance;
  };
  // The qualifying unit of the key nearest to the point, not farther than
  // `limit` (kNoDistance: no limit); among equal distances the one later in
  // key order. A unit that does not qualify by its neighbour is never the
  // answer, however large the limit.
  Found Nearest(int32_t limit, int mode) const;
  // Every unit of the key nearer than `limit` (strictly), in key order.
  std::vector<recstore::DbAddr> Within(int32_t limit) const;

 private:
  std::vector<recstore::DbAddr> UnitsOnKey() const;
};
