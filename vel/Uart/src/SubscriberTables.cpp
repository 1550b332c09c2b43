/*
 * Builds the per-subscriber tables that tie telesignal bits to object states, and answers lookups
 * over them. UartSetStationData stores the input, then UartIniTables runs the build steps in a
 * fixed order over the state shared through UartTs(): bindings first, then logic marks, pulse
 * ranges and bit pairs, with the built flag last. Bindings come either from the store's object
 * records or from a precompiled equipment list, and UartObjectTsIdList later branches on the same
 * choice. The other functions read the finished tables to list bit ids, print a listing, load one
 * index range or step an object's state.
 */
#include "Uart/SubscriberTables.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "platform/registry.h"
#include "Uart/FieldPartners.h"
#include "Uart/LinkControl.h"
#include "qzlib/DbSlots.h"
#include "qzlib/error.h"
#include "qzlib/trace.h"
#include "recstore/engine.h"

namespace {
UartStationData& Held() {
  static UartStationData data;
  return data;
}

// Record-store reads of addresses that may be stale: an error is an
// answer, never the stop.
class TolerantStore : public DbSlotHold {
 public:
  TolerantStore() : DbSlotHold(recstore::kBadAddress, recstore::kBadField) {}
};

// Moves the store's current record to `address`, so a caller that walks the store with NextRecord
// must not call this inside its walk. Address 0 means "no record" and fails without a store call.
bool ReadObject(uint32_t address, recstore::ObjRec& r) {
  TolerantStore hold;
  if (address == 0 || recstore::SetCurrentRecord(address) != recstore::kOk) return false;
  return recstore::ReadRecord(r) == recstore::kOk;
}

[[noreturn]] void Refused() { SystemFailureAt("\"недопустимо\"", "uart_ini", __LINE__); }

uint8_t U8(char c) { return static_cast<uint8_t>(c); }

// The binding of `bit` in the common or variant interval that holds it.
TsBinding* BindingOf(TsTable& t, int32_t bit) {
  // A variant field's own interval is passed over: its bits select a variant and carry no binding
  // to an object. With several intervals over one bit, the first in table order answers.
  for (TsInterval& i : t.intervals)
    if (i.Contains(bit) && i.variant != kTsVariantField) return i.Binding(bit);
  return nullptr;
}

// Needs an interval that already holds the bit, otherwise the program stops. A bit bound earlier
// keeps its object and only gains the logic mark.
void MarkLogic(TsTable& t, int32_t bit) {
  TsBinding* b = BindingOf(t, bit);
  if (!b) SystemFailureAt("A", "uart_ini", __LINE__);
  b->logic = 1;
  // A zero mask means nothing was bound here. The bit gets a mask but object 0, so UartBitApply
  // passes it to the logic and writes no object state. The mask must be set before
  // UartSetFieldShift, which stops on zero.
  if (b->mask == 0) {
    b->object = 0;
    b->setOnly = 0;
    b->mask = static_cast<uint8_t>(0x80 >> (bit % 8));
    UartSetFieldShift(*b, bit, 1, 0);
  }
}

// Binds `count` bits from `address` to `object` (masks one bit apart, at
// most two bytes).
void BindField(TsTable& t, int32_t address, int count, uint16_t object, uint8_t logic, uint8_t setOnly,
               int correction) {
  if (!t.AddInterval(address, address + count)) Refused();
  uint32_t mask = 0x80u >> (address % 8);
  // Right rotation that brings the field to the low end of the state byte, first bit highest.
  // Address 10 with two bits gives (24 - 2 - 2) % 8 = 4: masks 0x20 and 0x10 become 2 and 1.
  int rotation = (24 - address % 8 - count - correction) % 8;
  for (int k = 0; k < count; ++k) {
    const int32_t a = address + k;
    // The mask moves down one bit per address and starts again at 0x80 when the field crosses into
    // the next byte.
    if (k > 0) mask = (a % 8 == 0) ? 0x80u : mask >> 1;
    if (mask == 0) SystemFailureAt("A", "uart_ini", __LINE__);
    TsBinding* b = BindingOf(t, a);
    if (!b) SystemFailureAt("A", "uart_ini", __LINE__);
    b->object = object;
    b->mask = static_cast<uint8_t>(mask);
    b->logic = logic;
    b->setOnly = setOnly;
    // Only a one-bit field takes its correction through UartSetFieldShift; the bits of a longer
    // field share the one rotation computed above.
    if (count == 1) {
      UartSetFieldShift(*b, a, 1, correction);
    } else {
      b->rotation = static_cast<uint8_t>(rotation);
      // A bit that the plain shift would push out must go left instead. Address 7 with two bits
      // has rotation 7: mask 0x01 is lost by the shift, so it gets 31, a left turn by one, and
      // becomes 2; the second bit, 0x80, becomes 1.
      if ((mask >> rotation) == 0) b->rotation = static_cast<uint8_t>(rotation + 24);
    }
  }
}
}  // namespace

