#include "Uart/DcNeman.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "Uart/ChannelExchange.h"
#include "Uart/ChannelRecord.h"
#include "Uart/ChannelSet.h"
#include "Uart/ChannelTicks.h"
#include "Uart/FieldPartners.h"
#include "Uart/IoManager.h"
#include "qzlib/ByteImage.h"
#include "qzlib/crc.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"

namespace {
constexpr uint8_t kFlag = 0x7E;
constexpr uint8_t kStart2 = 0x80;
constexpr uint8_t kEscape = 0x7D;
// A receive buffer this full without an end byte holds no frame worth
// waiting for.
constexpr size_t kReceiveBound = 2 * kIoBufferSize;

// What a game has logged of its state messages: a station too big for its
// message is told once in a game, not once for each of its objects.
struct NemanGameLog {
  std::atomic<bool> stateOverflow{false};
  // The command intake (GUI thread): the messages counted from 1, the last
  // command executed or refused as a repeat and its priority, the texts
  // already written to the error log, and [Неман] "Повторные_Команды".
  int32_t commands = 0;
  bool hasLast = false;
  UartTuRecord last{};
  int lastPriority = 0;
  std::set<std::string> logged;
  bool repeats = true;
};
constinit const GameSlot<NemanGameLog> kNemanGameLogSlot("neman log");

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}
int32_t Le32s(const uint8_t* p) {
  return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
}
}  // namespace

uint16_t NemanCrc(const uint8_t* data, int length) {
  return length > 0 && data ? Crc16Reflected(data, static_cast<size_t>(length), 0) : 0;
}

void DC_Neman::Feed(int length, const uint8_t* data) {
  if (length <= 0 || !data) return;
  CountReceived(length);
  receive_.insert(receive_.end(), data, data + length);
  while (receive_.size() > 3) {
    if (receive_[0] != kFlag || receive_[1] != kStart2) {
      // Garbage before a start sequence, byte by byte.
      const auto next = std::find(receive_.begin() + 1, receive_.end(), kFlag);
      receive_.erase(receive_.begin(), next);
      continue;
    }
    if (!TakeFrame()) break;
  }
}

bool DC_Neman::TakeFrame() {
  const auto end = std::find(receive_.begin() + 2, receive_.end(), kFlag);
  if (end == receive_.end()) {
    if (receive_.size() > kReceiveBound) {
      // No end byte in twice a buffer: empty up to the next start sequence.
      if (!overflowLogged_)
        LogError("Канал %s: %d байт без конца посылки Неман отброшены", Title(), static_cast<int>(receive_.size()));
      overflowLogged_ = true;
      auto at = receive_.begin() + 1;
      while (at != receive_.end() && !(*at == kFlag && at + 1 != receive_.end() && at[1] == kStart2)) ++at;
      // A flag at the very end may begin the next start sequence.
      if (at == receive_.end() && receive_.back() == kFlag) --at;
      receive_.erase(receive_.begin(), at);
      return receive_.size() > 3;
    }
    return false;
  }
  if (!BeginFrame(12)) return false;
  IO_tstamp_buffer& f = *current_;
  int n = 0;
  bool tooLong = false;
  for (auto at = receive_.begin() + 2; at != end; ++at) {
    uint8_t b = *at;
    if (b == kEscape) {
      // An escape not followed by one of its two codes is dropped.
      if (at + 1 == end || (at[1] != 0x5E && at[1] != 0x5D)) continue;
      ++at;
      b = *at == 0x5E ? kFlag : kEscape;
    }
    if (n >= kIoBufferSize) {
      tooLong = true;
      break;
    }
    f.data[n++] = b;
  }
  receive_.erase(receive_.begin(), end + 1);
  if (n == 0 || tooLong) {
    // Nothing a message can be: the frame is dropped, never handed on.
    LogError("IO_tstamp_buffer::fill - bad size (+dmp)");
    DropFrame();
    return true;
  }
  f.length = n;
  f.timeStamp = UartGameTime();
  UartRelayFrame(*this, f, f.kind);
  DeliverFrame();
  return true;
}

int DC_Neman::BytesMissing(const IO_tstamp_buffer& frame) {
  const int n = frame.length;
  if (n < 6) return 6 - n;
  return std::max(0, Le16(frame.data + 4) - n);
}

void DC_Neman::PutByte(uint8_t byte) {
  if (streamFlag) SystemFailureAt("\"недопустимое использование\"", "uart_dc", 1628);
  if (!current_ && !BeginFrame(12)) return;
  if (current_->length < 0 || current_->length >= kIoBufferSize) {
    DropFrame();
    return;
  }
  current_->data[current_->length++] = byte;
  if (current_->length >= 6) {
    const int length = Le16(current_->data + 4);
    // A length no message can have is never waited for.
    if (length < 6 || length > kIoBufferSize) {
      CountErrors(1u << kErrReceiveChecksum);
      DropFrame();
      timerA = kNoDeadline;
      return;
    }
  }
  const int missing = BytesMissing(*current_);
  if (missing > 0) {
    SetTimer(static_cast<uint32_t>(missing) * perByteTimeout, timerA);
    return;
  }
  UartRelayFrame(*this, *current_, current_->kind);
  DeliverFrame();
  timerA = kNoDeadline;
}

