#pragma once
// The span records of the speed warnings that name a track object.
#include <cstdint>

int CountSpanRecordsOfObject(uint32_t object);
