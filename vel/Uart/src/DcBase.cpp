#include "Uart/DcBase.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Uart/ChannelRecord.h"
#include "Uart/ChannelSet.h"
#include "Uart/ChannelTicks.h"
#include "Uart/DcLoconet.h"
#include "Uart/DcPult.h"
#include "Uart/ProtocolConverters.h"
#include "qzlib/error.h"

namespace {
const char* const kErrorNames[kErrorBits] = {
    "Чрезм.чт.", "Переполнение", "Четность",   "Обрамление", "Обрыв",       nullptr,       nullptr,
    nullptr,     "Чрезм.зп.",    "Т/O LPT",    "IO LPT",     "NSel LPT",    "Paper LPT",   nullptr,
    nullptr,     "Mode n/s",     "Нет буф.",   "КВ передачи", "КС приема",  "Ош.ретр.",    "Чрез.перед.",
    "Ош.разр.",  "рестарт HBX",  nullptr,      "Отладка1",   "Отладка2",    "Отладка3",    "Отладка4",
    nullptr,     nullptr,        nullptr,      nullptr,
};

// A bounded copy that always ends with its terminator.
void CopyText(char* to, size_t room, const char* from) {
  if (!from) from = "";
  const size_t n = strnlen(from, room - 1);
  std::memcpy(to, from, n);
  to[n] = 0;
}
}  // namespace

const char* UartErrorName(int bit) {
  if (bit < 0 || bit >= kErrorBits || !kErrorNames[bit]) return "НЕИЗВ";
  return kErrorNames[bit];
}

DC_base::DC_base(const ChannelDescription& d, uint8_t protocolKind)
    : abonFirst(d.abonFirst),
      abonLast(d.abonLast),
      protocolKind_(protocolKind),
      stations_(d.stations),
      relayChannel_(d.sourceIndex) {
  // The names come from the settings: a title longer than its field is
  // cut rather than overrunning it.
  char key[sizeof d.keyName + 1] = {};
  char port[sizeof d.portName + 1] = {};
  CopyText(key, sizeof key, d.keyName);
  CopyText(port, sizeof port, d.portName);
  std::string title = std::string(key) + "(" + port + ")";
  CopyText(title_, sizeof title_, title.c_str());
  timing1 = d.timing1;
  timing2 = d.timing2;
  timing3 = d.gapMs;
}

DC_base::~DC_base() {
  IO_manager& pool = IO_manager::Instance();
  while (IO_tstamp_buffer* b = sendQueue_.PopHead()) pool.Free(b);
  // A frame still arriving is incomplete: it goes back to the free list,
  // never to the model.
  if (current_) pool.Free(current_);
  current_ = nullptr;
}

void DC_base::Feed(int length, const uint8_t* data) {
  if (length <= 0 || !data) return;
  bytesReceived_ += static_cast<uint32_t>(length);
  for (int i = 0; i < length; ++i) PutByte(data[i]);
}

void DC_base::PollSend() {
  if (timerB == 0 && !QueueEmpty()) SetActive(true);
}

void DC_base::OnTimers(int mask, uint32_t now) {
  if (mask & 1) SetTimer(perByteTimeout, timerA, now);
  if (mask & 2) {
    plat::CsGuard g(sendLock_);
    SetActive(!QueueEmpty());
    timerB = 0;
  }
}

uint8_t DC_base::Request(int) { return 0; }

void DC_base::Scramble(uint32_t, int, uint8_t*) {}

std::string DC_base::StatusText(bool withTitle) {
  std::string text;
  char line[96];
  if (withTitle) {
    text += title_;
    text += " -----";
  }
  if (note_[0] || stopError) {
    text += "  Примечание: ";
    text += note_;
  }
  if (stopError) {
    std::snprintf(line, sizeof line, " прекратила работу (ошибка %d) \r\n", static_cast<int>(stopError));
    return text + line;
  }
  uint32_t received = 0, sent = 0;
  int queued = 0;
  Counters(received, sent, queued);
  std::snprintf(line, sizeof line, "\r\n Принято %6u  Передано %6u(в очереди %6u) ", received, sent,
                static_cast<unsigned>(queued));
  text += line;
  bool any = false;
  for (int bit = 0; bit < kErrorBits; ++bit) {
    if (!errors_[bit]) continue;
    if (!any) text += "Ошибки:";
    any = true;
    std::snprintf(line, sizeof line, "%s=%d ", UartErrorName(bit), static_cast<int>(errors_[bit]));
    text += line;
  }
  static const char kSpinner[] = "-/|\\";
  std::snprintf(line, sizeof line, "  %c  .   \r\n", kSpinner[activity & 3]);
  return text + line;
}

IO_tstamp_buffer* DC_base::AllocFrame() {
  if (sendQueue_.Count() > kSendQueueLimit) {
    CountErrors(1u << kErrQueueFull);
    return nullptr;
  }
  IO_tstamp_buffer* b = IO_manager::Instance().AllocStamped();
  if (!b) CountErrors(1u << kErrNoBuffer);
  return b;
}

