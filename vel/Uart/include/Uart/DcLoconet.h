#pragma once
// The LocoNet channel (protocol kind 13): the message format and the
// converter that cuts the port's byte stream into messages and sends the
// messages the program builds. What a received message means belongs to
// the layout (vel/Layout), which hands its handler to the channel layer at
// start-up; the exchange step calls it on the GUI thread.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "Uart/DcBase.h"

inline constexpr int kLocoNetProtocol = 13;
inline constexpr int kLocoNetMessageMax = 127;

// One LocoNet message: byte 0 is the opcode, the only byte with bit 7 set;
// the last byte is the checksum, NOT of the XOR of the bytes before it.
struct LocoNetMessage {
  uint8_t data[kLocoNetMessageMax] = {};
  int32_t length = 0;

  // The message of the opcode in bytes[0] with its checksum: the length
  // follows from the opcode (and byte 1 of a variable-length one); the
  // bytes given are copied as far as the length goes, the rest stay 0. A
  // count of 0 or less, or no bytes, gives the empty message.
  static LocoNetMessage Build(const uint8_t* bytes, int count);
  static LocoNetMessage Build(std::initializer_list<uint8_t> bytes);
  // The bytes of a received buffer as they stand (at most 127).
  static LocoNetMessage FromBuffer(const IO_tstamp_buffer& buffer);

  // 0 for no opcode (or an empty message), 2, 4 or 6 by the opcode's
  // class, byte 1 for 0xE0-0xFF (0 when below 7; 127 while only the opcode
  // is held).
  uint8_t ExpectedLength() const;
  bool IsComplete() const { return length >= ExpectedLength(); }
  // A known opcode, the length reached, the checksum right and no other
  // byte with bit 7.
  bool IsValid() const;
};

// The checksum of the `count` bytes before it.
uint8_t LocoNetChecksum(const uint8_t* data, int count);
// One of the 24 opcodes the program knows.
bool LocoNetIsOpcode(uint8_t byte);

// Writes the message's dump line with the prefix to the debug trace when
// [отладка] "loconet_распечатка" is on ("<      " received, ">" sent).
void LocoNetTrace(const char* prefix, const IO_tstamp_buffer& buffer);

// The layout's handler of a received message (GUI thread): whether it was
// dispatched. Set once by the layout's start-up.
using LocoNetReceiver = bool (*)(const LocoNetMessage& message);
void SetLocoNetReceiver(LocoNetReceiver receiver);
// The exchange step's handling of a received kind-13 buffer: the message
// to the layout's handler; false without one.
bool UartLocoNetReceived(const IO_tstamp_buffer& buffer);

// The first converter built while [отладка] "диагностика_loconet" is on
// makes the LocoNet diagnostic log (Uart/LocoNetLog.h), which every message
// received whole or queued for sending then enters; destroying any
// converter ends the log.
class DC_loconet : public DC_base {
 public:
  explicit DC_loconet(const ChannelDescription& d, uint8_t kind = kLocoNetProtocol);
  ~DC_loconet() override;
  void PutByte(uint8_t byte) override;
  uint8_t NextByte() override;
  void Abort() override;
  int BytesMissing(const IO_tstamp_buffer& frame) override;
  // A message of kind 13 (`count` bytes; a raw frame, station -73, by its
  // own length); false for another kind, a count of 0, a message longer
  // than LocoNet allows or no free buffer.
  uint8_t Encode(int station, uint8_t kind, const uint8_t* data, int count) override;
};
