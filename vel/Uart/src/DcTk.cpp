#include "Uart/DcTk.h"

#include <cstring>
#include <thread>

#include "Uart/ChannelTicks.h"
#include "Uart/IoManager.h"

int TkFrameLength(const uint8_t* frame) { return UartTkLength(frame); }

uint8_t TkFrameChecksum(const uint8_t* frame) { return UartTkChecksum(frame, TkFrameLength(frame)); }

void TkFrameSetChecksum(uint8_t* frame) { frame[TkFrameLength(frame) - 1] = TkFrameChecksum(frame); }

uint8_t TkFrameSum(const uint8_t* frame) {
  uint8_t sum = 0;
  for (int i = 0; i < TkFrameLength(frame); ++i) sum = static_cast<uint8_t>(sum + frame[i]);
  return sum;
}

bool TkIsContainer(const uint8_t* frame) {
  return frame[0] == 12 && frame[2] >= 0xE0 && (frame[1] == 255 || frame[1] == 159);
}

int DC_tk::BytesMissing(const IO_tstamp_buffer& frame) {
  if (frame.length < 5) return 5 - frame.length;
  const int missing = TkFrameLength(frame.data) - frame.length;
  return missing < 0 ? 0 : missing;
}

bool DC_tk::HeadSent() {
  plat::CsGuard g(sendQueue_.Lock());
  IO_tstamp_buffer* head = sendQueue_.Head();
  return head && head->length > 0 && BytesMissing(*head) == 0;
}

void DC_tk::PollSend() {
  if (timerB != kNoDeadline || QueueEmpty() || current_) return;
  SetActive(true);
}

uint8_t DC_tk::CheckFrame() {
  IO_tstamp_buffer& f = *current_;
  const int length = TkFrameLength(f.data);
  if (f.length >= length && f.data[length - 1] == TkFrameChecksum(f.data)) {
    UartRelayFrame(*this, f, 1);
    if (shift_ != 0) {
      f.data[1] = static_cast<uint8_t>(f.data[1] + 4 * shift_);
      TkFrameSetChecksum(f.data);
    }
    DeliverFrame();
    return 5;
  }
  CountErrors(1u << kErrReceiveChecksum);
  DropFrame();
  return 6;
}

void DC_tk::PutByte(uint8_t byte) {
  if (current_ && BytesMissing(*current_) > 0) {
    current_->data[current_->length++] = byte;
    const int missing = BytesMissing(*current_);
    if (missing > 0) {
      SetTimer(static_cast<uint32_t>(missing) * perByteTimeout, timerA);
      return;
    }
    SetTimer(timing2, timerA);
    if (streamFlag) {
      // The check and its answer come with the next byte sent.
      answerPending_ = 1;
    } else {
      CheckFrame();
      SetTimer(timing2, timerA);
      if (!sendPending_ && HeadNotStarted()) {
        sendPending_ = 1;
        timerB = kNoDeadline;
      }
      answerPending_ = 0;
    }
    SetSending();
    return;
  }
  if (!current_ && HeadSent() && (byte == 5 || byte == 6 || byte == 7)) {
    if (byte == 5) {
      retries_ = 0;
      PopHead();
      sendPending_ = QueueEmpty() ? 0 : 1;
      ++framesSent;
    } else {
      CountErrors(1u << kErrNegativeAck);
      RewindHead();
      sendPending_ = 1;
    }
    timerB = kNoDeadline;
    SetSending();
    return;
  }
  // A complete frame waiting for its check, and stray answers, take no
  // byte.
  if (current_ || byte == 5 || byte == 6 || byte == 7) {
    SetSending();
    return;
  }
  if ((sendPending_ && !QueueEmpty()) || timerB != kNoDeadline) {
    RewindHead();
    SetTimer(perByteTimeout, timerB);
    sendPending_ = 0;
  }
  if (BeginFrame(1)) {
    current_->data[0] = byte;
    current_->length = 1;
    SetTimer(static_cast<uint32_t>(BytesMissing(*current_)) * perByteTimeout, timerA);
  }
  SetSending();
}

uint8_t DC_tk::NextByte() {
  uint8_t r = 119;
  if (QueueEmpty() || HeadNotStarted() || HeadSent()) {
    if (current_) {
      if (BytesMissing(*current_) > 0) {
        answerPending_ = 0;
        r = 119;
      } else {
        r = CheckFrame();
        SetTimer(timing2, timerA);
        if (!sendPending_ && HeadNotStarted()) {
          sendPending_ = 1;
          timerB = kNoDeadline;
        }
        answerPending_ = 0;
      }
    } else if (HeadNotStarted()) {
      r = NextQueuedByte();
    } else {
      sendPending_ = 0;
      answerPending_ = 0;
      r = 119;
    }
  } else {
    r = NextQueuedByte();
    if (HeadSent()) {
      ++retries_;
      sendPending_ = 0;
      if (streamFlag) {
        // The answer is waited for.
        SetTimer(1200, timerB);
      } else {
        PopHead();
        sendPending_ = QueueEmpty() ? 0 : 1;
        ++framesSent;
        timerB = kNoDeadline;
      }
    }
  }
  SetSending();
  return r;
}

