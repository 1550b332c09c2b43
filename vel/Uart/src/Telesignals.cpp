/*
 * Decodes telesignal messages of several channel formats and carries their bits into object states
 * and the logic. A decoder turns its message into a UartTsRequest, and UartApplyTsBits splits the
 * request over the subscriber's intervals. There Merge stores the new values and yields the
 * changed bits, which UartBitApply then handles in two passes. Tables, counters and log-once flags
 * live in the single UartTs() object, so the calls depend on what earlier ones left there.
 */
#include "Uart/Telesignals.h"

#include <algorithm>
#include <cstring>

#include "Uart/ChannelExchange.h"
#include "Uart/ChannelSet.h"
#include "Uart/DcTk.h"
#include "qzlib/crc.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"

UartTelesignals& UartTs() {
  static UartTelesignals ts;
  return ts;
}

// Destroys the tables, so references obtained from Open or Find must not be used afterwards.
void UartTsReset() { UartTs() = UartTelesignals(); }

// The low byte of an entry's mask selects source bits, the high byte the destination bits they
// drive. Mask 0x4001 copies source bit 0x01 to 0x40; with several source bits, one set bit is
// enough. Other destination bits are kept, and entries outside either buffer are skipped.
void UartMapBits(const std::vector<UartBitMapEntry>& table, const uint8_t* data, int length,
                 std::vector<uint8_t>& buffer) {
  for (const UartBitMapEntry& e : table) {
    if (!data || e.source >= length || e.destination >= buffer.size()) continue;
    const uint8_t bits = static_cast<uint8_t>(e.mask >> 8);
    uint8_t& target = buffer[e.destination];
    if ((e.mask & 0xFF) & data[e.source]) target = static_cast<uint8_t>(target | bits);
    else target = static_cast<uint8_t>(target & ~bits);
  }
}

// Creates the table on first use, so even a message for an unknown subscriber leaves an empty
// table behind. Find is the lookup that creates nothing.
TsTable& UartTelesignals::Open(uint16_t subscriber) {
  auto it = tables.find(subscriber);
  if (it == tables.end()) it = tables.emplace(subscriber, TsTable(static_cast<uint8_t>(subscriber))).first;
  return it->second;
}

const TsTable* UartTelesignals::Find(uint16_t subscriber) const {
  auto it = tables.find(subscriber);
  return it == tables.end() ? nullptr : &it->second;
}

namespace {
uint32_t RotateRight(uint32_t v, unsigned n) {
  n &= 31;
  // Zero is handled apart because shifting a 32-bit value by 32 is undefined.
  return n == 0 ? v : (v >> n) | (v << (32 - n));
}

// The bits [lo, hi) of the request merged into `plane` of interval `t`:
// the change mask of the bytes from lo / 8 on.
std::vector<uint8_t> Merge(TsInterval& t, int plane, int32_t lo, int32_t hi, int32_t base, const UartTsRequest& r) {
  std::vector<uint8_t> changed;
  // Bits outside the range keep their value: the range 10 to 20 touches byte 1 with mask 0x3F and
  // byte 2 with mask 0xF0.
  for (int32_t byte = lo >> 3; byte <= (hi - 1) >> 3; ++byte) {
    uint8_t m = 0;
    for (int p = 0; p < 8; ++p) {
      const int32_t a = byte * 8 + p;
      if (a >= lo && a < hi) m |= static_cast<uint8_t>(0x80 >> p);
    }
    const int32_t at = byte - (base >> 3);
    // The request's data starts at the byte that holds `base`. Bytes it does not cover read as 0,
    // so a request without data clears its range.
    const uint8_t src = r.data && at >= 0 && at < r.dataBytes ? r.data[at] : 0;
    TsInterval::Cell& c = t.cells[static_cast<size_t>(byte - t.FirstByte())];
    const uint8_t old = c.value[plane];
    const uint8_t now = static_cast<uint8_t>((old & ~m) | (src & m));
    // The old byte is kept so that the second pass can tell which bits fell.
    c.previous[plane] = old;
    c.value[plane] = now;
    changed.push_back(static_cast<uint8_t>((old ^ now) & m));
  }
  return changed;
}
}  // namespace

