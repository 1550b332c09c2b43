/*
 * Turns faults and their events into the fixed-size records that lists and protocols show, and
 * looks up duties in one constant table. MakeFaultListItem goes through the record store: the unit
 * or object address is resolved to a station, a name and, on request, an object kind. Text goes
 * into the char fields through Put, which cuts it to fit. FaultPlace and FaultPlaceStations work
 * as a pair: the first finds the address where a fault sits, the second turns that address into
 * one or two station codes. Unreadable records give blank fields or 0, not an error.
 */
#include "Lgk/FaultRecords.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string_view>

#include "Lgk/FaultProcess.h"
#include "Lgk/Heaven.h"
#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "qzlib/Packed.h"
#include "recstore/engine.h"
#include "recstore/schema.h"

namespace {

struct DutyRow {
  int32_t code;
  const char* shortName;
  const char* fullName;
  int32_t flags;
};
// Row 0 is the blank answer for an unknown duty, so the searches start at row 1. The rows are not
// sorted by code (65 and 66 come last), which is why the lookup is linear.
constexpr DutyRow kDuties[kDutyCount] = {
    {0, "", "", 0},
    {1, "ДС", "начальник станции", 4},
    {2, "ДСД", "составитель поездов", 1},
    {3, "ДНЦ", "поездной диспетчер", 6},
    {8, "ШН", "электромеханик", 5},
    {9, "ШЧД", "диспетчер ШЧ", 4},
    {16, "ПД", "дорожный мастер", 5},
    {17, "ПЧД", "диспетчер ПЧ", 4},
    {64, "ЭЧК", "начальник контактного района", 4},
    {128, "НВП", "начальник восстановительного поезда", 6},
    {129, "Машинист", "Машинист", 1},
    {130, "ДСП", "Дежурный по станции", 4},
    {65, "ЭЧЦ", "диспетчер ЭЧ", 4},
    {66, "ЭЧС", "начальник сетевого района", 4},
};

// Copies at most the field's size less one and ends it with a zero.
template <size_t N>
void Put(char (&field)[N], std::string_view text) {
  // N counts the closing zero: a field of 8 takes at most 7 bytes. Bytes after that zero keep
  // their old content, so callers that reuse a field clear it first.
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// Clears the whole record before filling it, so the caller gets no leftovers. False means that row
// 0, the blank duty, was given.
bool Fill(size_t index, DutyRecord& out) {
  std::memset(&out, 0, sizeof out);
  const DutyRow& row = kDuties[index];
  out.code = row.code;
  Put(out.shortName, row.shortName);
  Put(out.fullName, row.fullName);
  out.flags = row.flags;
  return index != 0;
}

// Leaves the item as it was when the address gives no object. Called again for another object, it
// overwrites the previous place, hence the clearing of placeName and objectKindText before new
// text goes in.
void DescribeObject(int32_t address, bool withKind, FaultListItem& item) {
  const o_base object(static_cast<recstore::DbAddr>(address));
  if (object.Address() == 0) return;
  const int number = object.StationNumber();
  item.station = StationCode(number);
  item.secondStation = 0;
  Put(item.placeKind, "Станция");
  Put(item.placeAbbreviation, "ст.");
  std::memset(item.placeName, 0, sizeof item.placeName);
  Put(item.placeName, StationDisplayName(item.station));
  Put(item.objectName, object.BaseName());
  if (!withKind) return;
  const int type = qz::Value(object.OBJTYPE);
  std::memset(item.objectKindText, 0, sizeof item.objectKindText);
  if (type == 2) {
    item.objectKind = 1;
    Put(item.objectKindText, "СТРЕЛКА");
  } else if (type == 6 || type == 7 || type == 8 || type == 20 || type == 30) {
    item.objectKind = 2;
    Put(item.objectKindText, "СВЕТОФОР");
  } else if ((object.OBJ_NATURE & 1) != 0) {
    item.objectKind = 3;
    Put(item.objectKindText, "ИЗОЛИРОВАННЫЙ УЧАСТОК");
  } else {
    item.objectKind = 0;
  }
}

// The order matters: the type check and the read both work on the record made current by the first
// call, and the type is checked before the bytes are taken as a PeRec.
bool ReadUnit(int32_t address, recstore::PeRec& unit) {
  int type = 0;
  return address != 0 && recstore::SetCurrentRecord(static_cast<recstore::DbAddr>(address)) == recstore::kOk &&
         recstore::CurrentRecordType(&type) == recstore::kOk && type == recstore::PE_REC &&
         recstore::ReadRecord(&unit, sizeof unit, recstore::PE_REC) == recstore::kOk;
}

}  // namespace

// An index past the table falls back to row 0 and returns false.
bool DutyByIndex(size_t index, DutyRecord& out) { return Fill(index < kDutyCount ? index : 0, out); }

bool DutyByCode(int32_t code, DutyRecord& out) {
  for (size_t i = 1; i < kDutyCount; ++i)
    if (kDuties[i].code == code) return Fill(i, out);
  return Fill(0, out);
}

bool DutyByName(const std::string& shortName, DutyRecord& out) {
  for (size_t i = 1; i < kDutyCount; ++i)
    if (shortName == kDuties[i].shortName) return Fill(i, out);
  return Fill(0, out);
}

std::string DutyLabel(const DutyRecord& duty) {
  // strnlen keeps the read inside the field even when no closing zero is there. A blank duty gives
  // " - ".
  return std::string(duty.shortName, strnlen(duty.shortName, sizeof duty.shortName)) + " - " +
         std::string(duty.fullName, strnlen(duty.fullName, sizeof duty.fullName));
}

bool IsCallableDuty(int32_t code) {
  DutyRecord d;
  // True for known duties outside 128 to 130: 66 passes, 129 is excluded, and 5 fails because the
  // table has no such row.
  return DutyByCode(code, d) && code != 0 && (code < 128 || code > 130);
}

// The classes are separate bits (1, 2, 4, 8), and several statuses share one. An unlisted status
// gives 0.
int32_t StatusClass(int32_t status) {
  switch (status) {
    case kStatusWaiting: return 1;
    case kStatusStarted: return 2;
    case kStatusFired: case kStatusDetected: case kStatusJournal: return 4;
    case kStatusRepaired: case kStatusRepairedToo: return 8;
    default: return 0;
  }
}

FaultListItem MakeFaultListItem(const BodyFault& f, const FaultProcessList* processes, FaultListTexts* texts) {
  FaultListItem item;
  std::memset(&item, 0, sizeof item);
  item.faultKey = f.key;
  item.startTime = f.start;
  item.enabled = static_cast<uint8_t>(f.enabled);
  // A non-empty unitBehaviour decides that this is a fault of a train; the same test is used in
  // FaultPlace.
  const bool train = !f.unitBehaviour.empty();
  item.target = train ? 2 : 1;
  item.statusClass = StatusClass(f.status);
  const time_t start = f.start;
  tm local{};
  localtime_r(&start, &local);
  strftime(item.startText, sizeof item.startText, "%H:%M %d.%m.%Y", &local);
  if (train) {
    item.address = f.unitAddress;
    recstore::PeRec unit{};
    if (ReadUnit(f.unitAddress, unit)) {
      Put(item.trainNumber, std::to_string(qz::Value(unit.NOMER_PE)));
      // One byte longer than INDEX_PE and zero-filled, so the text ends even when the index fills
      // its whole field.
      char index[sizeof unit.INDEX_PE + 1] = {};
      std::memcpy(index, unit.INDEX_PE, sizeof unit.INDEX_PE);
      Put(item.trainIndex, index);
      DescribeObject(static_cast<int32_t>(qz::Value(unit.G_PE)), false, item);
    } else {
      Put(item.trainNumber, "номер неизвестен");
    }
  } else {
    item.address = f.objectAddress;
    // Without a single object the listed ones are described in turn, and the last readable one
    // remains in the item.
    if (f.objectAddress != 0) DescribeObject(f.objectAddress, false, item);
    else
      for (int32_t o : f.objects) DescribeObject(o, false, item);
  }
  if (const FaultProcess* p = processes ? processes->ByKey(f.key) : nullptr) {
    const std::vector<int32_t>& units = p->Units();
    item.unitCount = static_cast<int32_t>(units.size());
    // The item has room for four units, but unitCount keeps the full number: six units give a
    // count of 6 and four addresses.
    for (size_t i = 0; i < units.size() && i < 4; ++i) item.units[i] = units[i];
  }
  // Callers without texts stop here, so their item has the place but objectKind stays 0. The part
  // below describes the objects again, now with their kind.
  if (texts == nullptr) return item;
  texts->name = f.Name();
  texts->criteria = f.criteriaText;
  texts->objects.clear();
  if (!train && f.objectAddress != 0) {
    DescribeObject(f.objectAddress, true, item);
    texts->objects = o_base(static_cast<recstore::DbAddr>(f.objectAddress)).BaseName();
  } else if (train && f.objectAddress != 0) {
    // A train fault tied to an object shows that object's place instead of the unit's position
    // found above; the objects text stays empty.
    DescribeObject(f.objectAddress, false, item);
  } else {
    for (int32_t o : f.objects) {
      const o_base object(static_cast<recstore::DbAddr>(o));
      if (object.Address() == 0) continue;
      DescribeObject(o, true, item);
      // Joins the names of the readable objects as "A, B"; the kind in the item is that of the
      // last one.
      if (!texts->objects.empty()) texts->objects += ", ";
      texts->objects += object.BaseName();
    }
  }
  return item;
}

FaultEventRecord MakeFaultEventRecord(const FaultEvent& e) {
  FaultEventRecord r;
  std::memset(&r, 0, sizeof r);
  r.codeC = e.head.state;
  r.codeB = e.head.journal;
  r.gameTime = e.head.gameTime;
  DutyByCode(e.head.authorPost, r.sender);
  // The copy takes the size of the record's field, so the surname in the event head must be at
  // least that long. The same holds for the signer below.
  std::memcpy(r.senderName, e.head.authorSurname, sizeof r.senderName);
  r.replyTime = e.head.signTime;
  // With no signer the recipient stays zeroed by the memset.
  if (e.head.signerPost != 0) DutyByCode(e.head.signerPost, r.recipient);
  std::memcpy(r.recipientName, e.head.signerSurname, sizeof r.recipientName);
  r.number = e.number;
  return r;
}

int32_t FaultPlace(const BodyFault& fault) {
  if (!fault.unitBehaviour.empty()) {
    recstore::PeRec unit{};
    if (fault.unitAddress == 0 ||
        recstore::SetCurrentRecord(static_cast<recstore::DbAddr>(fault.unitAddress)) != recstore::kOk)
      return 0;
    int type = 0;
    if (recstore::CurrentRecordType(&type) != recstore::kOk || type != recstore::PE_REC ||
        recstore::ReadRecord(&unit, sizeof unit, recstore::PE_REC) != recstore::kOk)
      return 0;
    const int32_t head = static_cast<int32_t>(qz::Value(unit.G_PE));
    // G_PE is preferred; H_PE is used only when it is 0.
    return head != 0 ? head : static_cast<int32_t>(qz::Value(unit.H_PE));
  }
  // The single object wins over the list, and an empty list gives 0, which FaultPlaceStations
  // answers with false.
  return fault.objectAddress != 0 ? fault.objectAddress : (fault.objects.empty() ? 0 : fault.objects.front());
}

bool FaultPlaceStations(int32_t place, int32_t& station, int32_t& otherStation) {
  station = otherStation = 0;
  if (place == 0) return false;
  const o_base o(static_cast<recstore::DbAddr>(place));
  if (o.Address() == 0) return false;
  const int32_t number = o.StationNumber();
  station = StationCodeByIndex(number);
  if (qz::Value(o.OBJTYPE) == 1) {
    const uint32_t ends = SpanBoundaryCodes(static_cast<uint32_t>(place));
    // The two ends are packed as 16-bit halves. For 0x00050003 low is 3 and high is 5, so an
    // object numbered 3 gets 5 as its other station. A zero answer leaves otherStation at 0.
    const int32_t low = static_cast<int32_t>(ends & 0xFFFF), high = static_cast<int32_t>(ends >> 16);
    if (ends != 0) otherStation = StationCodeByIndex(low == number ? high : low);
  }
  return true;
}
