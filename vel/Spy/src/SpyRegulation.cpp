// The regulation of speed warnings from the information centre.
#include "Spy/SpyRegulation.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "Dspr/WarningApply.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "Spy/SpyInfoCentre.h"
#include "SpySection.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "qzlib/ByteImage.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "wl/lang.h"

namespace fs = std::filesystem;

namespace {

// A regulation file or message is never larger than this: a bigger one is
// read no further.
constexpr size_t kFileLimit = 4 * 1024 * 1024;
// Counted in game seconds, so half an hour of game time. Messages that arrive closer together than
// this add to the same regulation.
constexpr int32_t kRegulationAge = 1800;

struct RegulationState {
  RegulationTables tables;
  // Tells "no regulation yet" apart from one taken at game second 0, so the first message after a
  // start never cancels anything.
  bool haveLast = false;
  int32_t last = 0;  // the game second of the last regulation
  int accept = -1;   // the setting, read once (-1 before)
};
constinit const GameSlot<RegulationState> kRegulationSlot("warnings regulation");

// Columns `from`..`to` of the line, through the bounded reader: empty when
// the line is shorter.
std::string_view Cut(std::string_view line, size_t from, size_t to) {
  // Both columns are zero-based and inclusive: 3 to 7 gives five characters. The result points
  // into the line and must not outlive it.
  qz::ByteReader r(line);
  r.View(from);
  const std::string_view v = r.View(to - from + 1);
  return r.ok() ? v : std::string_view();
}

// Blanks inside the text go too, not just those around it. Names are therefore compared only after
// both sides have passed through here.
std::string Bare(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '\t') out += c;
  return out;
}

// A number of digits (blanks around allowed); -1 when the field holds
// anything else or nothing.
int32_t Number(std::string_view field) {
  const std::string bare = Bare(field);
  // Nine digits at most, since 999999999 still fits an int32_t and a tenth digit could overflow
  // it.
  if (bare.empty() || bare.size() > 9) return -1;
  int32_t value = 0;
  for (char c : bare) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Latin letters that look like Cyrillic ones become those: the centre's
// texts mix them.
void Lookalikes(std::string& text) {
  // Pairs of Latin letter and its Cyrillic twin. The loop steps by two and compares bytes, so the
  // table works only with one byte per letter; a new pair must keep that order.
  static constexpr char kPairs[] = "EЕeеTТOОoоPРpрAАaаHНKКXХxхCСcсBВMМ";
  for (char& c : text) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) continue;
    for (size_t i = 0; i + 1 < sizeof kPairs - 1; i += 2)
      if (kPairs[i] == c) {
        c = kPairs[i + 1];
        break;
      }
  }
}

// The file's lines, each without its line end and converted.
template <typename F>
void EachLine(std::string_view text, F use) {
  for (size_t from = 0; from < text.size();) {
    // A last line without a line end is still used. The callback gets a reference to a local
    // string, so it must copy whatever it keeps.
    size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(from, end - from));
    from = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Lookalikes(line);
    use(line);
  }
}

const char* Text(uint32_t id) {
  // Callers build std::string from the result, which must not be done from a null pointer, so a
  // missing text becomes an empty one.
  const char* t = ResourceText(id).narrow;
  return t ? t : "";
}

const RegulationStation* StationNamed(const RegulationTables& t, const std::string& name) {
  // A table row may have a blank name, and an empty field must not match it. Otherwise the first
  // row whose short or full name fits wins, and the pointer stays valid only until the station
  // table changes.
  if (name.empty()) return nullptr;
  for (const RegulationStation& s : t.stations)
    if (s.shortName == name || s.name == name) return &s;
  return nullptr;
}

// "km.pk" as metres; -1 when it is no such form or out of bounds.
bool KmPk(std::string_view text, int32_t& km, int32_t& pk) {
  const std::string bare = Bare(text);
  const size_t dot = bare.find('.');
  if (dot == std::string::npos) return false;
  // "12.3" gives km 12 and pk 3, returned separately. A missing or non-numeric part becomes -1 and
  // fails the range check below; the outputs are already overwritten by then.
  km = Number(std::string_view(bare).substr(0, dot));
  pk = Number(std::string_view(bare).substr(dot + 1));
  // Kilometres of a line never reach 100 000; pickets are 1..10 (0 at a
  // kilometre's start).
  return km >= 0 && km < 100000 && pk >= 0 && pk <= 10;
}

