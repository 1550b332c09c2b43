#pragma once
// The track services of the signal searches: the movement engine's view of
// sections, joints and the signals standing at them, over the adjacency of
// the pictures. Inside the element model only (the engine lies above it).
#include <vector>

#include "recstore/schema.h"

// An element record after its repeater chain (0 when it has no index); any
// other address unchanged.
recstore::DbAddr TrackResolve(recstore::DbAddr address);
// The element's master first, then every element repeating its index.
std::vector<recstore::DbAddr> TrackSharingStateByte(recstore::DbAddr element);
// The two end codes of the element's current picture variant.
std::vector<int> TrackEndCodes(recstore::DbAddr element);
// The track section joined at that end of the element's picture, resolved.
recstore::DbAddr TrackSectionBeyond(recstore::DbAddr element, int end);
// The neighbour of the element lying in the direction (1 or 2), told by the
// first signals met along the track; 0 when it cannot be told.
recstore::DbAddr TrackSectionBeyondFirst(recstore::DbAddr element, int direction);
// The rolling units whose head (key G_PE) or tail (key H_PE) is on the
// element, in key order.
std::vector<recstore::DbAddr> TrackUnitsByKey(int key, recstore::DbAddr element);
// A unit's record; false (and zeros) when it cannot be read.
bool TrackReadUnit(recstore::DbAddr address, recstore::PeRec& unit);
