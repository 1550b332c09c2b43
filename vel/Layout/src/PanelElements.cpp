// The panel elements of the station objects (vel/Layout/README.md, "The
// control panels").
#include "Layout/PanelElements.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

#include "Layout/LayoutHardware.h"
#include "Layout/PanelZones.h"
#include "Se/ModelMemory.h"
#include "Se/RedrawPass.h"
#include "Se/composition/StationLoading.h"
#include "Se/StationIdentity.h"
#include "Uart/ChannelRecord.h"
#include "Uart/ChannelSet.h"
#include "Uart/DcBase.h"
#include "Uart/DcPult.h"
#include "wl/window.h"
#include "Se/SimulationServices.h"
#include "Se/o_base.h"
#include "Simulate/SimulationClock.h"
#include "Simulate/TimedCommandQueue.h"
#include "qzlib/IniText.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/text_utils.h"
#include "qzlib/trace.h"

namespace {

// Builds the panel elements of station objects and links them to the panel devices.
// CreatePanelElement finds an object's description and picks an element class, whose constructor
// reads the line through ReadItems and attaches devices. SetState then turns a state byte, usually
// with 0x80 as the blink flag, into lamp updates, while InputChanged queues button commands for
// the simulator. BuildPanelModel adds the panel-wide buttons, lamps, ammeters and clocks, kept
// behind kPanelModelSlot, and starts the hardware side. PanelShutdown must run while that model is
// still filled.
bool OneOf(const std::string& word, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (word == w) return true;
  return false;
}

// Target 0 means no station button was found, and then nothing is queued. The command goes through
// the timed queue with no delay instead of acting inside the device callback.
void QueueButton(bool pressed, uint32_t target) {
  if (target == 0) return;
  kTimedCommandQueueSlot->AddAfter(0, pressed ? TimedCommandKind::ButtonPress : TimedCommandKind::ButtonRelease,
                                   static_cast<int32_t>(target), 0);
}

// Switch buttons queue presses only. Letting one go is expressed as a press of another button, as
// CSwitchButtonPult::InputChanged shows.
void QueueSwitchButton(uint32_t target) {
  if (target != 0) kTimedCommandQueueSlot->AddAfter(0, TimedCommandKind::ButtonPress, static_cast<int32_t>(target), 0);
}

}  // namespace

// ---- the element base ----------------------------------------------------------

std::vector<LampPultElement*> CElementPult::Lamps(int32_t colour) const {
  std::vector<LampPultElement*> out;
  // Asking for colour 0 returns all lamps. A lamp whose own colour is 0 matches every request, so
  // it can be driven as red and as yellow in the same SetState.
  for (PultElement* d : devices_)
    if (auto* lamp = dynamic_cast<LampPultElement*>(d))
      if (colour == 0 || lamp->Colour() == colour || lamp->Colour() == 0) out.push_back(lamp);
  return out;
}

LampPultElement* CElementPult::FirstLamp() const {
  for (PultElement* d : devices_)
    if (auto* lamp = dynamic_cast<LampPultElement*>(d)) return lamp;
  return nullptr;
}

ButtonPultElement* CElementPult::FirstButton() const {
  for (PultElement* d : devices_)
    if (auto* b = dynamic_cast<ButtonPultElement*>(d)) return b;
  return nullptr;
}

int CElementPult::LampCount() const { return static_cast<int>(Lamps(0).size()); }

// False for a null or already attached device, which ReadItems treats as a bad item.
bool CElementPult::Attach(PultElement* device) {
  if (!device || std::find(devices_.begin(), devices_.end(), device) != devices_.end()) return false;
  devices_.push_back(device);
  return true;
}

// Rebuilds the "name=line" form for error boxes, so the faulty entry can be found in the
// description. An element without an owner gives an empty name.
std::string CElementPult::Detail(const std::string& line) const {
  return (HasOwner() ? o_base(Object()).BaseName() : std::string()) + "=" + line;
}

