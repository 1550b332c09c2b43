#include "Uart/DcDialog.h"

#include <cstdio>
#include <cstring>

#include "Uart/ChannelTicks.h"
#include "Uart/IoManager.h"

namespace {
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
int16_t Le16s(const uint8_t* p) { return static_cast<int16_t>(Le16(p)); }
int32_t Le32s(const uint8_t* p) {
  return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
}
constexpr int kHead = 54;
constexpr int kRecord = 36;
}  // namespace

int DialogMessageLength(const uint8_t* m, int n) {
  if (n < kHead) return kHead;
  const uint16_t first = Le16(m);
  if (first == 0xFE01) {
    const int count = Le16s(m + 52);
    if (count < 0 || kHead + kRecord * count > kIoBufferSize) return -1;
    return kHead + kRecord * count;
  }
  if (first == 2) {
    if (n < 72) return 72;
    const int length = 72 + m[3] * m[2];
    return length > kIoBufferSize ? -1 : length;
  }
  return 0;
}

int DC_Dialog::BytesMissing(const IO_tstamp_buffer& frame) {
  const int missing = DialogMessageLength(frame.data, frame.length) - frame.length;
  return missing < 0 ? 0 : missing;
}

void DC_Dialog::PutByte(uint8_t byte) {
  if (!current_ && !BeginFrame(10)) return;
  if (current_->length >= kIoBufferSize) {
    DropFrame();
    return;
  }
  current_->data[current_->length++] = byte;
  // A header that claims more than a buffer holds is never waited for.
  if (DialogMessageLength(current_->data, current_->length) < 0) {
    CountErrors(1u << kErrReceiveChecksum);
    DropFrame();
    timerA = kNoDeadline;
    return;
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

uint8_t DC_Dialog::NextByte() {
  IO_tstamp_buffer* head = nullptr;
  {
    plat::CsGuard g(sendQueue_.Lock());
    head = sendQueue_.Head();
  }
  if (!head) {
    SetActive(false);
    return 255;
  }
  const int size = UartMessageLength(head->kind, head->data, kIoBufferSize);
  const uint8_t b = NextQueuedByte();
  if (head->length < size) return b;
  PopHead();
  ++framesSent;
  SetTimer(timing3, timerB);
  SetActive(false);
  return b;
}

uint8_t DC_Dialog::Encode(int station, uint8_t kind, const uint8_t* data, int length) {
  if (station == kRawFrameStation) rawSend = 1;
  if (!data) return 0;
  return QueueMessageAsItStands(kind, data, length);
}

std::vector<std::string> DialogPacketDump(const uint8_t* p, int length, uint32_t seconds) {
  std::vector<std::string> lines;
  if (!p || length < kHead) return lines;
  char line[160];
  lines.push_back("---");
  std::snprintf(line, sizeof line, "%02u:%02u:%02u Посылка для Диалога", (seconds / 3600) % 24, (seconds / 60) % 60,
                seconds % 60);
  lines.push_back(line);
  std::snprintf(line, sizeof line, "%d-%d код станции начала-конца участка", Le32s(p + 4), Le32s(p + 8));
  lines.push_back(line);
  const int count = Le16s(p + 52);
  std::snprintf(line, sizeof line, "%d количество структур поездной информации", count);
  lines.push_back(line);
  // Only the records the packet holds.
  for (int i = 0; i < count && kHead + kRecord * (i + 1) <= length; ++i) {
    const uint8_t* r = p + kHead + kRecord * i;
    auto add = [&](const char* format, int value) {
      std::snprintf(line, sizeof line, format, i, value);
      lines.push_back(line);
    };
    add("[%d] %d Системный номер", Le16(r));
    add("[%d] %d Фактический номер", Le16(r + 2));
    add("[%d] %d ЕСР станции", Le32s(r + 6));
    add("[%d] %d Сигнал занятия", Le32s(r + 10));
    add("[%d] %d Тип ж.д.Объекта", Le16(r + 20));
    char name[15] = {};
    std::memcpy(name, r + 22, 14);
    std::snprintf(line, sizeof line, "[%d] %s Имя ж.д.Объекта", i, name);
    lines.push_back(line);
  }
  return lines;
}