// Replaces the whole input. Bindings, logic and pairs take effect at the next UartIniTables, while
// the station groups are read directly from here by UartObjectTsIdList and the listing.
void UartSetStationData(UartStationData data) { Held() = std::move(data); }

// An empty or closed store answers false. The check leaves the store positioned on its first
// object record.
bool UartStoreHoldsObjects() {
  TolerantStore hold;
  return recstore::IsOpen() && recstore::FirstRecord(recstore::OBJ_REC) == recstore::kOk;
}
const UartStationData& UartStationDataHeld() { return Held(); }

// Sets the rotation that turns the bit's mask into its weight in the state byte; each step of
// `correction` doubles the weight. Address 10 has mask 0x20: correction 0 gives rotation 5 and
// weight 1, correction 1 gives rotation 4 and weight 2. The mask must already be set.
void UartSetFieldShift(TsBinding& b, int32_t address, int count, int correction) {
  if (b.mask == 0) SystemFailureAt("A", "uart_ini", __LINE__);
  int rotation = (24 - address % 8 - count - correction) % 8;
  // Adding 24 turns a right shift that would lose the bit into a left rotation: address 7 with
  // correction 1 gives 7, then 31, and mask 0x01 becomes 2.
  if ((b.mask >> rotation) == 0) rotation += 24;
  b.rotation = static_cast<uint8_t>(rotation);
}

// Fills addressOf in both modes, since the later steps find objects by index through it. Bindings
// then come from the object records or, when precompiled, from eqRam. addressOf is emptied first
// but ts.tables is not; UartTsReset gives empty tables.
int UartBuildTsBits(bool precompiled) {
  UartTelesignals& ts = UartTs();
  ts.eqRam.Sort();
  ts.addressOf.clear();
  // The store's objects: their addresses by index, for every table.
  std::vector<recstore::ObjRec> objects;
  {
    TolerantStore hold;
    for (int s = recstore::FirstRecord(recstore::OBJ_REC); s == recstore::kOk;
         s = recstore::NextRecord(recstore::OBJ_REC)) {
      recstore::ObjRec r{};
      recstore::DbAddr a = 0;
      // A read error ends the walk, and the objects gathered so far are used.
      if (recstore::GetCurrentRecord(&a) != recstore::kOk || recstore::ReadRecord(r) != recstore::kOk) break;
      const int32_t index = r.HARD_POS;
      if (index > 0) {
        // The vector grows to index + 1, so index 5 needs six slots. Slot 0 stays unused, and
        // address 0 marks an index without an object.
        if (ts.addressOf.size() <= static_cast<size_t>(index)) ts.addressOf.resize(static_cast<size_t>(index) + 1, 0);
        // With duplicate indices the first record in store order keeps the slot, though the later
        // ones are still bound to their own bits below.
        if (ts.addressOf[static_cast<size_t>(index)] == 0) ts.addressOf[static_cast<size_t>(index)] = a;
      }
      objects.push_back(r);
    }
  }
  if (!precompiled) {
    for (const recstore::ObjRec& r : objects) {
      // Such a record gets no bits, yet it stays reachable through addressOf when its index is
      // positive.
      if (U8(r.HARD_GROUP) == 255 && U8(r.HARD_START) == 255) continue;
      if (r.HARD_POS <= 0) continue;
      // Groups are 64 bits wide: group 2 with start 5 is bit 133.
      const int32_t address = 64 * U8(r.HARD_GROUP) + U8(r.HARD_START);
      // A record that gives zero bits is bound as a one-bit field.
      BindField(ts.Open(UartObjectSubscriber(r)), address, std::max(1, static_cast<int>(r.HARD_BITS)),
                static_cast<uint16_t>(r.HARD_POS), 0, 0, 0);
    }
    return 1;
  }
  for (const EqRamEntry& e : ts.eqRam.entries) {
    TsTable& t = ts.Open(e.subscriber);
    // This entry marks the four bits that choose a variant. It defines the field and binds no
    // object.
    if (e.mark == 254) {
      if (!t.DefineVariantField(e.bit, e.bit + 4)) Refused();
      continue;
    }
    int states = 0;
    const uint16_t hp = static_cast<uint16_t>(e.hp);
    // An object that is missing or unreadable leaves `states` at 0, which gives correction 0 and
    // weight 1.
    if (hp < ts.addressOf.size() && ts.addressOf[hp] != 0) {
      recstore::ObjRec r{};
      if (ReadObject(ts.addressOf[hp], r)) states = r.STAT_COUNT;
    }
    // An earlier ordinal gets the higher weight: with two states, ordinal 0 has correction 1 and
    // weight 2, ordinal 1 has correction 0 and weight 1.
    const int correction = states > 1 ? states - e.ordinal - 1 : 0;
    // `extra` packs two marks: a nonzero low byte means the logic uses the bit, and the byte above
    // it is setOnly. So 0x0100 binds a set-only bit that the logic does not hear.
    BindField(t, e.bit, 1, hp, (e.extra & 0xFF) ? 1 : 0, static_cast<uint8_t>(e.extra >> 8), correction);
  }
  return 1;
}