uint8_t DC_Neman::NextByte() {
  if (ring_.empty()) {
    IO_tstamp_buffer* head = nullptr;
    {
      plat::CsGuard g(sendQueue_.Lock());
      head = sendQueue_.Head();
    }
    if (!head) {
      SetActive(false);
      return 255;
    }
    const int size = std::clamp<int>(Le16(head->data + 4), 0, kIoBufferSize);
    ring_.push_back(kFlag);
    ring_.push_back(kStart2);
    for (int i = 0; i < size; ++i) {
      const uint8_t b = head->data[i];
      if (b == kFlag || b == kEscape) {
        ring_.push_back(kEscape);
        ring_.push_back(b == kFlag ? 0x5E : 0x5D);
      } else {
        ring_.push_back(b);
      }
    }
    ring_.push_back(kFlag);
  }
  const uint8_t b = ring_.front();
  ring_.pop_front();
  if (ring_.empty()) {
    PopHead();
    SetTimer(timing3, timerB);
    SetActive(false);
    ++framesSent;
  } else {
    SetActive(true);
  }
  return b;
}

void DC_Neman::Abort() {
  DropFrame();
  receive_.clear();
  if (!QueueEmpty()) {
    RewindHead();
    ring_.clear();
    SetTimer(timing2, timerB);
  }
}

uint8_t DC_Neman::Encode(int, uint8_t kind, const uint8_t* data, int length) {
  if (kind != 12 || !data) return 0;
  IO_tstamp_buffer* frame = AllocFrame();
  if (!frame) return 0;
  const int available = length > 0 ? length : kIoBufferSize;
  const int size = UartMessageLength(12, data, available);
  if (size < 6 || size > available || !frame->fill(12, data, size, UartGameTime())) {
    CountErrors(1u << kErrFillFailed);
    IO_manager::Instance().Free(frame);
    return 0;
  }
  Put16(frame->data + size - 2, NemanCrc(frame->data, size - 2));
  QueueFrame(frame);
  return 1;
}

std::vector<int32_t> NemanStations() {
  char text[200];
  ProfileReadString("Неман", "Станции", "", text, sizeof text);
  std::vector<int32_t> codes;
  for (const char* p = text; *p;) {
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (end == p) {
      ++p;
      continue;
    }
    if (v > 0 && v <= 999999) codes.push_back(static_cast<int32_t>(v));
    p = end;
  }
  return codes;
}

void NemanStateMessage::Init(int32_t station, int first) {
  std::memset(bytes_, 0, sizeof bytes_);
  Put32(bytes_, 1);
  Put16(bytes_ + 4, 16);
  for (int32_t esr : NemanStations()) {
    if (esr / 10 != station) continue;
    Put32(bytes_ + 6, static_cast<uint32_t>(esr));
    Put16(bytes_ + 10, static_cast<uint32_t>(first));
    Put16(bytes_ + 12, 0);
    return;
  }
}

int NemanStateMessage::Length() const { return Le16(bytes_ + 4); }
int32_t NemanStateMessage::Esr() const { return Le32s(bytes_ + 6); }
int NemanStateMessage::First() const { return Le16(bytes_ + 10); }
int NemanStateMessage::Count() const { return Le16(bytes_ + 12); }

bool NemanStateMessage::Set(int object, int state) {
  if (object < First()) SystemFailureAt("XX", "UartDcNeman", 20);
  if (object >= First() + Count()) {
    const int needed = (2 * object + 9) / 8;
    const int held = Length() - 16;
    if (needed > held) {
      if (16 + needed > kIoBufferSize) {
        if (!kNemanGameLogSlot->stateOverflow.exchange(true)) LogError("Неман: объект %d не помещается в сообщение о состоянии", object);
        return false;
      }
      // The CRC field moves to the new end; the gap holds no states yet.
      const int oldCrc = Length() - 2;
      uint8_t crc[2] = {bytes_[oldCrc], bytes_[oldCrc + 1]};
      std::memset(bytes_ + kHead + held, 0, static_cast<size_t>(needed - held + 2));
      Put16(bytes_ + 4, static_cast<uint32_t>(16 + needed));
      std::memcpy(bytes_ + Length() - 2, crc, 2);
    }
    Put16(bytes_ + 12, static_cast<uint32_t>(object - First() + 1));
  }
  uint8_t& b = bytes_[kHead + object / 4];
  const int shift = 2 * (object % 4);
  b = static_cast<uint8_t>((b & ~(3 << shift)) | ((state & 3) << shift));
  return true;
}

int NemanStateMessage::Get(int object) const {
  if (object < 0 || kHead + object / 4 >= Length() - 2) return 0;
  return (bytes_[kHead + object / 4] >> (2 * (object % 4))) & 3;
}

bool NemanStateMessage::Has(int object) const { return object >= 0 && object < First() + Count(); }

