// The LocoNet message format and the converter of protocol kind 13.
#include "Uart/DcLoconet.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Uart/ChannelTicks.h"
#include "Uart/LocoNetLog.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"

namespace {

constexpr uint8_t kOpcodes[] = {0x81, 0x82, 0x83, 0x85, 0xA0, 0xA1, 0xA2, 0xB0, 0xB1, 0xB2, 0xB4, 0xB5,
                                0xB6, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBF, 0xE5, 0xE7, 0xED, 0xEF};
static_assert(sizeof kOpcodes == 24);

// The length a message starting with these bytes has: byte 1 is looked at
// only for the variable-length class and only when it is held.
uint8_t LengthOf(const uint8_t* data, int held) {
  if (held <= 0) return 0;
  const uint8_t op = data[0];
  if (op < 0x80) return 0;
  if (op < 0xA0) return 2;
  if (op < 0xC0) return 4;
  if (op < 0xE0) return 6;
  if (held < 2) return kLocoNetMessageMax;
  return data[1] >= 7 ? data[1] : 0;
}

std::atomic<LocoNetReceiver> g_receiver{nullptr};

}  // namespace

uint8_t LocoNetChecksum(const uint8_t* data, int count) {
  uint8_t x = 0;
  for (int i = 0; i < count; ++i) x ^= data[i];
  return static_cast<uint8_t>(~x);
}

bool LocoNetIsOpcode(uint8_t byte) { return std::find(std::begin(kOpcodes), std::end(kOpcodes), byte) != std::end(kOpcodes); }

LocoNetMessage LocoNetMessage::Build(const uint8_t* bytes, int count) {
  LocoNetMessage m;
  if (!bytes || count <= 0) return m;
  count = std::min(count, kLocoNetMessageMax);
  m.length = LengthOf(bytes, count);
  std::memcpy(m.data, bytes, static_cast<size_t>(std::min<int>(m.length, count)));
  if (m.length > 1) m.data[m.length - 1] = LocoNetChecksum(m.data, m.length - 1);
  return m;
}

LocoNetMessage LocoNetMessage::Build(std::initializer_list<uint8_t> bytes) {
  return Build(bytes.begin(), static_cast<int>(bytes.size()));
}

LocoNetMessage LocoNetMessage::FromBuffer(const IO_tstamp_buffer& buffer) {
  LocoNetMessage m;
  m.length = std::clamp(buffer.length, 0, kLocoNetMessageMax);
  std::memcpy(m.data, buffer.data, static_cast<size_t>(m.length));
  return m;
}

uint8_t LocoNetMessage::ExpectedLength() const { return LengthOf(data, length); }

bool LocoNetMessage::IsValid() const {
  if (length <= 1 || length > kLocoNetMessageMax || !LocoNetIsOpcode(data[0])) return false;
  if (length < ExpectedLength()) return false;
  if (data[length - 1] != LocoNetChecksum(data, length - 1)) return false;
  for (int i = 1; i < length; ++i)
    if (data[i] & 0x80) return false;
  return true;
}

void LocoNetTrace(const char* prefix, const IO_tstamp_buffer& buffer) {
  if (ProfileFilePath().empty() || !ProfileReadBool("отладка", "loconet_распечатка", false)) return;
  std::string line;
  UartTimeStampText(buffer, line, "", false);
  DebugTrace().Print(std::string(prefix) + line);
  DebugTrace().SetImmediate(true);
}

void SetLocoNetReceiver(LocoNetReceiver receiver) { g_receiver.store(receiver); }

bool UartLocoNetReceived(const IO_tstamp_buffer& buffer) {
  const LocoNetReceiver receiver = g_receiver.load();
  return receiver != nullptr && receiver(LocoNetMessage::FromBuffer(buffer));
}

DC_loconet::DC_loconet(const ChannelDescription& d, uint8_t kind) : DC_base(d, kind) {
  if (!ProfileFilePath().empty() && ProfileReadBool("отладка", "диагностика_loconet", false)) LocoNetLogCreate();
}

DC_loconet::~DC_loconet() { LocoNetLogDestroy(); }

void DC_loconet::PutByte(uint8_t byte) {
  if (LocoNetIsOpcode(byte)) {
    if (current_) {
      if (LocoNetMessage::FromBuffer(*current_).IsValid())
        DeliverFrame();
      else
        DropFrame();
    }
    timerA = kNoDeadline;
    if (!BeginFrame(kLocoNetProtocol)) return;
    current_->data[0] = byte;
    current_->length = 1;
    current_->timeStamp = UartGameTime();
  } else {
    if (!current_) {
      timerA = kNoDeadline;
      return;
    }
    // A message never grows past LocoNet's longest: the expected length is
    // at most 127 once byte 1 is held.
    if (current_->length >= kLocoNetMessageMax) {
      DropFrame();
      timerA = kNoDeadline;
      return;
    }
    current_->data[current_->length++] = byte;
    if (LocoNetMessage::FromBuffer(*current_).IsComplete()) {
      LocoNetLogAdd(*current_, kLocoNetLogReceived);
      LocoNetTrace("<      ", *current_);
      UartRelayFrame(*this, *current_, kLocoNetProtocol);
      DeliverFrame();
      timerA = kNoDeadline;
      return;
    }
  }
  SetTimer(perByteTimeout, timerA);
}

uint8_t DC_loconet::NextByte() {
  IO_tstamp_buffer* head = nullptr;
  {
    plat::CsGuard g(sendQueue_.Lock());
    head = sendQueue_.Head();
  }
  if (!head) {
    SetActive(false);
    return 0;
  }
  const uint8_t b = NextQueuedByte();
  if (head->length < head->spare) return b;
  SetActive(false);
  PopHead();
  SetTimer(1, timerB);
  ++framesSent;
  return b;
}

void DC_loconet::Abort() {
  DropFrame();
  timerA = kNoDeadline;
  if (!QueueEmpty()) {
    RewindHead();
    // The retry interval of kind 13 is 0: timer B stays unarmed and the
    // head goes again at once.
    SetActive(true);
  }
}

int DC_loconet::BytesMissing(const IO_tstamp_buffer& frame) {
  return LocoNetMessage::FromBuffer(frame).IsComplete() ? 0 : 1;
}

uint8_t DC_loconet::Encode(int station, uint8_t kind, const uint8_t* data, int count) {
  if (kind != kLocoNetProtocol || !data) return 0;
  if (station == kRawFrameStation) {
    // Only the bytes the message says it has are read.
    const uint8_t held = data[0] >= 0xE0 ? 2 : 1;
    count = LengthOf(data, held);
  }
  if (count <= 0 || count > kLocoNetMessageMax) return 0;
  IO_tstamp_buffer* frame = AllocFrame();
  if (!frame) return 0;
  if (!frame->fill(kLocoNetProtocol, data, count, UartGameTime())) {
    IO_manager::Instance().Free(frame);
    return 0;
  }
  frame->spare = static_cast<uint8_t>(count);
  LocoNetLogAdd(*frame, kLocoNetLogSent);
  LocoNetTrace(">", *frame);
  {
    plat::CsGuard g(sendLock_);
    QueueFrame(frame);
  }
  PollSend();
  return 1;
}