// Runs over the changed bits only. Pass 1 puts the new values into the object states; pass 0 works
// with the bits that fell and then tells the logic. Callers run pass 1 first, so the logic meets
// states that are already updated. `changed` is taken by value because it is used up here and both
// passes need the full mask.
void UartBitApply(TsInterval& t, uint16_t subscriber, int32_t first, int32_t end, std::vector<uint8_t> changed,
                  int pass, int plane, UartImage image, uint8_t flags) {
  UartTelesignals& ts = UartTs();
  for (int32_t byte = first >> 3; byte <= (end - 1) >> 3; ++byte) {
    const size_t ci = static_cast<size_t>(byte - (first >> 3));
    if (ci >= changed.size() || changed[ci] == 0) continue;
    TsInterval::Cell& c = t.cells[static_cast<size_t>(byte - t.FirstByte())];
    const uint8_t v = pass ? c.value[plane] : static_cast<uint8_t>(c.previous[plane] & ~c.value[plane]);
    for (int p = 0; p < 8; ++p) {
      const uint8_t bit = static_cast<uint8_t>(0x80 >> p);
      const int32_t a = byte * 8 + p;
      if (!(changed[ci] & bit) || a < first || a >= end) continue;
      changed[ci] = static_cast<uint8_t>(changed[ci] & ~bit);
      const TsBinding b = c.bind[p];
      if (b.object > 0 && (!b.setOnly || pass == 1) && image.Holds(b.object)) {
        // Value and mask are rotated together, value in the low byte and mask in the next. Mask
        // 0x20 with rotation 4 gives 0x0202 for a set bit and 0x0200 for a clear one, so the
        // state's bit 2 is written as 1 or 0.
        const uint32_t m = RotateRight(static_cast<uint32_t>(b.mask & v) | (static_cast<uint32_t>(b.mask) << 8), b.rotation);
        uint8_t& state = image.bytes[b.object];
        state = UartCombineState(state, static_cast<uint8_t>(m), flags, pass ? 0x80 : 0, static_cast<uint8_t>(m >> 8));
      }
      // The logic hears the bit's value once, in the second pass.
      if (b.logic && pass == 0)
        UartLogicPropagate(LgId(subscriber, static_cast<uint16_t>(a)), (c.value[plane] & bit) ? 1 : 0, image,
                           subscriber, false);
      ++ts.bitsProcessed;
    }
  }
}

// Replays a bit's stored value through both passes as if it had just changed, without altering the
// table. An unknown subscriber or a bit outside the intervals is ignored.
void UartBitPulse(uint16_t subscriber, int32_t bit, UartImage image) {
  TsTable* table = const_cast<TsTable*>(UartTs().Find(subscriber));
  if (!table) return;
  const int i = table->SelectForData(nullptr, 0, bit, bit, bit + 1);
  if (i < 0) return;
  TsInterval& t = table->intervals[static_cast<size_t>(i)];
  const std::vector<uint8_t> changed{static_cast<uint8_t>(0x80 >> (bit & 7))};
  UartBitApply(t, subscriber, bit, bit + 1, changed, 1, 0, image, 0);
  UartBitApply(t, subscriber, bit, bit + 1, changed, 0, 0, image, 0);
}

// Applies a request interval by interval. Returns 0 as soon as no interval is found for the rest;
// the parts handled before that stay applied.
int UartApplyTsBits(uint16_t subscriber, int32_t base, const UartTsRequest& request, UartImage image) {
  UartTelesignals& ts = UartTs();
  TsTable& table = ts.Open(subscriber);
  const int plane = request.plane ? 1 : 0;
  int32_t first = request.first;
  while (request.end > first) {
    // Only flag 0 resets the logic ranges; loads and direct writes pass 2 to avoid it.
    if (request.flag == 0) UartLogicRangeReset(subscriber, first, request.end, image);
    const int i = table.SelectForData(request.variantData, request.variantBytes, base, first, request.end);
    if (i < 0) return 0;
    TsInterval& t = table.intervals[static_cast<size_t>(i)];
    // An interval may start after `first` or end before the request does: the gap is skipped, and
    // the loop goes on from `hi`.
    const int32_t lo = std::max(t.first, first), hi = std::min(t.end, request.end);
    const std::vector<uint8_t> changed = Merge(t, plane, lo, hi, base, request);
    UartBitApply(t, subscriber, lo, hi, changed, 1, plane, image, request.flag);
    UartBitApply(t, subscriber, lo, hi, changed, 0, plane, image, request.flag);
    // The fall is handled: a later pulse of these bits sees none.
    for (int32_t byte = lo >> 3; byte <= (hi - 1) >> 3; ++byte) {
      TsInterval::Cell& c = t.cells[static_cast<size_t>(byte - t.FirstByte())];
      c.previous[plane] = c.value[plane];
    }
    first = hi;
  }
  return 1;
}

