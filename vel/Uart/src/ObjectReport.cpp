// The report of station objects' states to the channels (their bits into
// the subscribers' images), the recomputation of an object's state from its
// bits, and the start-up pass over all objects.
#include <cstring>
#include <vector>

#include "Uart/ChannelExchange.h"
#include "Uart/ObjectChannel.h"
#include "Uart/CommandRouting.h"
#include "Uart/DialogTrans.h"
#include "Uart/Telesignals.h"
#include "qzlib/error.h"
#include "recstore/engine.h"

namespace {
// Address 0 stands for no record. A successful call leaves the engine's current record moved to
// this address.
bool ReadObject(uint32_t address, recstore::ObjRec& record) {
  if (address == 0 || recstore::SetCurrentRecord(address) != recstore::kOk) return false;
  return recstore::ReadRecord(record) == recstore::kOk;
}

// Without an initialised exchange nothing is reported; with one, mode 1 or any of the three flags
// is enough.
bool ReportsNow() {
  if (!UartExchangeInitialised()) return false;
  const UartTelesignals& ts = UartTs();
  return UartExchangeMode() == 1 || ts.blinkControl || ts.objectReport || ts.initialImage;
}

bool HasTsAddress(const recstore::ObjRec& r) {
  // Only both fields at 255 mean no address; a single 255 is still a valid part of one. The casts
  // keep the comparison right even for signed fields.
  return !(static_cast<uint8_t>(r.HARD_GROUP) == 255 && static_cast<uint8_t>(r.HARD_START) == 255);
}
}  // namespace

uint16_t UartObjectSubscriber(const recstore::ObjRec& r) {
  const size_t n = strnlen(r.OBJNAME, sizeof r.OBJNAME);
  // The subscriber is the code of the name's last character: "ABC" gives 67, an empty name 0.
  // strnlen allows for a name that fills its field without a terminator.
  return n == 0 ? 0 : static_cast<uint8_t>(r.OBJNAME[n - 1]);
}

uint32_t UartApplyObjectCode(const recstore::ObjRec& r, uint8_t s, UartImage image) {
  if (!ReportsNow() || !HasTsAddress(r)) return 0;
  const int bits = r.HARD_BITS;
  if (bits != 1 && bits != 2) SystemFailureAt("A", "uart", 1135);
  const uint16_t index = static_cast<uint16_t>(r.HARD_POS);
  UartTelesignals& ts = UartTs();
  const bool blink = (s & 0x80) != 0;
  if (!ts.precompiled) {
    const uint16_t subscriber = UartObjectSubscriber(r);
    // Group 2 with start 5 gives bit 64 * 2 + 5 = 133.
    const int32_t first = 64 * static_cast<uint8_t>(r.HARD_GROUP) + static_cast<uint8_t>(r.HARD_START);
    for (int i = 0; i < bits; ++i) {
      // A two-bit state goes out high bit first: s = 2 writes 1 to the first address and 0 to the
      // next.
      const bool value = bits == 1 ? (s & 1) : (i == 0 ? (s & 2) : (s & 1));
      UartWriteObjectBit(LgId(subscriber, static_cast<uint16_t>(first + i)), value, image, blink);
    }
    if (image.Holds(index)) image.bytes[index] = 0x20;
    return index;
  }
  std::vector<EqRamEntry> entries;
  selectByHp(ts.eqRam, entries, static_cast<int16_t>(index));
  if (!entries.empty() && entries[0].mark != 255) SystemFailureAt("A", "uart", 1186);
  // The mask starts at the object's highest bit and moves down by the entry's ordinal: for two
  // bits, ordinal 0 tests s & 2 and ordinal 1 tests s & 1.
  const uint8_t m = static_cast<uint8_t>(bits == 1 ? 1 : 1 << (bits - 1));
  const size_t written = std::min<size_t>(entries.size(), 2);
  for (size_t j = 0; j < written; ++j)
    UartWriteObjectBit(LgId(entries[j].subscriber, entries[j].bit), (s & (m >> entries[j].ordinal)) != 0, image,
                       blink);
  // Bits without an entry of their own go through the logic that writes the object.
  int left = bits - static_cast<int>(written);
  for (IterByResult it(index); it.Current() >= 0 && left > 0; it.Next()) {
    LgRecord& rec = ts.fund.records[static_cast<size_t>(it.Current())];
    const uint8_t bit = (s >> LgShift(rec)) & 1;
    // A logic record that already gives the wanted bit is passed over without using up one of the
    // bits left.
    if (LgKind(rec) != 0 || rec.result != index || bit == (rec.out & 1)) continue;
    UartLogicWrite(image, rec, bit);
    --left;
  }
  return index;
}

uint32_t UartApplyObjectCode(uint32_t address, uint8_t state, UartImage image) {
  recstore::ObjRec r{};
  return ReadObject(address, r) ? UartApplyObjectCode(r, state, image) : 0;
}