// Walks the logic records and marks the bits they read, so that UartBitApply reports their
// changes. It runs after UartBuildTsBits, because MarkLogic would give an unbound bit a mask of
// its own and object 0.
int UartMarkLogicBits() {
  UartTelesignals& ts = UartTs();
  for (const LgRecord& r : ts.fund.records) {
    if (r.op == 37) continue;
    if (r.op == 118) {
      if (LgHigh(r.aId) != kLgVar) SystemFailureAt("A", "uart_ini", __LINE__);
      // For this operation the bit address is in bId, and the low half of aId is the variant under
      // which it counts. The interval has to be added before MarkLogic looks for it.
      TsTable& t = ts.Open(LgLow(r.bId));
      t.AddVariantInterval(LgHigh(r.bId), LgHigh(r.bId) + 1, static_cast<uint8_t>(LgLow(r.aId)));
      MarkLogic(t, LgHigh(r.bId));
      continue;
    }
    for (uint32_t id : {r.aId, r.bId}) {
      const uint16_t high = LgHigh(id);
      // These operands name an intermediate result or a constant, not a telesignal bit, so there
      // is nothing to mark.
      if (high == kLgSubExpr || high == kLgResultOf || high == kLgConst) continue;
      if (high == kLgVar) SystemFailureAt("A", "uart_ini", __LINE__);
      if (high >= 0xF0F0) continue;
      TsTable& t = ts.Open(LgLow(id));
      // The logic may read a bit that no object is bound to; the one-bit interval gives it a place
      // in the table.
      if (!t.AddInterval(high, high + 1)) Refused();
      MarkLogic(t, high);
    }
  }
  return 1;
}

// Works only for a subscriber with exactly one interval; none or several stop the program. It
// therefore runs after the steps that add intervals.
void UartBuildBitPairs() {
  UartTelesignals& ts = UartTs();
  for (const UartBitPairSpec& p : Held().bitPairs) {
    TsTable& t = ts.Open(static_cast<uint16_t>(p.subscriber));
    if (t.intervals.empty()) SystemFailureAt("\"проверить почему попадаем сюда\"", "uart_ini", __LINE__);
    if (t.intervals.size() >= 2) SystemFailureAt("\"и что тогда делать\"", "uart_ini", __LINE__);
    TsInterval& first = t.intervals.front();
    // The second bit's byte is counted from bit 0, the first bit's byte from the start of the
    // interval. For first 19, second 10 and an interval from 16 the entry is byte 1, byte 0, masks
    // 0x20 and 0x10.
    first.pairs.push_back({p.second / 8, p.first / 8 - first.first / 8, static_cast<uint8_t>(0x80 >> (p.second % 8)),
                           static_cast<uint8_t>(0x80 >> (p.first % 8))});
    if (p.first != p.second) first.singlePair = 0;
  }
}

