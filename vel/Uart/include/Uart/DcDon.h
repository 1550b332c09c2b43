#pragma once
// The receive-side converters of the bit-stuffed telesignal frames
// (TS_don) and of a hardware keyboard (KB_don).
#include <cstdint>

#include "Uart/DcBase.h"

// The unstuffing state: after five 1 bits in a row the sender put in one
// extra bit, which the receiver drops; the run goes on across bytes.
struct TsDonState {
  uint8_t input = 0;
  uint8_t inputBits = 0;
  uint8_t output = 0;
  uint8_t outputBits = 0;
  uint8_t ones = 0;
};
// One step: takes input bits until an output byte is whole (true) or the
// input is used up (false).
bool TsDonUnstuff(TsDonState& state);
// The sender's side: `bits` of `data`, most significant first, with a 0
// after every five 1 bits; the stuffed bits, most significant first, padded
// with 0 bits to whole bytes.
int TsDonStuff(const uint8_t* data, int length, uint8_t* out, int room);

class DC_TS_don : public DC_base {
 public:
  explicit DC_TS_don(const ChannelDescription& d) : DC_base(d, 2) {}
  void PutByte(uint8_t byte) override;
  uint8_t NextByte() override { return 0; }
  void Abort() override;
  int BytesMissing(const IO_tstamp_buffer& frame) override;
  void OnTimers(int mask, uint32_t now) override;
  uint8_t Encode(int station, uint8_t kind, const uint8_t* data, int length) override;

 private:
  TsDonState state_;
};

class DC_KB_don : public DC_base {
 public:
  explicit DC_KB_don(const ChannelDescription& d) : DC_base(d, 3) {}
  void PutByte(uint8_t byte) override;
  uint8_t NextByte() override { return 0; }
  void Abort() override {}
  int BytesMissing(const IO_tstamp_buffer&) override { return 1; }
  void OnTimers(int mask, uint32_t now) override;
  uint8_t Encode(int, uint8_t, const uint8_t*, int) override { return 1; }
};
