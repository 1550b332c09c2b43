#include "Uart/DcNeva.h"

#include <bit>

#include "Uart/ChannelSet.h"
#include "Uart/ChannelTicks.h"
#include "Uart/IoManager.h"

DC_Neva::DC_Neva(const ChannelDescription& d, bool imageMode, uint8_t kind)
    : DC_base(d, kind), imageMode_(imageMode && kind == 4 ? 1 : 0) {}

void DC_Neva::PutByte(uint8_t byte) {
  if (!current_ && !BeginFrame(ProtocolKind())) return;
  if (current_->length < 0 || current_->length >= FrameSize()) {
    DropFrame();
    return;
  }
  current_->data[current_->length++] = byte;
  if (current_->length < FrameSize()) {
    SetTimer(perByteTimeout, timerA);
    return;
  }
  UartRelayFrame(*this, *current_, 1);
  DeliverFrame();
  SetTimer(timing2, timerA);
}

uint8_t DC_Neva::NextByte() {
  IO_tstamp_buffer* head = nullptr;
  {
    plat::CsGuard g(sendQueue_.Lock());
    head = sendQueue_.Head();
  }
  if (!head) {
    SetActive(false);
    return 255;
  }
  const uint8_t b = NextQueuedByte();
  if (head->length < FrameSize()) {
    SetActive(true);
    return b;
  }
  // The frame's last byte: a pause follows before the next frame.
  PopHead();
  SetTimer(timing3, timerB);
  SetActive(false);
  return static_cast<uint8_t>(b | 0x80);
}

void DC_Neva::OnTimers(int mask, uint32_t now) {
  if (mask & 1) {
    if (current_ && current_->length > 0 && current_->length < FrameSize()) DropFrame();
    timerA = kNoDeadline;
  }
  if (mask & 2) DC_base::OnTimers(2, now);
}

uint8_t DC_Neva::Encode(int, uint8_t kind, const uint8_t* data, int length) {
  if (kind != ProtocolKind() || !data) return 0;
  IO_tstamp_buffer* frame = AllocFrame();
  if (!frame) return 0;
  ++framesSent;
  if (length == 0) length = UartMessageLength(kind, data, 4);
  if (!frame->fill(kind, data, length, UartGameTime())) {
    IO_manager::Instance().Free(frame);
    return 0;
  }
  QueueFrame(frame);
  return 1;
}

namespace {
void FeedWord(DC_base& c, uint32_t w) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w >> 16),
                            static_cast<uint8_t>(w >> 24)};
  c.Feed(4, bytes);
}

uint32_t Group(const uint8_t* p) { return p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16); }

int Choose(int n, int k) {
  if (k < 0 || k > n) return 0;
  int r = 1;
  for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
  return r;
}
}  // namespace

void UartNetbiosBlockToWords(DC_base& c, const uint8_t* data, int length, int block) {
  if (!data || length <= 0) return;
  if (c.ProtocolKind() == 4) {
    if (length < 3) return;
    uint32_t base = 4u * static_cast<uint32_t>(block) + 1u;
    uint32_t i = 1;
    for (int at = 0; at + 3 <= length; at += 3) {
      const uint32_t d = Group(data + at);
      // Only the first 24 groups of each 40 carry words.
      if (d != 0 && i <= 24) {
        uint32_t w = (((i & 0x1F) | (base << 8)) << 20) | ((d >> 1) & 0xFFFFF);
        w ^= ((2 * base) & 0xE0) << 20;
        FeedWord(c, w);
      }
      if (++i > 40) {
        i = 1;
        ++base;
      }
    }
  } else if (c.ProtocolKind() == 5) {
    if (length <= 2) return;
    const uint32_t base = 4u * static_cast<uint32_t>(block);
    for (int i = 0; i <= 125 && 3 * i + 3 <= length; ++i) {
      const uint32_t d = Group(data + 3 * i);
      if (d != 0) FeedWord(c, ChdcPositionCode(i) | (((base << 12) | (d & 0x1FFFFE)) << 8));
    }
  } else {
    c.Feed(length, data);
  }
}

uint16_t ChdcPositionCode(int index) {
  if (index < 0 || index > 125) return 0;
  int a = index + 1, r = 4;
  uint16_t code = 0;
  for (int bit = 0; bit <= 8 && r > 0; ++bit) {
    const int c = Choose(8 - bit, r - 1);
    if (a <= c) {
      code = static_cast<uint16_t>(code | (1u << bit));
      --r;
    } else {
      a -= c;
    }
  }
  return code;
}

int ChdcPositionIndex(uint16_t code) {
  if ((code & ~0x1FFu) || std::popcount(static_cast<unsigned>(code)) != 4) return -1;
  for (int i = 0; i <= 125; ++i)
    if (ChdcPositionCode(i) == code) return i;
  return -1;
}