// Reads the line item by item and stops at the first bad one with an error box; devices attached
// before it stay attached. An empty line succeeds with no devices, so a caller that needs a
// certain number checks devices_ itself. A negative maxItems means no limit.
bool CElementPult::ReadItems(const std::string& line, const std::function<bool(const std::string&)>& accepts,
                             const std::string& text, const std::string& detail, bool fixed, int maxItems) {
  const std::string name = HasOwner() ? o_base(Object()).BaseName() : std::string();
  size_t at = 0;
  PanelItem item;
  int read = 0;
  while (NextPanelItem(line, at, Kind(), item)) {
    PultElement* device = nullptr;
    // A place already attached is the same device again.
    const bool again = std::any_of(items_.begin(), items_.end(), [&](const PanelItem& other) {
      return PanelItemPlace(other, Kind()) == PanelItemPlace(item, Kind());
    });
    const bool fits =
        (maxItems < 0 || read < maxItems) && PanelItemUsable(item, Kind()) && accepts(item.word) && !again;
    // The device is created only after all checks pass, because creating one registers it in
    // PanelDevices and may send frames to the hardware.
    if (fits) device = CreatePanelDeviceElement(Kind(), name, item, fixed);
    if (!device || !Attach(device)) {
      ModelInfoErrorBox(text, detail, false);
      return false;
    }
    // From here on a change of the device calls this element's InputChanged.
    AddPanelListener(device, this);
    items_.push_back(item);
    ++read;
  }
  return true;
}

// ---- lamps -----------------------------------------------------------------------

CLampPult::CLampPult(int32_t kind, LayoutObject& owner, const std::string& line) : CElementPult(kind, owner) {
  // The object's HARD_BITS decides what the line may hold: up to 1 takes plain lamps, 2 takes one
  // red and one yellow, and with more bits every item is refused.
  hardBits_ = o_base(owner.Object()).HARD_BITS;
  const int bits = hardBits_;
  const std::string text = "Неверное описание лампы для пульта ";
  const bool read = ReadItems(
      line,
      [bits](const std::string& w) { return bits <= 1 ? w == "лампа" : (bits == 2 && OneOf(w, {"желтый", "красный"})); },
      text, Detail(line));
  complete_ = read;
  if (hardBits_ > 1) complete_ = complete_ && static_cast<int>(devices_.size()) == hardBits_;
  if (hardBits_ == 2) complete_ = complete_ && Lamps(kLampRed).size() == 1 && Lamps(kLampYellow).size() == 1;
  // A failed ReadItems has already shown its box, so this one reports only lines that read well
  // but hold the wrong set of lamps.
  if (read && !complete_) ModelInfoErrorBox(text, Detail(line), false);
}

// This form has no owner object, so the bare line serves as the detail in error boxes and only
// plain lamps are accepted.
CLampPult::CLampPult(int32_t kind, const std::string& line) : CElementPult(kind) {
  complete_ = ReadItems(line, [](const std::string& w) { return w == "лампа"; },
                        "Неверное описание спец.лампы для пульта ", line);
}

void CLampPult::SetState(uint8_t s, int) {
  const bool blink = s & 0x80;
  // With fewer than two bits, bit 0 lights all the lamps together: 1 is steady and 0x81 is
  // blinking.
  if (hardBits_ < 2) {
    for (LampPultElement* l : Lamps(0)) l->Update(s & 1, blink);
    return;
  }
  // With two bits, bit 0 is yellow and bit 1 is red, so 0x82 gives a dark yellow and a blinking
  // red. Blink is masked by each lamp's own bit because a Brisal lamp told to blink does so even
  // when on is false.
  for (LampPultElement* l : Lamps(kLampYellow)) l->Update(s & 1, (s & 1) && blink);
  for (LampPultElement* l : Lamps(kLampRed)) l->Update(s & 2, (s & 2) && blink);
}

// ---- buttons ---------------------------------------------------------------------

