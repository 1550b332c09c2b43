// The panel-table frame and the kind-14 converter.
#include "Uart/DcPult.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "Uart/ChannelRecord.h"
#include "Uart/ChannelSet.h"
#include "Uart/ChannelTicks.h"
#include "wl/msgbox.h"
#include "wl/types.h"

namespace {
std::atomic<PanelReceiver> g_receiver{nullptr};

bool KnownType(uint8_t type) {
  return type == kPanelAnswer || type == kPanelPoll || type == kPanelLampBits || type == kPanelBlinkBits ||
         type == kPanelType12;
}
}  // namespace

namespace {
constexpr struct {
  uint32_t number;
  uint8_t address;
} kModuleTable[] = {{10, 8},  {11, 9},  {12, 10}, {13, 11}, {20, 16}, {21, 17},
                    {22, 18}, {23, 19}, {30, 24}, {31, 25}, {32, 26}, {33, 27}};
static_assert(std::size(kModuleTable) == 12);
}  // namespace

int PanelModuleAddress(uint32_t number) {
  for (const auto& row : kModuleTable)
    if (row.number == number) return row.address;
  return -1;
}

uint8_t PanelChecksum(const uint8_t* data, int count) {
  uint8_t sum = 0;
  for (int i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + data[i]);
  return sum;
}

PanelFrame PanelFrame::Build(const uint8_t* bytes, int count) {
  PanelFrame f;
  if (!bytes || count <= 0) return f;
  f.length = std::min(count, kPanelFrameMax);
  std::memcpy(f.data, bytes, static_cast<size_t>(f.length));
  if (f.length > 1 && (f.data[1] == 2 || f.data[1] == 18)) {
    f.data[f.data[1] + 1] = PanelChecksum(f.data, f.data[1] + 1);
    f.length = f.data[1] + 2;
  }
  return f;
}

PanelFrame PanelFrame::FromBuffer(const IO_tstamp_buffer& buffer) {
  PanelFrame f;
  f.length = std::clamp(buffer.length, 0, kPanelFrameMax);
  std::memcpy(f.data, buffer.data, static_cast<size_t>(f.length));
  return f;
}

int PanelFrame::ExpectedLength() const { return length < 2 ? 2 : data[1] + 2; }

bool PanelFrame::IsValid() const {
  if (length == 4) return KnownType(data[2]) && data[1] == 2 && data[3] == PanelChecksum(data, 3);
  if (length == 20) return KnownType(data[2]) && data[1] == 18 && data[19] == PanelChecksum(data, 19);
  return false;
}

bool PanelSend(const PanelFrame& frame) {
  if (!frame.IsValid()) return false;
  UART_ChannelSet& set = UART_ChannelSet::Instance();
  for (int i = 0; i < set.Count(); ++i) {
    UART_ChannelRecord* record = set.At(i);
    if (record && record->description.protocol == kPanelProtocol) {
      UartChannelSend(*record, 0, kPanelProtocol, frame.data, frame.ExpectedLength());
      return true;
    }
  }
  return false;
}

void PanelCommand(const std::string& text) {
  std::vector<uint8_t> bytes;
  size_t at = 0;
  while (at < text.size() && bytes.size() < kPanelFrameMax) {
    at = text.find_first_not_of(" \t\n", at);
    if (at == std::string::npos) break;
    const size_t end = std::min(text.find_first_of(" \t\n", at), text.size());
    const std::string token = text.substr(at, end - at);
    at = end;
    char* stop = nullptr;
    errno = 0;
    const long value = std::strtol(token.c_str(), &stop, 10);
    if (stop == token.c_str() || *stop != 0 || errno != 0 || value < 0 || value > 255) {
      bytes.clear();
      break;
    }
    bytes.push_back(static_cast<uint8_t>(value));
  }
  const PanelFrame frame = PanelFrame::Build(bytes.data(), static_cast<int>(bytes.size()));
  if (!frame.IsValid())
    wl::MessageBox(wl::kNoHandle, "Допустимый формат X1 X2 X3[ Xi] \n описание побайтно.Все цифрами.",
                   "Команда для пульт-табло", wl::MB_TOPMOST | wl::MB_ICONERROR);
  PanelSend(frame);
}

void PanelTrace(const char* prefix, const PanelFrame& frame) {
  IO_tstamp_buffer buffer;
  if (!UartFillPanelFrame(buffer, frame.data, static_cast<size_t>(frame.length))) return;
  LocoNetTrace(prefix, buffer);
}

void SetPanelReceiver(PanelReceiver receiver) { g_receiver.store(receiver); }

bool UartPanelReceived(const IO_tstamp_buffer& buffer) {
  const PanelFrame frame = PanelFrame::FromBuffer(buffer);
  const PanelReceiver receiver = g_receiver.load();
  if (!frame.IsValid() || buffer.length != frame.length || !receiver) return false;
  receiver(frame);
  return true;
}

PanelFrame DC_pult::Outstanding() {
  plat::CsGuard g(sendLock_);
  return outstanding_;
}