bool DC_base::BeginFrame(uint8_t kind) {
  current_ = IO_manager::Instance().Alloc(kind);
  if (!current_) {
    CountErrors(1u << kErrNoBuffer);
    return false;
  }
  return true;
}

void DC_base::QueueFrame(IO_tstamp_buffer* frame) {
  if (!frame) return;
  plat::CsGuard g(sendLock_);
  frame->length = 0;
  sendQueue_.Append(frame);
  events_[kWaitFrameQueued].Set();
}

uint8_t DC_base::QueueMessageAsItStands(uint8_t kind, const uint8_t* data, int length) {
  IO_tstamp_buffer* frame = AllocFrame();
  if (!frame) return 0;
  const int available = length > 0 ? length : kIoBufferSize;
  const int size = UartMessageLength(kind, data, available);
  if (size <= 0 || size > available || !frame->fill(kind, data, size, UartGameTime())) {
    CountErrors(1u << kErrFillFailed);
    IO_manager::Instance().Free(frame);
    return 0;
  }
  QueueFrame(frame);
  return 1;
}

void DC_base::SetActive(bool on) {
  plat::CsGuard g(converterLock_);
  const uint8_t value = on ? 1 : 0;
  if (value == sendEnable_) return;
  sendEnable_ = value;
  if (on)
    events_[kWaitSendEnable].Set();
  else
    events_[kWaitSendEnable].Reset();
}

void DC_base::SetTimer(uint32_t interval, uint32_t& deadline, uint32_t now) {
  if (interval == 0) {
    deadline = kNoDeadline;
    return;
  }
  deadline = UartDeadline(now, interval);
  if (nextDeadline == kNoDeadline || UartDeadlineEarlier(deadline, nextDeadline)) nextDeadline = deadline;
}

void DC_base::TimerTick(uint32_t now) {
  if (nextDeadline == kNoDeadline || UartDeadlinePassed(nextDeadline, now)) {
    nextDeadline = UartDeadline(now, 10000);
    const int mask = (UartDeadlinePassed(timerB, now) ? 2 : 0) | (UartDeadlinePassed(timerA, now) ? 1 : 0);
    if (mask) OnTimers(mask, now);
  }
  for (uint32_t armed : {timerA, timerB})
    if (armed != kNoDeadline && UartDeadlineEarlier(armed, nextDeadline)) nextDeadline = armed;
}

int DC_base::ReadBytesToSend(int maximum, uint8_t* buffer) {
  plat::CsGuard g(converterLock_);
  int count = 0;
  while (count < maximum && events_[kWaitSendEnable].IsSet()) buffer[count++] = NextByte();
  return count;
}

void DC_base::CountErrors(uint32_t mask) {
  for (int bit = 0; bit < kErrorBits; ++bit)
    if (mask & (1u << bit)) ++errors_[bit];
}

void DC_base::SetNote(const char* text) { CopyText(note_, sizeof note_, text); }

void DC_base::PrependNote(const char* text) {
  if (!text) return;
  const size_t room = sizeof note_ - 1;
  const size_t n = strnlen(text, room);
  if (n >= room) {
    CopyText(note_, sizeof note_, text);
    return;
  }
  // The old note is cut so that the whole stays within the field.
  char joined[sizeof note_];
  std::memcpy(joined, text, n);
  const size_t keep = strnlen(note_, room - n);
  std::memcpy(joined + n, note_, keep);
  joined[n + keep] = 0;
  std::memcpy(note_, joined, n + keep + 1);
}

void DC_base::WaitHandles(plat::ManualEvent** handles, int size) {
  if (size < kWaitHandleCount) SystemFailureAt("A", "uart_dc", 398);
  for (int i = 0; i < kWaitHandleCount; ++i) handles[i] = &events_[i];
}

void DC_base::Counters(uint32_t& received, uint32_t& sent, int& queued) {
  received = framesReceived;
  sent = framesSent;
  queued = sendQueue_.Count();
}

void DC_base::DeliverFrame() {
  if (!current_) return;
  current_->channel = channelNumber;
  IO_manager::Instance().PushReceived(current_);
  current_ = nullptr;
  ++framesReceived;
}

void DC_base::DropFrame() {
  if (current_) IO_manager::Instance().Free(current_);
  current_ = nullptr;
}

bool DC_base::QueueEmpty() { return sendQueue_.Count() == 0; }

bool DC_base::HeadNotStarted() {
  plat::CsGuard g(sendQueue_.Lock());
  IO_tstamp_buffer* head = sendQueue_.Head();
  return head && head->length == 0;
}

uint8_t DC_base::NextQueuedByte() {
  plat::CsGuard g(sendQueue_.Lock());
  IO_tstamp_buffer* head = sendQueue_.Head();
  if (!head || head->length < 0 || head->length >= kIoBufferSize) return 85;
  return head->data[head->length++];
}

void DC_base::RewindHead() {
  plat::CsGuard g(sendQueue_.Lock());
  if (IO_tstamp_buffer* head = sendQueue_.Head()) head->length = 0;
}

