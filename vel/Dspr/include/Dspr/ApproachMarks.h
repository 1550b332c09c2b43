#pragma once
// What the station model asks of the speed warnings beside the span
// table's boundaries (AddSpanBoundary, Dspr/SpanTable.h).
#include <cstdint>
#include <string>

// The text of a station's kilometre position for its title; empty when the
// warnings give none.
std::string KilometreText(int32_t position);
