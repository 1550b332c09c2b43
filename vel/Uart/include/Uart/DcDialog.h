#pragma once
// The Dialog converter: messages of the outside train-information system,
// framed by their own header, and the train-information packet.
#include <cstdint>
#include <string>
#include <vector>

#include "Uart/DcBase.h"

// The length that `n` received bytes of `message` must reach: 54 before
// the head is in; a train-information packet (0xFE01) 54 + 36 x its count;
// a message of first value 2 its 72-byte head, then byte 2 records of byte
// 3 bytes; any other 0 (complete as received). A length the header claims
// beyond a buffer, or a negative count, answers -1: the message is damaged.
int DialogMessageLength(const uint8_t* message, int n);

class DC_Dialog : public DC_base {
 public:
  explicit DC_Dialog(const ChannelDescription& d) : DC_base(d, 10) {}
  void PutByte(uint8_t byte) override;
  uint8_t NextByte() override;
  void Abort() override {}
  int BytesMissing(const IO_tstamp_buffer& frame) override;
  uint8_t Encode(int station, uint8_t kind, const uint8_t* data, int length) override;
};

// The text lines of a train-information packet for the channel log, at game
// time `seconds`.
std::vector<std::string> DialogPacketDump(const uint8_t* packet, int length, uint32_t seconds);