int UartLoadEquipmentList() { return 1; }

// Keeps the range records that UartIniLoad searches by index.
int UartLoadLogicFund() {
  UartTelesignals& ts = UartTs();
  ts.rangeRecords = LgFundRangeRecords();
  return 1;
}

// Collects the bit ranges whose arrival pulses an object: the record's first operand gives the
// subscriber and first bit, the second one the last bit, inclusive. UartDecodeChdc and
// PulseEntriesDmp read the list.
void UartLogicPulseTable() {
  UartTelesignals& ts = UartTs();
  ts.pulses.clear();
  for (size_t i = 1; i < ts.addressOf.size(); ++i) {
    recstore::ObjRec r{};
    // Index gaps, unreadable records and other object types are passed over.
    if (ts.addressOf[i] == 0 || !ReadObject(ts.addressOf[i], r) || r.OBJTYPE != 18) continue;
    LgRecord* found = LgFundFindByResult(static_cast<uint16_t>(i));
    if (!found) continue;
    LgRecord& rec = *found;
    ts.pulses.push_back({LgLow(rec.aId), LgHigh(rec.aId), LgHigh(rec.bId), static_cast<uint32_t>(i)});
    rec.result = 0;  // the logic no longer writes the pulse object
  }
}

// The order matters: marks need the bindings, the pulse table needs addressOf and the logic fund,
// and the pairs need the final intervals.
int UartIniTables() {
  UartTelesignals& ts = UartTs();
  const UartStationData& d = Held();
  // The flag alone is not enough: with an empty equipment list the tables are built from the
  // store.
  ts.precompiled = d.precompiled && !d.equipment.empty();
  ts.eqRam.entries = ts.precompiled ? d.equipment : std::vector<EqRamEntry>();
  // The fund gets copies, so the build's edits to its records do not reach the held input, and a
  // later build starts from the same data.
  ts.fund.records = d.logic;
  ts.fund.pairs = d.pairs;
  ts.fund.FreeIndex();
  UartBuildTsBits(ts.precompiled);
  UartMarkLogicBits();
  UartLogicEvaluateStep();
  UartLoadEquipmentList();
  UartLoadLogicFund();
  UartLogicPulseTable();
  UartBuildBitPairs();
  ts.eqRam.Sort();
  UART_SourceSatTable();
  // Set last, because UartObjectByName answers 0 until the tables are complete.
  ts.built = true;
  return 1;
}

// Writes a resting state for the bit range whose record results in `index`: plane 1 is cleared,
// then plane 0 gets ones at the inverted bits and zeros elsewhere. False when no record matches or
// the subscriber has no intervals.
bool UartIniLoad(int32_t index, UartImage image) {
  UartTelesignals& ts = UartTs();
  const LgRecord* found = nullptr;
  for (const LgRecord& r : ts.rangeRecords)
    if ((r.flags & 7) == 0 && r.result == static_cast<uint32_t>(index)) {
      found = &r;
      break;
    }
  if (!found) return false;
  if (LgLow(found->aId) != LgLow(found->bId)) SystemFailureAt("\"проблема\"", "uart_ini", __LINE__);
  const uint16_t subscriber = LgLow(found->aId);
  TsTable& t = ts.Open(subscriber);
  if (t.intervals.empty()) return false;
  // One bit per address counted from 0, with a spare byte: an end of 20 gives four bytes.
  std::vector<uint8_t> bits(static_cast<size_t>((t.intervals.front().end + 7) / 8 + 1), 0);
  UartTsRequest r;
  r.first = LgHigh(found->aId);
  // The record's last bit is inclusive, the request's end is not.
  r.end = LgHigh(found->bId) + 1;
  r.plane = 1;
  r.data = bits.data();
  r.dataBytes = static_cast<int>(bits.size());
  // A nonzero flag keeps UartApplyTsBits from calling UartLogicRangeReset for the range.
  r.flag = 2;
  UartApplyTsBits(subscriber, 0, r, image);
  for (const LgInverted& x : ts.fund.inverted)
    if (x.subscriber == subscriber && x.bit / 8 < bits.size()) bits[x.bit / 8] |= static_cast<uint8_t>(0x80 >> (x.bit % 8));
  r.plane = 0;
  UartApplyTsBits(subscriber, 0, r, image);
  return true;
}