CButtonPult::CButtonPult(int32_t kind, LayoutObject& owner, const std::string& line, bool readLine)
    : CElementPult(kind, owner) {
  // A derived class passes readLine as false when it accepts other words. It then has to call
  // ReadItems and FindTarget itself, as CButtonLampPult does.
  if (!readLine) return;
  const std::string text = "Неверное описание кнопки для пульта ";
  if (ReadItems(line, [](const std::string& w) { return w == "кнопка"; }, text, Detail(line)) &&
      devices_.size() != 1)
    ModelInfoErrorBox(text, Detail(line), false);
  FindTarget(o_base(owner.Object()).BaseName());
  if (target_ == 0) {
    const o_base object(owner.Object());
    ModelInfoErrorBox("Не найдена кнопка с указанным именем в базе объектов тренажера",
                      object.BaseName() + "(" + std::to_string(object.StationNumber()) + ")", false);
  }
}

// The button is looked up by name within the owner's station, so equal names at other stations do
// not clash. A result of 0 means not found and makes later input do nothing.
void CButtonPult::FindTarget(const std::string& name) {
  target_ = FindStationButton(name.c_str(), o_base(Object()).StationCode());
}

// Runs from the device's TellListeners. Press and release are both passed on, and only the first
// attached button counts.
void CButtonPult::InputChanged() {
  if (ButtonPultElement* b = FirstButton()) QueueButton(b->Pressed(), target_);
}

// A button without a station object: its change calls the callback with this element, which
// carries the station index. At most one item is read, and a second one is reported as an error.
CButtonFunPult::CButtonFunPult(int32_t kind, const std::string& line, int stationIndex, Callback callback)
    : CButtonPult(kind), stationIndex(stationIndex), callback_(std::move(callback)) {
  const std::string text = "Неверное описание спец.кнопки для пульта ";
  if (ReadItems(line, [](const std::string& w) { return w == "кнопка"; }, text, line, false, 1) &&
      devices_.empty())
    ModelInfoErrorBox(text, line, false);
}

void CButtonFunPult::InputChanged() {
  if (callback_) callback_(*this);
}

// The base is told not to read the line, since lamps are allowed here besides buttons. The fixed
// flag reaches the Brisal button and makes it a latching one. CSwitchButtonPult passes check as
// false and applies its own rules afterwards.
CButtonLampPult::CButtonLampPult(int32_t kind, LayoutObject& owner, const std::string& line, bool fixed, bool check)
    : CButtonPult(kind, owner, line, false) {
  const std::string text = "Неверное описание лампы-кнопки для пульта ";
  const bool read =
      ReadItems(line, [](const std::string& w) { return w == "лампа" || w == "кнопка"; }, text, Detail(line), fixed);
  // Only Tarnix lines must contain a lamp; a Brisal line may hold a button alone.
  if (check && read && kind == kPanelKindTarnix && !FirstLamp()) ModelInfoErrorBox(text, Detail(line), false);
  FindTarget(o_base(owner.Object()).BaseName());
  if (check && FirstButton() && target_ == 0)
    ModelInfoErrorBox("Для указанной кнопки на пульте нет соответствующей в тренажере ", Detail(line), true);
}

// Any non-zero state lights the lamp, so 0x80 alone blinks it. Only the first lamp is driven.
void CButtonLampPult::SetState(uint8_t s, int) {
  if (LampPultElement* l = FirstLamp()) l->Update(s != 0, s & 0x80);
}

CSwitchButtonPult::CSwitchButtonPult(int32_t kind, LayoutObject& owner, const std::string& line)
    : CButtonLampPult(kind, owner, line, false, false) {
  const o_base object(owner.Object());
  const std::string name = object.BaseName();
  mark_ = name.empty() ? 0 : name[0];
  valid_ = mark_ == '+' || mark_ == '-' || mark_ == '!';
  if (valid_) {
    // For a button named "+5" the kept name is "5" plus the object's suffix, which pairs it with
    // "-5", and the common button looked up is "!5".
    keptName_ = name.substr(1) + object.Suffix();
    if (mark_ != '!') common_ = FindStationButton(("!" + name.substr(1)).c_str(), object.StationCode());
  }
  const int lamps = LampCount();
  const bool button = FirstButton() != nullptr;
  const size_t n = devices_.size();
  // Either a single device, lamp or button, or exactly one of each.
  const bool complete = valid_ && ((n == 1) || (n == 2 && lamps == 1 && button));
  if (!complete) ModelInfoErrorBox("Неверное описание лампы-кнопки стрелки для пульта ", Detail(line), false);
  // Registered even when the line was incomplete, so that opposite buttons can find each other.
  // The list holds bare pointers.
  if (valid_) kPanelModelSlot->switchButtons.push_back(this);
}

