#include "Uart/DcDon.h"

#include "Uart/ChannelTicks.h"
#include "Uart/IoManager.h"

bool TsDonUnstuff(TsDonState& s) {
  while (s.outputBits < 8 && s.inputBits > 0) {
    const uint8_t bit = static_cast<uint8_t>(s.input >> 7);
    if (s.ones < 5) {
      s.output = static_cast<uint8_t>((s.output << 1) | bit);
      ++s.outputBits;
      s.ones = bit ? static_cast<uint8_t>(s.ones + 1) : 0;
    } else {
      // The stuffed bit after five 1 bits.
      s.ones = 0;
    }
    s.input = static_cast<uint8_t>(s.input << 1);
    --s.inputBits;
  }
  return s.outputBits == 8;
}

int TsDonStuff(const uint8_t* data, int length, uint8_t* out, int room) {
  int bits = 0, ones = 0;
  auto put = [&](int bit) {
    if (bits / 8 >= room) return false;
    if (bits % 8 == 0) out[bits / 8] = 0;
    if (bit) out[bits / 8] = static_cast<uint8_t>(out[bits / 8] | (0x80 >> (bits % 8)));
    ++bits;
    return true;
  };
  for (int i = 0; i < length; ++i)
    for (int b = 7; b >= 0; --b) {
      const int bit = (data[i] >> b) & 1;
      if (!put(bit)) return -1;
      ones = bit ? ones + 1 : 0;
      if (ones == 5) {
        if (!put(0)) return -1;
        ones = 0;
      }
    }
  return (bits + 7) / 8;
}

int DC_TS_don::BytesMissing(const IO_tstamp_buffer& frame) {
  if (frame.length < 4) return 4 - frame.length;
  return 4 + (frame.data[2] & 0x0F) - frame.length;
}

void DC_TS_don::PutByte(uint8_t byte) {
  if (!current_) {
    if (byte != 0xC1 || !BeginFrame(2)) return;
    state_ = TsDonState();
    current_->data[0] = 0xC1;
    current_->length = 1;
  } else {
    state_.input = byte;
    state_.inputBits = 8;
    while (state_.inputBits > 0 && BytesMissing(*current_) > 0) {
      if (!TsDonUnstuff(state_)) break;
      // Never past the frame's own length, whatever bits are left.
      current_->data[current_->length++] = state_.output;
      state_.output = 0;
      state_.outputBits = 0;
    }
    if (BytesMissing(*current_) <= 0) {
      DeliverFrame();
      timerA = kNoDeadline;
      return;
    }
  }
  SetTimer(static_cast<uint32_t>(BytesMissing(*current_)) * perByteTimeout, timerA);
}

void DC_TS_don::Abort() {
  DropFrame();
  timerA = kNoDeadline;
  if (!QueueEmpty()) {
    RewindHead();
    SetActive(true);
    SetTimer(timing2, timerB);
  }
}

void DC_TS_don::OnTimers(int mask, uint32_t) {
  if (mask & 1) {
    DropFrame();
    timerA = kNoDeadline;
  }
  if (mask & 2) {
    RewindHead();
    SetActive(!QueueEmpty());
    timerB = kNoDeadline;
  }
}

uint8_t DC_TS_don::Encode(int, uint8_t kind, const uint8_t* data, int length) {
  if (kind != 2 || !data) return 0;
  IO_tstamp_buffer* frame = AllocFrame();
  if (!frame) return 0;
  const int size = UartMessageLength(2, data, length > 0 ? length : 5);
  if (!frame->fill(2, data, size, UartGameTime())) {
    IO_manager::Instance().Free(frame);
    return 0;
  }
  QueueFrame(frame);
  return 1;
}

void DC_KB_don::PutByte(uint8_t byte) {
  if (!current_ && !BeginFrame(3)) return;
  current_->data[0] = byte;
  current_->length = 1;
  DeliverFrame();
  timerA = kNoDeadline;
}

void DC_KB_don::OnTimers(int mask, uint32_t) {
  if ((mask & 1) && current_) DeliverFrame();
  if (mask & 1) timerA = kNoDeadline;
}
