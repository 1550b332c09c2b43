#pragma once
// What the movement engine asks the train-movement observers when a head
// steps onto the next section.
#include <cstdint>

// How many passing points of its station the observers count the section
// as (0: none).
int PassingPointCount(uint32_t section);
// The direction of travel from one haul section to the next: 1 or 2, 0 when
// unknown.
int HaulDirectionBetween(uint32_t from, uint32_t to);
