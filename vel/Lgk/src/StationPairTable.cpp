// The table of stations and spans, and the lists filled from it.
#include "Lgk/StationPairTable.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "platform/codepage.h"
#include "qzlib/Exchange.h"
#include "qzlib/GameSlots.h"
#include "recstore/engine.h"
#include "wl/dialog.h"

namespace {

// Gathers the places that the object records belong to, single stations and spans between two, and
// fills list boxes from them. FillListAll runs Build, which walks the object store and keeps one
// record for each place; the lookups do not build anything and find nothing in an empty table.
// Each listed item carries its record's index, which At turns back into a record and SelectPair
// searches the list for. Build only appends, so an index handed out earlier keeps its meaning.
constinit const GameSlot<StationPairTable> kPairTable("station pair table");

constexpr size_t kListText = 200;
// Object records that no place is made of.
constexpr int16_t kSkippedState = static_cast<int16_t>(0xFFF0);

std::string StationListName(int32_t code) {
  char name[kListText + 1] = {};
  FormatStationName(code, name, sizeof name);
  return std::string(name, strnlen(name, sizeof name));
}

// The list text of a place: at most 200 letters (1251: one byte each).
std::string ListText(const StationNamePairRecord& r) {
  std::string text = StationListName(r.stationA);
  if (r.IsSpan()) text += "-" + StationListName(r.stationB);
  if (text.size() > kListText) text.resize(kListText);
  return text;
}

// Only in these two modes is the table limited to the stations of the area; otherwise no place is
// left out for its area.
bool AreaMatters() {
  const Exchange mode = ExchangeMode();
  return mode == Exchange::Pupil || mode == Exchange::Server;
}

}  // namespace

StationNamePairRecord::StationNamePairRecord(int32_t a, int32_t b) {
  // The arguments are station indexes and the record holds codes. A lone station ends up first:
  // (0, 5) becomes (5, 0), so a zero stationB marks a single station.
  if (a == 0 && b != 0) std::swap(a, b);
  stationA = StationCodeByIndex(a);
  stationB = b != 0 ? StationCodeByIndex(b) : 0;
  std::string text;
  if (stationB == 0) {
    text = StationDisplayName(stationA);
  } else if (const char* pair = StationPairText(stationA, stationB)) {
    text = pair;
  }
  std::memcpy(name, text.data(), std::min(text.size(), sizeof name - 1));
}

StationPairTable& StationPairTable::Instance() { return *kPairTable; }

void StationPairTable::Build() {
  // A filled table is kept; one that came out empty is built again on the next call.
  if (!records_.empty()) return;
  // The addresses first: reading an object moves the store's current
  // record, not the walk's position, but the walk stays plain this way.
  std::vector<recstore::DbAddr> objects;
  for (int s = recstore::FirstRecord(recstore::OBJ_REC); s == recstore::kOk; s = recstore::NextRecord(recstore::OBJ_REC)) {
    recstore::DbAddr at = 0;
    if (recstore::GetCurrentRecord(&at) == recstore::kOk) objects.push_back(at);
  }
  const bool area = AreaMatters();
  for (const recstore::DbAddr at : objects) {
    obj_rec image{};
    if (!ReadObjectRecord(at, image)) continue;
    const int16_t state = image.HARD_POS;
    if (state == kSkippedState || image.OBJ_NATURE != 1) continue;
    int32_t first = 0, second = 0;
    // An object on a span gives the span only, never one of its stations, and the span is kept if
    // either end lies in the area.
    if (SpanStationsOfObject(at, first, second)) {
      if (area && !IsStationInArea(first) && !IsStationInArea(second)) continue;
      AddIfAbsent(StationNamePairRecord(first, second));
      continue;
    }
    const o_base object(at);
    if (object.Address() == 0) continue;
    const int32_t code = object.StationCode();
    if (area && !IsStationInArea(code)) continue;
    AddIfAbsent(StationNamePairRecord(code, 0));
  }
}

// Many objects can share a place, and the first one decides the record and its position; the rest
// return false.
bool StationPairTable::AddIfAbsent(const StationNamePairRecord& record) {
  if (Contains(record.stationA, record.stationB)) return false;
  records_.push_back(record);
  return true;
}

int StationPairTable::IndexOf(int32_t a, int32_t b) const {
  for (size_t i = 0; i < records_.size(); ++i)
    if (records_[i].SamePlace(a, b)) return static_cast<int>(i);
  return -1;
}

bool StationPairTable::Contains(int32_t a, int32_t b) const { return IndexOf(a, b) >= 0; }

// On a bad index out is left as it was.
bool StationPairTable::At(int index, StationNamePairRecord& out) const {
  if (index < 0 || static_cast<size_t>(index) >= records_.size()) return false;
  out = records_[static_cast<size_t>(index)];
  return true;
}

// Adds to what the list already shows, since nothing is cleared here. The item data is the index
// in records_, not the list position, because flags and filter may leave records out.
void StationPairTable::FillList(wl::TListBox& list, const StationPair* select, const Filter& filter,
                                unsigned flags) const {
  for (size_t i = 0; i < records_.size(); ++i) {
    const StationNamePairRecord& r = records_[i];
    if (!(flags & (r.IsSpan() ? kSpans : kStations))) continue;
    if (filter && !filter(r)) continue;
    const int item = list.AddStringUtf8(plat::ToUtf8(ListText(r)));
    if (item < 0) continue;
    list.SetItemData(item, static_cast<intptr_t>(i));
    if (select && r.SamePlace(select->a, select->b)) list.SetSelIndex(item);
  }
}

void StationPairTable::FillListAll(wl::TListBox& list, const Filter& filter, unsigned flags) {
  Build();
  FillList(list, nullptr, filter, flags);
}

// False also when the place is in the table but was filtered out of this list.
bool StationPairTable::SelectPair(int32_t a, int32_t b, wl::TListBox& list) const {
  const int index = IndexOf(a, b);
  if (index < 0) return false;
  // The item is found by its table index, which every filled item carries:
  // a span's list text ("A-B") is not its record's name ("A - B").
  for (int item = 0; item < list.GetCount(); ++item) {
    if (list.GetItemData(item) != index) continue;
    list.SetSelIndex(item);
    return true;
  }
  return false;
}

bool StationPairTable::SelectObject(uint32_t object, wl::TListBox& list) const {
  if (ObjectRecordType(object) < 0) return false;
  int32_t first = 0, second = 0;
  // When the span is not in the list, the search goes on with the object's own station.
  if (SpanStationsOfObject(object, first, second) && SelectPair(first, second, list)) return true;
  const o_base o(object);
  if (o.Address() == 0) return false;
  return SelectPair(o.StationCode(), 0, list);
}

StationPair StationPairEntry(int index) {
  StationNamePairRecord r;
  if (!StationPairTable::Instance().At(index, r)) return {};
  return {r.stationA, r.stationB};
}

bool IsStationInArea(int32_t station) { return IsStationCodeShown(StationCodeByIndex(station)); }
