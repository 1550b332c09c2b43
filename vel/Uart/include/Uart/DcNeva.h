#pragma once
// The Neva and Chdc converters: four-byte telesignal and telecontrol words
// (the last byte of every frame sent with bit 7 set), or, for a Neva
// channel that plays the field side for an outside trainer, 480-byte
// telesignal images.
#include <cstdint>

#include "Uart/DcBase.h"

class DC_Neva : public DC_base {
 public:
  // `imageMode`: the channel carries telesignal images (never for Chdc).
  DC_Neva(const ChannelDescription& description, bool imageMode, uint8_t kind = 4);

  void PutByte(uint8_t byte) override;
  uint8_t NextByte() override;
  void Abort() override {}
  int BytesMissing(const IO_tstamp_buffer& frame) override { return FrameSize() - frame.length; }
  // A frame still incomplete when the gap after its last byte ran out is
  // dropped, so that one lost byte does not shift every later word.
  void OnTimers(int mask, uint32_t now) override;
  uint8_t Encode(int station, uint8_t kind, const uint8_t* data, int length) override;

  int FrameSize() const { return imageMode_ ? 480 : 4; }
  bool ImageMode() const { return imageMode_ != 0; }

 private:
  uint8_t imageMode_ = 0;
};

class DC_Chdc : public DC_Neva {
 public:
  explicit DC_Chdc(const ChannelDescription& description) : DC_Neva(description, false, 5) {}
};

// A NetBIOS message of 3-byte groups from block `block` as the converter's
// four-byte words (any other converter takes the message unchanged).
void UartNetbiosBlockToWords(DC_base& converter, const uint8_t* data, int length, int block);

// The `index`-th (0..125) nine-bit code with exactly four bits set, and the
// index of a code (-1 for one without exactly four bits within bits 0-8).
uint16_t ChdcPositionCode(int index);
int ChdcPositionIndex(uint16_t code);
