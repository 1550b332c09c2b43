#include "Uart/TraktFrames.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Uart/ChannelRecord.h"
#include "Uart/ChannelSet.h"
#include "Uart/DcBase.h"
#include "Uart/FieldPartners.h"
#include "Uart/RelayBoard.h"
#include "Uart/TraktFrame.h"
#include "qzlib/ByteImage.h"
#include "qzlib/TuCodeWords.h"
#include "qzlib/crc.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"

namespace {
constexpr size_t kHead = 14;
constexpr int kCommandCopy = 32;
// An entry this many seconds older than a newer frame of its type and key
// can never make a repeat.
constexpr int32_t kRepeatSeconds = 3;

using Entry = std::array<uint8_t, kHead>;

struct TraktState {
  std::vector<Entry> history;  // newest first
  uint32_t commands = 0;
  int debug = -1;  // read at the first unknown sender
};

TraktState& State() {
  static TraktState state;
  return state;
}

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Type(const uint8_t* f) { return Le16(f + 2); }
uint16_t Receiver(const uint8_t* f) { return Le16(f + 4); }
uint16_t Sender(const uint8_t* f) { return Le16(f + 6); }
uint32_t Time(const uint8_t* f) { return Le32(f + 8); }
uint8_t Id(const uint8_t* f) { return f[12]; }
uint16_t Key(int direction, const uint8_t* f) { return direction == 1 ? Sender(f) : Receiver(f); }

// The frame's data: from offset 14, length - 16 bytes, within what the
// message holds.
int DataLength(const IO_tstamp_buffer& m) {
  if (m.length < 16) return 0;
  const int declared = TraktFrameLength(m.data) - 16;
  return std::clamp(declared, 0, m.length - 16);
}

void Count() {
  ++UartTs().applications;
  ++UART_ChannelSet::Instance().telesignalsApplied;
}

const char* ChannelTitle(int channel) {
  UART_ChannelRecord* r = UART_ChannelSet::Instance().At(channel);
  if (!r) return "?";
  return r->converter ? r->converter->Title() : r->description.portName;
}

int32_t TableBits(const TsTable& t) {
  int32_t bits = 0;
  for (const TsInterval& i : t.intervals) bits = std::max(bits, i.end);
  return bits;
}

// The table's current image of a plane, from bit 0 (common intervals).
std::vector<uint8_t> TableImage(const TsTable& t, int plane) {
  std::vector<uint8_t> image(static_cast<size_t>((TableBits(t) + 7) / 8), 0);
  for (const TsInterval& i : t.intervals) {
    if (i.variant != kTsCommon) continue;
    for (size_t c = 0; c < i.cells.size(); ++c) {
      const size_t at = static_cast<size_t>(i.FirstByte()) + c;
      if (at < image.size()) image[at] = static_cast<uint8_t>(image[at] | i.cells[c].value[plane]);
    }
  }
  return image;
}

void Apply(int subscriber, int32_t first, int32_t end, int plane, const std::vector<uint8_t>& bytes,
           UartImage image) {
  if (end <= first || bytes.empty()) return;
  UartTsRequest r;
  r.first = first;
  r.end = end;
  r.plane = plane;
  r.data = bytes.data();
  r.dataBytes = static_cast<int>(bytes.size());
  r.flag = 0;
  UartApplyTsBits(static_cast<uint16_t>(subscriber), 0, r, image);
}
}  // namespace