// The low half of `address` is the subscriber, the high half the bit: 0x000A0003 is bit 10 of
// subscriber 3, sent as byte 0x20. Plane 0 gets the value; plane 1 gets it only with `blink` and
// is cleared otherwise.
void UartWriteObjectBit(uint32_t address, bool value, UartImage image, bool blink, const uint8_t* variantData,
                        int variantBytes) {
  const uint16_t subscriber = static_cast<uint16_t>(address & 0xFFFF);
  const int32_t a = static_cast<int32_t>(address >> 16);
  const TsTable* table = UartTs().Find(subscriber);
  if (!table || table->intervals.empty()) return;
  uint8_t byte = value ? static_cast<uint8_t>(128 >> (a % 8)) : 0;
  UartTsRequest r;
  r.first = a;
  r.end = a + 1;
  r.data = &byte;
  r.dataBytes = 1;
  r.variantData = variantData;
  r.variantBytes = variantBytes;
  r.flag = 2;
  UartApplyTsBits(subscriber, a, r, image);
  // The request points at `byte`, so this changes what the second call sends.
  if (!blink) byte = 0;
  r.plane = 1;
  UartApplyTsBits(subscriber, a, r, image);
}

// Precompiled tables use the group number as the subscriber. Otherwise the entry gives it: group 5
// with offset 2, first block 2 and 3 blocks is subscriber 7, bits 128 to 320. An unknown group
// gets a start equal to its end, which ApplyGroupBits rejects.
UartGroupSpan UartGroupLookup(int32_t g) {
  const UartTelesignals& ts = UartTs();
  if (ts.precompiled) return {g, 0, kTsUnbounded};
  if (g > 0 && static_cast<size_t>(g) < ts.groups.size()) {
    const UartGroupEntry& e = ts.groups[static_cast<size_t>(g)];
    const int64_t subscriber = static_cast<int64_t>(e.offset) + g;
    const int64_t first = 64 * static_cast<int64_t>(e.firstBlock);
    const int64_t end = e.blocks == kTsUnbounded ? kTsUnbounded : 64 * (static_cast<int64_t>(e.firstBlock) + e.blocks);
    auto clamp = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, kTsUnbounded)); };
    return {clamp(subscriber), clamp(first), clamp(end)};
  }
  return {kTsUnbounded, kTsUnbounded, kTsUnbounded};
}

// Numbers the nine-bit codes that have exactly four ones from 0 to 125, and gives -1 for anything
// else. 0x00F is 0, 0x017 is 1 and 0x1E0 is 125.
int Chdc4of9Rank(uint32_t code) {
  if (code > 0x1FF) return -1;
  auto binomial = [](int n, int k) {
    if (k < 0 || k > n) return 0;
    int r = 1;
    for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
    return r;
  };
  int k = 3, sum = 0, ones = 0, bit = 0;
  for (int n = 8; n >= 0; --n, ++bit) {
    if (code & (1u << bit)) {
      --k;
      ++ones;
    } else {
      // A zero here skips the codes that have a one in this place and share the bits below: C(n,
      // k) of them.
      sum += binomial(n, k);
    }
    if (k < 0) break;
  }
  // The loop stops at the fourth one, so a fifth shows up as a bit left above it.
  if (ones != 4 || (code >> (bit + 1)) != 0) return -1;
  return sum;
}

