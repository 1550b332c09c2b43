#pragma once
// The panel-table channel (protocol kind 14): the line to the input and
// output modules of a Tarnix panel. The program is the line's master: it
// sends one request frame at a time and waits for its answer (10000 ms,
// then the request goes again). What an answer means belongs to the panel
// devices (vel/Layout), which hand their handler to the channel layer at
// start-up; the exchange step calls it on the GUI thread, so that the
// modules' images and button states stay on one thread.
#include <cstdint>
#include <string>

#include "Uart/DcLoconet.h"

inline constexpr int kPanelProtocol = 14;
inline constexpr int kPanelFrameMax = 20;
// The time an answer may take before the request is repeated.
inline constexpr uint32_t kPanelAnswerTimeoutMs = 10000;

// Panel frame types (byte 2).
enum : uint8_t {
  kPanelAnswer = 0,
  kPanelPoll = 3,
  kPanelLampBits = 4,
  kPanelBlinkBits = 5,
  kPanelType12 = 12,
};

// One frame of 4 or 20 bytes: address, count (2 or 18), type, data, and
// the 8-bit sum of the bytes before it.
struct PanelFrame {
  uint8_t data[kPanelFrameMax] = {};
  int32_t length = 0;

  // min(count, 20) bytes; with byte 1 equal to 2 or 18 the checksum is
  // written after the count's bytes and the length is byte 1 + 2.
  static PanelFrame Build(const uint8_t* bytes, int count);
  // At most the first 20 bytes of a received buffer.
  static PanelFrame FromBuffer(const IO_tstamp_buffer& buffer);
  // 2 while fewer than 2 bytes are held, else byte 1 + 2.
  int ExpectedLength() const;
  // A known type and either 4 bytes with count 2 or 20 bytes with count
  // 18, each with its right checksum.
  bool IsValid() const;
};

// The address of a module number of a panel description (10..13, 20..23,
// 30..33 name 8..11, 16..19, 24..27); -1 for another number.
int PanelModuleAddress(uint32_t number);

// The 8-bit sum of `count` bytes.
uint8_t PanelChecksum(const uint8_t* data, int count);

// Hands a valid frame to the first channel of kind 14; false for an
// invalid frame or without such a channel.
bool PanelSend(const PanelFrame& frame);
// The operator's typed frame: numbers 0..255 separated by blanks (at most
// 20 are taken), the checksum added; an invalid frame is shown in the box
// "Команда для пульт-табло" and not sent.
void PanelCommand(const std::string& text);
// The frame's dump line with the prefix when [отладка] "loconet_распечатка"
// is on.
void PanelTrace(const char* prefix, const PanelFrame& frame);

// The panel devices' handler of a received valid frame (GUI thread). Set
// once by the layout's start-up.
using PanelReceiver = void (*)(const PanelFrame& frame);
void SetPanelReceiver(PanelReceiver receiver);
// The exchange step's handling of a received kind-14 buffer: a valid frame
// goes to the handler; false for an invalid one (a frame passed on at the
// receive time-out) or without a handler.
bool UartPanelReceived(const IO_tstamp_buffer& buffer);

class DC_pult : public DC_loconet {
 public:
  explicit DC_pult(const ChannelDescription& d) : DC_loconet(d, kPanelProtocol) {}
  void PutByte(uint8_t byte) override;
  uint8_t NextByte() override;
  void PollSend() override;
  int BytesMissing(const IO_tstamp_buffer& frame) override;
  void OnTimers(int mask, uint32_t now) override;
  // A frame of kind 14 (`count` bytes; a raw frame, station -73, by its own
  // expected length); false for another kind, a count outside 1..20 or no
  // free buffer.
  uint8_t Encode(int station, uint8_t kind, const uint8_t* data, int count) override;

  // The request sent and not yet answered (length 0: none).
  PanelFrame Outstanding();

 private:
  // The queue's head becomes the outstanding request and goes out; under
  // the queue lock.
  void SendHead(const char* prefix);
  bool QueueCopy(const PanelFrame& frame, bool atHead);

  // Changed only under the queue lock.
  PanelFrame outstanding_;
};
