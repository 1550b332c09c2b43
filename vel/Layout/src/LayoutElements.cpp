// The layout element model, the description lookup and the LocoNet layout
// elements (vel/Layout/README.md, "The layout over LocoNet").
#include "Layout/LayoutElements.h"
#include "Layout/Modbus.h"
#include "Layout/ModbusElements.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <thread>

#include "Layout/LayoutBinding.h"
#include "Layout/LayoutHardware.h"
#include "Layout/LocoDialogs.h"
#include "Layout/LocoNet.h"
#include "Layout/LocoNetDiagnostics.h"
#include "Layout/PanelElements.h"
#include "Se/Adjacency.h"
#include "Se/ModelMemory.h"
#include "Se/SimulationServices.h"
#include "Se/o_base.h"
#include "Simulate/SimulationClock.h"
#include "Simulate/TimedCommandQueue.h"
#include "Uart/ChannelRecord.h"
#include "Uart/ChannelSet.h"
#include "Uart/DcBase.h"
#include "qzlib/IniText.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/text_utils.h"
#include "qzlib/trace.h"
#include "vel/CommandIds.h"
#include "wl/msgbox.h"
#include "wl/types.h"

namespace {

// Callbacks into the rest of the program. Each may be unset, so each use tests it first.
LayoutServices g_services;

std::string Trim(std::string s) {
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

std::string WithoutBlanks(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\t') out += c;
  return out;
}

std::string CutComment(std::string s) {
  if (const size_t at = s.find("//"); at != std::string::npos) s.resize(at);
  return s;
}

// Empty pieces are kept: "a," gives "a" and "", and an empty text gives one empty piece. The
// callers skip those themselves.
std::vector<std::string> Split(const std::string& s, const char* separators) {
  std::vector<std::string> out;
  size_t at = 0;
  while (true) {
    const size_t end = s.find_first_of(separators, at);
    out.push_back(s.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

// The whole trimmed text must be a number: "12x", a leading plus and a value too large for int are
// refused. A minus passes, so callers check the range. After a refusal out may already hold the
// leading digits.
bool ParseInt(const std::string& text, int& out) {
  const std::string t = Trim(text);
  const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  return !t.empty() && ec == std::errc() && p == t.data() + t.size();
}

bool EqualsLatinNoCase(const std::string& a, const char* b) { return !DiffersNoCase(a.c_str(), b); }

std::string ObjectName(uint32_t object) { return object ? o_base(object).BaseName() : std::string(); }
int StationOf(uint32_t object) { return object ? o_base(object).StationNumber() : 0; }

void Send(const LayoutCommand& c) { LocoNetSwitchRequest(c.address, c.letter); }

// Items "word:cmd+cmd" separated by ",": the first item of a state wins.
std::map<int, std::vector<LayoutCommand>> ParseStateItems(const std::string& line, int (*stateOf)(const std::string&, uint32_t),
                                                          uint32_t object) {
  std::map<int, std::vector<LayoutCommand>> out;
  for (const std::string& raw : Split(line, ",")) {
    const std::string item = WithoutBlanks(raw);
    const size_t colon = item.find(':');
    if (colon == std::string::npos) continue;
    const int state = stateOf(item.substr(0, colon), object);
    if (out.count(state)) continue;
    std::vector<LayoutCommand> commands;
    for (const std::string& c : Split(item.substr(colon + 1), "+")) {
      LayoutCommand command;
      if (ParseLayoutCommand(c, command)) commands.push_back(command);
    }
    // A state whose commands were all unreadable is still entered, with an empty list. It then
    // sends nothing, and a later item for the same state is not taken in its place.
    out.emplace(state, std::move(commands));
  }
  return out;
}

// The word for state "БМ" depends on the object: HARD_BITS of 1 makes it state 0, anything else
// state 2. Every unlisted word falls to state 0 as well, where the first item of the line wins.
int LampState(const std::string& word, uint32_t object) {
  if (word == "Кпм") return 1;
  if (word == "БМ" || word == "Бм") return o_base(object).HARD_BITS == 1 ? 0 : 2;
  return 0;
}

// The first word of each pair is for a single switch and gives its own position. The second is for
// a paired switch, where 2 and 1 tell whether it stands like its partner; SetSwitchState works out
// the same key.
int SwitchPosition(const std::string& word, uint32_t) {
  if (word == "плюс" || word == "одинаковое") return 2;
  if (word == "минус" || word == "разное") return 1;
  return 0;
}

// The aspect code of a signal's description word.
int AspectOfWord(const std::string& word, uint32_t object) {
  const int type = object ? static_cast<uint8_t>(o_base(object).OBJTYPE) : 0;
  static const char* const kOpen[] = {"открыт", "з", "З", "Б", "М", "Пм"};
  static const char* const kClosed[] = {"закрыт", "к", "К", "С", "с", "Пвыкл"};
  for (const char* w : kOpen)
    if (EqualsLatinNoCase(word, w)) return type == 8 ? 129 : 1;
  for (const char* w : kClosed)
    if (EqualsLatinNoCase(word, w)) {
      if (type == 30) return 2;
      // For type 7 the state at HARD_POS shifts the codes: when it is 1, closed is 0 and off is 3,
      // otherwise closed is 2 and off is 0. It is read while the signal is being built, so the
      // signal's command table keeps the codes of that moment.
      if (type == 7) return TheLayoutModel().StateOf(o_base(object).HARD_POS) == 1 ? 0 : 2;
      return 0;
    }
  if (EqualsLatinNoCase(word, "выключен") || EqualsLatinNoCase(word, "Выкл")) {
    if (type == 30) return 0;
    if (type == 7) return TheLayoutModel().StateOf(o_base(object).HARD_POS) == 1 ? 3 : 0;
    return 3;
  }
  const struct {
    const char *a, *b;
    int code;
  } kWords[] = {{"желтый", "Ж", 4},           {"жёлтый+зелёный", "Ж+З", 5},   {"жёлтый+мигающий", "Жм", 6},
                {"зеленый+мигающий", "Зм", 7}, {"желтый+желтый", "Ж+Ж", 8}, {"желтый+желтый+мигающий", "Ж+Жм", 9}};
  for (const auto& w : kWords)
    if (EqualsLatinNoCase(word, w.a) || EqualsLatinNoCase(word, w.b)) return w.code;
  return 0;
}

int32_t GameSecondNow() { return SimSecond(); }

}  // namespace

// ---- the model ---------------------------------------------------------

CElement::CElement(int32_t kind, LayoutObject& owner) : kind_(kind), owner_(&owner) {}
CElement::CElement(int32_t kind) : kind_(kind), owner_(nullptr) {}
uint32_t CElement::Object() const { return owner_ ? owner_->Object() : 0; }

// An object holds one element per kind. A null element or a second one of a kind is dropped here
// and destroyed, so callers may pass on whatever they got.
void LayoutObject::Add(std::unique_ptr<CElement> element) {
  if (!element || HasKind(element->Kind())) return;
  elements_.push_back(std::move(element));
}

bool LayoutObject::HasKind(int32_t kind) const {
  return std::any_of(elements_.begin(), elements_.end(), [&](const auto& e) { return e->Kind() == kind; });
}

void LayoutObject::InitPass(int32_t kind, uint8_t state) {
  const bool isSwitch = object_ != 0 && (o_base(object_).OBJ_NATURE & 4) != 0;
  for (const auto& e : elements_) {
    if (e->Kind() != kind) continue;
    if (kind == 1 && isSwitch) {
      // Each switch is given half a second before its command, during which the program's cycle
      // goes on. In the first layout pass initialised is still false, so no paired switch throws
      // itself and SetValue sends the given state as it is.
      LayoutWait(500);
      LayoutBinding(index_).SetValue(state);
    } else if (const auto* p = dynamic_cast<const CElementPult*>(e.get());
               kind == kPanelKindBrisal && p && p->LampCount() > 0) {
      // Each lamp's LocoNet commands get the line's time to leave.
      static const int delay = ProfileReadInt("отладка", "задержка_инициации_лампы_пульта", 10);
      // The delay is read from the profile once per run, so a changed setting counts from the next
      // start.
      LayoutWait(delay);
      e->PrepareLamps();
      e->SetState(state, 0);
    } else {
      e->SetState(state, 0);
    }
  }
}

LayoutModel& TheLayoutModel() { return *kLayoutModelSlot; }

LayoutObject* LayoutModel::ObjectAt(int32_t index) const {
  if (index <= 0 || static_cast<size_t>(index) >= objects.size()) return nullptr;
  return objects[static_cast<size_t>(index)].get();
}

// Before the states are taken the cells are empty, so the live model memory answers; afterwards
// the model's own copy does. An index outside both gives 0.
uint8_t LayoutModel::StateOf(int32_t index) const {
  if (index >= 0 && static_cast<size_t>(index) < cells.size()) return cells[static_cast<size_t>(index)];
  ModelMemory& memory = ModelMemory::Instance();
  return memory.Contains(index) ? memory.Live()[static_cast<size_t>(index)] : uint8_t{0};
}

// An index past the cells is ignored. Until TakeModelMemory has filled them every write is lost
// and StateOf goes on reading the live memory.
void LayoutModel::SetStateOf(int32_t index, uint8_t state) {
  if (index >= 0 && static_cast<size_t>(index) < cells.size()) cells[static_cast<size_t>(index)] = state;
}

// Copies the memory as it is now. Later changes in it reach the model only through SetStateOf or
// the next taking, which overwrites whatever SetStateOf had stored.
void LayoutModel::TakeModelMemory() { cells = ModelMemory::Instance().Live(); }

void LayoutModel::SendAllStates() {
  TakeModelMemory();
  for (size_t i = 1; i < objects.size(); ++i) LayoutBinding(static_cast<int32_t>(i)).SetState(StateOf(static_cast<int32_t>(i)));
}

void LayoutModel::Clear() {
  // The panel's devices tell the elements of these objects: they go first.
  kPanelModelSlot->Clear();
  kPanelDevicesSlot->Clear();
  // The sensor table points into the track elements without owning them, so it is emptied before
  // the objects that own them.
  sensors.clear();
  objects.clear();
  built = initialised = initialising = false;
  cells.clear();
}

// ---- the description ---------------------------------------------------

bool ParseLayoutCommand(const std::string& item, LayoutCommand& out) {
  const std::string t = Trim(item);
  size_t digits = 0;
  while (digits < t.size() && t[digits] >= '0' && t[digits] <= '9') ++digits;
  // Six digits at most keep std::stoi within range. The letter is Latin or Cyrillic, or a sign:
  // "12c" and "12-" both give address 12 with 'c', "12+" gives it with 't'. Address 0 is refused,
  // and out is written only on success.
  if (digits == 0 || digits > 6) return false;
  const std::string letter = t.substr(digits);
  char l = 0;
  if (letter == "c" || letter == "-" || letter == "с") l = 'c';
  if (letter == "t" || letter == "+" || letter == "т") l = 't';
  const int address = std::stoi(t.substr(0, digits));
  if (l == 0 || address == 0) return false;
  out = {address, l};
  return true;
}

// Looks for a pair line first and for the plain name after it. False means that no element is to
// be made; true with an empty text still makes one, but without commands.
bool ReadElementDescription(const std::string& file, int32_t kind, const std::string& baseName, int station,
                            ElementDescription& out) {
  out = ElementDescription();
  qz_ini::IniText ini;
  if (!ini.Load(std::filesystem::u8path(AnsiToUtf8(file)))) return false;
  const std::string sensorSection = "сенсоры" + std::to_string(station);
  // A Modbus layout's lines stand in the section of its controller's kind;
  // without a controller only the sensor section counts.
  std::string kindSection;
  if (kind == 1)
    kindSection = "команды" + std::to_string(station);
  else if (kind != 2)
    kindSection = "пульт" + std::to_string(station);
  else if (const ModbusContr* c = CurrentModbusController())
    kindSection = (c->Kind() == 2 ? "макет" : "пульт") + std::to_string(station);
  std::string name = baseName;
  // An equals sign would end the key in an INI file, so names are written there with '$' instead.
  // A partner's name is turned back before its record is looked up.
  std::replace(name.begin(), name.end(), '=', '$');
  size_t listed = 0;
  const std::vector<std::string> keys = ini.KeyNames(kindSection);
  for (const std::string& k : keys) listed += k.size() + 1;
  if (listed > 10237) {
    LogError("Файл %s слишком велик для разбора", file.c_str());
    return false;
  }
  for (const std::string& key : keys) {
    // One line "A*B" serves both switches of a pair: A finds B as its partner and B finds A. The
    // first line that matches ends the search, and the plain name is not tried after it.
    const size_t star = key.find('*');
    if (star == std::string::npos) continue;
    std::string partnerName;
    if (key.substr(0, star) == name) partnerName = key.substr(star + 1);
    else if (key.substr(star + 1) == name) partnerName = key.substr(0, star);
    else continue;
    out.text = CutComment(ini.Value(kindSection, key).value_or(""));
    // The partner's name with its station byte must fit the 20-character
    // field it is looked up from.
    if (partnerName.size() + 1 >= 20) {
      LogError("Макет: имя пары %s в разделе [%s] длиннее 19 символов, пара не найдена", key.c_str(),
               kindSection.c_str());
      out.text.clear();
      return true;
    }
    std::replace(partnerName.begin(), partnerName.end(), '$', '=');
    // Records are looked up by the name followed by one byte that holds the station number, not
    // its digits.
    const uint32_t partner = FindObjectRecordByName(partnerName + static_cast<char>(station));
    if (partner != 0) {
      out.partner = partner;
      out.partnerIndex = static_cast<uint16_t>(ObjectMemoryIndex(partner));
    } else {
      // A pair whose partner has no record loses its commands, because they make sense only
      // relative to the partner's position.
      out.text.clear();
    }
    return true;
  }
  // The sensor section goes before the section of the kind, so a name listed in both takes its
  // sensor line.
  std::optional<std::string> value = ini.Value(sensorSection, name);
  if (!value && !kindSection.empty()) value = ini.Value(kindSection, name);
  if (!value) return false;
  out.text = CutComment(*value);
  return true;
}

// ---- signals -------------------------------------------------------------

const char* SignalAspectName(int aspect) {
  static const char* const kNames[] = {"нет команды",      "открыт",           "Закрыт",
                                       "Выключен",         "Один жёлтый",      "Жёлтый и зелёный",
                                       "Жёлтый мигающий",  "Зеленый мигающий", "Два желтых",
                                       "Два желтых, верхний мигающий"};
  if (aspect >= 0 && aspect <= 9) return kNames[aspect];
  if (aspect == 129) return "открыт";
  return "нет команды";
}

// Works out what a signal shows from its own state and the aspect of the next one, -1 when there
// is none. State 1 before a closed signal (0) gives 4, one yellow; the signal behind that sees 4
// and gives 1, open. Before 8 it gives 6. On a diverging route these become 8, 9 and 9, while 5
// and 7 are passed on unchanged. States 0, 2 and 129 stand for themselves, and any other state
// keeps the current aspect.
int SignalAspectFor(uint8_t state, int nextAspect, bool diverging, int current) {
  if (state == 1) {
    if (nextAspect < 0) return diverging ? 9 : 1;
    switch (nextAspect) {
      case 0: case 2: case 3: return diverging ? 8 : 4;
      case 1: case 4: case 6: return diverging ? 9 : 1;
      case 5: case 7: return nextAspect;
      case 8: case 9: return diverging ? 9 : 6;
      default: return 1;
    }
  }
  if (state == 0) return 0;
  if (state == 129 || state == 2) return state;
  return current;
}

// Each item gives one command for one aspect, and the first item for an aspect wins. A '+' belongs
// to the aspect word here, as in "Ж+З", and does not join commands as it does for lamps and
// switches.
CSemaElement::CSemaElement(LayoutObject& owner, const std::string& description, int32_t kind) : CElement(kind, owner) {
  for (const std::string& raw : Split(description, ",")) {
    const std::string item = WithoutBlanks(raw);
    const size_t colon = item.find(':');
    if (colon == std::string::npos) continue;
    LayoutCommand command;
    if (!ParseLayoutCommand(item.substr(colon + 1), command)) continue;
    commands_.emplace(AspectOfWord(item.substr(0, colon), owner.Object()), command);
  }
}

// Closing the signal also dissolves its route: the link to the next signal and the diverging flag
// go. The next signal's aspect counts only in state 1; without a link it stays -1, which differs
// from 0, a next signal that is closed.
void CSemaElement::UpdateAspect(uint8_t state) {
  int nextAspect = -1;
  if (state == 0) {
    LinkNextSignal(0, 0);
  } else if (state == 1 && next_ != 0) {
    nextAspect = LayoutBinding(next_).Aspect();
  }
  aspect_ = SignalAspectFor(state, nextAspect, diverging_, aspect_);
}

// The aspect must be settled before the previous signal is told, since that one reads it back
// through its binding. It is told even when no command was found for the aspect. The extra value
// counts how many signals the change has already passed.
void CSemaElement::SetState(uint8_t state, int extra) {
  UpdateAspect(state);
  const auto at = commands_.find(aspect_);
  if (at != commands_.end()) {
    Send(at->second);
  } else {
    LogError("Не найдена команда(%s) семафора %s(%d), для передачи на макет.", SignalAspectName(aspect_),
             ObjectName(Object()).c_str(), StationOf(Object()));
  }
  TellPrevious(extra);
}

void CSemaElement::TellPrevious(int extra) {
  if (previous_ != 0) LayoutBinding(previous_).NextSignalChanged(extra + 1);
}

// Keeps the link two-sided: the next signal learns who stands before it, and is told 0 when the
// link is given up. Links are held as model-memory indexes, while the callers pass record
// addresses.
void CSemaElement::LinkNextSignal(uint32_t next, int flag) {
  if (next == 0) {
    if (next_ != 0) LayoutBinding(next_).LinkPreviousSignal(0);
    next_ = 0;
  } else {
    next_ = static_cast<uint16_t>(ObjectMemoryIndex(next));
    LayoutBinding(next_).LinkPreviousSignal(Object());
  }
  diverging_ = (flag & 1) != 0;
}

void CSemaElement::LinkPreviousSignal(uint32_t previous) {
  previous_ = previous ? static_cast<uint16_t>(ObjectMemoryIndex(previous)) : 0;
}

// A change made with extra 0 calls the previous signals with 1, 2 and 3 and stops at 4, so it
// reaches three signals back at most and cannot run on for ever round a loop of links. Each works
// out its aspect anew from its own stored state, which does not change.
void CSemaElement::NextSignalChanged(int value) {
  if (value > 3) return;
  SetState(TheLayoutModel().StateOf(Owner().Index()), value);
}

// ---- lamps and switches ----------------------------------------------------

CLampElement::CLampElement(LayoutObject& owner, const std::string& description)
    : CElement(1, owner), commands_(ParseStateItems(description, LampState, owner.Object())) {}

// A state the description does not name sends nothing. The trace setting is read at each change,
// so it can be switched while the program runs.
void CLampElement::SetState(uint8_t state, int) {
  const auto at = commands_.find(state);
  if (at == commands_.end()) return;
  const bool trace = ProfileFilePath().empty() ? false : ProfileReadBool("отладка", "состояние_ламп", false);
  for (const LayoutCommand& c : at->second) {
    Send(c);
    if (trace) {
      DebugTrace().Print("Лампа: " + std::to_string(c.address) + c.letter);
      DebugTrace().SetImmediate(true);
    }
  }
}

CSwitchElement::CSwitchElement(LayoutObject& owner, const std::string& description, uint16_t partnerIndex,
                               uint32_t partner)
    : CElement(1, owner),
      commands_(ParseStateItems(description, SwitchPosition, owner.Object())),
      partnerIndex_(partnerIndex),
      partner_(partner) {}

// A single switch is sent the commands of its state. A paired one is described relative to its
// partner: with the partner at 2, state 2 takes key 2 (the same) and state 1 takes key 1
// (different). A key without commands sends nothing.
void CSwitchElement::SetSwitchState(uint8_t state) {
  int key = state;
  if (partnerIndex_ != 0) key = TheLayoutModel().StateOf(partnerIndex_) == state ? 2 : 1;
  const auto at = commands_.find(key);
  if (at == commands_.end()) return;
  for (const LayoutCommand& c : at->second) {
    Send(c);
    if (partnerIndex_ != 0) Mprintf("Command send %d%c", c.address, c.letter);
  }
}

bool CSwitchElement::PairedSwitchActive() const {
  const LayoutModel& model = TheLayoutModel();
  if (!model.built || !model.initialised || partnerIndex_ == 0) return false;
  // After a throw the pair rests: a throw in second 100 keeps this false up to second 102, and 103
  // is the first that allows another. 0 means that it was not thrown yet.
  if (lastRevert_ != 0 && !(lastRevert_ + 2 < GameSecondNow())) return false;
  if (!g_services.switchMayBeThrown) return false;
  // Both switches move together, so both must be free to be thrown. Without the service the answer
  // is no, and SetValue then sends a plain command.
  return g_services.switchMayBeThrown(Object()) && g_services.switchMayBeThrown(partner_);
}

// Moves this switch to the state and its partner to the opposite of where it stands: 2 becomes 1,
// anything else becomes 2. Both go through SetState, so the model stores them. The time is noted
// before the partner moves, so that a question asked meanwhile finds the pair resting, and again
// after it, so that the rest counts from the end.
void CSwitchElement::PairedSwitchCommand(uint8_t state) {
  LayoutModel& model = TheLayoutModel();
  LayoutBinding(Owner().Index()).SetState(state);
  lastRevert_ = GameSecondNow();
  LayoutBinding(partnerIndex_).SetState(model.StateOf(partnerIndex_) == 2 ? 1 : 2);
  lastRevert_ = GameSecondNow();
  Mprintf("Hameleon revert %d", ++reverts_);
}

// ---- tracks ------------------------------------------------------------------

namespace {

// "b:s" with both numbers in 1..256; the text's problem otherwise.
bool ParseSensorPair(const std::string& text, int& board, int& sensor) {
  // Only the form is tested here; the constructor below calls InRange for the limits.
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  return ParseInt(text.substr(0, colon), board) && ParseInt(text.substr(colon + 1), sensor);
}

// An id is read back as board id / 256 + 1 and sensor id % 256 + 1, so 256:256 is 65535, the last
// that 16 bits can hold.
bool InRange(int board, int sensor) { return board >= 1 && board <= 256 && sensor >= 1 && sensor <= 256; }

}  // namespace

// Reads a line such as "1:3-500,1:4-1500,1:3=Name": sensors with optional lengths, then the sensor
// that lies next to the named neighbour. That last item fixes the direction from which the pieces
// are measured. The length goes to the object's record and the sensors to the model's table, which
// finds this track when a report comes in.
CWayElement::CWayElement(LayoutObject& owner, const std::string& description, int station, int32_t kind)
    : CElement(kind, owner) {
  const uint32_t object = owner.Object();
  const std::string name = ObjectName(object);
  std::string line = description;
  std::string neighbourItem;
  const size_t lastSep = line.find_last_of(",;");
  const std::string last = lastSep == std::string::npos ? line : line.substr(lastSep + 1);
  // The last item is the neighbour only if it has an equals sign; otherwise the whole line is read
  // as sensors and the direction stays unknown.
  if (last.find('=') != std::string::npos) {
    neighbourItem = Trim(last);
    line = lastSep == std::string::npos ? std::string() : line.substr(0, lastSep);
  } else {
    LogError("Для участка %s не указан сосед направления. Либо ожидаемый формат неверен.", name.c_str());
  }
  for (const std::string& raw : Split(line, ",;")) {
    const std::string item = Trim(raw);
    if (item.empty()) continue;
    const size_t dash = item.find('-');
    int board = 0, sensor = 0, length = 0;
    if (item.find(':') == std::string::npos) {
      ModelInfoErrorBox("Неправильное описание сенсора в строке " + item + ", ожидался символ ':'", "", false);
      continue;
    }
    // Without a dash substr takes the whole item and the length stays 0. A wrong item is reported
    // and left out, and the rest of the line still counts.
    if (!ParseSensorPair(item.substr(0, dash), board, sensor) || !InRange(board, sensor) ||
        (dash != std::string::npos && (!ParseInt(item.substr(dash + 1), length) || length < 0))) {
      ModelInfoErrorBox("Неправильный номер сенсора участка " + name + ": " + item, "", false);
      continue;
    }
    sensors_.push_back({0, LayoutSensorId(board, sensor), 0, 100, length});
  }
  if (!neighbourItem.empty()) {
    const size_t eq = neighbourItem.find('=');
    const std::string pair = Trim(neighbourItem.substr(0, eq));
    const std::string given = Trim(neighbourItem.substr(eq + 1));
    int board = 0, sensor = 0;
    if (pair.find(':') == std::string::npos) {
      ModelInfoErrorBox("Неправильное описание соседа в строке " + neighbourItem + ", ожидался символ ':'", "", false);
    } else if (!ParseSensorPair(pair, board, sensor) || !InRange(board, sensor)) {
      ModelInfoErrorBox("Неправильный номер сенсора соседа участка " + name + ": " + neighbourItem, "", false);
    } else {
      const NeighbourPair adjacent = AdjacencyNeighbours(object);
      // The given text need only begin the neighbour's name, and the first neighbour that fits is
      // taken. An empty text fits any name.
      for (uint32_t n : {adjacent.first, adjacent.second})
        if (n != 0 && neighbour_ == 0 && ObjectName(n).rfind(given, 0) == 0) neighbour_ = n;
      // The name may belong to a section that this one's adjacency does not list. It is accepted
      // if that section lists this one among its own neighbours.
      if (neighbour_ == 0 && !given.empty()) {
        const uint32_t other = FindObjectRecordByName(given + static_cast<char>(station));
        if (other != 0) {
          const NeighbourPair its = AdjacencyNeighbours(other);
          for (uint32_t n : {its.first, its.second})
            if (n != 0 && ObjectName(n) == name) neighbour_ = other;
        }
      }
      const uint16_t id = LayoutSensorId(board, sensor);
      // The sensor beside the neighbour must come first, because positions run from there. If it
      // stands last the list is turned round; anywhere else the written order stays and the line
      // is logged.
      if (!sensors_.empty() && sensors_.front().id != id) {
        if (sensors_.back().id == id)
          std::reverse(sensors_.begin(), sensors_.end());
        else
          LogError("Для участка %s в описании соседа направления указан неправильный сенсор. Либо ожидаемый формат "
                   "неверен.",
                   name.c_str());
      }
      if (neighbour_ == 0)
        LogError("Для участка %s не указан сосед направления, либо указан неверно %s.\n\tОжидается либо %s, либо %s",
                 name.c_str(), given.c_str(), ObjectName(adjacent.first).c_str(), ObjectName(adjacent.second).c_str());
    }
  }
  int total = 0;
  for (const LayoutSensor& s : sensors_) total += s.length;
  int running = 0;
  for (LayoutSensor& s : sensors_) {
    // Bounds come from the running sum, so each piece starts where the one before ended and the
    // last ends at 100 in spite of rounding: lengths 500 and 1500 give 0..25 and 25..100, three
    // equal ones 0..33, 33..66 and 66..100. Without any lengths each sensor covers the whole
    // section.
    if (total != 0) {
      s.start = running * 100 / total;
      running += s.length;
      s.end = running * 100 / total;
    } else {
      s.start = 0;
      s.end = 100;
    }
  }
  if (object != 0) {
    o_base record(object);
    // A tenth of the total, rounded to the nearest: 1234 gives 123 and 1235 gives 124. The record
    // is written only when the value differs.
    const int16_t extent = static_cast<int16_t>(total != 0 ? (total * 100 + 500) / 1000 : 0);
    if (record.EXTENT_WAY != extent) {
      record.EXTENT_WAY = extent;
      record.write();
    }
  }
  LayoutModel& model = TheLayoutModel();
  for (const LayoutSensor& s : sensors_) {
    // A sensor belongs to the track that named it first. Here a second track keeps it in its own
    // list, but the reports go to the first.
    if (model.sensors.emplace(s.id, this).second) continue;
    LogError("Продублирован сенсор %d:%d, для участка %s(%d)", s.id / 256 + 1, s.id % 256 + 1, name.c_str(), station);
  }
}

void CWayElement::SensorChanged(uint16_t id, bool occupied) {
  const auto s = std::find_if(sensors_.begin(), sensors_.end(), [&](const LayoutSensor& x) { return x.id == id; });
  if (s == sensors_.end()) {
    LogError("Sensor %d, not in object ", id);
    return;
  }
  // Only a change is queued: a repeated report adds no command. The first report after the start
  // always counts as one, even when it says free.
  if (s->state == 0 || (occupied && s->state == 1) || (!occupied && s->state == 2)) {
    const TimedCommandPlace place{static_cast<int32_t>(neighbour_), static_cast<int32_t>(Object()), s->start, s->end};
    kTimedCommandQueueSlot->AddForPlace(occupied ? TimedCommandKind::LayoutOccupied : TimedCommandKind::LayoutReleased,
                                        place);
  }
  // The calibration dialog hears every report of a known sensor, repeated ones included.
  if (CLocoCalibrationDlg* calibration = ActiveLocoCalibration()) calibration->SensorChanged(occupied, id);
  s->state = occupied ? 2 : 1;
}

std::string CWayElement::UnreportedText() const {
  std::string out;
  for (const LayoutSensor& s : sensors_)
    if (s.state == 0) out += " " + std::to_string(s.id / 256 + 1) + ":" + std::to_string(s.id % 256 + 1);
  return out;
}

// ---- building, start-up and sensors --------------------------------------------

void CreateLayoutElement(int32_t index, int32_t kind) {
  LayoutModel& model = TheLayoutModel();
  LayoutObject* o = model.ObjectAt(index);
  // Panel elements are made before the object is looked at, so an index without a record is left
  // to CreatePanelElement to judge.
  if (kind == kPanelKindTarnix || kind == kPanelKindBrisal) {
    CreatePanelElement(index, kind);
    return;
  }
  if ((kind != 1 && kind != 2) || !o || o->Object() == 0) return;
  const o_base object(o->Object());
  ElementDescription d;
  // A Modbus layout's lines are in the panel file.
  const std::string file = kind == 1 ? LayoutDescriptionPath() : PanelDescriptionPath();
  if (!ReadElementDescription(file, kind, object.BaseName(), object.StationNumber(), d)) return;
  if (kind == 2) {
    o->Add(CreateModbusLayoutElement(*o, object.OBJ_NATURE, d.text, object.StationNumber()));
    return;
  }
  std::unique_ptr<CElement> element;
  switch (object.OBJ_NATURE) {
    case 1: element = std::make_unique<CWayElement>(*o, d.text, object.StationNumber()); break;
    case 2: element = std::make_unique<CSemaElement>(*o, d.text); break;
    case 4:
      if (!o->HasKind(kind)) element = std::make_unique<CSwitchElement>(*o, d.text, d.partnerIndex, d.partner);
      break;
    case 8: element = std::make_unique<CLampElement>(*o, d.text); break;
    default: break;
  }
  // For any other nature the element is still null here, and Add ignores it.
  o->Add(std::move(element));
}

// Besides logging, this passes the report on: the track that owns the sensor is told whatever the
// logging setting is. Any value other than 0 means occupied.
void LogSensorTrigger(uint16_t id, int value) {
  // The buttons of a Brisal panel are LocoNet feedback inputs too.
  if (kPanelModelSlot->kind == kPanelKindBrisal) BrisalSensorInput(id, static_cast<uint8_t>(value));
  const bool logging = !ProfileFilePath().empty() && ProfileReadBool("отладка", "срабатывание_сенсоров", false);
  LayoutModel& model = TheLayoutModel();
  const auto at = model.sensors.find(id);
  char stamp[32] = {};
  if (logging) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const int ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::snprintf(stamp, sizeof stamp, "%02u:%02u:%02u:%03u", local.tm_hour, local.tm_min, local.tm_sec, ms);
  }
  char text[160];
  if (at != model.sensors.end()) {
    if (logging) {
      std::snprintf(text, sizeof text, "Сработал сенсор %d:%d=%d, для объекта %#02x, time=%s", id / 256 + 1,
                    id % 256 + 1, value, at->second->Object(), stamp);
      DebugTrace().Print(text);
      DebugTrace().SetImmediate(true);
    }
    at->second->SensorChanged(id, value != 0);
  } else if (logging) {
    std::snprintf(text, sizeof text, "Сработал сенсор %d:%d=%d, объект неизвестен, time=%s", id / 256 + 1,
                  id % 256 + 1, value, stamp);
    DebugTrace().Print(text);
    DebugTrace().SetImmediate(true);
  }
}

// Waits without stopping the program: the cycle step runs over and over, so reports and other work
// may change the model before this returns. A long step can stretch the wait, and with 0 no step
// runs.
void LayoutWait(int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    if (g_services.cycleStep) g_services.cycleStep();
    std::this_thread::yield();
  }
}

// Brings the elements of one kind to the states in model memory. Each state is read when its
// object's turn comes, so a change stored during an earlier wait is sent too. Only the pass of
// kind 1 marks the layout initialised, which lets paired switches throw themselves, and then
// checks the sensors.
void InitLayoutHardware(int32_t kind) {
  LayoutModel& model = TheLayoutModel();
  // The cycle step that LayoutWait runs may ask for the pass again.
  if (model.initialising) return;
  model.initialising = true;
  model.TakeModelMemory();
  for (size_t i = 1; i < model.objects.size(); ++i) {
    LayoutObject* o = model.objects[i].get();
    if (o && o->Object() != 0) o->InitPass(kind, model.StateOf(static_cast<int32_t>(i)));
  }
  model.initialising = false;
  if (kind != 1) return;
  model.initialised = true;
  std::string silent;
  // The tracks' sensors that are still in state 0 have sent no report by the end of the pass; they
  // are gathered as text like " 1:3 1:7" and shown to the operator in one warning.
  for (size_t i = 1; i < model.objects.size(); ++i) silent += LayoutBinding(static_cast<int32_t>(i)).UnreportedSensors();
  if (silent.empty()) return;
  const std::string text = "Не получены данные с сенсоров \r\n" + silent;
  LogError("%s", text.c_str());
  wl::MessageBox(wl::kNoHandle, text.c_str(), "Ошибка при инициализации макета", wl::MB_ICONWARNING);
}

// The spotting command comes last, when both passes have sent their states and the sensors have
// had the time of the passes to report.
void InitLayoutAndPanel() {
  InitLayoutHardware(layout_hardware_kind(kLayoutQueryPanel));
  InitLayoutHardware(layout_hardware_kind(kLayoutQueryLayout));
  if (g_services.mainWindowCommand) g_services.mainWindowCommand(kCmTrainSpotting);
}

namespace {
void LocoNetShutdown() {
  // Power is cut only for a LocoNet layout, kind 1, and only when a profile is in use.
  if (ProfileFilePath().empty() || layout_hardware_kind(kLayoutQueryLayout) != 1) return;
  LocoNetPowerOff();
  // The hardware's 600 ms: the message leaves before the channels stop.
  UartWaitWhileSending(kLocoNetProtocol, 600);
}
}  // namespace

void LayoutShutdown() {
  LocoNetShutdown();
  // The panel's last lamp frames go out while its channel still runs.
  PanelShutdown();
  // What the diagnostic log kept, power off included, for the run's trace.
  LocoNetLogTraceSummary();
}

void ModelInfoErrorBox(const std::string& text, const std::string& detail, bool error) {
  std::string composed = detail.empty() ? text : text + "\n\"" + detail + "\"";
  // The log and the box get the same text, cut to 255 bytes, so a long detail may lose its end.
  // The error flag changes only the caption and the icon.
  if (composed.size() > 255) composed.resize(255);
  LogError("%s", composed.c_str());
  wl::MessageBox(wl::kNoHandle, composed.c_str(), error ? "Опасная ошибка в MODELINFO.INI" : "Ошибка в MODELINFO.INI",
                 error ? wl::MB_ICONERROR : wl::MB_ICONWARNING);
}

// Replaces the whole set at once: a service left unset in the new one is no longer called, even if
// it was set before.
void SetLayoutServices(const LayoutServices& services) { g_services = services; }