namespace {
// The command message's fields (offsets in bytes).
constexpr size_t kCommandEsrAt = 38;
constexpr size_t kCommandTextAt = 42;
constexpr size_t kCommandKindAt = 74;
constexpr uint32_t kCommandType = 3;
constexpr size_t kCommandTextMax = 63;
// The record's fields that a switch command changes.
constexpr size_t kRecordKey0At = 16;
constexpr size_t kRecordKey1At = 20;
constexpr size_t kRecordFlagsAt = 122;
constexpr uint8_t kSwitchCommandFlag = 0x20;

bool KeySet(const UartTuRecord& r, size_t at) { return r[at] | r[at + 1] | r[at + 2] | r[at + 3]; }

const char* ChannelTitle(int channel) {
  UART_ChannelRecord* record = UART_ChannelSet::Instance().At(channel);
  if (!record) return "?";
  return record->converter ? record->converter->Title() : record->description.portName;
}

// The line on the message bar and, once for each text (its counter left
// out), in the error log with the channel it came on.
void CommandLine(NemanGameLog& s, int channel, int32_t n, const char* what, const char* text, int32_t esr) {
  char tail[160];
  if (text)
    std::snprintf(tail, sizeof tail, "%s%s для %d", what, text, int(esr));
  else
    std::snprintf(tail, sizeof tail, "%s", what);
  Mprintf("от Неман [%d]: %s", int(n), tail);
  if (text && s.logged.insert(tail).second) LogError("от Неман, канал %s: %s", ChannelTitle(channel), tail);
}
}  // namespace

NemanCommandMessage NemanReadCommand(const uint8_t* data, int length) {
  NemanCommandMessage m;
  const size_t size = data ? static_cast<size_t>(std::clamp(length, 0, kIoBufferSize)) : 0;
  qz::ByteReader r(data, size);
  m.type = r.U32();
  qz::ByteReader esr(data, size);
  esr.Skip(kCommandEsrAt);
  m.esr = static_cast<int32_t>(esr.U32());
  for (size_t i = 0; i < kCommandTextMax && kCommandTextAt + i < size && data[kCommandTextAt + i] != 0; ++i)
    m.text[i] = static_cast<char>(data[kCommandTextAt + i]);
  qz::ByteReader kind(data, size);
  kind.Skip(kCommandKindAt);
  m.kind = kind.U16();
  return m;
}

void NemanReadCommandOptions() { kNemanGameLogSlot->repeats = ProfileReadBool("Неман", "Повторные_Команды", true); }

void NemanCommandsReset() {
  NemanGameLog& s = *kNemanGameLogSlot;
  s.commands = 0;
  s.hasLast = false;
  s.last = UartTuRecord{};
  s.lastPriority = 0;
  s.logged.clear();
  s.repeats = true;
}

int NemanExecuteCommand(const IO_tstamp_buffer& message) {
  if (!UartExchangeExternalTrainer()) return 0;
  NemanGameLog& s = *kNemanGameLogSlot;
  const int32_t n = ++s.commands;
  const NemanCommandMessage m = NemanReadCommand(message.data, message.length);
  if (m.type != kCommandType) {
    CommandLine(s, message.channel, n, "нечто", nullptr, 0);
    return 1;
  }
  const char* text = m.text;
  const int32_t esr = m.esr;
  const uint16_t kind = m.kind;
  const int priority = std::strstr(text, " О") ? 30 : 10;
  UartFieldPartners& partners = UartPartners();
  const int32_t station = partners.StationIndexByCode(esr / 10);
  std::string work(text);
  std::replace(work.begin(), work.end(), ' ', '`');
  if (kind == 1) {
    UartTuRecord record{};
    const auto repeated = [&](const UartTuRecord& r, int p) {
      return s.hasLast && p == s.lastPriority && r == s.last && !s.repeats;
    };
    const auto remember = [&](const UartTuRecord& r, int p) {
      s.hasLast = true;
      s.last = r;
      s.lastPriority = p;
    };
    if (partners.DecodeRouteCommandText(work.c_str(), station, record)) {
      if (repeated(record, priority)) {
        CommandLine(s, message.channel, n, "повторно ", text, esr);
      } else {
        CommandLine(s, message.channel, n, "выполняем ", text, esr);
        partners.ExecuteTuCommand(station, record, priority);
      }
      remember(record, priority);
      return 1;
    }
    work += '`';
    record = UartTuRecord{};
    if (priority == 10 && partners.DecodeSwitchCommandText(work.c_str(), station, record) &&
        KeySet(record, kRecordKey0At) && KeySet(record, kRecordKey1At)) {
      if (repeated(record, priority)) {
        CommandLine(s, message.channel, n, "повторно ", text, esr);
      } else {
        CommandLine(s, message.channel, n, "выполняем по стрелкам ", text, esr);
        remember(record, priority);
        record[kRecordFlagsAt] |= kSwitchCommandFlag;
        std::fill_n(record.begin() + kRecordKey1At, 4, 0);
        partners.ExecuteTuCommand(station, record, 10);
        return 1;
      }
      remember(record, priority);
      return 1;
    }
  }
  CommandLine(s, message.channel, n, "неизвестная команда ", text, esr);
  return 1;
}
