#pragma once
// Telesignals into the model: the subscribers' tables, the group table,
// the pulse table and the counters of the channel layer (one set for the
// process, built at the channels' start-up on the GUI thread and used by it
// alone), the per-bit processing that turns changed bits into state bytes,
// and the decoders of the tk, skps, TS_don, Neva and Chdc frames.
#include <cstdint>
#include <map>
#include <vector>

#include "Uart/EqRam.h"
#include "Uart/IoManager.h"
#include "Uart/LgFund.h"
#include "Uart/TsTable.h"
#include "recstore/schema.h"

// The model memory the bits are written into: one state byte per object.
// Every write is checked against `count`.
struct UartImage {
  uint8_t* bytes = nullptr;
  uint32_t count = 0;
  UartImage() = default;
  UartImage(uint8_t* b, uint32_t n) : bytes(b), count(n) {}
  explicit UartImage(std::vector<uint8_t>& v) : bytes(v.data()), count(static_cast<uint32_t>(v.size())) {}
  bool Holds(uint32_t index) const { return bytes && index < count; }
};

inline constexpr int32_t kTsUnbounded = 0x7FFFFFFF;

// One group number's place (entry 0 unused).
struct UartGroupEntry {
  int32_t offset = 0;      // subscriber = offset + group
  int32_t firstBlock = 0;  // blocks of 64 bits
  int32_t blocks = kTsUnbounded;
};

struct UartPulseEntry {
  uint32_t subscriber;
  uint32_t first;
  uint32_t last;
  uint32_t object;
};
static_assert(sizeof(UartPulseEntry) == 16);

struct UartGroupSpan {
  int32_t subscriber;
  int32_t first;
  int32_t end;
};

struct UartTelesignals {
  std::map<uint16_t, TsTable> tables;  // by subscriber number (from 1)
  std::vector<UartGroupEntry> groups;
  bool precompiled = false;
  std::vector<UartPulseEntry> pulses;
  // The record address of each model-memory index (0 none), from the store.
  std::vector<uint32_t> addressOf;
  EqRam eqRam;
  LgFund fund;
  UartChangeReport changeReport;  // external-trainer mode
  std::vector<LgRecord> rangeRecords;  // copies of the fund's range records
  bool built = false;                  // the tables were built from the station data
  // The channel exchange's flags that the processing reads.
  bool fullRefresh = false;  // the start-up passes over all objects
  bool blinkControl = false;
  bool objectReport = false;
  bool initialImage = false;
  uint8_t inputFlag = 0;
  // Process-wide counters: bits processed, telesignal applications.
  uint64_t bitsProcessed = 0;
  uint64_t applications = 0;
  // What was logged once already.
  bool longChainLogged = false;
  bool shortMessageLogged = false;
  bool manyEntriesLogged = false;
  bool unknownStateLogged = false;
  // The logic trace's operand width, the widest so far.
  size_t traceOperandWidth = 0;

  // The subscriber's table (made empty when it has none).
  TsTable& Open(uint16_t subscriber);
  const TsTable* Find(uint16_t subscriber) const;
};
UartTelesignals& UartTs();
// Back to the empty set of the start (shut-down, and each test's start).
void UartTsReset();

// A range request: bits [first, end) of `plane` (0 steady, else blink),
// from `data` (`dataBytes` bytes, the first holding bit `base`), the
// variant data (or none), the flag (0 with, 2 without the logic's
// range-record pre-step).
struct UartTsRequest {
  int32_t first = 0;
  int32_t end = 0;
  int plane = 0;
  const uint8_t* data = nullptr;
  int dataBytes = 0;
  const uint8_t* variantData = nullptr;
  int variantBytes = 0;
  uint8_t flag = 0;
};

// The per-bit processing of interval `t` over [first, end): `changed` holds
// the change mask of its bytes from first / 8 on. Pass 1 the current values,
// pass 0 the bits that fell.
void UartBitApply(TsInterval& t, uint16_t subscriber, int32_t first, int32_t end, std::vector<uint8_t> changed,
                  int pass, int plane, UartImage image, uint8_t flags);
// One bit applied again, pass 1 then pass 0.
void UartBitPulse(uint16_t subscriber, int32_t bit, UartImage image);
// An object's state computed again from its telesignal bits.
void UartBitProcess(uint32_t address, std::vector<uint8_t>& live);

// One entry of a bit map: the bits `mask`'s high byte of destination byte
// `destination` follow whether source byte `source` has any of the bits of
// `mask`'s low byte.
struct UartBitMapEntry {
  uint16_t source = 0;
  uint16_t destination = 0;
  uint16_t mask = 0;
};
// Maps `data` (`length` bytes) into `buffer`: entries whose source byte
// lies outside the data, or whose destination lies outside the buffer,
// change nothing.
void UartMapBits(const std::vector<UartBitMapEntry>& table, const uint8_t* data, int length,
                 std::vector<uint8_t>& buffer);

// 1 when the whole range was applied, 0 when a part of it has no entry.
int UartApplyTsBits(uint16_t subscriber, int32_t base, const UartTsRequest& request, UartImage image);
// One bit of an object's state into both planes: low 16 bits of `address`
// the subscriber, high 16 the bit.
void UartWriteObjectBit(uint32_t address, bool value, UartImage image, bool blink,
                        const uint8_t* variantData = nullptr, int variantBytes = 0);
UartGroupSpan UartGroupLookup(int32_t group);
// The rank 0..125 of a nine-bit code with four ones, -1 for any other.
int Chdc4of9Rank(uint32_t code);

int UartDecodeTk(const IO_tstamp_buffer& message, UartImage image);
int UartDecodeTkRuns(const IO_tstamp_buffer& message, UartImage image);
int UartDecodeTsDon(const IO_tstamp_buffer& message, UartImage image);
int UartDecodeNeva(const IO_tstamp_buffer& message, UartImage image);
int UartDecodeChdc(const IO_tstamp_buffer& message, UartImage image);
// Every entry of every table set and then cleared once.
void UartInitialTsPass(UartImage image);

// The state byte rule and the write of a logic record's output (the
// channel exchange's).
void UartLogicWrite(UartImage image, LgRecord& record, uint8_t value);
// A changed bit or record result (`id`) through the logic network.
void UartLogicPropagate(uint32_t id, uint8_t value, UartImage image, uint16_t key, bool refreshInputs);
// 1 when record `x`'s output changed.
int UartLogicReevaluate(int32_t x, UartImage image, bool forced);
// The range records over bits [first, end) of a subscriber put back to rest.
void UartLogicRangeReset(uint16_t subscriber, int32_t first, int32_t end, UartImage image);

// Reports one object's state as telesignal bits of its station's images
// (the count of objects reported), and the same with the object-report
// flag set.
uint32_t UartApplyObjectCode(uint32_t address, uint8_t state, UartImage image);
uint32_t UartApplyObjectCode(const recstore::ObjRec& record, uint8_t state, UartImage image);
uint32_t UartProcessFrame(uint32_t address, uint8_t state, UartImage image);
// External-trainer mode: the objects whose state changed since the last
// step, reported.
void UartChangeReportStep(UartImage image);
// Every object with a telesignal address and a state other than 0.
void UartObjectStateOutAll(UartImage image);
void UartBitProcess(uint32_t address, UartImage image);
// The subscriber of an object: the code of its name's last character.
uint16_t UartObjectSubscriber(const recstore::ObjRec& record);
