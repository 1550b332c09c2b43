// The hump-yard description: its parser and checks, the objects of its
// tracks in the record store, and the placing of the yard at its station.
#include "movement/Hump.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>

#include "platform/codepage.h"
#include "qzlib/DbSlots.h"
#include "qzlib/profile.h"
#include "qzlib/TextFileReader.h"
#include "recstore/engine.h"
#include "recstore/schema.h"
#include "Se/StationIdentity.h"
#include "Se/composition/StationLoading.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "qzlib/GameSlots.h"

namespace {

// Size of the buffer into which CHill_with_ESR::Parse reads the lines of a description.
constexpr int kLineSize = 1024;

// A text of the language in use; before a language is loaded (tools and
// harnesses that read a description) the Russian wording.
const char* LanguageText(uint32_t id, const char* russian) {
  // Two callers hand this text to snprintf as the format, so a resource text must take the same
  // arguments as its Russian wording: a %s for kTextHumpTrackNotInPark, a %d and then a %s for
  // kTextHumpYardTwice.
  return CurrentLanguageId() != 0 ? ResourceText(id).narrow : russian;
}

// 1251 letters to lower case (Latin and Cyrillic).
unsigned char Lower(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  if (c >= 0xC0 && c <= 0xDF) return static_cast<unsigned char>(c + 32);
  // The letter at 0xA8 lies outside the 0xC0..0xDF block, and its small form is 16 places on, not
  // 32, so it needs a case of its own.
  if (c == 0xA8) return 0xB8;
  return c;
}

// The text begins with the keyword, without regard to case.
bool StartsWithWord(const std::string& text, const char* word) {
  const size_t n = std::strlen(word);
  // A text shorter than the word fails here, which keeps text[i] in range below. The comparison is
  // by bytes, so the word must be in the same code page as the text.
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (Lower(static_cast<unsigned char>(text[i])) != Lower(static_cast<unsigned char>(word[i]))) return false;
  return true;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // Longer texts are cut to 1023 characters; vsnprintf still ends them with a zero.
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

void CopyText(char* into, size_t width, const std::string& text) {
  // The whole field is zeroed first, so the bytes after the text are zero too when the record is
  // stored or saved as a block. At most width - 1 characters are copied, which leaves the
  // terminator: a 13-byte name keeps 12. The width must be at least 1, or the subtraction wraps.
  std::memset(into, 0, width);
  std::memcpy(into, text.data(), std::min(text.size(), width - 1));
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A decimal number (sign allowed) at the start of the text after blanks;
// false without digits. Values beyond 32 bits saturate.
bool ReadNumber(const std::string& text, int64_t& value) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Without a digit the function returns before `value` is touched. Text after the digits is
  // ignored, so "40 x" reads as 40.
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
  value = 0;
  // The cap is applied at each digit, so the product stays far inside 64 bits however long the
  // number is. A result of 2^32 is still outside the 32-bit range, which lets callers recognise it
  // as too large.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = std::min<int64_t>(value * 10 + (text[i] - '0'), 1LL << 32);
  if (negative) value = -value;
  return true;
}

// No digits, a number beyond 32 bits and a written 0 all give 0, so callers can treat 0 as "no
// code".
int32_t NumberOr0(const std::string& text) {
  int64_t value = 0;
  if (!ReadNumber(text, value) || value > INT32_MAX || value < INT32_MIN) return 0;
  return static_cast<int32_t>(value);
}

int32_t CompositionStationCount() { return static_cast<int32_t>(StationTable().size()); }

// The object key of a track: its name and the station's suffix byte. Names
// of 12 characters or more have no object.
bool TrackKey(const std::string& name, uint8_t station, std::string& key) {
  // Eleven characters and the suffix byte make the longest key, 12 bytes. Track "7" of station 5
  // gets the two bytes '7' and 5, so equal track names at different stations stay apart.
  if (name.size() >= 12) return false;
  key = name + static_cast<char>(station);
  return true;
}

// The record address of the object with the key, 0 when none.
int32_t ObjectOfKey(const std::string& key) {
  // The search moves the store's current record, so a caller that relies on the current record
  // must set it again afterwards.
  if (recstore::FindKey(recstore::OBJNAME, key) != recstore::kOk) return 0;
  recstore::DbAddr address = 0;
  if (recstore::GetCurrentRecord(&address) != recstore::kOk) return 0;
  return static_cast<int32_t>(address);
}

bool SortingTrackObjectCreate(SortingTrack& track, uint8_t station, std::string& error) {
  std::string key;
  // A name too long for a key is no error: the track joins the yard with Object 0, and the lookups
  // by object pass over it.
  if (!TrackKey(track.Name, station, key)) return true;
  // This also refuses a track named twice in one description, because the first line has already
  // created the object.
  if (ObjectOfKey(key) != 0) {
    error = Format("Не создать путь сорт. парка %s  - уже есть объект с таким именем на ст. %d", track.Name, station);
    return false;
  }
  recstore::ObjRec rec{};
  CopyText(rec.OBJNAME, sizeof rec.OBJNAME, key);
  rec.OBJ_X = rec.OBJ_Y = kSortingTrackCell;
  rec.OBJTYPE = 3;
  rec.OBJ_NATURE = 1;
  // IsHumpSortingTrack recognises a sorting track by this value, so the two must change together.
  rec.HARD_POS = kSortingTrackHardPos;
  recstore::DbAddr address = 0;
  // GetCurrentRecord relies on the new record being current after CreateRecord; its address
  // becomes the track's link to the store.
  if (recstore::CreateRecord(rec) != recstore::kOk || recstore::GetCurrentRecord(&address) != recstore::kOk) {
    error = Format("Не создать путь сорт. парка %s на ст. %d", track.Name, station);
    return false;
  }
  track.Object = static_cast<int32_t>(address);
  return true;
}

// The sorting-park tracks that a hump track reaches, from "{a, b, ...}".
void ReadTrackRefs(const std::string& line, HumpTrack& track) {
  // Parse has already checked that the line starts with '{' and holds a '}'. Just the names are
  // filled in here; ResolveTrackRefs adds the objects once the sorting tracks are all known.
  const size_t close = line.find('}');
  std::string name;
  auto flush = [&] {
    // Separators that follow one another give no empty entry: "{1, 2,,3}" yields 1, 2 and 3.
    if (name.empty()) return;
    TrackRef ref{};
    CopyText(ref.Name, sizeof ref.Name, name);
    track.Refs.push_back(ref);
    name.clear();
  };
  for (size_t i = 1; i < close; ++i) {
    if (line[i] == ',' || line[i] == ' ' || line[i] == '\t')
      flush();
    else
      name += line[i];
  }
  // The last name is ended by the brace, not by a separator, so it is still pending after the
  // loop.
  flush();
}

// Destinations that are no station: Validate accepts them without an entry in the yard's
// destination list. The comparison covers the beginning of the name, so more text may follow, but
// the case of the letters counts.
bool IsSpecialDestination(const char* name) {
  for (const char* special : {"Повторный роспуск", "Ходовой", "Больные вагоны"})
    if (std::strncmp(name, special, std::strlen(special)) == 0) return true;
  return false;
}

bool ResolveTrackRefs(const CHill& hill, HumpTrack& track, const char* kind, std::string& error) {
  for (TrackRef& ref : track.Refs) {
    // The name must match exactly, case included. The object comes from the sorting track, so this
    // may run only after the sorting tracks have been read and their objects created.
    const auto found = std::find_if(hill.SortingTracks.begin(), hill.SortingTracks.end(),
                                    [&](const SortingTrack& s) { return std::strcmp(s.Name, ref.Name) == 0; });
    if (found == hill.SortingTracks.end()) {
      char missing[200];
      std::snprintf(missing, sizeof missing, LanguageText(kTextHumpTrackNotInPark, "нет пути сорт. парка %s"), ref.Name);
      error = Format("Ошибка Горка %s %s %s %s", hill.Name, kind, track.Name, missing);
      return false;
    }
    std::memcpy(ref.Name, found->Name, sizeof ref.Name);
    ref.Object = found->Object;
  }
  return true;
}

// The yards' lists, owned here for the run; stations point at them.
// The hump yard lists of the game in hand.
constinit const GameSlot<std::deque<std::unique_ptr<HumpYardList>>> kHumpListStoreSlot("hump yard lists");

// The lists are held through unique_ptr, so the raw HumpList pointers in the stations stay valid
// while the store grows.
std::deque<std::unique_ptr<HumpYardList>>& HumpListStore() { return *kHumpListStoreSlot; }

void ShowHumpError(const std::string& text) {
  wl::MessageBox(wl::kNoHandle, text.c_str(), "Ошибка", wl::MB_OK | wl::MB_ICONERROR);
}

}  // namespace

bool DestinationDescribed(SortingTrack& track, const std::vector<HumpDestination>& stations) {
  for (const HumpDestination& station : stations) {
    // A zero code and an empty name mean "not given" and must not match each other, hence the
    // tests before both comparisons. The first entry that matches by either one is taken.
    const bool byCode = track.DestinationCode != 0 && track.DestinationCode == station.Code;
    const bool byName = station.Name[0] != '\0' && std::strcmp(station.Name, track.Destination) == 0;
    if (!byCode && !byName) continue;
    // The entry fills in what the track lacks: a track given as "Name" that matches the entry
    // "Name", 1234 gets the code 1234. A track that has a code and no '(' in its name keeps both
    // fields as they are.
    if (!(track.DestinationCode != 0 && std::strchr(track.Destination, '(') == nullptr)) {
      std::memcpy(track.Destination, station.Name, sizeof track.Destination);
      track.DestinationCode = station.Code;
    }
    return true;
  }
  return false;
}

// Parse and RestoreState start from here, so nothing of an earlier yard remains. StationCode
// belongs to the derived class, and those callers reset or overwrite it themselves.
void CHill::Clear() {
  std::memset(Name, 0, sizeof Name);
  SortingTracks.clear();
  ApproachTracks.clear();
  ExitTracks.clear();
  BypassTracks.clear();
  Destinations.clear();
  std::memset(YardName, 0, sizeof YardName);
  YardNumber = 0;
  Members.clear();
}

// The types are the kinds that Parse gives to its lines. Type 1, the sorting tracks, has another
// element type and yields null, like an unknown number.
std::vector<HumpTrack>* CHill::TrackList(int32_t type) {
  switch (type) {
    case 2: return &ApproachTracks;
    case 3: return &BypassTracks;
    case 4: return &ExitTracks;
    default: return nullptr;
  }
}

// Besides checking, this completes the yard: it fills in the tracks' destinations and the objects
// behind the track references. It therefore has to run after all the lists are read and before the
// yard is handed on.
bool CHill::Validate(TextFileReader& reader, std::string& error) {
  const std::string at = reader.Report();
  if (Destinations.empty()) {
    error = at + "В описании горки отсутствует описание станций назначения ";
    return false;
  }
  if (SortingTracks.empty()) {
    error = at + "В описании горки отсутствует описание путей сорт. парка";
    return false;
  }
  for (SortingTrack& track : SortingTracks)
    if (!IsSpecialDestination(track.Destination) && !DestinationDescribed(track, Destinations)) {
      error = Format("Ошибка! Горка %s Путь сорт. парка %s - не описана станция назначения %s", Name, track.Name,
                     track.Destination);
      return false;
    }
  if (ApproachTracks.empty()) {
    error = at + "В описании горки отсутствует описание путей надвига";
    return false;
  }
  for (HumpTrack& track : ApproachTracks)
    if (!ResolveTrackRefs(*this, track, "путь надвига", error)) return false;
  if (ExitTracks.empty()) {
    error = at + "В описании горки отсутствует описание выходов в маневр. район";
    return false;
  }
  for (HumpTrack& track : ExitTracks)
    if (!ResolveTrackRefs(*this, track, "выход в маневр. р-н", error)) return false;
  // Bypass tracks are optional, unlike the approach and exit tracks; those that exist must still
  // name known sorting tracks.
  for (HumpTrack& track : BypassTracks)
    if (!ResolveTrackRefs(*this, track, "обхода", error)) return false;
  return true;
}

// Reads one description: "[name]", "Станция:code", track lines, the "Станции_назначения" line,
// then the destinations between '{' and '}'. On false an empty error means that the file held no
// further description, and a filled one is to be shown to the user.
bool CHill_with_ESR::Parse(TextFileReader& reader, std::string& error) {
  error.clear();
  Clear();
  StationCode = 0;
  char buffer[kLineSize];
  auto next = [&](std::string& line) {
    if (!reader.ReadLine(buffer, sizeof buffer, true)) return false;
    line = buffer;
    return true;
  };
  auto fail = [&](const char* what) {
    error = reader.Report() + what;
    return false;
  };

  std::string line;
  if (!next(line)) {
    // Reaching the end before a heading is how the last description is normally followed, so the
    // error stays empty.
    if (reader.AtEnd()) return false;
    return fail("Ожидалось описание горки [Имя горки]");
  }
  // line[0] may be read even for an empty line, since a std::string then yields its terminating
  // zero. "[]" and "[ ]" give a blank name and are refused.
  const std::string name = line[0] == '[' ? line.substr(1, line.find(']') - 1) : std::string();
  if (Trim(name).empty()) return fail("Ожидалось описание горки [Имя горки]");
  CopyText(Name, sizeof Name, Trim(name));

  if (!next(line)) return fail("Ожидалось описание станции горки Станция:ESR");
  const size_t colon = line.find(':');
  if (colon == std::string::npos || !StartsWithWord(line.substr(0, colon), "Станция"))
    return fail("Ожидалось описание станции горки Станция:ESR");
  // The code runs to the next comma or, without one, to the end of the line. For "Станция:1234, x"
  // the colon is at 7 and the comma at 12, so 12 - 7 - 1 = 4 characters are taken.
  StationCode = NumberOr0(line.substr(colon + 1, line.find(',', colon) - colon - 1));
  // The station must already be in the table, because its number becomes the suffix byte of the
  // track keys below. Numbers start at 1, and anything outside the table is refused.
  const int32_t station = StationIndexByCode(StationCode);
  if (station < 1 || station > CompositionStationCount()) return fail("Ожидалось описание станции горки Станция:ESR");

  for (;;) {
    if (!next(line)) return fail("ожидалось описание станций назначения");
    if (StartsWithWord(line, "Станции_назначения")) break;
    // The heading goes back to the reader so that the next Parse call finds it as its first line.
    if (line[0] == '[') {
      // The next description begins: this one ends without its destinations.
      reader.UnreadLine();
      return true;
    }
    const size_t typeEnd = line.find(':');
    if (typeEnd == std::string::npos || typeEnd == 0)
      return fail("Ожидалось описание путей горки тип_пути:описание_пути см. документацию");
    const std::string type = line.substr(0, typeEnd);
    int32_t kind = 0;
    if (StartsWithWord(type, "путь_сорт_парка"))
      kind = 1;
    else if (StartsWithWord(type, "путь_надвига"))
      kind = 2;
    else if (StartsWithWord(type, "путь_обхода"))
      kind = 3;
    else if (StartsWithWord(type, "путь_маневр"))
      kind = 4;
    else
      return fail("неверный тип пути см. документацию");
    size_t from = line.find_first_not_of(" \t", typeEnd + 1);
    // With nothing after the colon the start moves to the line's end, so the name comes out empty
    // and is refused instead of substr getting an invalid position.
    if (from == std::string::npos) from = line.size();
    const size_t nameEnd = std::min(line.find_first_of(", \t\r\n", from), line.size());
    const std::string trackName = line.substr(from, nameEnd - from);
    if (trackName.empty()) return fail("неправильное описание пути см. документацию");

    // A sorting track line holds a name, a capacity and a destination: "путь_сорт_парка: 12, 40,
    // Name" gives track 12 with room for 40 wagons bound for Name.
    if (kind == 1) {
      SortingTrack track{};
      track.Type = 1;
      CopyText(track.Name, sizeof track.Name, trackName);
      const size_t firstComma = line.find(',', nameEnd);
      int64_t capacity = 0;
      const std::string capacityText =
          firstComma == std::string::npos ? std::string() : line.substr(firstComma + 1, line.find(',', firstComma + 1) - firstComma - 1);
      if (!ReadNumber(capacityText, capacity))
        return fail(Format("Не указана вместимость пути %s", track.Name[0] ? track.Name : "???").c_str());
      // A negative capacity is refused as one above the limit.
      if (capacity > kMaxSortingCapacity || capacity < 0)
        return fail(Format("вместимость пути %s должна быть от 1 до %d усл. ваг.", track.Name, kMaxSortingCapacity).c_str());
      track.Capacity = static_cast<int32_t>(capacity);
      const size_t secondComma = line.find(',', firstComma + 1);
      if (secondComma != std::string::npos) {
        // The destination is the whole rest of the line, further commas included. If it starts
        // with a nonzero number, that number is the station code; otherwise the text is the
        // station's name. With no destination at all both fields stay empty, and Validate refuses
        // the track.
        const std::string destination = Trim(line.substr(secondComma + 1));
        if (const int32_t code = NumberOr0(destination); code != 0)
          track.DestinationCode = code;
        else
          CopyText(track.Destination, sizeof track.Destination, destination);
      }
      // The error text is already filled in by the called function, so this returns directly and
      // not through `fail`, which would overwrite it.
      if (!SortingTrackObjectCreate(track, static_cast<uint8_t>(station), error)) return false;
      SortingTracks.push_back(track);
      continue;
    }

    HumpTrack track;
    track.Type = kind;
    CopyText(track.Name, sizeof track.Name, trackName);
    std::string key;
    // Unlike a sorting track, a hump track is not created: its object must already exist at the
    // station. A name too long for a key leaves Object at 0 and ends in the same error.
    if (TrackKey(trackName, static_cast<uint8_t>(station), key)) track.Object = ObjectOfKey(key);
    if (track.Object == 0)
      return fail(Format("на станции %s нет пути с именем %s", Name, track.Name[0] ? track.Name : "???").c_str());
    // The line after a hump track lists the sorting tracks it reaches; any
    // other line there is passed over.
    if (next(line) && line[0] == '{') {
      // The list must close on its own line, since ReadTrackRefs runs up to the brace it finds
      // there.
      if (line.find('}') == std::string::npos) return fail("неверный тип пути см. документацию");
      ReadTrackRefs(line, track);
    }
    // The kind is 2, 3 or 4 here, so TrackList returns a list and not null.
    TrackList(kind)->push_back(std::move(track));
  }

  // If the file ends right after the keyword, the destination list stays empty and Validate
  // reports it.
  if (next(line)) {
    if (line[0] != '{') return fail("ожидался список доступных станций {");
    while (next(line) && line[0] != '}') {
      HumpDestination destination{};
      if (line.find('(') != std::string::npos) {
        std::string packed;
        // Blanks are dropped before the split, so "Name (1234)" becomes "Name(1234)": the brackets
        // are at 4 and 9, and the 9 - 4 - 1 = 4 characters between them are the code.
        for (char c : line)
          if (c != ' ' && c != '\t' && c != '\r' && c != '\n') packed += c;
        const size_t open = packed.find('(');
        const std::string stationName = packed.substr(0, open);
        const int32_t code = NumberOr0(packed.substr(open + 1, packed.find(')', open) - open - 1));
        if (stationName.empty() && code == 0) return fail("ожидался список доступных станций {");
        CopyText(destination.Name, sizeof destination.Name, stationName);
        destination.Code = code;
      } else {
        // An entry without brackets has code 0, so a track can match it just by name.
        CopyText(destination.Name, sizeof destination.Name, line.substr(0, line.find_first_of("\r\n")));
      }
      Destinations.push_back(destination);
    }
  }

  if (!Validate(reader, error)) return false;
  // Members gets the objects of the approach, exit and bypass tracks, in this order; the sorting
  // tracks are left out.
  for (const auto* list : {&ApproachTracks, &ExitTracks, &BypassTracks})
    for (const HumpTrack& track : *list) Members.push_back(track.Object);
  // RestoreState accepts a saved yard just with this number, so a yard without it could not be
  // loaded again.
  YardNumber = kHumpYardNumber;
  CopyText(YardName, sizeof YardName, Name);
  return true;
}

// On a refusal the station's yards are unchanged and `message` says why. A CHill_with_ESR passed
// here loses its StationCode in the copy; the station's own EsrCode takes its place.
bool AddHumpYard(StationRecord& station, const CHill& yard, std::string& message) {
  if (!station.HumpList) {
    HumpListStore().push_back(std::make_unique<HumpYardList>());
    station.HumpList = HumpListStore().back().get();
  }
  for (const CHill& existing : station.HumpList->Yards)
    if (std::strcmp(existing.Name, yard.Name) == 0) {
      char text[300];
      std::snprintf(text, sizeof text, LanguageText(kTextHumpYardTwice, "На станции %d уже есть горка %s"), station.EsrCode, yard.Name);
      message = text;
      return false;
    }
  // The movement engine's yard list holds the station's copy. A grown list
  // moves its yards (their old places leave the yard list), so all of them
  // are filed again.
  station.HumpList->Yards.push_back(yard);
  for (CHill& placed : station.HumpList->Yards) FileYard(&placed);
  return true;
}

bool RegisterRestoredHumpYard(const CHill_with_ESR& yard, std::string& message) {
  const int32_t number = StationIndexByCode(yard.StationCode);
  // `message` stays empty on this refusal, so a caller that needs a text must check the station
  // beforehand, as PlaceSavedHumpYards does.
  if (number < 1 || number > CompositionStationCount()) return false;
  return AddHumpYard(StationTable()[static_cast<size_t>(number - 1)], yard, message);
}

bool IsHumpSortingTrack(int32_t address) {
  // The address may be stale or none: its error is expected for the moment.
  int slot = -1;
  DbSlotAdd(&slot, recstore::kBadAddress);
  const int status = recstore::SetCurrentRecord(static_cast<recstore::DbAddr>(address));
  // The slot is released right after the one call that may fail, so a bad address in any later
  // call is handled as usual.
  DbSlotRelease(slot);
  if (status != recstore::kOk) return false;
  // The type is checked before the read, because an address may belong to a record of another kind
  // that does not fit an ObjRec.
  int type = 0;
  if (recstore::CurrentRecordType(&type) != recstore::kOk || type != recstore::OBJ_REC) return false;
  recstore::ObjRec rec{};
  if (recstore::ReadRecord(rec) != recstore::kOk) return false;
  return rec.HARD_POS == kSortingTrackHardPos;
}

void LoadHumpYard() {
  char path[260] = {};
  ProfileReadPath("вводные", "файл_горки", "", path, sizeof path, false);
  if (path[0] == '\0') return;
  std::error_code ec;
  // The overload with an error code reports a missing path as false instead of throwing, and a
  // directory is turned down as well.
  if (!std::filesystem::is_regular_file(plat::ToUtf8(path), ec)) return;
  // A file that exists but cannot be opened ends the load quietly here, before the reader is
  // involved.
  if (FILE* probe = std::fopen(plat::ToUtf8(path).c_str(), "r"))
    std::fclose(probe);
  else
    return;

  TextFileReader reader;
  reader.Open(path, "r", LanguageText(kTextHumpYardFileTitle, "Описание горки"));
  bool placed = false;
  while (reader.IsOpen() && !reader.AtEnd()) {
    CHill_with_ESR yard;
    std::string error;
    if (!yard.Parse(reader, error)) {
      // An empty error is the plain end of the file and needs no message. A yard placed before a
      // faulty description stays at its station.
      if (!error.empty()) ShowHumpError(error);
      return;
    }
    // The second description is parsed in full before it is refused, so an error inside it is
    // reported first.
    if (placed) {
      ShowHumpError(reader.Report() + "НЕ ДОПУСКАЕТСЯ БОЛЬШЕ ОДНОЙ ГОРКИ");
      return;
    }
    const int32_t number = StationIndexByCode(yard.StationCode);
    if (number < 1 || number > CompositionStationCount()) continue;
    std::string refusal;
    if (!AddHumpYard(StationTable()[static_cast<size_t>(number - 1)], yard, refusal)) {
      ShowHumpError(reader.Report() + refusal);
      return;
    }
    placed = true;
  }
}