void DC_base::PopHead() {
  if (IO_tstamp_buffer* head = sendQueue_.PopHead()) IO_manager::Instance().Free(head);
}

namespace {
int16_t Le16s(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
}  // namespace

int UartMessageLength(uint8_t kind, const uint8_t* data, int available) {
  if (!data || available <= 0) return 0;
  switch (kind) {
    case 1:
    case 6:
      if (available >= 6 && (data[0] == 1 || data[0] == 2 || data[0] == 12 || data[0] == 13))
        return UartTkLength(data);
      return 0;
    case 2:
      return available >= 5 ? data[2] & 0x0F : 0;
    case 3:
      return 1;
    case 4:
    case 5:
      return available >= 4 ? 4 : 0;
    case 7: {
      // Without its NUL among the bytes held the text's length cannot be
      // told.
      const void* end = std::memchr(data, 0, static_cast<size_t>(available));
      return end ? static_cast<int>(static_cast<const uint8_t*>(end) - data) + 1 : 0;
    }
    case 8:
      return available >= 7 ? Le16s(data + 4) + 6 : 0;
    case 9:
      return available >= 15 ? Le16(data) : 0;
    case 10:
      if (available < 54) return 0;
      if (Le16(data) == 0xFE01) return 54 + 36 * Le16s(data + 52);
      if (Le16(data) == 2 && available >= 72) return 72 + data[3] * data[2];
      return 0;
    case 11:
      return available >= 3 ? Le16s(data + 1) : 0;
    case 12:
      return available >= 6 ? Le16(data + 4) : 0;
    default:
      return 0;
  }
}

void UartRelayFrameTo(DC_base& converter, const IO_tstamp_buffer& frame, uint8_t kind, UartRawSender send) {
  const int channel = converter.RelayChannel();
  if (channel < 0 || !send) return;
  const int length = frame.length;
  if (length < 0 || length > kIoBufferSize) {
    converter.CountErrors(1u << kErrRelaySplit);
    return;
  }
  if (frame.kind != kind && length >= 14) {
    if (kind != 1) {
      converter.CountErrors(1u << kErrRelaySplit);
      return;
    }
    // Pieces of 14 bytes, sent last first; the last, shorter piece ends
    // with the frame's kind. Every byte comes from inside the frame.
    const int pieces = (length + 14) / 14;
    for (int i = pieces - 1; i >= 0; --i) {
      uint8_t piece[20] = {12, 254, 0xD4, static_cast<uint8_t>(i)};
      int size = 20;
      const int from = i * 14;
      if (i == pieces - 1) {
        const int remaining = length - from;
        std::memcpy(piece + 4, frame.data + from, static_cast<size_t>(remaining));
        piece[4 + remaining] = frame.kind;
        size = remaining + 7;
        piece[2] = static_cast<uint8_t>(0xC0 | size);
      } else {
        std::memcpy(piece + 4, frame.data + from, 14);
      }
      piece[size - 2] = static_cast<uint8_t>(converter.relayPieceCounter++);
      piece[size - 1] = UartTkChecksum(piece, size);
      if (!send(channel, 1, piece, size)) return;
    }
    return;
  }
  IO_tstamp_buffer message;
  if (!UartWrapFrame(kind, message, frame)) {
    converter.CountErrors(1u << kErrRelayConvert);
    return;
  }
  send(channel, message.kind, message.data, message.length);
}

namespace {
bool SendRawToChannel(int channel, uint8_t kind, const uint8_t* data, int length) {
  return UartChannelSendRawTo(channel, kind, data, length) != 0;
}
}  // namespace

void UartRelayFrame(DC_base& converter, const IO_tstamp_buffer& frame, uint8_t kind) {
  if (!UartChannelsStarted()) return;
  UartRelayFrameTo(converter, frame, kind, SendRawToChannel);
}

void CreateDataConversioner(UART_ChannelRecord& record, bool externalTrainer) {
  plat::CsGuard g(record.lock);
  const ChannelDescription& d = record.description;
  const uint8_t kind = d.protocol;
  // The stop's line names the module first, then the quoted reason.
  if (kind == 7 || kind == 8 || kind == 11 || kind > 14)
    SystemFailureAt("uart_dc", "\"CreateDataConversioner: unknown protocol\"", 2613);
  DC_base* converter = nullptr;
  if (kind == kLocoNetProtocol) {
    converter = new (std::nothrow) DC_loconet(d);
  } else if (kind == kPanelProtocol) {
    converter = new (std::nothrow) DC_pult(d);
  } else {
    converter = CreateProtocolConverter(kind, d, externalTrainer);
  }
  if (!converter) {
    LogError("внутренняя ошибка");
    return;
  }
  converter->streamFlag = (kind == 12 || kind == 13) ? 0 : ((d.portKind & 0x10) ? 1 : 0);
  converter->channelNumber = d.channelIndex;
  delete record.converter;
  record.converter = converter;
}