void CSwitchButtonPult::SetState(uint8_t s, int) {
  if (LampPultElement* l = FirstLamp()) l->Update(s != 0, false);
}

// A press queues this position's own button, and a release queues the common one unless the
// opposite button is still down. With "+5" and "-5" both held, letting "+5" go queues nothing, and
// letting "-5" go after it presses "!5".
void CSwitchButtonPult::InputChanged() {
  ButtonPultElement* b = FirstButton();
  if (!b) return;
  if (b->Pressed()) {
    QueueSwitchButton(target_);
    return;
  }
  // Released while the opposite position's button of the same switch is
  // held: that button's own command stands.
  const char opposite = mark_ == '+' ? '-' : '+';
  for (CSwitchButtonPult* other : kPanelModelSlot->switchButtons) {
    // Both the mark and the kept name must match, so buttons of other switches have no say.
    if (other == this || other->mark_ != opposite || other->keptName_ != keptName_) continue;
    if (ButtonPultElement* ob = other->FirstButton(); ob && ob->Pressed()) return;
  }
  QueueSwitchButton(common_);
}

// ---- tracks and signals ------------------------------------------------------

CRailTwoBitPult::CRailTwoBitPult(int32_t kind, LayoutObject& owner, const std::string& line) : CRailPult(kind, owner) {
  ReadTwoBit(line);
}

// True only for a line that gives a usable set: at least one red lamp, at least one yellow as well
// on Tarnix, and nothing of another colour.
bool CRailTwoBitPult::ReadTwoBit(const std::string& line) {
  const std::string text = "Неверное описание 2-х битового рельсового участка для пульта";
  if (!ReadItems(line, [](const std::string& w) { return OneOf(w, {"лампа", "желтый", "красный"}); }, text,
                 Detail(line)))
    return false;
  int red = 0, yellow = 0, other = 0;
  for (PultElement* d : devices_) {
    auto* lamp = dynamic_cast<LampPultElement*>(d);
    if (!lamp) {
      ++other;
      continue;
    }
    // The plain lamp becomes red on the device itself, before counting, so that SetState finds it
    // under red.
    if (lamp->Colour() == kLampPlain) lamp->SetColour(kLampRed);
    if (lamp->Colour() == kLampRed) ++red;
    else if (lamp->Colour() == kLampYellow) ++yellow;
    else ++other;
  }
  const bool complete = red >= 1 && (Kind() != kPanelKindTarnix || yellow >= 1) && other == 0;
  if (!complete) ModelInfoErrorBox(text, Detail(line), false);
  return complete;
}

// The state is a number here, not a set of bits: 1 is red, 2 is yellow and anything else leaves
// both dark. So 0x81 blinks red and puts yellow out.
void CRailTwoBitPult::SetState(uint8_t s, int) {
  const uint8_t t = s & 0x7F;
  const bool blink = s & 0x80;
  for (LampPultElement* l : Lamps(kLampRed)) l->Update(t == 1, t == 1 && blink);
  for (LampPultElement* l : Lamps(kLampYellow)) l->Update(t == 2, t == 2 && blink);
}

// For an approach track, state 1 lights red, 2 puts both colours out, and 0 lights yellow, which
// never blinks.
void CRailApprPult::SetState(uint8_t s, int) {
  const uint8_t t = s & 0x7F;
  for (LampPultElement* l : Lamps(kLampRed)) l->Update(t == 1, s & 0x80);
  for (LampPultElement* l : Lamps(kLampYellow)) l->Update(t != 1 && t != 2, false);
}

