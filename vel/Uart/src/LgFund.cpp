/*
 * Evaluates a table of one-bit logic records and finds which records use or produce a given
 * operand. A record combines two operand values; its result goes either to an object or into an
 * operand of a later record, so one forward pass settles them. The index chains records by result
 * and by operand id, is built on the first lookup and stores record numbers, so it must be rebuilt
 * or cleared after records change. The searches for inverted operands and for an object's inputs
 * follow these chains, and the trace compares two states of the table.
 */
#include "Uart/LgFund.h"

#include <algorithm>
#include <cstdio>

#include "Uart/EqRam.h"
#include "Uart/ChannelTexts.h"
#include "Uart/Telesignals.h"
#include "qzlib/GameClock.h"
#include "qzlib/trace.h"
#include "qzlib/error.h"

LgRecord LgMake(uint32_t a, uint32_t b, int32_t op, uint16_t result, uint8_t flags, uint8_t aValue, uint8_t bValue) {
  LgRecord r{};
  r.aId = a;
  r.aValue = aValue;
  r.bId = b;
  r.bValue = bValue;
  r.op = op;
  r.result = result;
  r.flags = flags;
  r.nextA = r.nextB = r.nextResult = -1;
  return r;
}

namespace {
// The protocol kind whose texts the trace writes telesignal bits in.
constexpr int kTraktKind = 9;

bool Indexed(uint32_t id) { return LgHigh(id) != kLgVar && LgHigh(id) != kLgConst; }

// The pair table's order: "р.из" operands after all others.
uint32_t PairKey(uint32_t id) { return LgLow(id) + (LgHigh(id) == kLgResultOf ? 0x10000u : 0u); }
bool PairLess(uint32_t a, uint32_t b) {
  return PairKey(a) != PairKey(b) ? PairKey(a) < PairKey(b) : LgHigh(a) < LgHigh(b);
}
}  // namespace

