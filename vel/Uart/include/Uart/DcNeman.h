#pragma once
// The Neman converter: messages of the outside "Неман" workstation framed
// on the line by 7E 80 ... 7E with 7D escapes, a CRC-16/KERMIT added on
// send; and the state message that carries 2-bit object states to it.
#include <cstdint>
#include <deque>
#include <vector>

#include "Uart/DcBase.h"

// CRC-16/KERMIT (reflected 0x1021, start 0, no final step).
uint16_t NemanCrc(const uint8_t* data, int length);

class DC_Neman : public DC_base {
 public:
  explicit DC_Neman(const ChannelDescription& d) : DC_base(d, 12) {}

  // Frames the received bytes by their start sequence and end byte.
  void Feed(int length, const uint8_t* data) override;
  // Only for a converter without the stream flag: bytes framed by the
  // message's own length field (at offset 4).
  void PutByte(uint8_t byte) override;
  uint8_t NextByte() override;
  void Abort() override;
  int BytesMissing(const IO_tstamp_buffer& frame) override;
  // A message of kind 12 whose length field lies within the bytes given;
  // its last two bytes go out as its CRC.
  uint8_t Encode(int station, uint8_t kind, const uint8_t* data, int length) override;

  // Received bytes not yet framed.
  int Pending() const { return static_cast<int>(receive_.size()); }

 private:
  // Takes one frame from the front of the receive buffer; false when no
  // whole frame is there.
  bool TakeFrame();
  std::vector<uint8_t> receive_;
  std::deque<uint8_t> ring_;
  bool overflowLogged_ = false;
};

// The state message of one station: type 1, length, ESR code, first
// object, count, 2-bit states (object n in state byte n / 4, counted from
// object 0), CRC. It lives in one 3072-byte buffer.
class NemanStateMessage {
 public:
  static constexpr int kHead = 14;
  // Starts the message for `station` (a station code, matched against the
  // Neman stations' ESR codes / 10) with objects from `first`; a station
  // that is not a Neman station keeps only type and length.
  void Init(int32_t station, int first);
  // Stores a 2-bit state, growing the message; false (logged once) for an
  // object whose state byte would pass the buffer. An object below the
  // first is an internal failure.
  bool Set(int object, int state);
  int Get(int object) const;
  bool Has(int object) const;

  int Length() const;
  int32_t Esr() const;
  int First() const;
  int Count() const;
  const uint8_t* Data() const { return bytes_; }

 private:
  uint8_t bytes_[kIoBufferSize] = {};
};

// The ESR codes of the Neman stations ([Неман] "Станции": codes apart by
// blanks or commas), read again on every call.
std::vector<int32_t> NemanStations();

// The fields of a message from the outside workstation that its commands
// use: the type (3 a command), the ESR code (offset 38), the text (offset
// 42, up to its NUL, at most 63 characters, never past the message) and the
// route-or-switch field (offset 74, 1 = route or switch). Fields past the
// message's end read 0.
struct NemanCommandMessage {
  uint32_t type = 0;
  int32_t esr = 0;
  char text[64] = {};
  uint16_t kind = 0;
};
NemanCommandMessage NemanReadCommand(const uint8_t* data, int length);

// A message received on a Neman channel, handed on by the exchange step: in
// external-trainer mode a command message (type 3) is executed as a
// telecontrol command of its station (by the ESR code at offset 38, the
// text at 42, the route-or-switch field at 74) and every message gets its
// line "от Неман [n]: ..." on the message bar (n counts the messages from
// 1); the line of a command is written to the error log too, with the
// channel's title, once for each text. 1 handled; 0 outside external-trainer
// mode.
int NemanExecuteCommand(const IO_tstamp_buffer& message);
// [Неман] "Повторные_Команды" (default on: a command that repeats the last
// one is executed again), read with the channel options.
void NemanReadCommandOptions();
// Back to the start: the counter, the last command, the logged texts, the
// repeat option on.
void NemanCommandsReset();
