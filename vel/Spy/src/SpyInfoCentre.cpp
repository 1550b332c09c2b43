#include "Spy/SpyInfoCentre.h"
#include "Spy/AsoupIntake.h"
#include "Spy/SpyInfoCentreReports.h"
#include "Spy/SpyRegulation.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>

#include "Dspr/Ap70Exchange.h"
#include "Hem/HemIdentQueue.h"
#include "Hem/HemIntake.h"
#include "Hem/HemRecords.h"
#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "Spy/Occupancy.h"
#include "Spy/SpyForget.h"
#include "Spy/SpyOccupied.h"
#include "Spy/SpyStops.h"
#include "Spy/SpyUnit.h"
#include "SpySection.h"
#include "qzlib/ByteImage.h"
#include "qzlib/DbSlots.h"
#include "qzlib/Packed.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "recstore/MarkedText.h"
#include "recstore/engine.h"
#include "recstore/schema.h"
#include "wl/lang.h"

namespace fs = std::filesystem;

namespace {

constexpr uintmax_t kLogLimit = 52428800;

// The settings the messages read, once per game on first use.
struct InfoCentreState {
  bool read = false;
  std::string logPath;  // empty: no black-box folder
  uint32_t checkpoint = 0;
  // Set while the centre's test waits for its answer: the periodic pump
  // does nothing then.
  bool paused = false;
};
constinit const GameSlot<InfoCentreState> kInfoCentreSlot("information centre messages");

InfoCentreState& Settings() {
  InfoCentreState& s = *kInfoCentreSlot;
  if (!s.read) {
    s.read = true;
    char folder[260] = {};
    ProfileReadPath("пути", "ЧерныйЯщик", "", folder, sizeof folder - 12, true);
    if (folder[0]) s.logPath = (fs::path(folder) / "test.dwc").string();
    s.checkpoint = static_cast<uint32_t>(ProfileReadInt("ИВЦ", "КПП", 0)) & 0xFF;
  }
  return s;
}

// The frame's fields through the bounded reader: a short frame fails the
// reader, and the first field that failed names the refusal.
class FrameFields {
 public:
  explicit FrameFields(std::string_view text) : r_(text) {}

  bool ok() const { return r_.ok() && !refused_; }
  InfoCentreField failed() const { return refused_ ? failed_ : last_; }

  // `width` digits as a number.
  int32_t Digits(InfoCentreField field, size_t width) {
    const std::string_view v = Take(field, width);
    int32_t value = 0;
    for (char c : v) {
      if (c < '0' || c > '9') return Fail(field), 0;
      value = value * 10 + (c - '0');
    }
    return value;
  }
  // 1..`most` digits ended by `end` (taken too).
  int32_t DigitsUpTo(InfoCentreField field, size_t most, char end) {
    int32_t value = 0;
    size_t count = 0;
    for (;;) {
      const std::string_view c = Take(field, 1);
      if (!ok()) return 0;
      if (c[0] == end && count > 0) return value;
      if (c[0] < '0' || c[0] > '9' || ++count > most) return Fail(field), 0;
      value = value * 10 + (c[0] - '0');
    }
  }
  // Exactly this character.
  void Expect(InfoCentreField field, char c) {
    const std::string_view v = Take(field, 1);
    if (ok() && v[0] != c) Fail(field);
  }
  // Any run of blanks and line ends.
  void SkipSpace() {
    while (ok() && (Peek() == ' ' || Peek() == '\r' || Peek() == '\n')) Take(InfoCentreField::kFrame, 1);
  }
  // The next character without taking it; 0 at the end and after a
  // failure.
  char Peek() {
    if (!ok()) return '\0';
    qz::ByteReader copy = r_;
    const std::string_view v = copy.View(1);
    return v.empty() ? '\0' : v[0];
  }
  template <size_t N>
  void Text(InfoCentreField field, char (&out)[N], size_t width, bool (*allowed)(char)) {
    const std::string_view v = Take(field, width);
    for (char c : v)
      if (!allowed(c)) return Fail(field);
    if (ok()) std::memcpy(out, v.data(), v.size());
  }
  void Fail(InfoCentreField field) {
    if (!ok()) return;
    refused_ = true;
    failed_ = field;
  }

