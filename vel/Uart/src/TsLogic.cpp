// The logic network over the telesignal bits: a changed bit or result
// through the records that read it, the re-evaluation of one record, the
// range records' pre-step and the write of an output into a state byte.
#include <algorithm>

#include "Uart/ChannelExchange.h"
#include "Uart/Telesignals.h"
#include "qzlib/error.h"

namespace {
// A chain that passes more records than the fund holds loops: it ends,
// logged once (the network runs on the GUI thread).
bool ChainTooLong(size_t steps) {
  UartTelesignals& ts = UartTs();
  if (steps <= ts.fund.records.size()) return false;
  if (!ts.longChainLogged) {
    ts.longChainLogged = true;
    LogError("Логика ТС: цепочка длиннее фонда (%zu записей), прервана", ts.fund.records.size());
  }
  return true;
}

void Store(LgRecord& r, int which, uint8_t value) {
  (which == 0 ? r.aValue : r.bValue) = static_cast<uint8_t>(value | UartTs().inputFlag);
}

void Propagate(uint32_t id, uint8_t value, UartImage image, uint16_t key, bool refresh, size_t depth);

// The chain from record `e` entered through input `which`.
void Chain(int32_t e, int which, uint8_t value, UartImage image, uint16_t key, size_t depth) {
  UartTelesignals& ts = UartTs();
  LgFund& f = ts.fund;
  for (size_t steps = 1;; ++steps) {
    if (ChainTooLong(steps) || e < 0 || static_cast<size_t>(e) >= f.records.size()) return;
    LgRecord& r = f.records[static_cast<size_t>(e)];
    if (r.op == 37) return;
    uint8_t out = 0;
    if (r.op == 118 && ts.fullRefresh) {
      out = 0;
    } else {
      if (r.op == 118 && LgLow(which == 0 ? r.bId : r.aId) != key) return;
      Store(r, which, value);
      out = LgFundCompute(r) & 1;
      if (out == r.out && !ts.fullRefresh) return;
    }
    r.out = out;
    switch (LgKind(r)) {
      case 0: {
        UartLogicWrite(image, r, out);
        if (r.flags & 0x40)
          for (LgRecord& twin : f.records)
            if (&twin != &r && LgKind(twin) == 0 && twin.result == r.result) {
              UartLogicWrite(image, twin, twin.out);
              break;
            }
        if (r.flags & 4) {
          const bool was = ts.fullRefresh;
          ts.fullRefresh = false;
          Propagate(LgId(static_cast<uint16_t>(e), kLgResultOf), out, image, key, true, depth + 1);
          ts.fullRefresh = was;
        }
        return;
      }
      case 1:
      case 2:
      case 3:
        which = LgKind(r) == 1 ? 0 : 1;
        value = out;
        e = r.result;
        break;
    }
  }
}

void Propagate(uint32_t id, uint8_t value, UartImage image, uint16_t key, bool refresh, size_t depth) {
  if (ChainTooLong(depth)) return;
  LgFund& f = UartTs().fund;
  if (f.records.empty()) return;
  if (refresh)
    for (LgRecord& r : f.records) {
      if (r.aId == id) Store(r, 0, value);
      if (r.bId == id) Store(r, 1, value);
    }
  size_t steps = 0;
  for (int32_t k = f.FirstByOperand(id); k >= 0; ++steps) {
    if (ChainTooLong(steps)) return;
    const int which = f.OperandOf(k, id);
    const int32_t next = f.NextAlong(k, which < 0 ? 0 : which);
    Chain(k, which < 0 ? 0 : which, value, image, key, depth);
    k = next;
  }
}
}  // namespace

void UartLogicPropagate(uint32_t id, uint8_t value, UartImage image, uint16_t key, bool refreshInputs) {
  Propagate(id, value, image, key, refreshInputs, 0);
}

int UartLogicReevaluate(int32_t x, UartImage image, bool forced) {
  LgFund& f = UartTs().fund;
  if (x < 0 || static_cast<size_t>(x) >= f.records.size()) return 0;
  const uint8_t remembered = f.records[static_cast<size_t>(x)].out;
  std::vector<int32_t> work{x};
  for (size_t w = 0; w < work.size(); ++w) {
    if (ChainTooLong(w)) return 0;
    const int32_t e = work[w];
    if (f.records[static_cast<size_t>(e)].op == 37) continue;
    for (int which = 0; which < 2; ++which) {
      const LgRecord& r = f.records[static_cast<size_t>(e)];
      const uint32_t id = which == 0 ? r.aId : r.bId;
      const uint8_t value = which == 0 ? r.aValue : r.bValue;
      const uint32_t other = which == 0 ? r.bId : r.aId;
      if (LgHigh(id) == kLgSubExpr) {
        const int32_t feeder = f.FeederOf(e, which);
        if (feeder >= 0) work.push_back(feeder);
      } else if (LgHigh(id) < 0xF0F1) {
        const LgPair* range = LgFundFindPair(id, f);
        if (!range) SystemFailureAt("A", "Uart_bit", 694);
        if (range->first == range->second || ((remembered & 1) && (value & 1) && !forced) ||
            LgHigh(other) == kLgConst || LgHigh(other) == kLgVar) {
          const int32_t bit = LgHigh(id);
          const uint8_t byte = (value & 1) ? 0 : static_cast<uint8_t>(0x80 >> (bit & 7));
          UartTsRequest q;
          q.first = bit;
          q.end = bit + 1;
          q.data = &byte;
          q.dataBytes = 1;
          q.flag = 2;
          UartApplyTsBits(LgLow(id), bit, q, image);
        }
      }
      if (f.records[static_cast<size_t>(x)].out != remembered) return 1;
    }
  }
  return 0;
}

void UartLogicRangeReset(uint16_t subscriber, int32_t first, int32_t end, UartImage image) {
  for (LgRecord& r : UartTs().rangeRecords) {
    if (LgLow(r.aId) != subscriber) continue;
    const int32_t lo = LgHigh(r.aId), hi = LgHigh(r.bId);
    if (!(lo <= end - 1 && first <= hi)) continue;
    r.flags |= 0x20;
    UartLogicWrite(image, r, 0);
    r.flags &= static_cast<uint8_t>(~0x20);
    UartLogicWrite(image, r, 0);
  }
}

void UartLogicWrite(UartImage image, LgRecord& r, uint8_t value) {
  if (r.result == 0 || !image.Holds(r.result)) return;
  const int shift = LgShift(r);
  const uint8_t e = static_cast<uint8_t>(1 << shift);
  const uint8_t v = static_cast<uint8_t>(value << shift);
  uint8_t& state = image.bytes[r.result];
  state = UartCombineState(state, v, 0, (r.flags & 0x20) ? 0x80 : 0, e);
  if ((r.flags & 0x80) && state != 0x20) {
    const std::vector<uint32_t>& addresses = UartTs().addressOf;
    if (r.result < addresses.size() && addresses[r.result] != 0)
      UartProcessFrame(addresses[r.result], state, image);
  }
}