bool DC_pult::QueueCopy(const PanelFrame& frame, bool atHead) {
  IO_tstamp_buffer* copy = AllocFrame();
  if (!copy) return false;
  if (!copy->fill(kPanelProtocol, frame.data, frame.length, UartGameTime())) {
    IO_manager::Instance().Free(copy);
    return false;
  }
  copy->spare = static_cast<uint8_t>(frame.length);
  if (!atHead) {
    QueueFrame(copy);
    return true;
  }
  copy->length = 0;
  sendQueue_.PushHead(copy);
  return true;
}

void DC_pult::SendHead(const char* prefix) {
  plat::CsGuard g(sendLock_);
  IO_tstamp_buffer* head = nullptr;
  {
    plat::CsGuard q(sendQueue_.Lock());
    head = sendQueue_.Head();
    if (head) {
      head->length = 0;
      outstanding_ = PanelFrame::Build(head->data, std::min<int>(head->spare, kPanelFrameMax));
    }
  }
  if (!head) return;
  PanelTrace(prefix, outstanding_);
  SetActive(true);
}

uint8_t DC_pult::Encode(int station, uint8_t kind, const uint8_t* data, int count) {
  if (kind != kPanelProtocol || !data) return 0;
  if (station == kRawFrameStation) {
    // Only the address and the count byte are read to learn the length.
    PanelFrame head;
    head.data[0] = data[0];
    head.data[1] = data[1];
    head.length = 2;
    count = head.ExpectedLength();
  }
  if (count <= 0 || count > kPanelFrameMax) return 0;
  IO_tstamp_buffer* frame = AllocFrame();
  if (!frame) return 0;
  if (!frame->fill(kPanelProtocol, data, count, UartGameTime())) {
    IO_manager::Instance().Free(frame);
    return 0;
  }
  frame->spare = static_cast<uint8_t>(count);
  plat::CsGuard g(sendLock_);
  const bool first = outstanding_.length == 0;
  if (first) outstanding_ = PanelFrame::Build(data, count);
  QueueFrame(frame);
  if (first) {
    PanelTrace("-->", outstanding_);
    SetActive(true);
  }
  return 1;
}

uint8_t DC_pult::NextByte() {
  const uint32_t sent = framesSent;
  const uint8_t b = DC_loconet::NextByte();
  // A whole frame went: the answer time-out runs from here.
  if (framesSent != sent) SetTimer(kPanelAnswerTimeoutMs, timerB);
  return b;
}

void DC_pult::PollSend() {
  // A frame waits for the answer to the one outstanding; only a queue left
  // without a request in flight is started here.
  plat::CsGuard g(sendLock_);
  if (timerB != kNoDeadline || QueueEmpty() || outstanding_.length != 0) return;
  SendHead("-->");
}

void DC_pult::PutByte(uint8_t byte) {
  if (!current_) {
    if (!BeginFrame(kPanelProtocol)) return;
    current_->data[0] = byte;
    current_->length = 1;
    current_->timeStamp = UartGameTime();
    SetTimer(40 * perByteTimeout, timerA);
    return;
  }
  // A frame held never grows past 20 bytes: at 20 it is handed on or
  // dropped.
  current_->data[current_->length++] = byte;
  const PanelFrame frame = PanelFrame::FromBuffer(*current_);
  if (frame.IsValid()) {
    timerA = kNoDeadline;
    PanelTrace("<--", frame);
    DeliverFrame();
    plat::CsGuard g(sendLock_);
    const bool answer = frame.data[2] == kPanelAnswer && frame.data[0] == outstanding_.data[0];
    if (outstanding_.length != 0 && !answer) {
      QueueCopy(outstanding_, false);
      return;
    }
    timerB = kNoDeadline;
    outstanding_ = PanelFrame{};
    if (!QueueEmpty()) SendHead("-->");
    return;
  }
  if (current_->length >= kPanelFrameMax) {
    timerA = kNoDeadline;
    PanelTrace("<ERR", frame);
    DropFrame();
  }
}

int DC_pult::BytesMissing(const IO_tstamp_buffer& frame) {
  const PanelFrame f = PanelFrame::FromBuffer(frame);
  return f.length < f.ExpectedLength() ? 1 : 0;
}

void DC_pult::OnTimers(int mask, uint32_t) {
  if (mask & 2) {
    timerB = kNoDeadline;
    DropFrame();
    plat::CsGuard g(sendLock_);
    if (outstanding_.length != 0) QueueCopy(outstanding_, true);
    if (!QueueEmpty()) SendHead("R->");
  }
  if (mask & 1) {
    timerA = kNoDeadline;
    if (current_) {
      const PanelFrame frame = PanelFrame::FromBuffer(*current_);
      if (frame.length < frame.ExpectedLength()) {
        PanelTrace("<ERR_TM", frame);
        DropFrame();
      } else {
        PanelTrace("<TM", frame);
        DeliverFrame();
      }
    }
  }
}