// Exactly one plain lamp is expected. A wrong number is reported, but the element is still made.
CRailBitTarnix::CRailBitTarnix(int32_t kind, LayoutObject& owner, const std::string& line) : CRailPult(kind, owner) {
  const std::string text = "Неверное описание 1-но битового рельсового участка для Тарникса";
  if (ReadItems(line, [](const std::string& w) { return w == "лампа"; }, text, Detail(line)) && devices_.size() != 1)
    ModelInfoErrorBox(text, Detail(line), false);
}

// Only state 1 lights the lamp; state 2, which a two-bit track shows in yellow, stays dark here.
void CRailBitTarnix::SetState(uint8_t s, int) {
  for (LampPultElement* l : Lamps(0)) l->Update((s & 0x7F) == 1, s & 0x80);
}

CSemaOnePult::CSemaOnePult(int32_t kind, LayoutObject& owner, const std::string& line) : CSemaPult(kind, owner) {
  const std::string text = "Неверное описание  1-но битового светофора для Тарникса ";
  if (!ReadItems(line, [](const std::string& w) { return OneOf(w, {"зеленый", "красный", "лампа"}); }, text,
                 Detail(line)))
    return;
  bool green = false, red = false;
  for (PultElement* d : devices_)
    if (auto* lamp = dynamic_cast<LampPultElement*>(d)) {
      green = green || lamp->Colour() == kLampGreen;
      red = red || lamp->Colour() == kLampRed;
    }
  // One lamp of any accepted word is enough, while two must be a green and a red, which SetState
  // drives in opposition.
  if (!(devices_.size() == 1 || (devices_.size() == 2 && green && red))) ModelInfoErrorBox(text, Detail(line), false);
}

void CSemaOnePult::SetState(uint8_t s, int) {
  const uint8_t t = s & 0x7F;
  const bool blink = s & 0x80;
  // A single lamp is lit for any non-zero state. With a pair, state 0 lights red and any other
  // state lights green, so one of the two is always on.
  if (devices_.size() == 1) {
    if (LampPultElement* l = FirstLamp()) l->Update(t != 0, blink);
    return;
  }
  for (PultElement* d : devices_)
    if (auto* lamp = dynamic_cast<LampPultElement*>(d)) {
      if (lamp->Colour() == kLampGreen) lamp->Update(t != 0, blink);
      if (lamp->Colour() == kLampRed) lamp->Update(t == 0, blink);
    }
}

// Two lamps are required, but their colours are not checked against each other; SetState sorts out
// which lamp takes which bit.
CSemaTwoPult::CSemaTwoPult(int32_t kind, LayoutObject& owner, const std::string& line) : CSemaPult(kind, owner) {
  const std::string text = "Неверное описание  2-х битового светофора для пульта ";
  if (ReadItems(line, [](const std::string& w) { return OneOf(w, {"зеленый", "красный", "желтый"}); }, text,
                Detail(line)) &&
      devices_.size() != 2)
    ModelInfoErrorBox(text, Detail(line), false);
}

void CSemaTwoPult::SetState(uint8_t s, int) {
  const bool blink = s & 0x80;
  std::vector<LampPultElement*> first, red;
  for (PultElement* d : devices_)
    if (auto* lamp = dynamic_cast<LampPultElement*>(d)) {
      if (lamp->Colour() == kLampYellow) first.push_back(lamp);
      if (lamp->Colour() == kLampRed) red.push_back(lamp);
    }
  // Yellow takes bit 0 when there is one, and green stands in only when no yellow is attached.
  if (first.empty())
    for (PultElement* d : devices_)
      if (auto* lamp = dynamic_cast<LampPultElement*>(d); lamp && lamp->Colour() == kLampGreen) first.push_back(lamp);
  // Bits are independent, so state 3 lights both lamps and 0x81 blinks the first while red stays
  // dark.
  for (LampPultElement* l : first) l->Update(s & 1, (s & 1) && blink);
  for (LampPultElement* l : red) l->Update(s & 2, (s & 2) && blink);
}

// ---- creation -----------------------------------------------------------------