 private:
  std::string_view Take(InfoCentreField field, size_t width) {
    // After a failure the fields read zeros; the first failing read names
    // the refusal.
    if (!ok()) return std::string_view("0000000000000000", width <= 16 ? width : 16);
    last_ = field;
    const std::string_view v = r_.View(width);
    if (!r_.ok()) return std::string_view("0000000000000000", width <= 16 ? width : 16);
    return v;
  }

  qz::ByteReader r_;
  bool refused_ = false;  // a field found wrong (a short input fails the reader)
  InfoCentreField failed_ = InfoCentreField::kFrame;
  InfoCentreField last_ = InfoCentreField::kFrame;
};

// "(:NNN " of the frame of that number.
void Opening(FrameFields& f, int32_t number) {
  using F = InfoCentreField;
  f.Expect(F::kFrame, '(');
  f.Expect(F::kFrame, ':');
  if (f.ok() && f.Digits(F::kFrame, 3) != number) f.Fail(F::kFrame);
  f.Expect(F::kFrame, ' ');
}

bool DigitOrBlank(char c) { return c == ' ' || (c >= '0' && c <= '9'); }
bool Printable(char c) { return c != ' ' && c != ':' && static_cast<unsigned char>(c) >= 0x20; }

// A unit number: ten digits, at most 32 bits.
uint32_t UnitNumberField(FrameFields& f) {
  using F = InfoCentreField;
  const uint64_t unit = uint64_t(f.Digits(F::kUnit, 5)) * 100000u + uint64_t(f.Digits(F::kUnit, 5));
  if (unit > 0xFFFFFFFFu) f.Fail(F::kUnit);
  return static_cast<uint32_t>(unit);
}

// The train's index, length, mass and mark, each followed by a blank, as
// both an operation and a train list's entry carry them.
void TrainFields(FrameFields& f, char (&index)[14], int32_t& length, int32_t& mass, char (&mark)[5]) {
  using F = InfoCentreField;
  f.Text(F::kIndex, index, 13, DigitOrBlank);
  f.Expect(F::kIndex, ' ');
  length = f.Digits(F::kLength, 3);
  f.Expect(F::kLength, ' ');
  mass = f.Digits(F::kMass, 5);
  f.Expect(F::kMass, ' ');
  f.Text(F::kMark, mark, 4, Printable);
  f.Expect(F::kMark, ' ');
}

// Operations named by two neighbouring stations.
bool TwoNeighbours(int32_t operation) {
  return operation == 4 || operation == 11 || operation == 54 || operation == 61;
}

std::string FieldText(InfoCentreField field) {
  const char* text = ResourceText(kTextInfoCentreFieldFirst + static_cast<uint32_t>(field)).narrow;
  return text ? text : "";
}

// The rolling units' record file, the top byte of their addresses.
uint32_t UnitFile() {
  const recstore::RecordInfo* info = recstore::FindRecordInfo(recstore::PE_REC);
  return info ? info->file : 0;
}

// Operations 51..63 act as 1..13.
int32_t Acting(int32_t operation) { return operation >= 51 && operation <= 63 ? operation - 50 : operation; }

bool KnownOperation(int32_t op) {
  return (op >= 1 && op <= 13) || op == 24 || op == 49 || op == 99 || op == 40 || op == 41 || op == 90 || op == 91;
}

// Operations that place a unit of the simulation on the named object.
bool PlacingOperation(int32_t acting) {
  return acting == 7 || acting == 8 || acting == 9 || acting == 12 || acting == 13 || acting == 24;
}

// The object `name` (without its station suffix) at the station of the
// code; 0 when the code names no station of the polygon or the station has
// no such object.
recstore::DbAddr ObjectAtStation(int32_t stationCode, const std::string& name) {
  const uint8_t station = StationIndexByCode(stationCode);
  if (station == 0) return 0;
  return o_base(name + static_cast<char>(station), true).Address();
}

// Places a unit on the object and gives it the marks of the centre's
// fields; the unit's address, 0 when nothing was placed.
recstore::DbAddr PlaceUnit(recstore::DbAddr object, int32_t number, int kind, const char* index, uint8_t flags,
                           const char* mark) {
  if (object == 0) return 0;
  const recstore::DbAddr placed = SpyPlaceUnit(object, number, kind, index, 0, 0);
  SpyUnitRecord u;
  if (placed == 0 || !u.Read(placed)) return placed;
  recstore::PackMarkedText(u.Edit().LITER_PE, flags, std::string_view(mark, strnlen(mark, 4)));
  u.MarkChanged();
  u.WriteBack();
  return placed;
}

// An operation's object: CC, an apostrophe and BB, both without leading
// zeros ("4'1" for 01/04).
recstore::DbAddr OperationObject(const InfoCentreOperation& op) {
  return ObjectAtStation(op.station, std::to_string(op.coordinateC) + "'" + std::to_string(op.coordinateB));
}

// The request's numbers of its [ИВЦ] keys.
int32_t KeyValue(const char* key, int32_t fallback) { return ProfileReadInt("ИВЦ", key, fallback); }

std::string Coordinate(recstore::DbAddr object) { return InfoCentreCoordinate(object); }

// The kind of a unit as the centre names it, or its train number.
std::string KindOrNumber(const recstore::PeRec& r) {
  switch (r.TIP_PE) {
    case 1: case 7: return "A001";
    case 2: return "A004";
    case 3: return "A003";
    default: break;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%04ld", static_cast<long>(qz::Value(r.NOMER_PE)) % 10000);
  return text;
}

std::string IndexField(const recstore::PeRec& r) {
  const std::string index(r.INDEX_PE, strnlen(r.INDEX_PE, sizeof r.INDEX_PE));
  if (index.empty()) return "0000 000 0000";
  char text[32];
  std::snprintf(text, sizeof text, "%13.13s", index.c_str());
  return text;
}

// The object of a listed unit: for a span its head (or tail) on an
// approach section between the two stations, for a station its head (or
// tail) on one of the station's numbered tracks; 0 when not listed.
recstore::DbAddr ListedObject(const recstore::PeRec& r, int32_t a, int32_t b) {
  const recstore::DbAddr head = qz::Value(r.G_PE), tail = qz::Value(r.H_PE);
  if (head == 0 || tail == 0) return 0;
  const auto listed = [a, b](recstore::DbAddr object) {
    if (b != 0) {
      if (!spy::Approach(object)) return false;
      const uint32_t codes = SpanBoundaryCodes(object, -1);
      const int32_t one = static_cast<int32_t>(codes & 0xFFFF), two = static_cast<int32_t>(codes >> 16);
      return (one == a && two == b) || (one == b && two == a);
    }
    return SpyIsNumberedTrack(object) && o_base(object).StationNumber() == a;
  };
  if (listed(head)) return head;
  if (tail != head && listed(tail)) return tail;
  return 0;
}

}  // namespace

bool ReadInfoCentreRequest(std::string_view text, InfoCentreRequest& request) {
  using F = InfoCentreField;
  request = InfoCentreRequest{};
  FrameFields f(text);
  Opening(f, 1);
  f.Text(F::kSender, request.sender, 2, Printable);
  f.Expect(F::kSender, ' ');
  f.Text(F::kTime, request.time, 8, Printable);
  f.Expect(F::kTime, ' ');
  f.Text(F::kStation, request.keyA, 5, Printable);
  f.Expect(F::kStation, ' ');
  f.Text(F::kStation, request.keyB, 5, Printable);
  f.Expect(F::kStation, ':');
  if (f.ok()) return true;
  request = InfoCentreRequest{};
  return false;
}

std::string InfoCentreReplyText(const InfoCentreRequest& request, time_t now) {
  const int32_t a = KeyValue(request.keyA, 0);
  const int32_t b = KeyValue(request.keyB, 0);
  if (a == 0) return {};
  char checkpoint[8];
  std::snprintf(checkpoint, sizeof checkpoint, "%02u", Settings().checkpoint % 100);
  struct tm parts {};
  localtime_r(&now, &parts);
  char stamp[16];
  std::strftime(stamp, sizeof stamp, "%d%m%H%M", &parts);
  std::string reply = std::string("(:002 ") + checkpoint + " " + stamp + " " + request.keyA + " " + request.keyB + ":";

  std::vector<std::pair<recstore::PeRec, recstore::DbAddr>> units;
  if (recstore::IsOpen()) {
    DbSlotHold hold(recstore::kBadAddress, recstore::kBadField);
    for (int status = recstore::FirstRecord(recstore::PE_REC); status == recstore::kOk;
         status = recstore::NextRecord(recstore::PE_REC)) {
      recstore::DbAddr address = 0;
      recstore::PeRec r{};
      if (recstore::GetCurrentRecord(&address) != recstore::kOk || recstore::ReadRecord(r) != recstore::kOk) continue;
      units.push_back({r, address});
    }
  }
  std::stable_sort(units.begin(), units.end(), [](const auto& x, const auto& y) {
    return qz::Value(x.first.NOMER_PE) < qz::Value(y.first.NOMER_PE);
  });
  const uint32_t code = Settings().checkpoint;
  for (const auto& [r, address] : units) {
    const recstore::DbAddr object = ListedObject(r, a, b);
    if (object == 0) continue;
    char number[16];
    std::snprintf(number, sizeof number, "%010lu ", static_cast<unsigned long>(address ^ (code << 24)));
    reply += number + Coordinate(object) + " " + KindOrNumber(r) + " " + IndexField(r) + ".";
  }
  if (b == 0 && recstore::IsOpen()) {
    // The station's occupied track elements, with a unit or without.
    std::vector<recstore::DbAddr> occupied;
    {
      DbSlotHold hold(recstore::kBadAddress, recstore::kBadField);
      for (int status = recstore::FirstRecord(recstore::OBJ_REC); status == recstore::kOk;
           status = recstore::NextRecord(recstore::OBJ_REC)) {
        recstore::DbAddr address = 0;
        if (recstore::GetCurrentRecord(&address) == recstore::kOk) occupied.push_back(address);
      }
    }
    for (const recstore::DbAddr object : occupied) {
      const o_base e(object);
      if (e.StationNumber() != a || (e.OBJ_NATURE & 1) == 0 || spy::Approach(object) || spy::IndexOf(object) <= 0 ||
          (spy::StateOf(object) & 1) == 0)
        continue;
      reply += "0000000000 " + Coordinate(object) + " 0000 0000 000 0000.";
    }
  }
  reply.pop_back();
  return reply + ":)";
}

bool SpyInfoCentreRequest(const InfoCentreRequest& request) {
  const std::string reply = InfoCentreReplyText(request, spy::Now());
  if (reply.empty()) return false;
  const std::string key = std::string("кпп_") + request.sender;
  Ap70DeliverFile(reply, 0, KeyValue(key.c_str(), 0) & 0xFF, nullptr);
  return true;
}

uint8_t InfoCentrePackedFlags(const char* mark, int32_t flag, int32_t category) {
  uint8_t flags = 0;
  if (std::strncmp(mark, "0000", 4) != 0) flags |= 8;
  if (flag != 0) flags |= 1;
  if (category >= 3 && category <= 5) flags |= 2;
  if (category == 4 || category == 6 || category == 7) flags |= 4;
  return flags;
}

uint8_t InfoCentreOperation::PackedFlags() const { return InfoCentrePackedFlags(mark, flag, category); }

std::string InfoCentreFrameNumber(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return {};
  const size_t end = text.find(' ', colon + 1);
  return std::string(text.substr(colon + 1, end == std::string_view::npos ? std::string_view::npos : end - colon - 1));
}

bool ReadInfoCentreOperation(std::string_view text, InfoCentreOperation& op, InfoCentreField& failed) {
  using F = InfoCentreField;
  op = InfoCentreOperation{};
  FrameFields f(text);
  f.Expect(F::kFrame, '(');
  f.Expect(F::kFrame, ':');
  const int32_t frame = f.Digits(F::kFrame, 3);
  if (f.ok() && frame != 4 && frame != 333) f.Fail(F::kFrame);
  op.frame333 = frame == 333;
  f.Expect(F::kFrame, ' ');
  op.sender = f.Digits(F::kSender, 2);
  f.Expect(F::kSender, ' ');
  op.station = f.Digits(F::kStation, 5);
  f.Expect(F::kStation, ' ');
  op.operation = f.Digits(F::kOperation, 2);
  f.Expect(F::kOperation, ' ');
  f.Text(F::kTime, op.time, 8, [](char c) { return c >= '0' && c <= '9'; });
  f.Expect(F::kTime, ' ');
  op.coordinateB = f.Digits(F::kCoordinate, 2);
  f.Expect(F::kCoordinate, '/');
  op.coordinateC = f.Digits(F::kCoordinate, 2);
  f.Expect(F::kCoordinate, ' ');
  op.neighbours[0] = f.Digits(F::kNeighbour, 5);
  if (f.ok() && f.Peek() == '+') {
    f.Expect(F::kNeighbour, '+');
    op.neighbours[1] = f.Digits(F::kNeighbour, 5);
    if (f.ok() && !TwoNeighbours(op.operation)) f.Fail(F::kNeighbour);
  } else if (f.ok() && TwoNeighbours(op.operation)) {
    f.Fail(F::kNeighbour);
  }
  f.Expect(F::kNeighbour, ':');
  op.number = f.Digits(F::kNumber, 4);
  f.Expect(F::kNumber, ' ');
  TrainFields(f, op.index, op.length, op.mass, op.mark);
  op.flag = f.DigitsUpTo(F::kFlag, 2, ' ');
  op.category = f.DigitsUpTo(F::kCategory, 2, ' ');
  op.unitNumber = UnitNumberField(f);
  f.Expect(F::kUnit, ':');
  if (f.ok()) return true;
  failed = f.failed();
  op = InfoCentreOperation{};
  return false;
}

bool ReadInfoCentreTrainList(std::string_view text, InfoCentreTrainList& list) {
  using F = InfoCentreField;
  list = InfoCentreTrainList{};
  FrameFields f(text);
  Opening(f, 3);
  list.sender = f.Digits(F::kSender, 2);
  f.Expect(F::kSender, ' ');
  f.Text(F::kTime, list.time, 8, [](char c) { return c >= '0' && c <= '9'; });
  f.Expect(F::kTime, ' ');
  list.station = f.Digits(F::kStation, 5);
  // The two codes are parted by a blank or a '+'.
  if (f.ok() && f.Peek() != ' ' && f.Peek() != '+') f.Fail(F::kStation);
  if (f.ok()) f.Expect(F::kStation, f.Peek());
  list.secondCode = f.Digits(F::kStation, 5);
  f.Expect(F::kStation, ':');
  for (;;) {
    f.SkipSpace();
    if (!f.ok()) break;
    if (f.Peek() == ')') return true;
    InfoCentreListEntry e;
    e.unitNumber = UnitNumberField(f);
    f.Expect(F::kUnit, ' ');
    e.coordinateB = f.Digits(F::kCoordinate, 2);
    f.Expect(F::kCoordinate, '/');
    e.coordinateC = f.Digits(F::kCoordinate, 2);
    f.Expect(F::kCoordinate, ' ');
    f.Text(F::kNumber, e.kind, 4, [](char c) { return (c >= '0' && c <= '9') || c == 'A'; });
    const std::string_view kind(e.kind);
    if (f.ok() && !e.IsNumber() && kind != "A001" && kind != "A002" && kind != "A003" && kind != "A004")
      f.Fail(F::kNumber);
    if (f.ok() && e.IsNumber() && kind.find('A') != std::string_view::npos) f.Fail(F::kNumber);
    f.Expect(F::kNumber, ' ');
    TrainFields(f, e.index, e.length, e.mass, e.mark);
    e.flag = f.Digits(F::kFlag, 1);
    f.Expect(F::kFlag, ' ');
    e.category = f.Digits(F::kCategory, 1);
    if (f.ok() && f.Peek() >= '0' && f.Peek() <= '9') e.category = e.category * 10 + f.Digits(F::kCategory, 1);
    // The entry ends with ':' or a line end.
    if (f.ok() && f.Peek() != ':' && f.Peek() != '\n') f.Fail(F::kCategory);
    if (f.ok()) f.Expect(F::kCategory, f.Peek());
    if (!f.ok()) break;
    list.entries.push_back(e);
  }
  list = InfoCentreTrainList{};
  return false;
}

void SpyInfoCentreTrainList(const InfoCentreTrainList& list) {
  for (const InfoCentreListEntry& e : list.entries) {
    if (e.unitNumber == 0) {
      // A unit the centre knows and the simulation does not: placed on the
      // station track CC (its number and the track-name suffix).
      if (e.coordinateC == 0) continue;
      const char* suffix = ResourceText(kTextInfoCentreTrackSuffix).narrow;
      const recstore::DbAddr object =
          ObjectAtStation(list.station, std::to_string(e.coordinateC) + (suffix ? suffix : ""));
      const std::string_view kind(e.kind);
      const int unitKind = kind == "A001" ? 1 : kind == "A003" ? 3 : kind == "A004" ? 2 : 0;
      PlaceUnit(object, e.IsNumber() ? std::atoi(e.kind) : 0, unitKind, e.index,
                InfoCentrePackedFlags(e.mark, e.flag, e.category), e.mark);
      continue;
    }
    // The centre names units by the numbers of our frames: decoded with the
    // checkpoint code, and a number that names no live unit is passed over.
    SpyUnitRecord u;
    const uint32_t address = InfoCentreUnitAddress(e.unitNumber);
    if (address == 0 || !u.Read(address)) continue;
    const std::string_view kind(e.kind);
    const int32_t now = spy::Now();
    if (kind == "A002" || kind == "A004") {
      // The centre knows no train here: the unit is forgotten.
      SpyPropagateOccupancy(u.Address(), u.Image(), 1, 0);
      SpyForgetUnit(u.Address(), 0);
      continue;
    }
    recstore::PeRec& r = u.Edit();
    if (kind == "A001") {
      r.TIP_PE = 1;
    } else if (kind == "A003") {
      r.TIP_PE = 3;
    } else {
      r.NOMER_PE = std::atoi(e.kind);
      r.TIP_PE = 0;
    }
    std::memset(r.INDEX_PE, 0, sizeof r.INDEX_PE);
    std::memcpy(r.INDEX_PE, e.index, std::min(sizeof r.INDEX_PE, std::strlen(e.index)));
    u.MarkChanged();
    u.WriteBack();
    HemEventIntake(ha_CHANGED, static_cast<int32_t>(u.Address()), u.Head(), now, 0);
    SpyPropagateOccupancy(u.Address(), u.Image(), 1, 0);
  }
}

uint32_t InfoCentreUnitAddress(uint32_t unitNumber) {
  if (unitNumber == 0) return 0;
  const uint32_t code = Settings().checkpoint;
  const uint32_t address = unitNumber ^ (code << 24);
  const uint32_t file = UnitFile();
  if ((address >> 24) != file) {
    LogError("В посылке АСОУП неверный адрес подвижной единицы.\nВ ambrin.ini в разделе [%s] ключ %s должен быть равен %u.",
             "ИВЦ", "КПП", (unitNumber >> 24) ^ file);
    return 0;
  }
  return address;
}

bool InfoCentreSignal(const InfoCentreOperation& op, const std::string& fileName, time_t now, HemIdentSignal& out) {
  out = HemIdentSignal{};
  switch (Acting(op.operation)) {
    case 1: out.operation = ha_STOP; out.fromStation = op.neighbours[0]; break;
    case 2: case 3: out.operation = ha_START; out.toStation = op.neighbours[0]; break;
    case 4: case 11:
      out.operation = ha_THROUGH;
      out.fromStation = op.neighbours[0];
      out.toStation = op.neighbours[1];
      break;
    case 5: out.operation = ha_DISFORM; out.fromStation = op.neighbours[0]; break;
    case 6: out.operation = ha_CHANGED; out.fromStation = op.neighbours[0]; break;
    default: return false;
  }
  const auto two = [&op](int at) { return (op.time[at] - '0') * 10 + (op.time[at + 1] - '0'); };
  if (std::strlen(op.time) != 8) return false;
  struct tm year {};
  if (!localtime_r(&now, &year)) return false;
  struct tm when {};
  when.tm_year = year.tm_year;
  when.tm_mday = two(0);
  when.tm_mon = two(2) - 1;
  when.tm_hour = two(4);
  when.tm_min = two(6);
  when.tm_isdst = -1;
  if (when.tm_mday < 1 || when.tm_mday > 31 || when.tm_mon < 0 || when.tm_mon > 11 || when.tm_hour > 23 ||
      when.tm_min > 59)
    return false;
  out.time = static_cast<int32_t>(std::mktime(&when));
  out.station = op.station;
  out.park = op.coordinateB;
  out.way = op.coordinateC;
  out.ident.numberTrain = op.number;
  std::memcpy(out.ident.index, op.index, sizeof op.index);
  std::memcpy(out.ident.Negabarit, op.mark, sizeof op.mark);
  out.ident.QZD = op.PackedFlags();
  std::snprintf(out.ident.file_1042, sizeof out.ident.file_1042, "%s", fileName.c_str());
  return true;
}

bool SpyInfoCentreOperation(const InfoCentreOperation& op, const std::string& fileName) {
  const int32_t acting = Acting(op.operation);
  if (!KnownOperation(acting)) return false;
  SpyUnitRecord u;
  const uint32_t address = InfoCentreUnitAddress(op.unitNumber);
  const auto place = [&op] {
    PlaceUnit(OperationObject(op), op.number, 0, op.index, op.PackedFlags(), op.mark);
  };
  if (address == 0 || !u.Read(address)) {
    // Without a unit of the simulation the operation places one, or is a
    // station signal for the train graph's identification.
    if (PlacingOperation(acting)) {
      place();
      return true;
    }
    HemIdentSignal signal;
    if (InfoCentreSignal(op, fileName, spy::Now(), signal)) HemIdentifyBySignal(signal, 0);
    return true;
  }
  switch (acting) {
    case 8: case 9: case 12: case 13: case 24: return false;
    default: break;
  }
  recstore::PeRec& r = u.Edit();
  const int32_t now = spy::Now();
  if (acting == 5) {
    r.TIP_PE = 1;
    HemEventIntake(ha_DISFORM, static_cast<int32_t>(address), u.Head(), now, 0);
  } else {
    r.TIP_PE = 0;
  }
  r.NOMER_PE = op.number;
  std::memset(r.INDEX_PE, 0, sizeof r.INDEX_PE);
  std::memcpy(r.INDEX_PE, op.index, std::min(sizeof r.INDEX_PE, std::strlen(op.index)));
  r.LEN_PE = static_cast<decltype(r.LEN_PE)>(op.length);
  r.MASSA_PE = static_cast<decltype(r.MASSA_PE)>(op.mass);
  recstore::PackMarkedText(r.LITER_PE, op.PackedFlags(), std::string_view(op.mark, std::strlen(op.mark)));
  u.MarkChanged();
  u.WriteBack();
  HemEventIntake(ha_CHANGED, static_cast<int32_t>(address), u.Head(), now, 0);
  SpyPropagateOccupancy(address, u.Image(), 1, 0);
  // A placing operation for a unit of the simulation places one as well.
  if (acting == 7) place();
  return true;
}

void SpyInfoCentreDispatch(const std::string& text, std::string& fileName) {
  if (text.empty()) {
    Ap70RemoveDoneFile(fileName);
    return;
  }
  SpyInfoCentreLog(text);
  // An ASOUP text is taken whole; its exchange file has done its work.
  if (AcceptAsoupMessage(text)) {
    if (!fileName.empty()) Ap70RemoveDoneFile(fileName);
    return;
  }
  // The warnings regulation ("3081" at 9..12); its file is kept.
  if (text.size() >= 13 && text.compare(9, 4, "3081") == 0) {
    SpyInfoCentreRegulation(text);
    return;
  }
  const std::string frame = InfoCentreFrameNumber(text);
  if (frame == "001") {
    InfoCentreRequest request;
    if ((!ReadInfoCentreRequest(text, request) || !SpyInfoCentreRequest(request)) && !fileName.empty())
      Ap70RemoveDoneFile(fileName);
    return;
  }
  if (frame == "003") {
    InfoCentreTrainList list;
    if (ReadInfoCentreTrainList(text, list))
      SpyInfoCentreTrainList(list);
    else if (!fileName.empty())
      Ap70RemoveDoneFile(fileName);
    return;
  }
  if (frame != "004" && frame != "333") return;
  InfoCentreOperation op;
  InfoCentreField failed = InfoCentreField::kFrame;
  bool accepted = ReadInfoCentreOperation(text, op, failed);
  if (accepted) {
    accepted = SpyInfoCentreOperation(op, fileName);
    if (!accepted) failed = InfoCentreField::kOperation;
  }
  if (accepted) return;
  SpyInfoCentreLog(FieldText(failed) + "\n");
  if (!fileName.empty()) Ap70RemoveDoneFile(fileName);
}

namespace {

// The pump: the waiting files of the exchange, then the replay's texts,
// each dispatched. With `answer`, the file whose name carries the reply
// marker is the awaited answer: it is handed back instead.
bool Pump(std::string* answer) {
  // Each call takes at most the exchange's run of files in a row.
  for (;;) {
    std::string name;
    std::optional<std::string> text = Ap70Exchange(&name);
    if (text && answer != nullptr && name.find(Ap70ReplyMarker()) != std::string::npos) {
      *answer = std::move(*text);
      return true;
    }
    if (!text) {
      name.clear();
      text = SpyInfoCentreReplayNext();
      if (!text) return false;
    }
    SpyInfoCentreDispatch(*text, name);
  }
}

}  // namespace

void SpyInfoCentreReceive() {
  if (kInfoCentreSlot->paused) return;
  Pump(nullptr);
}

bool SpyInfoCentreAwaitAnswer(std::string& answer) { return Pump(&answer); }

void SpyInfoCentrePause(bool paused) { kInfoCentreSlot->paused = paused; }

void SpyInfoCentreLog(const std::string& text) {
  const std::string& path = Settings().logPath;
  if (path.empty()) return;
  const time_t now = spy::Now();
  struct tm parts {};
  localtime_r(&now, &parts);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "@%d.%m.%y %H:%M>", &parts);
  FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) return;
  std::fputs(stamp, f);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fputc('\n', f);
  std::fclose(f);
  std::error_code ec;
  if (fs::file_size(path, ec) > kLogLimit && !ec) {
    std::string older = path;
    older.back() = 'o';
    fs::rename(path, older, ec);
  }
}
