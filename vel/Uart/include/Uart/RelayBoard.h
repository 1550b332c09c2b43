#pragma once
// The relay boards a Trakt point reports: which are fitted, which work, and
// their output and input bits, as the fixed table of 18 rows that the
// traction configuration window shows.
#include <cstdint>

inline constexpr int kRelayBoardRows = 18;
inline constexpr int kRelayBoardCells = 16;

// Row cells: 0 the row's number (0: unused), 1 the board's bit if fitted,
// 2 its bit if fitted and working, 3-12 the bit cells (position 1..10 of a
// set bit, else 0), 13 the board's name as 1 + its index (0: none, see
// `RelayBoardName`), 14 and 15 its bit in masks A and B.
struct RelayBoardTable {
  int32_t cells[kRelayBoardRows][kRelayBoardCells] = {};
};

// The name of a board (cell 13 of its row), blank-padded; empty for 0 or
// an unknown value.
const char* RelayBoardName(int32_t cell);

// Builds the table from a report of `size` bytes (total length, fitted,
// working, masks A and B, then the data bytes). Only the bytes the report
// holds are read. False when the input bits needed rows past the table's
// last: those are not written (the cut is logged once).
bool RelayBoardStatusTable(const uint8_t* report, int size, RelayBoardTable& table);
