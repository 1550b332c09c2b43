// The switch-zone tracks, the switch-button check and the panel's
// instruments (vel/Layout/README.md, "The control panels").
#include "Layout/PanelZones.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "Layout/LayoutHardware.h"
#include "Se/ModelMemory.h"
#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "Se/o_base.h"
#include "qzlib/error.h"
#include "qzlib/parse_error.h"
#include "qzlib/text_utils.h"

namespace {

constexpr size_t kSectionLimit = 32000;
// The longest object name of a switch set: the name with its station byte
// fills a 20-character field.
constexpr size_t kNameLimit = 19;

// Text of nothing but blanks gives an empty string; otherwise one character that is not blank
// exists, so the search from the end always succeeds.
std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

[[noreturn]] void Fail(const std::string& text) { throw ParseErrorFromText(text); }

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

// Returns nullopt when the file does not open or no header names the section; a section that is
// there but empty gives an empty list. Pairs keep the file's order and repeated keys stay, so each
// caller decides which one counts. A second header of the same name continues the same list.
std::optional<std::vector<std::pair<std::string, std::string>>> ReadPanelSection(const std::string& file,
                                                                              const std::string& section) {
  std::ifstream in(std::filesystem::u8path(AnsiToUtf8(file)), std::ios::binary);
  if (!in) return std::nullopt;
  std::string line;
  bool inside = false, found = false;
  size_t taken = 0;
  std::vector<std::pair<std::string, std::string>> out;
  while (std::getline(in, line)) {
    std::string t = Trim(line);
    if (!t.empty() && t.front() == '[') {
      const size_t close = t.find(']');
      // The name is compared without blanks at its ends: "[ 1:ab ]" gives "1:ab". A header with no
      // closing bracket still ends the section before it.
      inside = close != std::string::npos && Trim(t.substr(1, close - 1)) == section;
      found = found || inside;
      continue;
    }
    if (!inside) continue;
    // Only the section's first 32000 characters are read.
    if (taken >= kSectionLimit) continue;
    // The line that crosses the limit is cut, not dropped: with 31990 characters taken, a line of
    // 20 keeps its first 10. The one added stands for the line feed that getline removed.
    if (taken + line.size() + 1 > kSectionLimit) t = Trim(line.substr(0, kSectionLimit - taken));
    taken += line.size() + 1;
    // The remark goes before the '=' is looked for, so a line that is remarked out whole has none
    // and is skipped.
    if (const size_t at = t.find("//"); at != std::string::npos) t = Trim(t.substr(0, at));
    // Only the first '=' divides the line; later ones belong to the value.
    const size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    out.emplace_back(Trim(t.substr(0, eq)), Trim(t.substr(eq + 1)));
  }
  if (!found) return std::nullopt;
  return out;
}

// ---- station-track path --------------------------------------------------------

CRailPathPult::CRailPathPult(int32_t kind, LayoutObject& owner, const std::string& line)
    : CRailTwoBitPult(kind, owner, line) {}

// Every key's value goes to ReadTwoBit. For the route key the search starts at the device count
// from before that call, so routeLamp is the first lamp this very line added, not one of an
// earlier key. Once a lamp is found the key may not come again.
void CRailPathPult::Take(const std::string& key, const std::string& value) {
  const size_t before = devices_.size();
  ReadTwoBit(value);
  if (key != "занзам") return;
  if (routeLamp) Fail("повторный ввод ключа");
  for (size_t i = before; i < devices_.size() && !routeLamp; ++i) routeLamp = dynamic_cast<LampPultElement*>(devices_[i]);
}

// ---- switch-zone track ----------------------------------------------------------

CRailSwitchPult::CRailSwitchPult(int32_t kind, LayoutObject& owner, const std::string& line)
    : CRailTwoBitPult(kind, owner, line) {}

// The key is a list of switch names, each followed by its sign, and the value lists the lamps for
// that set: "1+3-" means switch 1 at 2 and switch 3 at 1. All checks that throw come before sets,
// setPlaces_ and the switch links change, so a refused line leaves those three as they were.
void CRailSwitchPult::Take(const std::string& key, const std::string& value) {
  const o_base track(Object());
  const char station = track.Suffix();
  SwitchSet set;
  std::vector<uint32_t> switches;
  size_t from = 0;
  while (from < key.size()) {
    const size_t end = key.find_first_of("+-", from);
    const std::string name = Trim(key.substr(from, end == std::string::npos ? std::string::npos : end - from));
    if (name.size() > kNameLimit) Fail("неверное имя объекта" + Quoted(name));
    // Names in the key carry no station; the track's own station byte is added, so a set can name
    // only switches of the track's station.
    const uint32_t object = FindObjectRecordByName(name + station);
    if (object == 0) Fail("нет в композиции объекта" + Quoted(name));
    if ((o_base(object).OBJ_NATURE & 4) == 0) Fail("объект " + Quoted(name) + " не является стрелкой");
    if (end == std::string::npos) Fail("не указано состояние стрелки " + Quoted(name));
    if (set.count(object)) Fail("стрелка " + Quoted(name) + " должна быть один раз указана в наборе");
    // The same codes as the low two bits of a switch's state in the model, which Evaluate compares
    // them with.
    set[object] = key[end] == '+' ? 2 : 1;
    switches.push_back(object);
    from = end + 1;
  }
  if (set.empty()) Fail("в наборе нет стрелок");

  // A lamp is known by its place: the same place twice is the same lamp.
  std::set<std::string> places;
  std::vector<PanelItem> items;
  size_t at = 0;
  PanelItem item;
  while (NextPanelItem(value, at, Kind(), item)) {
    if (!PanelItemUsable(item, Kind()) || (item.word != "желтый" && item.word != "красный"))
      Fail("неверно описана лампа на пульте");
    const std::string place = PanelItemPlace(item, Kind());
    if (!places.insert(place).second) Fail("неверно указана лампа на пульте");
    // Places of earlier keys of this track: one lamp cannot serve two sets.
    if (setPlaces_.count(place)) Fail("Повторно описана лампа на пульте.");
    items.push_back(item);
  }
  // The set is keyed by object, so the order of writing does not matter: "3-1+" is refused after
  // "1+3-".
  if (sets.count(set)) Fail("попытка вставить набор стрелок окончилась неудачей");
  std::set<LampPultElement*> lamps;
  for (const PanelItem& i : items) {
    auto* lamp = dynamic_cast<LampPultElement*>(CreatePanelDeviceElement(Kind(), track.BaseName(), i, false));
    if (!lamp) Fail("указанный объект на пульте не лампа");
    lamps.insert(lamp);
  }
  setPlaces_.insert(places.begin(), places.end());

  // Only a set that is whole links its switches.
  LayoutModel& model = TheLayoutModel();
  PanelModel& panel = *kPanelModelSlot;
  for (uint32_t sw : switches) {
    LayoutObject* o = model.ObjectAt(ObjectMemoryIndex(sw));
    if (!o) continue;
    CSwitchRailPult* rail = nullptr;
    // A switch has one rail element however many tracks name it; a later track finds it here and
    // only adds itself to its tracks.
    for (CSwitchRailPult* r : panel.switchRails)
      if (&r->Owner() == o) rail = r;
    if (!rail) {
      // Another panel element of the switch keeps its place.
      if (o->HasKind(Kind())) continue;
      auto made = std::make_unique<CSwitchRailPult>(Kind(), *o);
      // The plain pointer is taken before the owner receives the element, since made is empty
      // after the move.
      rail = made.get();
      o->Add(std::move(made));
      panel.switchRails.push_back(rail);
    }
    rail->tracks.insert(this);
  }
  sets.emplace(std::move(set), std::move(lamps));
}

// The base class takes the state first, then the set lamps are worked out from the same byte.
void CRailSwitchPult::SetState(uint8_t s, int extra) {
  CRailTwoBitPult::SetState(s, extra);
  Evaluate(s);
}

// Counts the lamps of all sets as lit, so the next Evaluate turns off each one it does not choose,
// whatever it showed before.
void CRailSwitchPult::PrepareLamps() {
  for (const auto& [set, lamps] : sets) lit.insert(lamps.begin(), lamps.end());
}

// Bit 0 asks for red, bit 1 for yellow and 0x80 for blinking. With 0x81 the red lamps of every
// matching set blink, and yellow ones that were lit go out. With both colour bits clear nothing is
// collected and all lit lamps go out.
void CRailSwitchPult::Evaluate(uint8_t b, uint32_t moved, int position) {
  const bool red = b & 1, yellow = b & 2, blink = b & 0x80;
  const LayoutModel& model = TheLayoutModel();
  std::set<LampPultElement*> collected;
  for (const auto& [set, lamps] : sets) {
    const bool matches = std::all_of(set.begin(), set.end(), [&](const auto& sw) {
      // For the switch that is moving the caller's position counts, so the result does not depend
      // on whether the model already holds it.
      const int stands = sw.first == moved ? position : model.StateOf(ObjectMemoryIndex(sw.first)) & 3;
      return stands == sw.second;
    });
    if (!matches) continue;
    for (LampPultElement* l : lamps)
      if ((l->Colour() == kLampYellow && yellow) || (l->Colour() == kLampRed && red)) collected.insert(l);
  }
  // Lamps that stay on are taken out of lit first; what remains was lit before and is wanted no
  // more. Turning off the whole of lit would also darken lamps just updated.
  for (LampPultElement* l : collected) {
    l->Update(l->Colour() == kLampRed ? red : yellow, blink);
    lit.erase(l);
  }
  for (LampPultElement* l : lit) l->Update(false, false);
  lit = std::move(collected);
}

// A moved switch leaves the track's state alone: each linked track is worked out again from its
// own state in the model, with the new position of this switch.
void CSwitchRailPult::SetState(uint8_t s, int) {
  const LayoutModel& model = TheLayoutModel();
  for (CRailSwitchPult* t : tracks) t->Evaluate(model.StateOf(t->Owner().Index()), Object(), s & 3);
}

// Without a section for the track no element is made. The line whose key is the track's own name
// goes to the constructor, the last one if repeated; all other lines go to Take.
void CreateSwitchZoneTrack(LayoutObject& owner, int32_t kind, const std::string& file) {
  const o_base track(owner.Object());
  const std::string base = track.BaseName();
  const auto lines = ReadPanelSection(file, std::to_string(track.StationNumber()) + ":" + base);
  if (!lines) return;
  std::string own;
  for (const auto& [k, v] : *lines)
    if (k == base) own = v;
  std::unique_ptr<CRailTwoBitPult> element;
  SectionTarnix* reader = nullptr;
  CRailPathPult* path = nullptr;
  // A track with a master address becomes a station path, any other a switch zone. The plain
  // pointers stay good after the move, as the object itself does not move.
  if (track.MasterAddress() != 0) {
    auto p = std::make_unique<CRailPathPult>(kind, owner, own);
    path = p.get();
    reader = p.get();
    element = std::move(p);
  } else {
    auto z = std::make_unique<CRailSwitchPult>(kind, owner, own);
    reader = z.get();
    element = std::move(z);
  }
  for (const auto& [key, value] : *lines) {
    if (key == base) continue;
    // Caught line by line: a wrong line is shown with its reason and the lines after it are still
    // read.
    try {
      reader->Take(key, value);
    } catch (const ParseError& e) {
      char text[300];
      std::snprintf(text, sizeof text, "Ошибка описания %s=%s", key.c_str(), value.c_str());
      ModelInfoErrorBox(text, e.detail, false);
    }
  }
  // An incomplete path is only reported; the element is added all the same.
  if (path && (path->Devices().empty() || (kind == kPanelKindTarnix && !path->routeLamp)))
    ModelInfoErrorBox("описание не полно для ст.пути", base + "(" + std::to_string(track.StationNumber()) + ")", false);
  owner.Add(std::move(element));
}

void CheckSwitchButtons() {
  const std::vector<CSwitchButtonPult*>& list = kPanelModelSlot->switchButtons;
  for (CSwitchButtonPult* b : list) {
    // Buttons belong together when their kept names are equal, station byte included. A full set
    // is '-' and '+', or these two with '!'. Two '+' buttons give a count of 2 but a single mark,
    // so the set is incomplete.
    std::set<char> marks;
    int count = 0;
    for (CSwitchButtonPult* other : list)
      if (other->KeptName() == b->KeptName()) {
        ++count;
        marks.insert(other->Mark());
      }
    const std::string name = b->KeptName().substr(0, b->KeptName().size() - 1);
    // Through unsigned char, so that a station byte above 127 does not print as a negative number.
    const int station = static_cast<unsigned char>(b->KeptName().back());
    // Stays empty when the set is in order; that is what the test before the box looks at.
    char text[300] = {};
    if (count == 1 || (count == 2 && !(marks.count('-') && marks.count('+'))))
      std::snprintf(text, sizeof text, "Неполный комплект для стрелки %s в [пульт%d].\n ", name.c_str(), station);
    else if (count == 3 && !(marks.count('-') && marks.count('+') && marks.count('!')))
      std::snprintf(text, sizeof text, "Неверный комплект для стрелки %s в [пульт%d].", name.c_str(), station);
    else if (count > 3)
      std::snprintf(text, sizeof text, "Излишний комплект для стрелки %s в [пульт%d].\n Имеются описания %d положений ",
                    name.c_str(), station, count);
    if (text[0]) ModelInfoErrorBox(text, "", false);
  }
}

// ---- instruments -------------------------------------------------------------

namespace {
// The plain lamp of a key of the section; a missing key reports the whole
// section once and gives none.
std::unique_ptr<CLampPult> SectionLamp(int32_t kind, const std::vector<std::pair<std::string, std::string>>& lines,
                                       const std::string& key, const std::string& section, bool& reported) {
  // The first line with the key counts.
  for (const auto& [k, v] : lines)
    if (k == key) return std::make_unique<CLampPult>(kind, v);
  if (!reported) ModelInfoErrorBox("Неверное описание для пульта ", "Неполное описание секции [" + section + "]", false);
  reported = true;
  return nullptr;
}
// A lamp missing from the section is null and is passed over, so the instrument still works those
// it has.
void Set(const std::unique_ptr<CLampPult>& lamp, uint8_t state) {
  if (lamp) lamp->SetState(state, 0);
}
}  // namespace

PanelAmmeter::PanelAmmeter(int32_t kind, const std::string& file, int n) : station(n) {
  const std::string section = std::to_string(n) + ":амперметр";
  // A missing section is treated as an empty one, so it is reported in the same way as an
  // incomplete one.
  const auto lines = ReadPanelSection(file, section).value_or(std::vector<std::pair<std::string, std::string>>{});
  bool reported = false;
  normal = SectionLamp(kind, lines, "норма", section, reported);
  friction = SectionLamp(kind, lines, "фрикция", section, reported);
}

void PanelAmmeter::Value(double x) {
  // The bounds belong to the lower level: 2.5 gives 2. Bit 0 of the level lights the normal lamp
  // and bit 1 the friction lamp, so 1.0 lights the first, 2.0 only the second and 3.0 both.
  const uint8_t l = x > 2.5 ? 3 : x > 1.4 ? 2 : x > 0.4 ? 1 : 0;
  if (l == level) return;
  level = l;
  Set(normal, l & 1);
  Set(friction, (l >> 1) & 1);
}

uint8_t PanelSegmentCode(int digit) {
  static constexpr uint8_t kCodes[10] = {126, 48, 109, 121, 51, 91, 95, 112, 127, 123};
  // A digit out of range gives 0, which leaves all seven segments dark.
  return digit >= 0 && digit <= 9 ? kCodes[digit] : 0;
}

PanelClock::PanelClock(int32_t kind, const std::string& file, int n) : station(n) {
  const std::string section = std::to_string(n) + ":часы";
  const auto lines = ReadPanelSection(file, section).value_or(std::vector<std::pair<std::string, std::string>>{});
  bool reported = false;
  // The keys run from "A1" to "G4": the letter is the segment, the number the digit counted from
  // the left.
  for (int d = 0; d < 4; ++d)
    for (int s = 0; s < 7; ++s)
      segments[d][s] = SectionLamp(kind, lines, std::string(1, static_cast<char>('A' + s)) + std::to_string(d + 1),
                                   section, reported);
  dotUpper = SectionLamp(kind, lines, "точка_верх", section, reported);
  dotLower = SectionLamp(kind, lines, "точка_низ", section, reported);
}

void PanelClock::Update(int h, int m) {
  // Lamps are touched only when the shown minute changes, so frequent calls cost little.
  if (h == hour && m == minute) return;
  hour = h;
  minute = m;
  const int value = h * 100 + m;
  // 9:05 becomes 905 and the digits 0, 9, 0, 5; the leading zero is shown.
  const int digits[4] = {value / 1000 % 10, value / 100 % 10, value / 10 % 10, value % 10};
  for (int d = 0; d < 4; ++d) {
    const uint8_t code = PanelSegmentCode(digits[d]);
    // Bit 6 of the code belongs to segment A and bit 0 to G.
    for (int s = 0; s < 7; ++s) Set(segments[d][s], (code >> (6 - s)) & 1);
  }
  Set(dotUpper, 1);
  Set(dotLower, 1);
}

void ShowPanelAmmeter(int stationCode, double value) {
  // Ammeters keep the station's number while the caller gives its code, hence the conversion;
  // every ammeter of that station gets the value.
  for (auto& a : kPanelModelSlot->ammeters)
    if (StationCode(a->station) == stationCode) a->Value(value);
}

void PanelClockElements(int32_t second) {
  if (kPanelModelSlot->clocks.empty()) return;
  // The argument is taken as seconds since the Unix epoch and shown in the computer's local time
  // zone.
  const time_t t = second;
  std::tm local{};
  localtime_r(&t, &local);
  for (auto& c : kPanelModelSlot->clocks) c->Update(local.tm_hour, local.tm_min);
}