bool UartIniLoad(int32_t index, std::vector<uint8_t>& live) { return UartIniLoad(index, UartImage(live)); }

// Writes the ids of the object's bits to `out` and returns their number. Precompiled tables list
// the matching equipment entries up to `capacity`; otherwise one or two ids are computed from the
// object's record, hence the minimum capacity of 2.
int UartObjectTsIdList(uint16_t object, int capacity, uint32_t* out) {
  UartTelesignals& ts = UartTs();
  if (capacity < 2) SystemFailureAt("\"размерность\"", "Uart_Info", ts.precompiled ? 55 : 17);
  if (ts.precompiled) {
    std::vector<EqRamEntry> entries;
    selectByHp(ts.eqRam, entries, static_cast<int16_t>(object));
    const int n = std::min(capacity, static_cast<int>(entries.size()));
    for (int i = 0; i < n; ++i) out[i] = LgId(entries[static_cast<size_t>(i)].subscriber, entries[static_cast<size_t>(i)].bit);
    return n;
  }
  recstore::ObjRec r{};
  if (object >= ts.addressOf.size() || !ReadObject(ts.addressOf[object], r)) return 0;
  const std::vector<UartStationGroups>& stations = Held().stations;
  const uint16_t station = UartObjectSubscriber(r);
  if (station < 1 || station > stations.size()) return 0;
  const UartStationGroups& s = stations[station - 1];
  if (s.groups[0] == 0) return 0;
  // The group number counted through the station's connectors: the first
  // one it does not pass gives the subscriber.
  int g = U8(r.HARD_GROUP);
  uint16_t subscriber = 0xFFFF;
  for (int c = 0; c < 4; ++c) {
    // With sizes 4 and 4, group 6 passes the first connector and becomes 2 on the second, which is
    // bit start + 128. A group equal to the size stays on that connector, and a size of 0 ends the
    // count there.
    if (s.sizes[c] != 0 && s.sizes[c] < g) {
      g -= s.sizes[c];
      continue;
    }
    subscriber = s.groups[c];
    break;
  }
  const uint16_t bit = static_cast<uint16_t>(U8(r.HARD_START) + 64 * g);
  out[0] = LgId(subscriber, bit);
  if (r.HARD_BITS == 1) return 1;
  out[1] = LgId(subscriber, static_cast<uint16_t>(bit + 1));
  return 2;
}

// The listing is off unless the value exists as a four-byte DWORD other than zero; a missing key
// or a wrong type also means off.
bool UartSourceSatWanted() {
  plat::RegKey key;
  if (plat::RegKey::Open(plat::RegHive::LocalMachine, "Software\\Ambrin\\Vel\\Print", key) != plat::RegOk) return false;
  plat::RegValue v;
  if (key.QueryValue("SourceSAT", v) != plat::RegOk || v.type != plat::RegType::Dword || v.data.size() != 4)
    return false;
  return v.data != std::string(4, '\0');
}

