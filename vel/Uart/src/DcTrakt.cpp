#include "Uart/DcTrakt.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "Uart/ChannelSet.h"
#include "Uart/ChannelTicks.h"
#include "Uart/IoManager.h"
#include "Uart/TraktFrame.h"
#include "qzlib/ByteImage.h"
#include "qzlib/TuCodeWords.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"

namespace {
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

constexpr uint16_t kFirstType = 1141;
constexpr uint16_t kLastType = 1300;

// A header may start at `p`: a known type and a length its type allows.
bool HeaderAt(const uint8_t* p) {
  const uint16_t type = TraktFrameType(p);
  return type >= kFirstType && type <= kLastType && TraktFrameLengthOk(p, 4);
}

// The C conversion with base prefixes, clamped to 32 bits.
int32_t CNumber(const char* text) {
  const long long v = std::strtoll(text, nullptr, 0);
  return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

struct Addressing {
  std::mutex lock;
  int32_t own = -1;
  // The frame number of each (sender, type).
  std::map<std::pair<uint16_t, uint16_t>, uint8_t> ids;
};
// Process-wide as the channels are; each reading of the options replaces
// it whole.
Addressing& State() {
  static Addressing state;
  return state;
}
}  // namespace

void TraktLoadAddresses() {
  char value[20];
  ProfileReadString("Тракт", "отправитель", "0x777", value, sizeof value);
  Addressing& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  s.own = CNumber(value);
  s.ids.clear();
  LoadTraktKpTable();
}

int32_t TraktOwnAddress() {
  Addressing& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  return s.own;
}

int32_t TraktStationAddress(int32_t station, int32_t defaultAddress) {
  Addressing& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  return TraktKpAddress(station, defaultAddress);
}

void TraktFrameSetId(uint8_t* frame) {
  const uint16_t sender = Le16(frame + 6);
  const uint16_t type = TraktFrameType(frame);
  Addressing& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  auto [it, fresh] = s.ids.try_emplace({sender, type}, 0);
  if (fresh)
    it->second = static_cast<uint8_t>((sender + 1u) * (type + 1u));
  else
    ++it->second;
  frame[12] = it->second;
}

void TraktFrameSetData(uint8_t* frame, const uint8_t* data, int size) {
  if ((size == 4 || size == 8) && data) std::memcpy(frame + 18, data, static_cast<size_t>(size));
  TraktFrameSetId(frame);
  TraktFrameSetCrc(frame);
}

void TraktFrameSetPayload(uint8_t* frame, const uint8_t* data, int size) {
  if (size > 242) SystemFailureAt("xx", "uart_dc", 2525);
  if (size > 0 && data) std::memcpy(frame + kTraktHeaderSize, data, static_cast<size_t>(size));
}

uint32_t TraktReverseCommandBits(uint32_t word) {
  uint32_t r = 0;
  for (int i = 0; i < 18; ++i)
    if (word & (1u << i)) r |= 1u << (17 - i);
  return r;
}

TraktCommandGate& TraktGate() {
  static TraktCommandGate gate;
  return gate;
}

void MinskCommandsSetup(bool enabled, const char* text) {
  int lo = 1, hi = 10;
  if (text) {
    // The first two numbers of the text, as "вкл 1-10" gives them.
    const char* p = text;
    while (*p && !(*p >= '0' && *p <= '9')) ++p;
    char* end = nullptr;
    const long a = std::strtol(p, &end, 10);
    if (end != p) {
      p = end;
      while (*p && !(*p >= '0' && *p <= '9')) ++p;
      const long b = std::strtol(p, &end, 10);
      if (end != p && a >= INT_MIN && b <= INT_MAX) {
        lo = static_cast<int>(a);
        hi = static_cast<int>(b);
      }
    }
  }
  if (lo >= hi) {
    lo = 1;
    hi = 10;
  }
  TraktCommandGate& gate = TraktGate();
  gate.lo = lo;
  gate.hi = hi;
  gate.off = enabled ? 0 : 1;
  gate.open = enabled ? 0 : 1;
}

void MinskCommandsRead() {
  char text[81];
  ProfileReadString("управление", "Команды_Минск", "вкл 1-10", text, sizeof text);
  MinskCommandsSetup(ProfileReadBool("управление", "Команды_Минск", false), text);
}

DC_Trakt::DC_Trakt(const ChannelDescription& d, bool externalTrainer)
    : DC_base(d, 9), scramble(d.traktn), externalTrainer_(externalTrainer ? 1 : 0) {}

int DC_Trakt::BytesMissing(const IO_tstamp_buffer& frame) {
  const int n = frame.length;
  if (n < kTraktHeaderSize) return kTraktHeaderSize - n;
  return std::max(0, TraktFrameLength(frame.data) - n);
}

bool DC_Trakt::Resynchronise(IO_tstamp_buffer& frame, int& drop) {
  drop = 0;
  const int n = frame.length;
  if (n <= 15) return false;
  const uint8_t* p = frame.data;
  if (HeaderAt(p)) {
    const int length = TraktFrameLength(p);
    if (n < length) return false;
    if (TraktFrameCrcOk(p, static_cast<size_t>(n))) return true;
    drop = 1;
    return false;
  }
  // The first later position where a header may start.
  for (int i = 1; i < n - 14; ++i) {
    if (HeaderAt(p + i)) {
      drop = i;
      return false;
    }
  }
  drop = n - 14;
  return false;
}

void DC_Trakt::PutByte(uint8_t byte) {
  if (!current_ && !BeginFrame(9)) return;
  IO_tstamp_buffer& f = *current_;
  if (f.length < 0 || f.length >= kIoBufferSize) {
    DropFrame();
    return;
  }
  f.data[f.length++] = byte;
  bool complete = false;
  if (streamFlag) {
    int drop = 0;
    while (!(complete = Resynchronise(f, drop)) && drop >= 1) {
      std::memmove(f.data, f.data + drop, static_cast<size_t>(f.length - drop));
      f.length -= drop;
    }
  } else if (f.length >= 4 && !HeaderAt(f.data)) {
    // A datagram whose header no frame can have is never waited for.
    CountErrors(1u << kErrReceiveChecksum);
    DropFrame();
    timerA = kNoDeadline;
    return;
  } else {
    complete = f.length >= 16 && BytesMissing(f) == 0;
  }
  if (complete) {
    UartRelayFrame(*this, f, f.kind);
    if (TraktGate().off.load() == 0) GateWatch(f, plat::GetTickCount());
    DeliverFrame();
    timerA = kNoDeadline;
    return;
  }
  missingBytes = static_cast<uint32_t>(BytesMissing(f));
  SetTimer(missingBytes * perByteTimeout, timerA);
}

void DC_Trakt::GateWatch(const IO_tstamp_buffer& frame, uint32_t now) {
  const int length = std::min<int>(frame.length, TraktFrameLength(frame.data));
  if (frame.length < 16 || TraktFrameType(frame.data) != kTraktTelesignalType || length <= 16) return;
  TraktCommandGate& gate = TraktGate();
  // The sub-records between the header and the CRC.
  qz::ByteReader r(frame.data + kTraktHeaderSize, static_cast<size_t>(length - 16));
  while (r.Has(4)) {
    const int size = r.U16();
    const uint8_t kind = r.U8();
    const int value = r.U8();
    if (size < 4) break;
    const int words = std::min(4, (size - 4) / 4);
    for (int w = 0; w < words && r.Has(4); ++w) {
      const uint32_t word = r.U32();
      if (kind != '1' || (word & 0xFFF00000u) != 0) continue;
      const uint8_t open = gate.lo.load() < value && value < gate.hi.load() ? 1 : 0;
      if (open == gate.open.load()) continue;
      gate.open = open;
      if (open && timerB == kNoDeadline) SetTimer(1, timerB, now);
    }
    r.Skip(static_cast<size_t>(size - 4 - 4 * words));
  }
}

uint8_t DC_Trakt::NextByte() {
  IO_tstamp_buffer* head = nullptr;
  {
    plat::CsGuard g(sendQueue_.Lock());
    head = sendQueue_.Head();
  }
  if (!head) {
    SetActive(false);
    return 255;
  }
  // A queued frame is whole: its length field gives its size.
  const int size = std::clamp<int>(TraktFrameLength(head->data), 1, kIoBufferSize);
  const uint8_t b = NextQueuedByte();
  if (head->length < size) {
    SetActive(true);
    return b;
  }
  PopHead();
  SetTimer(timing3, timerB);
  SetActive(false);
  ++framesSent;
  return b;
}

void DC_Trakt::Abort() {
  DropFrame();
  if (!QueueEmpty() && timerB == kNoDeadline) SetActive(true);
}

uint8_t DC_Trakt::Encode(int station, uint8_t kind, const uint8_t* data, int length) {
  if (!data) return 0;
  if (station == kRawFrameStation || externalTrainer_) {
    if (station == kRawFrameStation) rawSend = 1;
    return QueueMessageAsItStands(kind, data, length);
  }
  if (length != 0 && length < 4) return 0;
  const int32_t receiver = TraktStationAddress(station, -1);
  if (receiver < 0) return 0;
  const int32_t sender = TraktOwnAddress();
  if (sender < 0) return 0;
  uint8_t f[kTraktCommandSize] = {};
  Put16(f, kTraktCommandSize);
  Put16(f + 2, kTraktCommandType);
  Put16(f + 4, static_cast<uint32_t>(receiver));
  Put16(f + 6, static_cast<uint32_t>(sender));
  Put32(f + 8, UartGameTime());
  uint32_t word = Le32(data);
  if (UART_ChannelSet::Instance().bitReversal) word = TraktReverseCommandBits(word);
  Put32(f + 18, word);
  TraktFrameSetId(f);
  TraktFrameSetCrc(f);
  IO_tstamp_buffer* frame = AllocFrame();
  if (!frame) return 0;
  if (!frame->fill(9, f, kTraktCommandSize, UartGameTime())) {
    IO_manager::Instance().Free(frame);
    return 0;
  }
  QueueFrame(frame);
  return 1;
}

void DC_Trakt::Scramble(uint32_t key, int length, uint8_t* data) {
  if (!scramble || !data || length <= 0) return;
  const int words = length / 4;
  for (int i = 0; i < words; ++i) Put32(data + 4 * i, Le32(data + 4 * i) ^ key);
  for (int i = 0; i < length % 4; ++i) data[4 * words + i] ^= static_cast<uint8_t>(key >> (8 * i));
}
