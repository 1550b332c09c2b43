#pragma once
// The tk converter: short checksummed frames in a half-duplex exchange with
// one-byte answers (5 taken, 6 or 7 refused, 119 filler) and up to five
// sends of each frame.
#include <cstdint>

#include "Uart/DcBase.h"

// The frame's length (20, or the length field of types 12 and 13), its
// checksum over the bytes before the checksum's place, the checksum stored,
// the sum of all its bytes (0 for a sound frame), and whether it is a tk
// container.
int TkFrameLength(const uint8_t* frame);
uint8_t TkFrameChecksum(const uint8_t* frame);
void TkFrameSetChecksum(uint8_t* frame);
uint8_t TkFrameSum(const uint8_t* frame);
bool TkIsContainer(const uint8_t* frame);

class DC_tk : public DC_base {
 public:
  explicit DC_tk(const ChannelDescription& d, uint8_t kind = 1) : DC_base(d, kind), shift_(d.receiveShift) {}

  void PutByte(uint8_t byte) override;
  uint8_t NextByte() override;
  void Abort() override;
  int BytesMissing(const IO_tstamp_buffer& frame) override;
  void PollSend() override;
  void OnTimers(int mask, uint32_t now) override;
  uint8_t Request(int code) override;
  uint8_t Encode(int station, uint8_t kind, const uint8_t* data, int length) override;
  // The answer to the complete received frame: 5 (delivered) or 6.
  uint8_t CheckFrame();

  int Retries() const { return retries_; }

 protected:
  bool HeadSent();
  void SetSending() { SetActive(answerPending_ || sendPending_); }

  int32_t shift_ = 0;
  int retries_ = 0;
  uint8_t answerPending_ = 0;
  uint8_t sendPending_ = 0;
};

// The skps converter: frames start with byte 12, and every good frame is
// answered with a five-byte acknowledgement frame. Queued frames go out
// whole, each by its own length.
class DC_skps : public DC_tk {
 public:
  explicit DC_skps(const ChannelDescription& d) : DC_tk(d, 6) {}

  void PutByte(uint8_t byte) override;
  uint8_t NextByte() override;
  void Abort() override;
  void OnTimers(int mask, uint32_t now) override;
  uint8_t Request(int code) override;
  uint8_t Encode(int station, uint8_t kind, const uint8_t* data, int length) override;
  // Queues the acknowledgement of the frame just received.
  void Acknowledge(const IO_tstamp_buffer& frame);
};