namespace {

const char* const kDash = "-----|----------------------------|------------|---------|----------|-----------";

const char* Letter(int colour) {
  static const char* const letters[] = {"Ч", "С", "З", "Г", "К", "?Сирен", "?Кор", "?СвСер", "?ТемСер",
                                        "С", "З", "Г", "К", "?СвСир", "Ж", "Б"};
  return colour >= 0 && colour < 16 ? letters[colour] : "";
}

// The designation and state letter of a bound bit's object.
void Describe(const recstore::ObjRec& r, uint32_t address, int v, std::string& designation, std::string& letter) {
  const uint8_t flags = U8(r.OBJ_NATURE);
  const int kind = r.OBJTYPE;
  // `owned` tells that the object is a member of a SLAVE_SET, `slaves` how many members it owns
  // itself. A store error leaves them at false and 0.
  long slaves = 0;
  bool owned = false;
  {
    TolerantStore hold;
    if (recstore::SetCurrentRecord(address) == recstore::kOk) owned = recstore::FindOwner(recstore::SLAVE_SET) == recstore::kOk;
    if (recstore::SetCurrentOwner(recstore::SLAVE_SET, address) == recstore::kOk)
      recstore::MemberCount(recstore::SLAVE_SET, &slaves);
  }
  bool fixed = false;
  // The first matching branch wins, so the order of the tests is part of the rule: an object with
  // bits 4 and 1 set is described as a switch, and an owned one is tested before one with slaves.
  if (flags & 4) {
    designation = v == 2 ? "Стрелка (плюс)" : "Стрелка (минус)";
    letter = v == 2 ? "З" : "Ж";
    fixed = true;
  } else if ((flags & 1) && owned) {
    designation = v == 2 ? "Путь в маршруте" : "Путь занят";
  } else if ((flags & 8) && (kind == 11 || kind == 12)) {
    designation = "Путь занят (К1)";
    letter = "К";
    fixed = true;
  } else if ((flags & 1) && slaves > 0) {
    designation = v == 2 ? "ИУ в маршруте" : "ИУ занят";
  } else if (flags & 1) {
    designation = v == 2 ? "БУ в маршруте" : "БУ занят";
  } else if ((flags & 2) && kind == 7) {
    designation = v == 2 ? "Поездн. светофор закрыт" : "Поездн. светофор открыт";
  } else if ((flags & 2) && kind == 6) {
    designation = v == 2 ? "Маневр. светофор закрыт" : "Маневр. светофор открыт";
  } else if ((flags & 2) && kind == 8) {
    designation = v == 2 ? "Пригл. светофор закрыт" : "Пригл. светофор открыт";
  } else if ((flags & 8) && kind == 14) {
    designation = "Маршрут";
  } else {
    designation = "Лампа";
  }
  // The fixed letters stand; otherwise the letter is the colour of state 1 or 2 whose code equals
  // `v`, and stays empty when neither does.
  if (fixed) return;
  if (r.STAT_COUNT > 1 && U8(r.STATE[1].CODE) == v) letter = Letter(U8(r.STATE[1].ICCLR));
  else if (r.STAT_COUNT > 2 && U8(r.STATE[2].CODE) == v) letter = Letter(U8(r.STATE[2].ICCLR));
}
}  // namespace