// Raises objectReport for this one call, so that ReportsNow agrees whenever the exchange is
// initialised, then puts the former value back.
uint32_t UartProcessFrame(uint32_t address, uint8_t state, UartImage image) {
  UartTelesignals& ts = UartTs();
  const bool was = ts.objectReport;
  ts.objectReport = true;
  const uint32_t n = UartApplyObjectCode(address, state, image);
  ts.objectReport = was;
  return n;
}

void UartObjectStateOutAll(UartImage image) {
  // Walks its own copy of the list, so a change to addressOf during the calls cannot disturb the
  // loop. Index 0 is skipped, as are objects whose byte is zero.
  const std::vector<uint32_t> addresses = UartTs().addressOf;
  for (uint32_t i = 1; i < addresses.size() && i < image.count; ++i) {
    recstore::ObjRec r{};
    if (addresses[i] == 0 || !ReadObject(addresses[i], r)) continue;
    if (HasTsAddress(r) && image.bytes[i] != 0) UartApplyObjectCode(r, image.bytes[i], image);
  }
}

void UartBitProcess(uint32_t address, UartImage image) {
  UartTelesignals& ts = UartTs();
  recstore::ObjRec r{};
  if (!ts.built || !UartExchangeInitialised() || !ReadObject(address, r) || !HasTsAddress(r)) return;
  const uint16_t index = static_cast<uint16_t>(r.HARD_POS);
  if (!image.Holds(index)) return;
  // Cleared before the pulses and logic writes below, so no part of the old state remains under
  // what they write.
  image.bytes[index] = 0;
  std::vector<TsAddress> bits;
  if (!ts.eqRam.empty()) {
    std::vector<EqRamEntry> entries;
    selectByHp(ts.eqRam, entries, static_cast<int16_t>(index));
    // The flag keeps this to one message, however many objects have too many entries.
    if (entries.size() > 2 && !ts.manyEntriesLogged) {
      ts.manyEntriesLogged = true;
      LogError("Объект hp=%d: в таблице оборудования %zu входов, взяты первые два", index, entries.size());
    }
    for (size_t j = 0; j < entries.size() && j < 2; ++j) bits.push_back({entries[j].subscriber, entries[j].bit});
  } else {
    // Used only when the equipment table is empty. With a filled table that has no entry for this
    // object, no bit is pulsed and only the logic records below are run.
    const int count = r.HARD_BITS;
    if (count != 1 && count != 2) SystemFailureAt("A", "Uart_bit", 480);
    const int32_t first = 64 * static_cast<uint8_t>(r.HARD_GROUP) + static_cast<uint8_t>(r.HARD_START);
    for (int i = 0; i < count; ++i) bits.push_back({UartObjectSubscriber(r), static_cast<uint16_t>(first + i)});
  }
  for (const TsAddress& a : bits) UartBitPulse(a.subscriber, a.bit, image);
  for (IterByResult it(index); it.Current() >= 0; it.Next()) {
    LgRecord& rec = ts.fund.records[static_cast<size_t>(it.Current())];
    // Writes the record's own output again, even though it is unchanged; UartApplyObjectCode, in
    // contrast, skips equal values.
    UartLogicWrite(image, rec, rec.out);
  }
}

// The model's side (Uart/ObjectChannel.h).
void UartBitProcess(uint32_t address, std::vector<uint8_t>& live) { UartBitProcess(address, UartImage(live)); }
void UartProcessFrame(uint32_t address, uint8_t state, std::vector<uint8_t>& live) {
  UartProcessFrame(address, state, UartImage(live));
}
// Unlike UartProcessFrame, leaves objectReport as it is, so the byte goes out only if ReportsNow
// already allows it.
void UartSendObjectByte(uint32_t address, uint8_t state, std::vector<uint8_t>& live) {
  UartApplyObjectCode(address, state, UartImage(live));
}
// An index outside either list is ignored, and an address of 0 ends in ReadObject.
void UartApplyObjectCode(std::vector<uint8_t>& live, uint32_t index) {
  const std::vector<uint32_t>& addresses = UartTs().addressOf;
  if (index < addresses.size() && index < live.size())
    UartApplyObjectCode(addresses[index], live[index], UartImage(live));
}
// The answer does not depend on the object asked about.
bool UartNeedsRefetch(uint32_t) { return UartTs().built && UartExchangeInitialised(); }

// Does nothing unless an external trainer is in use; indexes without a record address are passed
// over.
void UartChangeReportStep(UartImage image) {
  if (!UartExchangeInitialised() || !UartExchangeExternalTrainer()) return;
  UartTelesignals& ts = UartTs();
  for (uint32_t i : ts.changeReport.Step(image.bytes, image.count))
    if (i < ts.addressOf.size() && ts.addressOf[i] != 0) UartApplyObjectCode(ts.addressOf[i], image.bytes[i], image);
}

void ChannelPostPass(std::vector<uint8_t>& live) {
  UartChangeReportStep(UartImage(live));
  UartExternalTrainerStep();
  DialogTransPassStep();
}