int PanelLampKindOf(std::string name, int objType, bool buttonRecord, int32_t panelKind) {
  // A trailing run of digits and "/" is cut when it holds a digit.
  size_t cut = name.size();
  while (cut > 0 && (std::isdigit(static_cast<unsigned char>(name[cut - 1])) || name[cut - 1] == '/')) --cut;
  // "wk12/3" becomes "wk", while a name that merely ends in "/" stays whole. The casts matter
  // because Cyrillic letters can be negative as plain char, which isdigit does not allow.
  if (std::any_of(name.begin() + static_cast<std::ptrdiff_t>(cut), name.end(),
                  [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
    name.resize(cut);
  // The result selects the class in CreatePanelElement: 2 a button, 3 a button with lamp, 4 its
  // fixed form, and 0 a lamp. These names win over buttonRecord.
  if (OneOf(name, {"wk", "man_can", "route_can", "РОН", "РОЧ", "ОРОН", "ОРОЧ", "hill"})) {
    if (panelKind == kPanelKindBrisal && name == "route_can") return 4;
    return 3;
  }
  if ((!name.empty() && name[0] == 'A') || objType == 22 || objType == 23 || objType == 24) return 3;
  if (name == "nabor_can") return 2;
  // A name without a rule of its own is a button exactly when the station has a button of that
  // name.
  return buttonRecord ? 2 : 0;
}

// Supplies PanelLampKindOf with the object's name and type and with whether its station has a
// button so named.
int PanelLampKind(uint32_t object, int32_t panelKind) {
  const o_base o(object);
  const std::string name = o.BaseName();
  return PanelLampKindOf(name, static_cast<unsigned char>(o.OBJTYPE),
                         FindStationButton(name.c_str(), o.StationCode()) != 0, panelKind);
}

// Empty when no profile is set, so callers have to expect a path that leads nowhere.
std::string PanelDescriptionPath() {
  char path[260] = {};
  if (ProfileFilePath().empty()) return {};
  ProfileReadPath("Файлы", "описание_пульта", "", path, sizeof path, false);
  return path;
}

void CreatePanelElement(int32_t index, int32_t kind) {
  LayoutModel& model = TheLayoutModel();
  LayoutObject* o = model.ObjectAt(index);
  if ((kind != kPanelKindTarnix && kind != kPanelKindBrisal) || !o || o->Object() == 0) return;
  const o_base object(o->Object());
  const std::string file = PanelDescriptionPath();
  ElementDescription d;
  // Without a description of its own, only an object of nature 1 is taken further, as a track for
  // the switch zones; others get no panel element.
  if (!ReadElementDescription(file, kind, object.BaseName(), object.StationNumber(), d)) {
    if (object.OBJ_NATURE == 1) CreateSwitchZoneTrack(*o, kind, file);
    return;
  }
  const int bits = object.HARD_BITS;
  std::unique_ptr<CElement> element;
  LayoutObject* into = o;
  switch (object.OBJ_NATURE) {
    case 1:
      // Approach is tested before the bit count, so an approach track gets its own element
      // whatever its HARD_BITS.
      if (object.IsTrackApproach())
        element = std::make_unique<CRailApprPult>(kind, *o, d.text);
      else if (bits == 1)
        element = std::make_unique<CRailBitTarnix>(kind, *o, d.text);
      else
        element = std::make_unique<CRailTwoBitPult>(kind, *o, d.text);
      break;
    case 2:
      if (bits == 1)
        element = std::make_unique<CSemaOnePult>(kind, *o, d.text);
      else if (bits == 2)
        element = std::make_unique<CSemaTwoPult>(kind, *o, d.text);
      else
        // A description that does not fit the signal costs its element,
        // not the program.
        ModelInfoErrorBox("неизвестный тип светофора", object.BaseName() + "=" + d.text, true);
      break;
    case 8: {
      const std::string name = object.BaseName();
      // The first character of the name decides before PanelLampKind is asked: "!", "+" and "-"
      // are switch buttons, "=" a button with lamp and "#" a plain button.
      const char first = name.empty() ? 0 : name[0];
      if (first == '!' || first == '+' || first == '-') {
        element = std::make_unique<CSwitchButtonPult>(kind, *o, d.text);
        break;
      }
      if (first == '=') {
        element = std::make_unique<CButtonLampPult>(kind, *o, d.text);
        break;
      }
      if (first == '#') {
        element = std::make_unique<CButtonPult>(kind, *o, d.text);
        break;
      }
      switch (PanelLampKind(o->Object(), kind)) {
        case 2: element = std::make_unique<CButtonPult>(kind, *o, d.text); break;
        case 3: element = std::make_unique<CButtonLampPult>(kind, *o, d.text); break;
        case 4: element = std::make_unique<CButtonLampFixPult>(kind, *o, d.text); break;
        default: {
          // The described object may stand for another one. The element is then built on and added
          // to that other object, so it follows that object's state. If it resolves to itself, to
          // 0 or to something outside the model, the lamp stays with the described object.
          const uint32_t target = ResolveObject(o->Object());
          LayoutObject* other = target != o->Object() && target != 0 ? model.ObjectAt(ObjectMemoryIndex(target)) : nullptr;
          if (!other) {
            element = std::make_unique<CLampPult>(kind, *o, d.text);
          } else if (o_base(target).IsTrackApproach()) {
            element = std::make_unique<CRailApprPult>(kind, *other, d.text);
            into = other;
          } else {
            element = std::make_unique<CLampPult>(kind, *other, d.text);
            into = other;
          }
        }
      }
      break;
    }
    default: break;
  }
  // The owner takes the element even if its constructor reported a faulty line, and it works with
  // whatever devices were attached by then.
  if (element) into->Add(std::move(element));
}

// ---- the panel-wide elements -----------------------------------------------------

class PanelModel::BellTimer : public wl::TWindow {
 public:
  BellTimer() : wl::TWindow(nullptr, "panel bell") {}
  void EvTimer(unsigned id) override {
    if (id == kBellTimerId) PanelBellTimeout();
  }
  static constexpr unsigned kBellTimerId = 1;
};

PanelModel::PanelModel() = default;
PanelModel::~PanelModel() = default;

// The bell goes first so that no timeout walks the lists being emptied. Since kind is reset too,
// PanelShutdown has to come before this: afterwards it would no longer know that a Tarnix timer
// needs stopping.
void PanelModel::Clear() {
  bell.reset();
  functionButtons.clear();
  functionLamps.clear();
  switchButtons.clear();
  switchRails.clear();
  ammeters.clear();
  clocks.clear();
  highlighted.clear();
  highlights.clear();
  kind = 0;
}

namespace {

// The switch-highlighting button: the station is marked while it is held.
void HighlightSwitches(CButtonFunPult& button) {
  // Called from CButtonFunPult::InputChanged on both press and release; the button's current state
  // tells which.
  PanelModel& panel = *kPanelModelSlot;
  ButtonPultElement* b = button.FirstButton();
  if (!b) return;
  const bool pressed = b->Pressed();
  if (pressed)
    panel.highlighted.insert(button.stationIndex);
  else
    panel.highlighted.erase(button.stationIndex);
  // The station picture's switches without position are shown marked while
  // the button is held, and drawn again when it is let go.
  const std::vector<StationRecord>& stations = StationTable();
  // The index counts from 0, one below the number in the section name, and is checked against the
  // table before use.
  if (button.stationIndex >= 0 && static_cast<size_t>(button.stationIndex) < stations.size())
    ShowPositionlessSwitches(pressed, stations[static_cast<size_t>(button.stationIndex)]);
  const int32_t second = SimSecond();
  panel.highlights.push_back({button.stationIndex, pressed, second});
  const time_t t = second;
  std::tm local{};
  localtime_r(&t, &local);
  DebugTrace().PrintFmt("Пульт: подсветка стрелок станции %d %s в %02d:%02d:%02d", button.stationIndex + 1,
                        pressed ? "нажата" : "отпущена", local.tm_hour, local.tm_min, local.tm_sec);
}

}  // namespace

void BuildPanelModel(int32_t kind) {
  PanelModel& panel = *kPanelModelSlot;
  // Kept even for a kind that is not handled below, because PanelShutdown reads it to decide what
  // to stop.
  panel.kind = kind;
  if (kind != kPanelKindTarnix && kind != kPanelKindBrisal) return;
  const std::string file = PanelDescriptionPath();
  qz_ini::IniText ini;
  // u8path expects UTF-8, so the path from the profile is converted first; otherwise Cyrillic
  // folder names would not open.
  const bool loaded = ini.Load(std::filesystem::u8path(AnsiToUtf8(file)));
  const int stations = StationCount();
  // Sections count stations from 1. Lamps, ammeters and clocks keep that number, while the
  // highlighting button gets n - 1. If the file did not load the loop is skipped, but the receiver
  // and timer are still set up.
  for (int n = 1; loaded && n <= stations; ++n) {
    const std::string section = "пульт" + std::to_string(n);
    if (const auto line = ini.Value(section, "подсветка_стрелок"))
      panel.functionButtons.push_back(std::make_unique<CButtonFunPult>(kind, *line, n - 1, HighlightSwitches));
    static constexpr const char* kLampKeys[2] = {"ooc_bell", "ЗвонокОповещения"};
    // The position in kLampKeys becomes lampKey, so SetPanelFunctionLamp and PanelBellTimeout
    // depend on the order of these names.
    for (int key = 0; key < 2; ++key)
      if (const auto line = ini.Value(section, kLampKeys[key]))
        panel.functionLamps.push_back(std::make_unique<CLampFunPult>(kind, *line, key, n));
    if (ReadPanelSection(file, std::to_string(n) + ":амперметр"))
      panel.ammeters.push_back(std::make_unique<PanelAmmeter>(kind, file, n));
    if (ReadPanelSection(file, std::to_string(n) + ":часы"))
      panel.clocks.push_back(std::make_unique<PanelClock>(kind, file, n));
  }
  CheckSwitchButtons();
  InstallPanelReceiver();
  // Tarnix modules have to be polled, here every 500 ms. Brisal sensors report by themselves
  // through BrisalSensorInput and need no timer.
  if (kind == kPanelKindTarnix) TarnixStartTimer(500);
}

void SetPanelFunctionLamp(int station, int lampKey, bool on) {
  PanelModel& panel = *kPanelModelSlot;
  for (auto& lamp : panel.functionLamps)
    if (lamp->lampKey == lampKey && lamp->station == station) lamp->SetState(on ? 1 : 0, 0);
  // Lamp key 1 is put out again by the timer after 1000 ms, while key 0 stays lit until it is
  // switched off. One timer serves all stations.
  if (lampKey != 1 || !on) return;
  if (!panel.bell) {
    panel.bell = std::make_unique<PanelModel::BellTimer>();
    if (!panel.bell->Create()) {
      panel.bell.reset();
      return;
    }
  }
  panel.bell->SetTimer(PanelModel::BellTimer::kBellTimerId, 1000);
}

// Puts out the key 1 lamps of every station, whichever one set the timer. Killing the timer makes
// it fire once per start, and the window is kept for next time.
void PanelBellTimeout() {
  PanelModel& panel = *kPanelModelSlot;
  for (auto& lamp : panel.functionLamps)
    if (lamp->lampKey == 1) lamp->SetState(0, 0);
  if (panel.bell) panel.bell->KillTimer(PanelModel::BellTimer::kBellTimerId);
}

// The bell is dropped first so no timeout can interfere, and the lamps are put out while their
// elements still exist.
void PanelShutdown() {
  PanelModel& panel = *kPanelModelSlot;
  const int32_t kind = panel.kind;
  panel.bell.reset();
  panel.functionButtons.clear();
  for (auto& lamp : panel.functionLamps) lamp->SetState(0, 0);
  panel.functionLamps.clear();
  // Brisal lamps have sent their off commands already, inside SetState. Tarnix lamps have only
  // changed their module images, which still need sending.
  if (kind != kPanelKindTarnix) return;
  TarnixStopTimer();
  // The tick that normally sends changed images is stopped by now, so the dark lamps reach the
  // panel through this call.
  TarnixSendChangedOutputs();
  // The last frames leave before the channel set stops its threads.
  UartWaitWhileSending(kPanelProtocol, 600);
}