// A picket counts as 100 metres: kilometre 12, picket 3 is 12300.
int32_t Metres(int32_t km, int32_t pk) { return km * 1000 + pk * 100; }

// The date ddmmyy at 00:00 of the game's local time; 0 when it is none.
int32_t DateOf(std::string_view text) {
  // The text must hold at least four characters, because substr throws when it starts past the
  // end.
  const int32_t d = Number(text.substr(0, 2)), m = Number(text.substr(2, 2)), y = Number(text.substr(4, 2));
  if (d < 1 || d > 31 || m < 1 || m > 12 || y < 0) return 0;
  struct tm parts {};
  parts.tm_mday = d;
  parts.tm_mon = m - 1;
  // tm_year counts from 1900, so the two digits always mean the 2000s: 24 becomes 124, the year
  // 2024.
  parts.tm_year = 100 + y;
  // Lets mktime decide whether summer time applies on that date; a fixed value could move midnight
  // by an hour.
  parts.tm_isdst = -1;
  const time_t t = mktime(&parts);
  return t < 0 || t > INT32_MAX ? 0 : static_cast<int32_t>(t);
}

}  // namespace

void ReadRegulationStations(std::string_view text, RegulationTables& t) {
  EachLine(text, [&](const std::string& line) {
    // The last field may be cut short, but its first column, 24, must exist. With 26 characters
    // the short name is read from columns 24 to 25.
    if (line.size() < 25) return;
    RegulationStation s;
    s.code = Number(Cut(line, 0, 4));
    s.number = Number(Cut(line, 8, 9));
    s.name = Bare(Cut(line, 12, 21));
    s.shortName = Bare(Cut(line, 24, std::min<size_t>(28, line.size() - 1)));
    // A first field that is not a number gives -1, so such rows are dropped here.
    if (s.code > 0) t.stations.push_back(std::move(s));
  });
}

void ReadRegulationTracks(std::string_view text, RegulationTables& t) {
  EachLine(text, [&](const std::string& line) {
    if (line.size() < 17) return;
    RegulationTrack k;
    k.number = Number(Cut(line, 0, 1));
    k.text = Bare(Cut(line, 4, 12));
    k.name = Bare(Cut(line, 15, std::min<size_t>(19, line.size() - 1)));
    if (k.number >= 0 && !k.name.empty()) t.tracks.push_back(std::move(k));
  });
}

void ReadRegulationReasons(std::string_view text, RegulationTables& t) {
  EachLine(text, [&](const std::string& line) {
    if (line.size() < 49) return;
    RegulationReason r;
    r.number = Number(Cut(line, 0, 3));
    // The reason is shown to people, so its inner spaces stay and only the padding goes. The key
    // is only compared and loses all its blanks.
    std::string_view reason = Cut(line, 6, 25);
    while (!reason.empty() && reason.back() == ' ') reason.remove_suffix(1);
    r.text = std::string(reason);
    r.key = Bare(Cut(line, 28, 41));
    r.extra = Number(Cut(line, 44, 48));
    if (!r.key.empty()) t.reasons.push_back(std::move(r));
  });
}

void SpyInfoCentreLoadReference() {
  RegulationState& s = *kRegulationSlot;
  // The readers append to the tables, so without this reset a second load would double every row.
  s.tables = RegulationTables{};
  char folder[260] = {};
  ProfileReadPath("пути", "НСИ", "", folder, sizeof folder - 16, true);
  // Without a configured folder the files are looked for beside the profile file.
  const fs::path base = folder[0] ? fs::path(folder) : fs::path(ProfileFilePath()).parent_path();
  const struct {
    const char* name;
    void (*read)(std::string_view, RegulationTables&);
  } files[] = {{"320_30.", ReadRegulationStations}, {"321_0.", ReadRegulationTracks}, {"321_20.", ReadRegulationReasons}};
  for (const auto& f : files) {
    std::string bytes;
    const fs::path path = base / f.name;
    std::error_code ec;
    // A file that does not exist is passed over without a log entry, one that is too large or
    // unreadable is logged. In both cases the other files are still read.
    if (!fs::exists(path, ec)) continue;
    if (fs::file_size(path, ec) > kFileLimit || ec || !plat::ReadWholeFile(path.string(), bytes)) {
      LogError("Регламент предупреждений: файл %s не прочитан", path.string().c_str());
      continue;
    }
    f.read(bytes, s.tables);
  }
}

const RegulationTables& SpyRegulationTables() { return kRegulationSlot->tables; }

