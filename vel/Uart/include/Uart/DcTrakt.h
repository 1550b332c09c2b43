#pragma once
// The Trakt converter: frames of remote controlled points, framed by their
// own length field and checked by their CRC, telecontrol command frames
// built from the model's commands, raw frames passed through, datagrams
// optionally scrambled with the peer's address; and the process-wide Trakt
// addressing and command gate it uses.
#include <atomic>
#include <cstdint>

#include "Uart/DcBase.h"

inline constexpr uint16_t kTraktCommandType = 0x0505;
inline constexpr uint16_t kTraktTelesignalType = 0x0514;
inline constexpr int kTraktCommandSize = 32;

// Rereads [Тракт] "отправитель" (default "0x777", -1 unset) and the
// "адресКП_<n>" addresses of the stations; the frame numbers start afresh
// for the new addresses.
void TraktLoadAddresses();
// The own address, or -1 when unset.
int32_t TraktOwnAddress();
// The Trakt address of a station, or `defaultAddress` when it has none.
int32_t TraktStationAddress(int32_t station, int32_t defaultAddress);

// Sets the frame's id from the counter of its (sender, type): the first use
// of a pair gives ((sender + 1) x (type + 1)) mod 256, each later one the
// next number.
void TraktFrameSetId(uint8_t* frame);
// Copies 4 or 8 bytes to offset 18 (other sizes copy nothing), then sets
// the id and the CRC. The frame holds at least its length field's bytes.
void TraktFrameSetData(uint8_t* frame, const uint8_t* data, int size);
// Copies `size` bytes to offset 14; more than 242 is an internal failure.
void TraktFrameSetPayload(uint8_t* frame, const uint8_t* data, int size);

// The low 18 bits of a command word in reverse order (bit i to bit 17 - i).
uint32_t TraktReverseCommandBits(uint32_t word);

// The command gate: with paced commands, a telesignal frame whose gate
// value lies strictly between the bounds opens it and one outside closes
// it. Shared with the datagram threads.
struct TraktCommandGate {
  std::atomic<uint8_t> off{1};
  std::atomic<uint8_t> open{1};
  std::atomic<int> lo{1};
  std::atomic<int> hi{10};
};
TraktCommandGate& TraktGate();
// Paced commands on or off, with the bounds of `text` ("вкл 1-10": the
// first two numbers); bounds missing or with lo >= hi are 1 and 10.
void MinskCommandsSetup(bool enabled, const char* text);
// Reads [управление] "Команды_Минск" into the gate.
void MinskCommandsRead();

class DC_Trakt : public DC_base {
 public:
  // `externalTrainer`: commands are queued as the model gives them.
  DC_Trakt(const ChannelDescription& description, bool externalTrainer);

  void PutByte(uint8_t byte) override;
  uint8_t NextByte() override;
  void Abort() override;
  int BytesMissing(const IO_tstamp_buffer& frame) override;
  uint8_t Encode(int station, uint8_t kind, const uint8_t* data, int length) override;
  void Scramble(uint32_t key, int length, uint8_t* data) override;

  // Opens or closes the gate on a received telesignal frame.
  void GateWatch(const IO_tstamp_buffer& frame, uint32_t now);

  uint8_t scramble = 0;

 private:
  // The stream's test of the frame held: good (complete, CRC right), or the
  // number of bytes to drop from its front (0: wait for more).
  bool Resynchronise(IO_tstamp_buffer& frame, int& drop);
  uint8_t externalTrainer_ = 0;
};