namespace {
bool ValidSubscriber(int64_t s) { return s >= 0 && s <= 0xFFFF; }

// A message whose count claims more bytes than it holds: logged once, cut.
int Present(int wanted, int held) {
  if (wanted <= held) return wanted;
  UartTelesignals& ts = UartTs();
  if (!ts.shortMessageLogged) {
    ts.shortMessageLogged = true;
    LogError("Телесигналы: сообщение короче своей длины (%d из %d байт)", held < 0 ? 0 : held, wanted);
  }
  return held < 0 ? 0 : held;
}

void Count() {
  ++UartTs().applications;
  ++UART_ChannelSet::Instance().telesignalsApplied;
}

// Bits of `bytes` (already in bit order) at [start, start + length) of a
// group's subscriber, cut at the group's end.
void ApplyGroupBits(const UartGroupSpan& g, int64_t start, int64_t length, int plane, const uint8_t* bytes, int count,
                    UartImage image) {
  if (!ValidSubscriber(g.subscriber) || start >= g.end) return;
  // Bits past the group's end would belong to another group of the same subscriber, so they are
  // dropped.
  length = std::min<int64_t>(length, static_cast<int64_t>(g.end) - start);
  if (start + length > kTsUnbounded) return;
  UartTsRequest r;
  r.first = static_cast<int32_t>(start);
  r.end = static_cast<int32_t>(start + length);
  r.plane = plane;
  r.data = bytes;
  r.dataBytes = count;
  UartApplyTsBits(static_cast<uint16_t>(g.subscriber), static_cast<int32_t>(start), r, image);
}
}  // namespace

// Types 1 and 2 carry a fixed page of 128 bits for plane 0 or 1; page 3 starts 384 bits into the
// group. A short message applies just the bytes it holds.
int UartDecodeTk(const IO_tstamp_buffer& message, UartImage image) {
  if (message.length < 3) return 0;
  const uint8_t type = message.data[0];
  if (type == 12 || type == 13) return UartDecodeTkRuns(message, image);
  if (type != 1 && type != 2) return 0;
  uint8_t bytes[16] = {};
  const int count = Present(16, message.length - 3);
  // The tables count bits from the top of a byte, the message from the bottom, so 0x01 becomes
  // 0x80.
  for (int i = 0; i < count; ++i) bytes[i] = BitReverse8(message.data[3 + i]);
  const UartGroupSpan g = UartGroupLookup(message.data[1] + 1);
  const int64_t start = static_cast<int64_t>(message.data[2]) * 128 + g.first;
  ApplyGroupBits(g, start, 8 * count, type == 1 ? 0 : 128, bytes, count, image);
  Count();
  return 1;
}

int UartDecodeTkRuns(const IO_tstamp_buffer& message, UartImage image) {
  if (message.length < 3) return 0;
  const int n = TkFrameLength(message.data);
  if (n <= 0 || n < 7) return 0;
  const int c = Present(n - 5, message.length - 3);
  const int t = message.data[2] >> 5;
  // Kinds 0 and 1 hold one run over the whole payload, the others a series of two-byte runs.
  const int s = t <= 1 ? c : 2;
  const int plane = (t == 1 || t == 3) ? 1 : 0;
  const UartGroupSpan g = UartGroupLookup(message.data[1] + 1);
  const uint8_t* data = message.data + 3;
  // A run is a byte number followed by its data: number 4 starts at bit 32 of the group. An
  // incomplete last run is ignored, and the test of `s` prevents an endless loop on an empty
  // payload.
  for (int at = 0; s > 0 && at + s <= c; at += s) {
    uint8_t bytes[32] = {};
    const int k = std::min(s - 1, 32);
    for (int i = 0; i < k; ++i) bytes[i] = BitReverse8(data[at + 1 + i]);
    const int64_t start = static_cast<int64_t>(g.first) + 8 * data[at];
    ApplyGroupBits(g, start, 8 * k, plane, bytes, k, image);
  }
  Count();
  return 1;
}

// The third byte holds the kind in its high half and the item count in its low half: 0x45 is kind
// 4 with 5 items.
int UartDecodeTsDon(const IO_tstamp_buffer& message, UartImage image) {
  if (message.length < 5) return 0;
  uint32_t value = 0;
  std::memcpy(&value, message.data + 1, 4);
  const int t = (value >> 12) & 15;
  const int n = (value >> 8) & 15;
  if (t != 2 && t != 4 && t != 6) return 0;
  const int plane = t == 6 ? 128 : 0;
  const uint16_t subscriber = message.data[1] & 0x0F;
  const uint8_t* items = message.data + 5;
  const int count = Present(n, message.length - 5);
  auto apply = [&](int g, uint8_t v) {
    const uint8_t byte = BitReverse8(v);
    UartTsRequest r;
    r.first = 8 * g;
    r.end = 8 * g + 8;
    r.plane = plane;
    r.data = &byte;
    r.dataBytes = 1;
    UartApplyTsBits(subscriber, 8 * g, r, image);
    ++UartTs().applications;
  };
  // Kind 4 gives a start counted from 1 and then consecutive bytes: items 3, x, y fill bytes 2 and
  // 3. The other kinds give pairs of byte number and value, and an unpaired last item is dropped.
  if (t == 4) {
    if (count >= 1)
      for (int i = 1; i < count; ++i) apply(items[0] - 1 + (i - 1), items[i]);
  } else {
    for (int i = 0; i + 1 < count; i += 2) apply(items[i], items[i + 1]);
  }
  ++UART_ChannelSet::Instance().telesignalsApplied;
  return 1;
}

