#pragma once
// The places of the railway that the fault windows, the warning lists and
// the train lists let the user pick: every station and every span between
// two stations that has a track object, with a display name each. The
// table is built once per game from the object records of the record store
// (the stations do not change during a game) and kept in the game's state;
// its order is the order in which the places were met.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace wl { class TListBox; }

#pragma pack(push, 1)
struct StationNamePairRecord {
  int32_t stationA = 0;  // station code
  int32_t stationB = 0;  // the span's other station, 0 for a station
  char name[38] = {};    // zero-terminated, at most 37 letters

  StationNamePairRecord() = default;
  // Station numbers (below 256) or codes; (0, b) becomes (b, 0), so that A
  // is always set. The name is the station's display name, or for a span
  // the two names joined by " - ", cut to 37 letters.
  StationNamePairRecord(int32_t a, int32_t b);

  // The same place: the unordered code pairs are equal.
  bool SamePlace(int32_t a, int32_t b) const {
    return (stationA == a && stationB == b) || (stationA == b && stationB == a);
  }
  bool IsSpan() const { return stationB != 0; }
};
#pragma pack(pop)
static_assert(sizeof(StationNamePairRecord) == 46);

struct StationPair {
  int32_t a = 0, b = 0;
  bool operator==(const StationPair&) const = default;
};

class StationPairTable {
 public:
  // Which records a list admits.
  enum : unsigned { kStations = 1, kSpans = 2, kAll = 3 };
  using Filter = std::function<bool(const StationNamePairRecord&)>;

  // The table of the game in hand (empty until built).
  static StationPairTable& Instance();

  // Fills the table from the record store when it is empty: every object
  // record of kind 1 (not one whose state word is 0xFFF0) gives its span,
  // when it lies on one, else its station. On a pupil's workstation and on
  // the server only the places with a station of this workstation's area
  // are taken.
  void Build();
  // Appends unless the same place is present; whether it was appended.
  bool AddIfAbsent(const StationNamePairRecord& record);
  bool Contains(int32_t a, int32_t b) const;
  // The index of the place, -1 when absent.
  int IndexOf(int32_t a, int32_t b) const;
  // Copies the record at `index`; false outside the table.
  bool At(int index, StationNamePairRecord& out) const;
  size_t Size() const { return records_.size(); }

  // Adds each admitted place, in table order, that `filter` (when set)
  // accepts: the station's name, or the two names joined by "-" (at most
  // 200 letters), with the record's table index as the item data; the item
  // of the place `select` (when given) becomes the selection.
  void FillList(wl::TListBox& list, const StationPair* select, const Filter& filter, unsigned flags) const;
  // Builds the table, then fills the list with nothing selected.
  void FillListAll(wl::TListBox& list, const Filter& filter, unsigned flags);
  // Selects the list's item of the place; false when the place is not in
  // the table or not in the list.
  bool SelectPair(int32_t a, int32_t b, wl::TListBox& list) const;
  // Selects the place of the object at the record-store address: its span
  // first, when it lies on one that is listed, else its station. False for
  // an address that holds no object record or a place not listed.
  bool SelectObject(uint32_t object, wl::TListBox& list) const;

 private:
  std::vector<StationNamePairRecord> records_;
};

// The code pair of the place at `index`; {0, 0} outside the table.
StationPair StationPairEntry(int index);

// Whether the station (number or code) belongs to this workstation's area:
// on a pupil's workstation and on the server by its rights on the station,
// elsewhere whether it shows the station.
bool IsStationInArea(int32_t station);
