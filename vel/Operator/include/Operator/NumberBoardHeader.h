#pragma once
// The header of a number board's painting record in the station data, as
// the number-board objects read it before their own data (little-endian,
// packed): int32, int32 count (at least 1), int32, int32, int32 text length
// n, n bytes of text (no terminator), int32, int32; 28 + n bytes.
#include <cstdint>
#include <string>

#include "qzlib/ByteImage.h"

struct NumberBoardHeader {
  int32_t first = 0;
  int32_t count = 0;
  int32_t third = 0;
  int32_t fourth = 0;
  std::string text;
  int32_t afterText = 0;
  int32_t last = 0;
};

// Reads the header at the reader's position and moves past it; adds its
// length to `counter` and returns it. A header cut short, or a text length
// that is negative or longer than the bytes left, reads nothing past the
// end: the reader is marked bad and 0 returned. A count below 1 in a whole
// header is an impossible state of the program's own data (the fatal
// stop); `count` of the result lets a caller of outside bytes look first.
int32_t ReadNumberBoardHeader(qz::ByteReader& in, int32_t& counter, NumberBoardHeader* header = nullptr);
// The header's fields without the count check, for the caller that must
// look before; false (nothing moved) when the bytes do not hold one.
bool PeekNumberBoardHeader(const qz::ByteReader& in, NumberBoardHeader& header);