RegulationTexts RegulationTexts::OfPack() {
  return {Text(kTextRegulationSource), Text(kTextRegulationNoReason), Text(kTextRegulationMarked),
          Text(kTextInfoCentreTrackSuffix), Text(kTextRegulationSidingSuffix)};
}

bool ReadRegulationLine(std::string_view line, const RegulationTables& t, const RegulationTexts& texts,
                        WarningRecord& out, std::string& reason) {
  // Fixed columns, counted in bytes: number 0-1, mark 2, stations 3-13, track 15-21, place 23-37,
  // reason 39-52, speed 54-56, length 58-62, date 64-69. On false the outputs may be half filled
  // and must not be used.
  if (line.size() != 70) return false;
  for (const size_t at : {14u, 22u, 38u, 53u, 57u, 63u})
    if (line[at] != ':') return false;
  if (line[2] != ':' && line[2] != '+') return false;
  const bool marked = line[2] == '+';
  const int32_t number = Number(Cut(line, 0, 1));
  if (number <= 0) return false;
  out = WarningRecord{};
  // The stations: one, or two of a span parted at 8.
  const RegulationStation* one = nullptr;
  const RegulationStation* two = nullptr;
  const bool span = line[8] == '-';
  if (span) {
    one = StationNamed(t, Bare(Cut(line, 3, 7)));
    two = StationNamed(t, Bare(Cut(line, 9, 13)));
    if (one == nullptr || two == nullptr) return false;
  } else {
    one = StationNamed(t, Bare(Cut(line, 3, 13)));
    if (one == nullptr) return false;
  }
  // The track: its name's last letter the direction.
  std::string track = Bare(Cut(line, 15, 21));
  if (track.empty()) return false;
  const char last = track.back();
  int32_t direction = -1;
  // The direction letter is required for both kinds of line, though only a span stores it. "1Н" is
  // track "1" with direction 1.
  if (last == 'Н') direction = 1;
  if (last == 'Ч') direction = 2;
  if (last == 'О') direction = 0;
  if (direction < 0) return false;
  track.pop_back();
  int32_t trackNumber = -1;
  for (const RegulationTrack& k : t.tracks)
    if (k.name == track) trackNumber = k.number;
  if (trackNumber < 0) return false;
  const std::string_view place = Cut(line, 23, 37);
  // The reason's text.
  const std::string key = Bare(Cut(line, 39, 52));
  // An unknown reason does not reject the line; it gets the general wording instead.
  std::string reasonName = texts.noReason;
  for (const RegulationReason& r : t.reasons)
    if (r.key == key) reasonName = r.text;
  reason = texts.source + "-" + std::to_string(number) + ":\r\n" + reasonName + (marked ? texts.marked : "");
  const int32_t speed = Number(Cut(line, 54, 56));
  if (speed <= 0) return false;
  int32_t lengthKm = 0, lengthPk = 0;
  if (!KmPk(Cut(line, 58, 62), lengthKm, lengthPk) || (lengthKm == 0 && lengthPk == 0)) return false;
  const int32_t start = DateOf(Cut(line, 64, 69));
  if (start == 0) return false;
  out.TimeStart = start;
  out.TimeEnd = kWarningUntilCancelled;
  out.Vpas = out.Vgr = out.Vels = speed;
  // This mark lets a later regulation find and cancel these warnings without touching the others.
  out.Flags = kRegulationFlag;
  if (span) {
    int32_t km1 = 0, pk1 = 0;
    // Column 30 is the eighth character of the place. A dash there parts two places of seven
    // characters, start and end; without it the end is the start plus the length.
    if (line[30] == '-') {
      int32_t km2 = 0, pk2 = 0;
      if (!KmPk(place.substr(0, 7), km1, pk1) || !KmPk(place.substr(8), km2, pk2)) return false;
      out.DistanceFrom = Metres(km1, pk1);
      out.DistanceTo = Metres(km2, pk2);
      if (out.DistanceFrom == 0 || out.DistanceTo == 0) return false;
    } else {
      if (!KmPk(place, km1, pk1)) return false;
      // Start 12.3 with length 1.4 ends at 13.7, so the warning runs from 12300 to 13700.
      int32_t km = km1 + lengthKm, pk = pk1 + lengthPk;
      // Pickets run 1..10: a sum above 10 carries a kilometre.
      if (pk > 10) {
        pk -= 11;
        km += 1;
      }
      out.DistanceFrom = Metres(km1, pk1);
      out.DistanceTo = Metres(km, pk);
    }
    out.Type = 1;
    out.EsrOne = one->code;
    out.EsrTwo = two->code;
    out.Way = direction;
    return true;
  }
  // A station object: the place up to "," with the track-name suffix.
  std::string object(place.substr(0, place.find(',')));
  object = Bare(object);
  if (object.empty()) return false;
  if (trackNumber < 2) object += texts.trackSuffix;
  if (trackNumber == 21) object += texts.sidingSuffix;
  const int stationNumber = StationIndexByCode(one->code);
  // The station's index is appended as one more byte, and the copy below writes no terminator.
  // This limit leaves at least one byte of ObjName free behind the name.
  if (stationNumber == 0 || object.size() + 1 >= sizeof out.ObjName) return false;
  const std::string full = object + static_cast<char>(stationNumber);
  const o_base e(full, true);
  if (e.Address() == 0) return false;
  out.Type = 2;
  out.EsrOne = one->code;
  // For a station object this field carries the object's address, not metres.
  out.DistanceFrom = static_cast<int32_t>(e.Address());
  std::memcpy(out.ObjName, full.data(), full.size());
  out.ObjType = static_cast<uint8_t>(e.OBJTYPE);
  out.ObjNature = static_cast<uint8_t>(e.OBJ_NATURE);
  return true;
}