void LgFundBuildIndex(LgFund& fund) {
  auto& byResult_ = fund.byResult_;
  auto& byOperand_ = fund.byOperand_;
  byResult_.clear();
  byOperand_.clear();
  // Running backwards and putting each record at the head makes the chains ascend. If records 2
  // and 5 both give object 7, 5 enters first, then 2 takes the head and points to 5.
  for (int32_t k = static_cast<int32_t>(fund.records.size()) - 1; k >= 0; --k) {
    LgRecord& r = fund.records[static_cast<size_t>(k)];
    r.nextA = r.nextB = r.nextResult = -1;
    if (LgKind(r) == 0) {
      auto e = std::find_if(byResult_.begin(), byResult_.end(), [&](const auto& x) { return x.object == r.result; });
      if (e != byResult_.end()) {
        r.nextResult = e->first;
        e->first = k;
      } else {
        byResult_.push_back({r.result, k});
      }
    }
    for (int which = 0; which < 2; ++which) {
      const uint32_t id = which == 0 ? r.aId : r.bId;
      if (!Indexed(id)) continue;
      if (which == 1 && r.aId == r.bId) continue;  // linked once, through operand A
      // The chain fields are packed: written by value, never through a reference.
      auto e = std::find_if(byOperand_.begin(), byOperand_.end(), [&](const auto& x) { return x.id == id; });
      if (e != byOperand_.end()) {
        if (which == 0) r.nextA = e->first;
        else r.nextB = e->first;
        e->first = k;
      } else {
        byOperand_.push_back({id, k});
      }
    }
  }
  std::sort(byResult_.begin(), byResult_.end(), [](const auto& a, const auto& b) { return a.object < b.object; });
  std::sort(byOperand_.begin(), byOperand_.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
}

void LgFund::EnsureIndex() {
  // Looks only at emptiness, so it does not notice records edited after a build.
  if (byResult_.empty() && byOperand_.empty() && !records.empty()) LgFundBuildIndex(*this);
}

int32_t LgFund::FirstByResult(uint16_t object) {
  EnsureIndex();
  auto e = std::lower_bound(byResult_.begin(), byResult_.end(), object,
                            [](const ByResult& x, uint16_t key) { return x.object < key; });
  return e != byResult_.end() && e->object == object ? e->first : -1;
}

int32_t LgFund::FirstByOperand(uint32_t id) {
  EnsureIndex();
  auto e = std::lower_bound(byOperand_.begin(), byOperand_.end(), id,
                            [](const ByOperand& x, uint32_t key) { return x.id < key; });
  return e != byOperand_.end() && e->id == id ? e->first : -1;
}

// A record can sit in two chains at once, nextA for its first operand and nextB for its second. So
// which must be the side where the followed id stands, as OperandOf tells it; the other side leads
// into another id's chain.
int32_t LgFund::NextAlong(int32_t record, int which) const {
  const LgRecord& r = records[static_cast<size_t>(record)];
  return which == 0 ? r.nextA : r.nextB;
}

int32_t IterLg_t::NextByULA(int which) {
  if (which != 0 && which != 1) SystemFailureAt("IterLg_t::NextByULA", "uart_IterLg", 192);
  if (record_ >= 0) record_ = fund_.NextAlong(record_, which);
  return record_;
}

int LgFund::OperandOf(int32_t record, uint32_t id) const {
  const LgRecord& r = records[static_cast<size_t>(record)];
  if (r.aId == id) return 0;
  if (r.bId == id) return 1;
  return -1;
}

// Only the lowest bit of the values counts: 3 XOR 1 is 2, which yields 0. Op 37 always yields 0,
// and an op outside this list is reported as a system failure.
uint8_t LgFundCompute(const LgRecord& r) {
  switch (r.op) {
    case 37: return 0;
    case 42: case 118: return (r.aValue & r.bValue) & 1;
    case 43: case 127: return (r.aValue | r.bValue) & 1;
    case 94: return (r.aValue ^ r.bValue) & 1;
    default: SystemFailureAt("A", "Uart_LgFund", 33);
  }
}

void LgFundEvaluateAll(LgFund& fund) {
  std::vector<LgRecord>& records = fund.records;
  for (size_t k = 0; k < records.size(); ++k) {
    const LgRecord& r = records[k];
    // Records of kind 0 deliver to an object; nothing is stored for them here, but their operand
    // values are up to date after the pass.
    if (LgKind(r) == 0) continue;
    // A target must lie behind its feeder and inside the table, for only then are its operand
    // values final when the pass reaches it. Record 2 may feed record 5, but record 5 feeding
    // record 2 is a failure.
    if (static_cast<uint32_t>(k) >= r.result || r.result >= records.size()) SystemFailureAt("A", "Uart_LgFund", 57);
    const uint8_t bit = LgFundCompute(r);
    LgRecord& target = records[r.result];
    (LgKind(r) == 1 ? target.aValue : target.bValue) = bit;
  }
}

LgRecord* LgFundFindByResult(uint16_t object, LgFund& fund) {
  const int32_t k = fund.FirstByResult(object);
  return k < 0 ? nullptr : &fund.records[static_cast<size_t>(k)];
}

// Needs pairs in the order LgSortPairs makes; in another order the halving search can miss an
// entry. If an id repeats, the first one is returned, and the stable sort keeps such entries in
// their earlier order.
const LgPair* LgFundFindPair(uint32_t id, const LgFund& fund) {
  const std::vector<LgPair>& pairs = fund.pairs;
  auto e = std::lower_bound(pairs.begin(), pairs.end(), id, [](const LgPair& p, uint32_t key) { return PairLess(p.id, key); });
  return e != pairs.end() && !PairLess(id, e->id) ? &*e : nullptr;
}

void LgSortPairs(std::vector<LgPair>& pairs) {
  std::stable_sort(pairs.begin(), pairs.end(), [](const LgPair& a, const LgPair& b) { return PairLess(a.id, b.id); });
}

std::vector<LgRecord> LgFundRangeRecords(const LgFund& fund) {
  std::vector<LgRecord> out;
  for (const LgRecord& r : fund.records)
    if (r.op == 37) out.push_back(r);
  return out;
}

// Lists the bits that the logic uses only XORed with a constant, apart from uses in op 37 records.
// The constant's value is not looked at here; UartInvertedOperandObject asks for 1 later. A bit
// also found in ram.entries is dropped.
void UartInvertedOperands(LgFund& fund, const EqRam& ram) {
  std::vector<LgInverted>& inverted = fund.inverted;
  inverted.clear();
  for (const LgRecord& r : fund.records) {
    if (r.op != 94) continue;
    uint32_t bit = 0;
    if (LgHigh(r.aId) == kLgConst && LgHigh(r.bId) < 0xF0F0) bit = r.bId;
    else if (LgHigh(r.bId) == kLgConst && LgHigh(r.aId) < 0xF0F0) bit = r.aId;
    else continue;
    if (std::any_of(inverted.begin(), inverted.end(),
                    [&](const LgInverted& x) { return LgId(x.subscriber, x.bit) == bit; }))
      continue;
    uint8_t only = 1;
    for (IterLg_t it(bit, fund); it.Current() >= 0;) {
      const LgRecord& u = fund.records[static_cast<size_t>(it.Current())];
      const int which = fund.OperandOf(it.Current(), bit);
      const uint32_t other = which == 0 ? u.bId : u.aId;
      if (u.op != 37 && !(u.op == 94 && LgHigh(other) == kLgConst)) only = 0;
      it.NextByULA(which < 0 ? 0 : which);
    }
    inverted.push_back({LgLow(bit), LgHigh(bit), only});
  }
  // Bits with other uses are removed only now: while they stood in the list, the check above kept
  // their chains from being walked again.
  std::erase_if(inverted, [&](const LgInverted& x) {
    if (!x.onlyInverted) return true;
    return std::any_of(ram.entries.begin(), ram.entries.end(),
                       [&](const EqRamEntry& e) { return e.subscriber == x.subscriber && e.bit == x.bit; });
  });
  std::sort(inverted.begin(), inverted.end(), [](const LgInverted& a, const LgInverted& b) {
    return a.subscriber != b.subscriber ? a.subscriber < b.subscriber : a.bit < b.bit;
  });
}

namespace {
// The first record in `id`'s operand chain for which `wanted` (record,
// other operand, its value) holds; its object and shift.
template <typename Wanted>
int FirstInChain(LgFund& fund, uint32_t id, uint16_t& object, int& shift, Wanted wanted) {
  // Chains ascend, so the match is the lowest-numbered record. Without a match, object and shift
  // stay as the caller set them.
  for (IterLg_t it(id, fund); it.Current() >= 0;) {
    const LgRecord& u = fund.records[static_cast<size_t>(it.Current())];
    const int which = fund.OperandOf(it.Current(), id);
    const uint32_t other = which == 0 ? u.bId : u.aId;
    const uint8_t otherValue = which == 0 ? u.bValue : u.aValue;
    if (wanted(u, other, otherValue)) {
      object = u.result;
      shift = LgShift(u);
      return 1;
    }
    it.NextByULA(which < 0 ? 0 : which);
  }
  return 0;
}
}  // namespace

int UartInvertedOperandObject(uint16_t subscriber, uint16_t bit, uint16_t& object, int& shift, LgFund& fund) {
  const std::vector<LgInverted>& inverted = fund.inverted;
  if (!std::any_of(inverted.begin(), inverted.end(),
                   [&](const LgInverted& x) { return x.subscriber == subscriber && x.bit == bit; }))
    return 0;
  // The constant must be 1, since XOR with 0 leaves the bit as it is.
  return FirstInChain(fund, LgId(subscriber, bit), object, shift, [](const LgRecord& u, uint32_t other, uint8_t value) {
    return u.op == 94 && LgKind(u) == 0 && LgHigh(other) == kLgConst && value == 1;
  });
}

int UartSpecialOperandObject(uint16_t subscriber, uint16_t bit, uint16_t& object, int& shift, LgFund& fund) {
  return FirstInChain(fund, LgId(subscriber, bit), object, shift, [](const LgRecord& u, uint32_t other, uint8_t) {
    return u.op != 37 && LgHigh(other) >= 0xF0F0 && LgKind(u) == 0 && (u.flags & 0x20);
  });
}

// Finds the record whose result goes into side which of record e, or -1. It looks back from e - 1
// first, then from the end down to e: for e = 5 of 8 records the order is 4 to 0, then 7, 6, 5.
int32_t LgFund::FeederOf(int32_t e, int which) const {
  const int32_t n = static_cast<int32_t>(records.size());
  auto feeds = [&](int32_t k) {
    const LgRecord& r = records[static_cast<size_t>(k)];
    return LgKind(r) != 0 && r.result == static_cast<uint32_t>(e) && (LgKind(r) & (which == 0 ? 1 : 2));
  };
  for (int32_t k = e - 1; k >= 0; --k)
    if (feeds(k)) return k;
  for (int32_t k = n - 1; k >= e && k >= 0; --k)
    if (feeds(k)) return k;
  return -1;
}

// Collects the distinct bit ids an object depends on, following result-of and subexpression
// operands down to the records behind them. At capacity ids stops growing: a further id is logged
// and left out, so the returned count alone does not show the overflow.
int UartCheckDimension(uint16_t object, int capacity, std::vector<uint32_t>& ids, LgFund& fund) {
  const std::vector<LgRecord>& records = fund.records;
  ids.clear();
  std::vector<int32_t> work;
  for (IterByResult it(object, fund); it.Current() >= 0; it.Next()) work.push_back(it.Current());
  auto add = [&](int32_t k) {
    // Rejects the -1 of FeederOf and records already queued; without the second test, records that
    // refer to each other would keep the loop running.
    if (k >= 0 && k < static_cast<int32_t>(records.size()) && std::find(work.begin(), work.end(), k) == work.end())
      work.push_back(k);
  };
  // Goes by index because add may reallocate work during the loop.
  for (size_t w = 0; w < work.size(); ++w) {
    const int32_t k = work[w];
    for (int which = 0; which < 2; ++which) {
      const LgRecord& r = records[static_cast<size_t>(k)];
      const uint32_t id = which == 0 ? r.aId : r.bId;
      const uint16_t high = LgHigh(id);
      if (high == kLgResultOf) {
        add(LgLow(id));
      } else if (high == kLgSubExpr) {
        add(fund.FeederOf(k, which));
      } else if (high > 0xF0F0) {
        continue;
      } else if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
        if (static_cast<int>(ids.size()) >= capacity) LogError("размерность (+dmp)");
        else ids.push_back(id);
      }
    }
  }
  return static_cast<int>(ids.size());
}

