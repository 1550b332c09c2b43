#pragma once
// The outside train-graph client of the workstation's TS/TK server: takes
// the TS frames the workstation sends, checks both sums of each and answers
// a good one with its TK receipt.
//
// TS frame (little-endian): 'T' 'S', number (4), ESR code (4), date and
// time (9), data length n (2), the sum of bytes 0..20, n data bytes, the
// sum of the data bytes. TK: 'T' 'K', the number (4), four zero bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

struct TsFrame {
  uint32_t number = 0;
  int32_t station = 0;
  std::vector<uint8_t> data;
  bool sumsRight = false;
};

// Takes the first frame out of `input` into `frame`: bytes before a 'T'
// 'S' are dropped. False while the frame's bytes have not all come.
bool TakeTsFrame(std::vector<uint8_t>& input, TsFrame& frame);
// The TK receipt of a frame's number.
std::vector<uint8_t> TkReceipt(uint32_t number);