void DC_tk::OnTimers(int mask, uint32_t now) {
  if (mask & 1) {
    if (current_) {
      if (BytesMissing(*current_) > 0)
        DropFrame();
      else
        DeliverFrame();
      SetTimer(timing2, timerA, now);
    } else {
      timerA = kNoDeadline;
    }
  }
  if (mask & 2) {
    timerB = kNoDeadline;
    if (!QueueEmpty()) {
      if (retries_ < 5) {
        RewindHead();
        sendPending_ = 1;
      } else {
        PopHead();
        CountErrors(1u << kErrRetriesOut);
        // The next frame gets its own five sends.
        retries_ = 0;
        if (!QueueEmpty()) {
          RewindHead();
          sendPending_ = 1;
        } else {
          sendPending_ = 0;
        }
      }
    }
    if (current_) {
      sendPending_ = 0;
      SetTimer(perByteTimeout, timerB, now);
    }
  }
  SetSending();
}

void DC_tk::Abort() {
  if (current_) {
    if (BytesMissing(*current_) > 0)
      DropFrame();
    else
      DeliverFrame();
  }
  SetTimer(timing2, timerA);
  answerPending_ = 0;
  if (HeadSent()) {
    RewindHead();
    timerB = kNoDeadline;
    sendPending_ = 1;
  }
  SetSending();
}

uint8_t DC_tk::Encode(int, uint8_t kind, const uint8_t* data, int) {
  if ((kind != 1 && kind != 6) || !data) return 0;
  IO_tstamp_buffer* frame = AllocFrame();
  if (!frame) return 0;
  uint8_t command[20];
  std::memcpy(command, data, sizeof command);
  TkFrameSetChecksum(command);
  if (!frame->fill(1, command, TkFrameLength(command), UartGameTime())) {
    IO_manager::Instance().Free(frame);
    return 0;
  }
  {
    plat::CsGuard g(sendLock_);
    if (QueueEmpty()) sendPending_ = 1;
  }
  std::this_thread::yield();
  QueueFrame(frame);
  return 1;
}

uint8_t DC_tk::Request(int code) {
  uint8_t frame[20] = {13, static_cast<uint8_t>(code), 20};
  return Encode(0, ProtocolKind(), frame, 20);
}

void DC_skps::PutByte(uint8_t byte) {
  if (!current_ || current_->length == 0) {
    // Only byte 12 begins a frame.
    if (byte != 12) return;
    if (!current_ && !BeginFrame(6)) return;
  }
  // A frame is complete at its own length (at most 20 bytes), so the buffer
  // never fills.
  current_->data[current_->length++] = byte;
  if (BytesMissing(*current_) > 0) return;
  if (TkFrameSum(current_->data) == 0) {
    UartRelayFrame(*this, *current_, 6);
    if (streamFlag) Acknowledge(*current_);
    DeliverFrame();
  } else {
    DropFrame();
  }
}

void DC_skps::Acknowledge(const IO_tstamp_buffer& frame) {
  const uint8_t subscriber = frame.data[1];
  const uint8_t checksum = frame.data[TkFrameLength(frame.data) - 1];
  const uint8_t ack[5] = {12, subscriber, 0xE5, checksum,
                          static_cast<uint8_t>(15 - subscriber - checksum)};
  IO_tstamp_buffer* out = AllocFrame();
  if (!out) return;
  if (!out->fill(6, ack, sizeof ack, UartGameTime())) {
    IO_manager::Instance().Free(out);
    return;
  }
  QueueFrame(out);
  answerPending_ = 1;
  SetActive(true);
}

uint8_t DC_skps::NextByte() {
  IO_tstamp_buffer* head = nullptr;
  {
    plat::CsGuard g(sendQueue_.Lock());
    head = sendQueue_.Head();
  }
  uint8_t r = 0;
  if (head) {
    r = NextQueuedByte();
    // Each frame by its own length: a command 20 bytes, an
    // acknowledgement 5.
    if (head->length >= TkFrameLength(head->data)) {
      PopHead();
      ++framesSent;
      answerPending_ = QueueEmpty() ? 0 : 1;
    }
  } else {
    answerPending_ = 0;
  }
  SetSending();
  return r;
}

void DC_skps::Abort() {
  DropFrame();
  answerPending_ = QueueEmpty() ? 0 : 1;
  SetSending();
}

void DC_skps::OnTimers(int mask, uint32_t) {
  if (mask & 1) timerA = kNoDeadline;
  if (mask & 2) timerB = kNoDeadline;
}

uint8_t DC_skps::Encode(int, uint8_t kind, const uint8_t* data, int) {
  // Only frames of the tk family; the 0xEB form has no length of its own
  // here and is refused.
  if (kind != 6 || !data || data[0] != 12) return 0;
  uint8_t command[20];
  std::memcpy(command, data, sizeof command);
  TkFrameSetChecksum(command);
  IO_tstamp_buffer* frame = AllocFrame();
  if (!frame) return 0;
  if (!frame->fill(6, command, UartMessageLength(6, command, sizeof command), UartGameTime())) {
    IO_manager::Instance().Free(frame);
    return 0;
  }
  QueueFrame(frame);
  answerPending_ = 1;
  SetActive(true);
  return 1;
}

uint8_t DC_skps::Request(int code) {
  uint8_t frame[20] = {12, static_cast<uint8_t>(code), 0xC5};
  return Encode(0, ProtocolKind(), frame, 5);
}