// A kind 0 record with a nonzero shift and result 12 reads "H hp 12 ". Another kind with flags 1
// and result 7 reads "0  в [ 7]"; result 0 leaves the brackets blank.
std::string LgResultText(const LgRecord& r) {
  std::string text;
  if (r.flags & 4) text += "@ ";
  if (LgKind(r) != 0) {
    text += (r.flags & 1) ? '0' : ' ';
    text += (r.flags & 2) ? '1' : ' ';
    text += " в [";
    char n[16];
    if (r.result == 0) std::snprintf(n, sizeof n, "  ");
    else std::snprintf(n, sizeof n, "%2d", r.result);
    text += n;
    text += "]";
  } else {
    text += LgShift(r) != 0 ? 'H' : 'L';
    text += ' ';
    if (r.result != 0) {
      char n[24];
      std::snprintf(n, sizeof n, "hp %d ", r.result);
      text += n;
    }
  }
  return text;
}

std::string LgOperandText(uint32_t id, uint8_t value) {
  char text[96];
  const uint16_t high = LgHigh(id), low = LgLow(id);
  switch (high) {
    case kLgVar: std::snprintf(text, sizeof text, "вар[%d]", low); break;
    case kLgConst: std::snprintf(text, sizeof text, "конст"); break;
    case kLgForward: std::snprintf(text, sizeof text, "с.вперед"); break;
    case kLgThis: std::snprintf(text, sizeof text, "this[%d]", low); break;
    case kLgResultOf: std::snprintf(text, sizeof text, "р.из[%d]", low); break;
    case kLgSubExpr: std::snprintf(text, sizeof text, "подвыр"); break;
    default: {
      // A telesignal bit the way the Trakt staff write it.
      const ContactPlace place = UartBitAddressSplit(kTraktKind, high);
      std::snprintf(text, sizeof text, "%s:%d:%-3d", UartSubscriberText(kTraktKind, low - 1).c_str(), place.group,
                    place.contact);
      break;
    }
  }
  std::string out = text;
  std::snprintf(text, sizeof text, "(%u)", value & 1u);
  return out + text;
}

