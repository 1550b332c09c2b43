#pragma once
// The chain of approach sections along a track: the approach sections that
// follow one another over the adjacency from a given one, to both sides,
// until a section that is no approach section (or none) ends each side.
#include <vector>

#include "recstore/schema.h"

// The approach sections of the chain that holds `section`, in track order
// from one end to the other, the section itself included; empty when
// `section` is no approach section. A side stops at a section it has
// already taken, so that a ring of sections ends where it closes.
std::vector<recstore::DbAddr> SectionChain(recstore::DbAddr section);