int SpyInfoCentreRegulation(std::string_view oemText) {
  RegulationState& s = *kRegulationSlot;
  if (s.accept < 0) s.accept = ProfileReadBool("настройка", "ПриниматьРегламентПредупреждений", false) ? 1 : 0;
  if (s.accept == 0 || !s.tables.Ready()) return 0;
  const int32_t now = spy::Now();
  // Checked in both directions, because the game clock may also have been set back since the last
  // message.
  if (s.haveLast && (now - s.last > kRegulationAge || s.last - now > kRegulationAge)) {
    // The older regulation's warnings go before the new ones come.
    for (size_t i = WarningsTableCount(); i-- > 0;) {
      WarningEntry e{};
      // Warnings that did not come from a regulation stay. Counting down keeps the indices still
      // to be visited valid when an entry leaves the table.
      if (!WarningsTableAt(i, e) || (e.record.Flags & kRegulationFlag) == 0) continue;
      CancelWarning(e.record);
      ApplyWarning(e.record, kWarningChangeOrCancel);
    }
  }
  s.haveLast = true;
  s.last = now;
  // A cut may fall in the middle of a line; that remainder has no line end and is dropped below.
  if (oemText.size() > kFileLimit) oemText = oemText.substr(0, kFileLimit);
  // The line reader counts bytes as columns and compares them with the table names, so the text
  // must be in the program's own code page first.
  const std::string text = plat::FromUtf8(plat::ToUtf8(oemText, plat::CodePage::Cp866));
  // The lines ended by a line end; what follows the last one is not used.
  std::vector<std::string> lines;
  for (size_t from = 0;;) {
    const size_t end = text.find('\n', from);
    if (end == std::string::npos) break;
    std::string line = text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    from = end + 1;
  }
  const std::string endMarker = Text(kTextRegulationEnd);
  const RegulationTexts texts = RegulationTexts::OfPack();
  int entered = 0;
  // The first twelve lines are never read, not even for the end marker.
  for (size_t n = 12; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    if (line.size() < 2) continue;
    // An empty marker would be found in every line and stop the reading at once, hence the first
    // test.
    if (!endMarker.empty() && line.find(endMarker) != std::string::npos) break;
    // The pack's text is never a format: its "%d" takes the percentage.
    std::string progress = Text(kTextRegulationProgress);
    if (const size_t at = progress.find("%d"); at != std::string::npos)
      progress.replace(at, 2, std::to_string(n * 100 / lines.size()));
    Mprintf("%s", progress.c_str());
    WarningRecord w{};
    std::string reason;
    if (!ReadRegulationLine(line, s.tables, texts, w, reason)) {
      // Only a line of the full length counts as a refused warning; others are skipped silently.
      // The logged number counts from one.
      if (line.size() == 70) LogError("Регламент предупреждений: строка %zu не принята", n + 1);
      continue;
    }
    SetWarningCommentBlock(w, NewWarningComment(reason));
    // A refused warning is logged and the remaining lines are still tried, so the result counts
    // only those entered.
    if (ApplyWarning(w, kWarningNew))
      ++entered;
    else
      LogError("Регламент предупреждений: строка %zu не принята (%d)", n + 1, WarningLastError());
  }
  Mprintf("%s", Text(kTextRegulationDone));
  return entered;
}