// Produces the listing as text without printing it: one block per subscriber, one row per bit.
std::vector<std::string> UartSourceSatLines() {
  UartTelesignals& ts = UartTs();
  const UartStationData& d = Held();
  std::vector<std::string> lines;
  lines.push_back("--------UART_SourceSatTable start -----------");
  char line[512];
  for (auto& [subscriber, table] : ts.tables) {
    // The station by majority of the first two met.
    int stations[2] = {0, 0}, counts[2] = {0, 0};
    for (const TsInterval& t : table.intervals)
      for (const TsInterval::Cell& c : t.cells)
        for (const TsBinding& b : c.bind) {
          if (b.object == 0 || b.object >= ts.addressOf.size()) continue;
          recstore::ObjRec r{};
          if (!ReadObject(ts.addressOf[b.object], r)) continue;
          const int s = UartObjectSubscriber(r);
          for (int k = 0; k < 2; ++k) {
            if (stations[k] == 0) stations[k] = s;
            if (stations[k] == s) {
              ++counts[k];
              break;
            }
          }
        }
    const int station = counts[0] > counts[1] ? stations[0] : counts[1] > counts[0] ? stations[1] : 0;
    int32_t code = 0;
    std::string name = " ??? ";
    if (station >= 1 && static_cast<size_t>(station) <= d.stations.size()) {
      code = d.stations[static_cast<size_t>(station) - 1].code;
      if (!d.stations[static_cast<size_t>(station) - 1].name.empty()) name = d.stations[static_cast<size_t>(station) - 1].name;
    }
    std::snprintf(line, sizeof line, " Таблица ТС для абонента =%d Станция %d (%s)", subscriber - 1, code, name.c_str());
    lines.push_back(line);
    lines.push_back(kDash);
    lines.push_back("  N  |    Обозначение сигналов    |Наименование|состояние| Смещение |           ");
    lines.push_back(" п/п |        в системе ДК        |   объекта  | объекта |в битовом | Примечание");
    lines.push_back("     |                            |            |         | массиве  |           ");
    lines.push_back(kDash);
    for (const TsInterval& t : table.intervals) {
      // Whole bytes are listed: an interval from 10 to 20 prints bits 8 to 23.
      for (int32_t a = t.first & ~7; a < ((t.end + 7) & ~7); ++a) {
        const TsBinding* b = t.Binding(a);
        TsBinding none{};
        if (!b) b = &none;
        uint16_t object = b->object;
        // The rotated mask is the bit's weight in the state byte: 1 stays 1, and a higher weight
        // is shown as 2.
        int v = object ? ((std::rotr(static_cast<uint32_t>(b->mask), b->rotation) == 1) ? 1 : 2) : 1;
        uint16_t o = 0;
        int shift = 0;
        // An inverted or special operand overrides the weight by its shift and supplies an object
        // only where the bit has none of its own.
        const bool inverted = UartInvertedOperandObject(subscriber, static_cast<uint16_t>(a), o, shift) != 0;
        if (inverted) {
          v = shift == 0 ? 1 : 2;
          if (!object) object = o;
        }
        const bool special = UartSpecialOperandObject(subscriber, static_cast<uint16_t>(a), o, shift) != 0;
        if (special) {
          v = shift == 0 ? 1 : 2;
          if (!object) object = o;
        }
        const char* note = b->logic ? "исп. в лог. обработке" : "";
        recstore::ObjRec r{};
        if (object == 0 || object >= ts.addressOf.size() || !ReadObject(ts.addressOf[object], r)) {
          // The first column counts from 1 and the offset from 0, so bit 0 prints as 1 and 0.
          std::snprintf(line, sizeof line, "% 5u|%-3s %-24s|%-12s| %7s |%9u |%s", static_cast<unsigned>(a + 1), "", "",
                        "--", "", static_cast<unsigned>(a), note);
          lines.push_back(line);
          continue;
        }
        std::string designation, letter;
        Describe(r, ts.addressOf[object], v, designation, letter);
        if (special) letter += " (МИГ)";
        std::string objectName(r.OBJNAME, strnlen(r.OBJNAME, sizeof r.OBJNAME));
        if (!objectName.empty()) objectName.pop_back();
        std::snprintf(line, sizeof line, "% 5u|%-3s %-24s|%-12s| %7s |%9u |%s", static_cast<unsigned>(a + 1),
                      inverted ? "и/с" : "", designation.c_str(), objectName.c_str(), letter.c_str(),
                      static_cast<unsigned>(a), note);
        lines.push_back(line);
      }
    }
    lines.push_back(kDash);
    lines.insert(lines.end(), 3, "");
  }
  lines.push_back("--------UART_SourceSatTable finish -----------");
  lines.insert(lines.end(), 2, "");
  return lines;
}

void UART_SourceSatTable() {
  // Read once per process: a changed setting shows only after a restart.
  static const bool wanted = UartSourceSatWanted();
  if (!wanted) return;
  D_Xprintf& trace = DebugTrace();
  for (const std::string& l : UartSourceSatLines()) trace.Print(l.empty() ? std::string(" ") : l);
  trace.Flush();
}

// Returns the record's address, or 0 when the tables are not built, the name is empty or fills the
// whole field, or no record matches.
uint32_t UartObjectByName(const char* name) {
  if (!name || !UartTs().built) return 0;
  const size_t n = strnlen(name, sizeof(recstore::ObjRec::OBJNAME));
  if (n == 0 || n >= sizeof(recstore::ObjRec::OBJNAME)) return 0;
  TolerantStore hold;
  if (recstore::FindKey(recstore::OBJNAME, std::string_view(name, n)) != recstore::kOk) return 0;
  recstore::ObjRec r{};
  recstore::DbAddr a = 0;
  if (recstore::GetCurrentRecord(&a) != recstore::kOk || recstore::ReadRecord(r) != recstore::kOk) return 0;
  // The key search alone is not trusted to be exact: length and bytes must both agree.
  return strnlen(r.OBJNAME, sizeof r.OBJNAME) == n && std::memcmp(r.OBJNAME, name, n) == 0 ? a : 0;
}