namespace {
// An operand text padded to the widest one of the run (the width only
// grows, so the trace's columns stay put).
std::string PaddedOperand(uint32_t id, uint8_t value) {
  std::string text = LgOperandText(id, value);
  size_t& width = UartTs().traceOperandWidth;
  width = std::max(width, text.size());
  text.append(width - text.size(), ' ');
  return text;
}
}  // namespace

std::string UartLogicTraceDump(const std::vector<LgRecord>& before, const std::vector<LgRecord>& records,
                               const std::vector<uint32_t>& traced) {
  GameClock* clock = kGameClockSlot.FindIn(GameSlots::Current());
  const uint32_t now = clock ? static_cast<uint32_t>(clock->Now()) : 0;
  char head[96];
  std::snprintf(head, sizeof head, "--- трассировка логики ---\n--- время %02u:%02u:%02u ---\n", now / 3600 % 24,
                now / 60 % 60, now % 60);
  std::string text = head;
  bool write = false;
  for (size_t k = 0; k < records.size() && k < before.size(); ++k) {
    const LgRecord& r = records[k];
    const LgRecord& b = before[k];
    // Records count as unchanged when their first 15 bytes agree; a difference behind these does
    // not list the record.
    if (std::equal(reinterpret_cast<const uint8_t*>(&r), reinterpret_cast<const uint8_t*>(&r) + 15,
                   reinterpret_cast<const uint8_t*>(&b)))
      continue;
    // The record's number centred in four columns.
    std::string number = std::to_string(k);
    // An odd blank goes to the right: 7 gets one blank before and two after, 12 gets one on each
    // side.
    const size_t pad = number.size() < 4 ? 4 - number.size() : 0;
    text += "lg" + std::string(pad / 2, ' ') + number + std::string(pad - pad / 2, ' ') + " ";
    text += r.aValue == b.aValue ? "   " : "CH ";
    text += PaddedOperand(r.aId, r.aValue);
    text += ' ';
    text += static_cast<char>(r.op & 0xFF);
    text += ' ';
    text += r.bValue == b.bValue ? "   " : "CH ";
    text += PaddedOperand(r.bId, r.bValue);
    text += " ==> " + LgResultText(r) + "\n";
    const uint32_t object = r.result;
    // Printing needs a changed record that delivers to a traced object; otherwise the text is only
    // returned. Object 0 never counts.
    if (LgKind(r) == 0 && object != 0 && std::find(traced.begin(), traced.end(), object) != traced.end())
      write = true;
  }
  if (write) DebugTrace().Print(text);
  return text;
}

LgFund& UartLgFund() { return UartTs().fund; }

// Works on the shared state and has to run again after its records or eqRam entries change, as the
// list does not follow them by itself.
void UartInvertedOperands() {
  UartTelesignals& ts = UartTs();
  UartInvertedOperands(ts.fund, ts.eqRam);
}

// Returns 1 whatever values the evaluation yields.
int UartLogicEvaluateStep() {
  LgFundEvaluateAll();
  return 1;
}
