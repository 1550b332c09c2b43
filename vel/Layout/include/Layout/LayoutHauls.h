#pragma once
// What the station model calls of the layout binding.
#include <cstdint>

// Generates the haul objects of the layout description (after the objects
// are loaded).
void GenerateHauls();
// Hands a state to the layout element bound to a model-memory index.
void SetLayoutBindingState(int32_t index, uint8_t state);
// The value the binding of an index holds now (0 when none).
uint8_t LayoutBindingValue(int32_t index);