// Moves the object to its next state in the model memory and reports it to the partners. The
// return value is 0 on all paths, so it does not tell whether anything changed.
uint32_t UartObjectStepSink(uint8_t* modelMemory, uint32_t count, uint32_t address) {
  recstore::ObjRec r{};
  if (!ReadObject(address, r)) return 0;
  // The clicked record may stand for another one: the current object steps.
  const uint32_t current = UartPartners().CurrentObject(address);
  if (current != address && !ReadObject(current, r)) return 0;
  const int32_t index = r.HARD_POS;
  if (index < 0 || static_cast<uint32_t>(index) >= count) SystemFailureAt("A", "uart_ini", __LINE__);
  const uint8_t old = modelMemory[index];
  const bool switchLike = (U8(r.OBJ_NATURE) & 4) != 0;
  // For a two-bit switch only the low two bits are compared with the state codes, so 0x47 is
  // looked up as 3.
  const uint8_t counted = switchLike && r.HARD_BITS == 2 ? (old & 3) : old;
  const int n = std::clamp<int>(r.STAT_COUNT, 0, 3);
  int k = -1;
  for (int i = 0; i < n; ++i)
    if (U8(r.STATE[i].CODE) == (counted & 0x7F)) {
      k = i;
      break;
    }
  if (k < 0) {
    // The field put a state the list lacks: the click changes nothing.
    UartTelesignals& ts = UartTs();
    if (!ts.unknownStateLogged) {
      ts.unknownStateLogged = true;
      LogError("Состояние %u объекта %.13s нет в его списке состояний: щелчок пропущен", old, r.OBJNAME);
    }
    return 0;
  }
  // Bit 0x80 marks a second round through the list. Codes 0, 1, 2 step as 0, 1, 2, 0x81, 0x82 and
  // back to 0; a switch has no second round and goes from 2 to 0.
  uint8_t state;
  if (k < n - 1) state = static_cast<uint8_t>(U8(r.STATE[k + 1].CODE) | (old & 0x80));
  else if (!(old & 0x80) && !switchLike && n > 1) state = static_cast<uint8_t>(U8(r.STATE[1].CODE) | 0x80);
  else state = U8(r.STATE[0].CODE);
  modelMemory[index] = state;
  UartPartners().LayoutSend(index, state);
  return 0;
}

namespace {
// Returns the number copied, not the number found; a negative maximum copies nothing.
int Copy(const std::vector<uint32_t>& found, int maximum, uint32_t* entries) {
  const int n = std::min<int>(static_cast<int>(found.size()), std::max(0, maximum));
  for (int i = 0; i < n; ++i) entries[i] = found[static_cast<size_t>(i)];
  return n;
}
}  // namespace

// Scans the bindings of all intervals, so a bit bound in two variants is listed twice. Position 0
// finds nothing, since 0 marks an unbound bit.
int PulseEntriesIsh(uint32_t position, int maximum, uint32_t* entries) {
  std::vector<uint32_t> found;
  for (const auto& [subscriber, table] : UartTs().tables)
    for (const TsInterval& t : table.intervals)
      for (int32_t a = t.first; a < t.end; ++a)
        if (t.Binding(a)->object == position && position != 0) found.push_back(LgId(subscriber, static_cast<uint16_t>(a)));
  return Copy(found, maximum, entries);
}

// Searches the equipment list, which is empty when the tables were built from the store.
int PulseEntriesEq(uint32_t position, int maximum, uint32_t* entries) {
  std::vector<uint32_t> found;
  for (const EqRamEntry& e : UartTs().eqRam.entries)
    if (static_cast<uint16_t>(e.hp) == position && position != 0) found.push_back(LgId(e.subscriber, e.bit));
  return Copy(found, maximum, entries);
}

// Gives only the first bit of each pulse range.
int PulseEntriesDmp(uint32_t position, int maximum, uint32_t* entries) {
  std::vector<uint32_t> found;
  for (const UartPulseEntry& p : UartTs().pulses)
    if (p.object == position && position != 0)
      found.push_back(LgId(static_cast<uint16_t>(p.subscriber), static_cast<uint16_t>(p.first)));
  return Copy(found, maximum, entries);
}
