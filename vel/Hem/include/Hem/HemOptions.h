#pragma once
// The named bits of the graph's two option words and where they are kept:
// one text value per bit, "1" set and "0" clear, under the machine key
// "SOFTWARE\Ambrin\VEL\HEM\Options". Only the first character of a value is
// read. Bits without a name (the rubber band's zoom, the kinds the display
// filter reads) are never stored.
#include <cstdint>
#include <span>

struct HemOptionName {
  uint32_t bit;
  const char* name;
};

// In storage order: the bits of the first word, then of the second.
std::span<const HemOptionName> HemModeOptionNames();
std::span<const HemOptionName> HemShowOptionNames();

inline constexpr const char* kHemOptionsKey = "SOFTWARE\\Ambrin\\VEL\\HEM\\Options";