bool TraktRepeatFilter(int direction, const uint8_t* f) {
  std::vector<Entry>& h = State().history;
  Entry e;
  std::memcpy(e.data(), f, kHead);
  h.insert(h.begin(), e);
  const uint16_t key = Key(direction, f);
  int n = 0;
  for (size_t i = 1; i < h.size();) {
    const uint8_t* o = h[i].data();
    if (Type(o) != Type(f) || Key(direction, o) != key) {
      ++i;
      continue;
    }
    ++n;
    const int idAhead = static_cast<int8_t>(static_cast<uint8_t>(Id(f) - Id(o)));
    const uint32_t later = Time(f) - Time(o);
    if (idAhead < 2 && later < static_cast<uint32_t>(kRepeatSeconds)) {
      h.erase(h.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
    // Older by the repeat time or more: no later frame can repeat it.
    if (static_cast<int32_t>(later) >= kRepeatSeconds) {
      h.erase(h.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    ++i;
  }
  if (n <= 1) return false;
  for (size_t i = 1; i < h.size();) {
    const uint8_t* o = h[i].data();
    if (Type(o) == Type(f) && Sender(o) == Sender(f)) {
      const bool remove = n >= 2;
      --n;
      if (remove) {
        h.erase(h.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
    }
    ++i;
  }
  return false;
}

size_t TraktRepeatHistorySize() { return State().history.size(); }

int32_t TraktStationByAddress(int32_t address, int32_t defaultStation) {
  return TraktKpNumber(address, defaultStation);
}

bool TraktAddressLookup(int32_t& subscriberIndex, uint16_t& address, int32_t& station, uint16_t& offset) {
  int32_t number = subscriberIndex == kTraktNoOffset ? kTraktNotGiven : subscriberIndex + 1;
  int16_t a = address == kTraktNoOffset ? int16_t(-1) : static_cast<int16_t>(address);
  int32_t second = kTraktNotGiven;
  int32_t extra = kTraktNotGiven;
  if (!LookupTraktLp(&number, &a, &second, &extra)) return false;
  subscriberIndex = number - 1;
  address = static_cast<uint16_t>(a);
  station = second;
  offset = static_cast<uint16_t>(extra);
  return true;
}

int TraktCMD(const IO_tstamp_buffer& message) {
  uint8_t f[kCommandCopy] = {};
  std::memcpy(f, message.data, static_cast<size_t>(std::clamp(message.length, 0, kCommandCopy)));
  const int32_t station = TraktStationByAddress(Receiver(f), 0);
  if (station == 0) {
    Mprintf("TraktCMD: sender=0x%04X - unknown", unsigned(Sender(f)));
    return 0;
  }
  ++State().commands;
  ++UartTs().applications;
  if (TraktRepeatFilter(0, f)) return 1;
  const uint32_t word = Le32(f + 18);
  std::string text;
  if (!UartPartners().ExecuteStationCode(station, word, text)) {
    LogError("PCCMD: %s (команда %X)", text.c_str(), word);
    return 1;
  }
  // Commands from outside are kept in the log with the peer they came from.
  LogError("TraktCMD: канал %s, отправитель 0x%04X: станция %d, команда %X", ChannelTitle(message.channel),
           unsigned(Sender(f)), int(station), word);
  return 1;
}

int TraktReceiptStatus(int32_t result) {
  switch (result) {
    case 0:
    case 1: return 3;
    case 2: return 5;
    case 4: return 7;
    case -1: return 6;
    case -2: return 8;
    case -3: return 9;
    case -6: return 10;
    default: return result < 0 ? 11 : -1;
  }
}

int TraktReceipt(const IO_tstamp_buffer& message) {
  qz::ByteReader r(message.data, static_cast<size_t>(std::max(message.length, 0)));
  r.Skip(4);
  const uint16_t receiver = r.U16();
  const uint16_t sender = r.U16();
  r.Skip(10);
  const uint32_t word = r.U32();
  r.Skip(8);
  const int32_t result = r.I32();
  // A receipt too short for its result code names none.
  if (!r.ok()) return 0;
  const int status = TraktReceiptStatus(result);
  if (status < 0) return 0;
  if (!TraktRepeatFilter(1, message.data)) UartPartners().TraktReceipt(status, result, sender, word, receiver);
  return 1;
}

int TraktFrameHandler(const IO_tstamp_buffer& message, UartImage image) {
  if (message.length < 16) return 0;
  const uint8_t* f = message.data;
  if (Type(f) == kTraktReceiptType) return TraktReceipt(message);
  if (TraktFrameLength(f) == 16) return 0;
  int32_t index = kTraktNoOffset;
  uint16_t address = Sender(f);
  int32_t station = 0;
  uint16_t offset = kTraktNoOffset;
  if (!TraktAddressLookup(index, address, station, offset)) {
    TraktState& s = State();
    if (s.debug < 0) s.debug = ProfileReadBool("Тракт", "отладка", false) ? 1 : 0;
    if (s.debug == 1) {
      char line[80];
      std::snprintf(line, sizeof line, "Тракт: неопознанный абонент 0x%04X - посылка отброшена", unsigned(Sender(f)));
      DebugTrace().PrintText(line);
    }
    return 0;
  }
  if (index < 0) return 0;
  const int subscriber = index + 1;
  const uint8_t* data = f + 14;
  const int length = DataLength(message);
  switch (Type(f)) {
    case kTraktImageType:
      Count();
      TraktApplyImage(subscriber, station, data, length, image);
      return 1;
    case kTraktRelayReportType:
      if (length > 1 && data[1] == 'A') {
        RelayBoardTable table;
        RelayBoardStatusTable(data, length, table);
        UartPartners().RelayBoardReport(station, table);
      }
      return 0;
    case kTraktMappedImageType:
      Count();
      TraktApplyMappedImage(subscriber, station, data, length, image);
      return 1;
    case kTraktPartialImageType:
      if (offset == kTraktNoOffset) return 0;
      Count();
      TraktApplyPartialImage(subscriber, station, offset, data, length, image);
      return 1;
    case kTraktConfigReportType:
      UartPartners().TraktConfigReport(station, kTraktConfigReportType, data, static_cast<size_t>(length));
      return 0;
    case kTraktValuesType:
      Count();
      TraktApplyValues(subscriber, data, length, image);
      return 0;
    default: return 0;
  }
}

void TraktApplyValues(int subscriber, const uint8_t* data, int length, UartImage image) {
  qz::ByteReader all(data, static_cast<size_t>(std::max(length, 0)));
  while (all.Left() > 3) {
    qz::ByteReader head(data + all.Position(), all.Left());
    const uint16_t size = head.U16();
    const uint8_t kind = head.U8();
    const uint32_t g = head.U8() & 0x1Fu;
    if (size <= 3) return;
    // The sub-record's values, as far as the data holds them.
    qz::ByteReader values(data + all.Position() + 4, std::min<size_t>(size - 4u, all.Left() - 4));
    for (int i = 0; kind == '1' && i < 4 && values.Has(4); ++i) {
      const uint32_t v = values.U32();
      if (v >= 0x100000) continue;
      const uint32_t e = static_cast<uint32_t>(subscriber - 1 + i) & 0xFF;
      const uint32_t word = v | g << 20 | ((e >> 4) & 7) << 25 | (e & 15) << 28;
      IO_tstamp_buffer w;
      w.fill(4, &word, 4, 0);
      UartDecodeNeva(w, image);
    }
    // A sub-record longer than the data ends the walk.
    all.Skip(size);
  }
}

void TraktApplyImage(int subscriber, int32_t station, const uint8_t* data, int length, UartImage image) {
  const TsTable* t = UartTs().Find(static_cast<uint16_t>(subscriber));
  if (!t || length <= 0) return;
  std::vector<uint8_t> buffer(static_cast<size_t>(std::max(length, (TableBits(*t) + 7) / 8)), 0);
  for (int i = 0; i < length; ++i) buffer[static_cast<size_t>(i)] = BitReverse8(data[i]);
  UartPartners().TractCheckFeed(station, subscriber - 1, 0, buffer.data(), static_cast<size_t>(length), 0);
  Apply(subscriber, 0, 8 * length, 0, buffer, image);
}

void TraktApplyPartialImage(int subscriber, int32_t station, int offset, const uint8_t* data, int length,
                            UartImage image) {
  const TsTable* t = UartTs().Find(static_cast<uint16_t>(subscriber));
  if (!t) return;
  std::vector<uint8_t> buffer = TableImage(*t, 0);
  const int size = static_cast<int>(buffer.size());
  // Only the bytes that fit the table's image.
  const int n = offset < size ? std::min(length, size - offset) : 0;
  if (n <= 0) return;
  for (int i = 0; i < n; ++i) buffer[static_cast<size_t>(offset + i)] = BitReverse8(data[i]);
  UartPartners().TractCheckFeed(station, subscriber - 1, 0, buffer.data(), static_cast<size_t>(offset + n), 0);
  Apply(subscriber, 8 * offset, 8 * (offset + n), 0, buffer, image);
}

void TraktApplyMappedImage(int subscriber, int32_t station, const uint8_t* data, int length, UartImage image) {
  const TsTable* t = UartTs().Find(static_cast<uint16_t>(subscriber));
  if (!t || length <= 0) return;
  const int32_t bits = TableBits(*t);
  const int bytes = (bits + 7) / 8;
  // The tables carry no bit map of their own: the frame's bits stand at
  // their own places over the current blink image.
  std::vector<uint8_t> mapped = TableImage(*t, 1);
  mapped.resize(static_cast<size_t>(std::max(length, bytes)), 0);
  for (int i = 0; i < length; ++i) mapped[static_cast<size_t>(i)] = BitReverse8(data[i]);
  UartPartners().TractCheckFeed(station, subscriber - 1, 0, mapped.data(), static_cast<size_t>(bytes), 128);
  std::vector<uint8_t> steady = TableImage(*t, 0);
  Apply(subscriber, 0, bits, 0, steady, image);
  Apply(subscriber, 0, bits, 128, mapped, image);
}

uint32_t TraktCommandCount() { return State().commands; }

void TraktFramesReset() { State() = TraktState(); }
