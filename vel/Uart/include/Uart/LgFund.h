#pragma once
// The logic fund: the station's small combinational network over
// telesignal bits, one vector of 30-byte records, each two operands, an
// operation and a result that goes to a station object or to an operand of
// a later record, with its chains by operand and by result.
#include <cstdint>
#include <string>
#include <vector>

#pragma pack(push, 1)
struct LgRecord {
  uint32_t aId;        // low 16 subscriber or index, high 16 bit or special code
  uint8_t aValue;
  uint32_t bId;
  uint8_t bValue;
  int32_t op;          // 37 range, 42/118 AND, 43/127 OR, 94 XOR
  uint8_t out;         // the stored output
  uint16_t result;     // object index (kind 0) or target record, 0 none
  uint8_t flags;       // bits 0-1 kind, 2 onward, 3-4 shift, 5 set value, 6 twin, 7 report
  int32_t nextA;
  int32_t nextB;
  int32_t nextResult;
};
struct LgPair {
  uint32_t id;
  int16_t first;
  int16_t second;
};
#pragma pack(pop)
static_assert(sizeof(LgRecord) == 30);
static_assert(sizeof(LgPair) == 8);

inline constexpr uint16_t kLgVar = 0xF0FA;
inline constexpr uint16_t kLgConst = 0xF0FB;
inline constexpr uint16_t kLgForward = 0xF0FC;
inline constexpr uint16_t kLgThis = 0xF0FD;
inline constexpr uint16_t kLgResultOf = 0xF0FE;
inline constexpr uint16_t kLgSubExpr = 0xF0FF;

inline uint16_t LgHigh(uint32_t id) { return static_cast<uint16_t>(id >> 16); }
inline uint16_t LgLow(uint32_t id) { return static_cast<uint16_t>(id & 0xFFFF); }
inline uint32_t LgId(uint16_t low, uint16_t high) { return static_cast<uint32_t>(high) << 16 | low; }
inline int LgKind(const LgRecord& r) { return r.flags & 3; }
inline int LgShift(const LgRecord& r) { return (r.flags >> 3) & 3; }
LgRecord LgMake(uint32_t a, uint32_t b, int32_t op, uint16_t result, uint8_t flags, uint8_t aValue = 0,
                uint8_t bValue = 0);

// An inverted telesignal operand (subscriber, bit, only inverted).
struct LgInverted {
  uint16_t subscriber;
  uint16_t bit;
  uint8_t onlyInverted;
};

class EqRam;

// The fund's records and tables with its two indexes (by result object and
// by operand), built together on the first walk while both are empty.
class LgFund {
 public:
  std::vector<LgRecord> records;
  std::vector<LgPair> pairs;  // in the operand order
  std::vector<LgInverted> inverted;

  void FreeIndex() { byResult_.clear(), byOperand_.clear(); }
  // The first record of kind 0 with that result, or -1; its chain's next.
  int32_t FirstByResult(uint16_t object);
  int32_t NextByResult(int32_t record) const { return records[static_cast<size_t>(record)].nextResult; }
  // The first record using `id` as an operand, or -1.
  int32_t FirstByOperand(uint32_t id);
  // The next record along operand A's chain (which 0) or B's (1).
  int32_t NextAlong(int32_t record, int which) const;
  // Whether the record uses `id` as operand A (0) or B (1), or -1.
  int OperandOf(int32_t record, uint32_t id) const;
  // The record feeding operand A (which 0) or B (1) of record `e`, or -1.
  int32_t FeederOf(int32_t e, int which) const;

 private:
  friend void LgFundBuildIndex(LgFund& fund);
  struct ByResult {
    uint16_t object;
    int32_t first;
  };
  struct ByOperand {
    uint32_t id;
    int32_t first;
  };
  std::vector<ByResult> byResult_;
  std::vector<ByOperand> byOperand_;
  void EnsureIndex();
};

// The channel layer's fund (the telesignals' one); every function below
// works on it unless handed another.
LgFund& UartLgFund();

// Both indexes and the three chains of every record.
void LgFundBuildIndex(LgFund& fund = UartLgFund());

// The records of kind 0 that write `object`, in index order.
class IterByResult {
 public:
  explicit IterByResult(uint16_t object, LgFund& fund = UartLgFund())
      : fund_(fund), record_(fund.FirstByResult(object)) {}
  int32_t Current() const { return record_; }
  int32_t Next() { return record_ = record_ < 0 ? -1 : fund_.NextByResult(record_); }

 private:
  LgFund& fund_;
  int32_t record_;
};

// The records that use an operand id, in index order.
class IterLg_t {
 public:
  explicit IterLg_t(uint32_t id, LgFund& fund = UartLgFund()) : fund_(fund), record_(fund.FirstByOperand(id)) {}
  int32_t Current() const { return record_; }
  // Along operand A's chain (which 0) or B's (1): the operand through which
  // the current record matched. Any other selector is a fatal stop.
  int32_t NextByULA(int which);

 private:
  LgFund& fund_;
  int32_t record_;
};

uint8_t LgFundCompute(const LgRecord& r);
// Every record feeding another one, in one ascending pass.
void LgFundEvaluateAll(LgFund& fund = UartLgFund());
LgRecord* LgFundFindByResult(uint16_t object, LgFund& fund = UartLgFund());
// The first pair entry equal to `id` in the operand order, or none.
const LgPair* LgFundFindPair(uint32_t id, const LgFund& fund = UartLgFund());
std::vector<LgRecord> LgFundRangeRecords(const LgFund& fund = UartLgFund());
// Puts a pair table as the station data gives it into the operand order
// ("р.из" operands after all others), equal keys keeping their order.
void LgSortPairs(std::vector<LgPair>& pairs);

// The start-up evaluation of the sub-expressions; 1.
int UartLogicEvaluateStep();
// The inverted-operand list, without the bits the equipment RAM holds.
void UartInvertedOperands(LgFund& fund, const EqRam& ram);
void UartInvertedOperands();
// The object and shift written by an inverted bit (or by a bit with a
// special partner); 1 when found.
int UartInvertedOperandObject(uint16_t subscriber, uint16_t bit, uint16_t& object, int& shift,
                              LgFund& fund = UartLgFund());
int UartSpecialOperandObject(uint16_t subscriber, uint16_t bit, uint16_t& object, int& shift,
                             LgFund& fund = UartLgFund());
// The telesignal sources of an object through the logic, at most `capacity`.
int UartCheckDimension(uint16_t object, int capacity, std::vector<uint32_t>& ids, LgFund& fund = UartLgFund());

// The result text of a record in the logic trace ("0  в [ 7]", "L hp 12 ").
std::string LgResultText(const LgRecord& r);
// The operand text: special operands by name, telesignal bits as Trakt
// subscriber, group and contact; then the value "(%u)".
std::string LgOperandText(uint32_t id, uint8_t value);
// The logic trace: its heading with the game time and one line for every
// record whose first 15 bytes differ from `before`, operand texts padded to
// the widest of the run. Written to the debug trace when a changed record
// writes an object of `traced` (the action trace's objects, by model-memory
// index); the text either way.
std::string UartLogicTraceDump(const std::vector<LgRecord>& before, const std::vector<LgRecord>& records,
                               const std::vector<uint32_t>& traced = {});
