/*
 * Turns hump yard records into the text cells, colours and sort order that lists show, and reads
 * and edits the wagon and track records behind them. Wagons travel as WagonSortItem, whose raw
 * byte fields are copied into a record, read or changed, and copied back. AssignTrack stores a
 * track inside the wagon item, and SortingCells later prints it from there without asking the
 * model. The model calls made directly here do not catch CallError, so callers have to.
 */
#include "Operator/HumpSheets.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Net/ModelInterface.h"
#include "Operator/OperatorDialogs.h"
#include "Se/StationIdentity.h"
#include "Se/composition/Composition.h"
#include "Se/composition/StationLoading.h"
#include "platform/registry.h"
#include "qzlib/ByteImage.h"
#include "qzlib/Packed.h"
#include "recstore/schema.h"
#include "wl/regpos.h"

namespace {

constexpr int32_t kHumpNameRoom = 50;
constexpr const char* kSplitterKey = "\\HillSortPark\\NaturListDlg_Splitter";
constexpr const char* kSplitterValue = "Split_Percent";

std::string Printed(const char* format, long value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

recstore::WagRec WagonData(const WagonSortItem& wagon) {
  recstore::WagRec data{};
  std::memcpy(&data, wagon.data, sizeof data);
  return data;
}

SortTrackRecord TrackOf(const WagonSortItem& wagon) {
  SortTrackRecord track{};
  std::memcpy(&track, wagon.sortingReport, sizeof track);
  return track;
}

// Compares instead of subtracting, because a difference of two far-apart int32 values could
// overflow and reverse the order.
int Difference(int32_t a, int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Reduces strcmp's result to -1, 0 or 1, since only its sign is defined. The order is by byte
// value, so "10" comes before "9".
int Bytewise(const std::string& a, const std::string& b) {
  const int c = std::strcmp(a.c_str(), b.c_str());
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

// Stops at the first zero or at size, whichever comes first, so a field filled to its last byte
// without a terminator is still read within bounds.
std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// Works on the displayed text: "85 %" parses as 85 and gives red, "80 %" gives yellow, "50 %"
// gives white. Text without a leading number counts as 0 and is white.
uint32_t FillCellColour(std::string_view cellText) {
  // A string_view need not end in a zero, which atoi requires, so a short copy is made.
  const std::string text(cellText.substr(0, 20));
  const int value = std::atoi(text.c_str());
  if (value > 80) return kFillRed;
  if (value > 50) return kFillYellow;
  return kFillWhite;
}

std::vector<std::string> ParkTrackCells(const SortTrackRecord& t) {
  const int32_t code = qz::Value(t.DestinationCode);
  return {FieldText(t.TrackName),
          FieldText(t.Destination),
          code != 0 ? Printed("%05ld", code) : std::string(),
          Printed("%02ld", qz::Value(t.Capacity)),
          Printed("%02ld", qz::Value(t.Occupied)),
          Printed("%02ld", qz::Value(t.FillPercent)) + " %",
          FieldText(t.ApproachNames),
          FieldText(t.ExitNames)};
}

// The code -1 is the marker for no track; SheetTrackCells and AssignedTrackText both test for it,
// so it must stay distinct from 0, which is a track without a destination code.
SortTrackRecord NoTrackRecord() {
  SortTrackRecord none{};
  none.DestinationCode = -1;
  return none;
}

// Both branches return six cells, so a row keeps its shape when no track is set.
std::vector<std::string> SheetTrackCells(const SortTrackRecord& t) {
  const int32_t code = qz::Value(t.DestinationCode);
  if (code == -1) return {std::string(), "путь не установлен", {}, {}, {}, {}};
  return {FieldText(t.TrackName),
          FieldText(t.Destination),
          code > 0 ? Printed("%05ld", code) : std::string(),
          Printed("%4ld", qz::Value(t.Capacity)),
          Printed("%4ld", qz::Value(t.Occupied)),
          Printed("%2ld", qz::Value(t.FillPercent)) + "%"};
}

int HillWayListComparator::Compare(const SortTrackRecord& a, const SortTrackRecord& b) const {
  int c = 0;
  switch (column_) {
    case 0: c = Bytewise(FieldText(a.TrackName), FieldText(b.TrackName)); break;
    case 1: c = Bytewise(FieldText(a.Destination), FieldText(b.Destination)); break;
    case 2: c = Difference(qz::Value(a.DestinationCode), qz::Value(b.DestinationCode)); break;
    case 3: c = Difference(qz::Value(a.Capacity), qz::Value(b.Capacity)); break;
    case 4: c = Difference(qz::Value(a.Occupied), qz::Value(b.Occupied)); break;
    case 5: c = Difference(qz::Value(a.FillPercent), qz::Value(b.FillPercent)); break;
    // Columns without a sort rule make all tracks equal, and a stable sort then leaves their order
    // alone.
    default: return 0;
  }
  // The direction is a factor of 1 or -1, which works because both helpers return only -1, 0 or 1.
  return c * direction_;
}

// Gives "****" for 0, the bare number when the station has no known name, and otherwise the number
// with the name in brackets.
std::string WagonDestinationText(int32_t code) {
  if (code == 0) return "****";
  const std::string name = StationDisplayName(code);
  if (name.empty()) return Printed("%ld", code);
  return Printed("%ld", code) + " (" + name + ")";
}

std::vector<HumpDestinationEntry> DestinationEntries(std::string_view bytes) {
  std::vector<HumpDestinationEntry> out;
  qz::ByteReader in(bytes);
  // A remainder shorter than one entry is dropped: 60 bytes yield two entries of 29 and leave 2
  // unread.
  while (in.Has(sizeof(HumpDestinationEntry))) {
    HumpDestinationEntry e = in.Record<HumpDestinationEntry>();
    e.Name[sizeof e.Name - 1] = '\0';
    out.push_back(e);
  }
  return out;
}

// Fits longer codes into five digits by dropping the tens digit and keeping the last one: 123456
// becomes 1234 * 10 + 6 = 12346. Codes up to 99999 are only padded with zeros.
std::string CargoCodeText(int32_t cargo) {
  long value = cargo;
  if (value > 99999) value = value / 100 * 10 + value % 10;
  return Printed("%05ld", value);
}

// Marks each wagon whose track differs from that of the wagon before it, provided both have one.
// Tracks 5, 5, 7, 0, 7, 8 mark the third and the last: a 0 is never marked, nor is the wagon right
// after it.
std::vector<bool> CutMarks(const std::vector<int32_t>& tracks) {
  std::vector<bool> marks(tracks.size(), false);
  int32_t previous = 0;
  for (size_t i = 0; i < tracks.size(); ++i) {
    marks[i] = tracks[i] != 0 && previous != 0 && tracks[i] != previous;
    previous = tracks[i];
  }
  return marks;
}

// The net weight goes through unsigned char, so a byte above 127 prints as 200, for example, and
// not as -56.
std::vector<std::string> ConsistCells(const WagonSortItem& wagon) {
  const recstore::WagRec w = WagonData(wagon);
  const int32_t destination = w.KODN_WAG;
  char marks[32];
  std::snprintf(marks, sizeof marks, "%1d %1d %1d", static_cast<int>(w.OS1_WAG), static_cast<int>(w.OS2_WAG),
                static_cast<int>(w.OS3_WAG));
  return {w.PODSH_WAG != 0 ? "1" : "0",
          Printed("%03ld", static_cast<unsigned char>(w.NETTO_WAG)),
          destination != 0 ? Printed("%05ld", destination) : std::string("-----"),
          CargoCodeText(w.GRUZ_WAG),
          Printed("%04ld", w.KLIENT_WAG),
          marks};
}

std::vector<std::string> SortingCells(const WagonSortItem& wagon, int32_t humpStation, const std::string& humpName) {
  const recstore::WagRec w = WagonData(wagon);
  std::string track;
  // A wagon may carry an assignment made for another hump. Its track is shown only if station and
  // hump name both match; otherwise the cell stays blank.
  if (w.WAY_DEST_WAG != 0 && qz::Value(wagon.humpStation) == humpStation &&
      FieldText(wagon.humpName) == humpName) {
    const SortTrackRecord t = TrackOf(wagon);
    track = FieldText(t.TrackName) + " (" + FieldText(t.Destination) + ")";
  }
  const int32_t destination = w.KODN_WAG;
  return {track, destination != 0 ? Printed("%05ld", destination) : std::string("-----")};
}

// Yields "5 (Name 12345)" with a positive code, "5 (Name)" with code 0, and an empty string for
// the no-track marker.
std::string AssignedTrackText(const SortTrackRecord& t) {
  const int32_t code = qz::Value(t.DestinationCode);
  if (code == -1) return {};
  const std::string base = FieldText(t.TrackName) + " (" + FieldText(t.Destination);
  if (code <= 0) return base + ")";
  return base + " " + Printed("%ld", code) + ")";
}

// Everything SortingCells checks or prints is written together: the track object, the hump's
// station and name, and a copy of the track record. Updating just some of them would hide the
// assignment or show an old track. A record whose Object is 0 clears the assignment.
void AssignTrack(WagonSortItem& wagon, const SortTrackRecord& track, int32_t humpStation, const std::string& humpName) {
  recstore::WagRec w = WagonData(wagon);
  w.WAY_DEST_WAG = static_cast<recstore::DbAddr>(qz::Value(track.Object));
  std::memcpy(wagon.data, &w, sizeof w);
  wagon.humpStation = humpStation;
  std::memset(wagon.humpName, 0, sizeof wagon.humpName);
  std::memcpy(wagon.humpName, humpName.data(), std::min(humpName.size(), sizeof wagon.humpName - 1));
  std::memcpy(wagon.sortingReport, &track, sizeof track);
  wagon.humpKnown = 1;
}

int32_t AssignedTrack(const WagonSortItem& wagon) { return static_cast<int32_t>(WagonData(wagon).WAY_DEST_WAG); }

// The stored value is in thousandths: 650 gives 0.65. With nothing stored the split is even, while
// a value outside 50 to 950, such as 20, gives 0.2.
double SplitterFraction(std::optional<uint32_t> stored) {
  if (!stored) return 0.5;
  uint32_t value = *stored;
  if (value > 950 || value < 50) value = 200;
  return value * 0.001;
}

uint32_t SplitterStoredValue(double fraction) {
  // Written as a negated range test so that NaN, which fails every comparison, also ends up at
  // 0.2.
  if (!(fraction >= 0.05 && fraction <= 0.95)) fraction = 0.2;
  return static_cast<uint32_t>(fraction * 1000.0);
}

// Returns the raw number; SplitterFraction does the range check and supplies the default when the
// key or value is absent.
std::optional<uint32_t> ReadSplitterValue() {
  plat::RegKey key;
  if (plat::RegKey::Open(plat::RegHive::CurrentUser, std::string(kVelRegistryRoot) + kSplitterKey, key) != plat::RegOk)
    return std::nullopt;
  uint32_t value = 0;
  if (key.GetDword(kSplitterValue, value) != plat::RegOk) return std::nullopt;
  return value;
}

void WriteSplitterValue(uint32_t value) {
  plat::RegKey key;
  if (plat::RegKey::Create(plat::RegHive::CurrentUser, std::string(kVelRegistryRoot) + kSplitterKey, key) == plat::RegOk)
    key.SetDword(kSplitterValue, value);
}

// The OUT_OF_OBSCURE_PE test comes before all, so such units are left out even when every place is
// wanted. The station pair matches in either direction: 10 and 20 also accept a unit between 20
// and 10.
bool UnitAtPlace(const UnitListItem& unit, int32_t first, int32_t second, bool all) {
  recstore::PeRec pe{};
  std::memcpy(&pe, unit.view.data, sizeof pe);
  if (pe.OUT_OF_OBSCURE_PE != 0) return false;
  if (all) return true;
  if (pe.G_PE == 0) return false;
  const int32_t a = qz::Value(unit.stationA), b = qz::Value(unit.stationB);
  return (a == first && b == second) || (a == second && b == first);
}

// A first station of 0 prints as ">", and a code without a name as "?". A second station of 0 is
// left out together with the dash.
std::string UnitPlaceCell(const UnitListItem& unit) {
  const auto name = [](int32_t code) {
    if (code == 0) return std::string(">");
    const std::string n = StationDisplayName(code);
    return n.empty() ? std::string("?") : n;
  };
  std::string text = name(qz::Value(unit.stationA));
  if (qz::Value(unit.stationB) != 0) text += " - " + name(qz::Value(unit.stationB));
  return text;
}

std::string UnitParkCell(const UnitListItem& unit) {
  const int32_t park = qz::Value(unit.place1), track = qz::Value(unit.place2);
  return park != 0 && track != 0 ? Printed("%ld", park) : std::string();
}

// Shows the track number only when park and track are both set, the same condition under which
// UnitParkCell shows the park. Otherwise the head name is used without its last character, so
// "12A" becomes "12".
std::string UnitTrackCell(const UnitListItem& unit) {
  const int32_t park = qz::Value(unit.place1), track = qz::Value(unit.place2);
  if (park != 0 && track != 0) return Printed("%ld", track);
  std::string head = FieldText(unit.headName);
  // The check is needed because pop_back on an empty string is undefined.
  if (!head.empty()) head.pop_back();
  return head;
}

// The first record with this code decides, even if a later one has the same code.
bool StationHasHumpYard(int32_t station) {
  if (station == 0) return false;
  for (const StationRecord& s : StationTable())
    if (s.EsrCode == station) return s.HumpList || s.HumpYardAnswer != 0;
  return false;
}

// Takes the first station in the table with a hump and then asks the model to confirm it. If that
// call throws, station is already set and humpFlag is still 0.
void FindHumpStation(int32_t& station, int32_t& humpFlag) {
  station = 0;
  humpFlag = 0;
  for (const StationRecord& s : StationTable())
    if (s.HumpList || s.HumpYardAnswer != 0) {
      station = s.EsrCode;
      break;
    }
  if (station != 0) humpFlag = model::rpcisHillStation(station) != 0 ? 1 : 0;
}

std::vector<WagonSortItem> ReadUnitWagons(int32_t unit) {
  std::vector<WagonSortItem> items;
  const int32_t count = FetchWagonList(static_cast<recstore::DbAddr>(unit), items);
  // The count is clamped before resizing: a negative one gives an empty list, and one above the
  // items received cannot add blank wagons.
  items.resize(static_cast<size_t>(std::clamp<int32_t>(count, 0, static_cast<int32_t>(items.size()))));
  return items;
}

// The hump name is both input and output: it is replaced by what rpcgetHill returns, and that
// returned name is used to ask for the tracks.
bool ReadHumpTracks(int32_t station, std::string& humpName, std::vector<SortTrackRecord>& tracks) {
  tracks.clear();
  char name[kHumpNameRoom] = {};
  std::memcpy(name, humpName.data(), std::min(humpName.size(), sizeof name - 1));
  int32_t nameSize = kHumpNameRoom;
  int32_t count = 0;
  if (model::rpcgetHill(station, &nameSize, name, &count) == 0) return false;
  humpName = FieldText(name, sizeof name);
  for (int32_t i = 0; i < count; ++i) {
    SortTrackRecord t{};
    int32_t size = static_cast<int32_t>(sizeof t);
    // A track that cannot be read or has the wrong size is skipped while the result stays true, so
    // a position in tracks need not equal the model's index i.
    if (model::rpcgetHillPark(station, name, i, &size, reinterpret_cast<char*>(&t)) != 0 &&
        size == static_cast<int32_t>(sizeof t))
      tracks.push_back(t);
  }
  return true;
}