int UartDecodeNeva(const IO_tstamp_buffer& message, UartImage image) {
  if (message.length < 4) return 0;
  uint32_t w = 0;
  std::memcpy(&w, message.data, 4);
  const uint16_t subscriber = static_cast<uint16_t>(((w >> 25) & 7) * 16 + ((w >> 28) & 15) + 1);
  const int k = static_cast<int>((w >> 20) & 31) - 1;
  if (k < 0 || k > 24) return 0;
  uint32_t v = w & 0xFFFFF;
  // The middle part of a block starts in mid-byte, at bit 20, so its data is moved up four bits to
  // match the byte-aligned base passed below.
  if (k % 3 == 1) v <<= 4;
  // A 64-bit block takes three parts of 20 bits: part 4 covers bits 84 to 103.
  const int32_t b = (k / 3) * 64 + (k % 3) * 20;
  const uint8_t bytes[3] = {BitReverse8(static_cast<uint8_t>(v)), BitReverse8(static_cast<uint8_t>(v >> 8)),
                            BitReverse8(static_cast<uint8_t>(v >> 16))};
  UartTsRequest r;
  r.first = b;
  r.end = b + 20;
  r.data = bytes;
  r.dataBytes = 3;
  UartApplyTsBits(subscriber, b & ~7, r, image);
  Count();
  return 1;
}

namespace {
bool SeveralChdcChannels() {
  static const bool on = ProfileReadBool("настройка", "НесколькоКаналовЧДЦ", true);
  return on;
}
}  // namespace

// The low nine bits are a four-of-nine code whose rank picks a 16-bit group: rank 2 is bits 32 to
// 47. An invalid code rejects the message.
int UartDecodeChdc(const IO_tstamp_buffer& message, UartImage image) {
  if (message.length < 4) return 0;
  uint32_t w = 0;
  std::memcpy(&w, message.data, 4);
  const int g = Chdc4of9Rank(w & 0x1FF);
  if (g < 0) return 0;
  const uint16_t d = static_cast<uint16_t>(17 + (SeveralChdcChannels() ? (w >> 20) & 0xFF : 0));
  const int32_t e = 16 * g;
  // The arrival of the group itself sets the pulse object, whatever the data bits are; only the
  // first matching range counts.
  for (const UartPulseEntry& p : UartTs().pulses)
    if (p.subscriber == d && static_cast<int64_t>(p.first) <= e && e <= static_cast<int64_t>(p.last)) {
      if (image.Holds(p.object)) image.bytes[p.object] = 0x81;
      break;
    }
  const uint32_t bits = w >> 9;
  const uint8_t bytes[2] = {BitReverse8(static_cast<uint8_t>(bits)), BitReverse8(static_cast<uint8_t>(bits >> 8))};
  UartTsRequest r;
  r.first = e;
  r.end = e + 16;
  r.data = bytes;
  r.dataBytes = 2;
  UartApplyTsBits(d, e, r, image);
  Count();
  return 1;
}

// Merge reports differences only, so zeros alone would do nothing on a fresh table. All tables
// first get ones and then zeros, which makes the bits change and brings objects and logic to the
// state for zero.
void UartInitialTsPass(UartImage image) {
  UartTelesignals& ts = UartTs();
  for (int pass = 0; pass < 2; ++pass)
    for (auto& [subscriber, table] : ts.tables)
      for (size_t i = 0; i < table.intervals.size(); ++i) {
        const TsInterval& t = table.intervals[i];
        const int32_t base = t.first & ~7;
        std::vector<uint8_t> buffer(static_cast<size_t>((t.end - base + 7) / 8 + 1), pass == 0 ? 0xFF : 0x00);
        UartTsRequest r;
        r.first = t.first;
        r.end = t.end;
        r.data = buffer.data();
        r.dataBytes = static_cast<int>(buffer.size());
        r.flag = 2;
        UartApplyTsBits(subscriber, base, r, image);
      }
}
