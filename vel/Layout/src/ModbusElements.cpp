/*
 * Builds signals, switches, buttons and rails of the layout from description lines and ties them
 * to Modbus elements. Each constructor sets listener_, has the line split into items, looks up or
 * creates the matching devices and logs an error if any is missing. Signals and switches then send
 * their state to the devices, while rails are also entered in a map by object number. The devices
 * belong to the controller, which can go first, so an element asks whether they still exist before
 * it detaches.
 */
#include "Layout/ModbusElements.h"

#include "Layout/LayoutHardware.h"
#include "Layout/Modbus.h"
#include "Layout/PanelDevices.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"

namespace {

// Rails of each layout object, by object number. The pointers are borrowed from the controller,
// which is why ClearModbusController empties the map first.
struct RailMap {
  std::map<uint32_t, std::vector<ModbusRail*>> rails;
};
constinit const GameSlot<RailMap> kModbusRailMapSlot("modbus rail map");

struct Table {
  int aspect;
  std::vector<uint8_t> bytes;
};
// The first row of an aspect counts.
const Table kTableA[] = {{4, {0x04}}, {8, {0x04}}, {1, {0x10}}, {9, {0x08}}, {6, {0x08}}, {0, {0x01}}};
// Five bytes for each aspect, as ModbusLightPole::Set refuses fewer. Aspects 0 and 2 share their
// bytes.
const Table kTableB[] = {
    {1, {21, 21, 21, 0, 21}}, {0, {21, 21, 0, 21, 21}}, {2, {21, 21, 0, 21, 21}}, {129, {23, 21, 21, 21, 21}}};

template <size_t N>
std::vector<uint8_t> Lookup(const Table (&table)[N], int aspect) {
  for (const Table& row : table)
    if (row.aspect == aspect) return row.bytes;
  // An aspect without a row gives an empty vector, which the light and lamp devices refuse, so
  // they go on showing what they showed before.
  return {};
}

// A number above 255 becomes 0, which ModbusDeviceOfItem rejects as below 2. Passed on as it is,
// 258 would be cut to module 2 by the later cast to a byte.
int Module(const uint32_t (&numbers)[3]) { return numbers[0] > 255 ? 0 : static_cast<int>(numbers[0]); }

// The items of a description line, read for the panel kind.
std::vector<PanelItem> Items(const std::string& line, int32_t panelKind) {
  std::vector<PanelItem> items;
  // NextPanelItem moves this position forward through the line; reading stops at the first failure
  // or after 16 items.
  size_t at = 0;
  PanelItem item;
  while (items.size() < 16 && NextPanelItem(line, at, panelKind, item)) items.push_back(item);
  return items;
}

}  // namespace

std::map<uint32_t, std::vector<ModbusRail*>>& ModbusRailMap() { return kModbusRailMapSlot->rails; }

// The controller may have been cleared before this element goes, so each device is checked before
// it is touched.
CElementA::~CElementA() {
  for (ModbusElem* d : devices_)
    if (ModbusElementAlive(d)) d->RemoveListener(listener_);
}

// A null device is remembered in missing_ instead of being stored, so the list holds real devices
// only and CheckDevices can still report the gap. A device named twice is kept once.
void CElementA::AddDevice(ModbusElem* device) {
  if (device == nullptr) {
    missing_ = true;
    return;
  }
  for (ModbusElem* d : devices_)
    if (d == device) return;
  devices_.push_back(device);
  AddModbusListener(device, listener_);
}

// Called at the end of each constructor. It only logs; the element stays usable with the devices
// it did get.
void CElementA::CheckDevices(const std::string& line) const {
  if (devices_.empty() || missing_)
    LogError("Для объекта в modelinfo.ini указаны недействующие элементы макета/пульта.\n%s", line.c_str());
}

ModbusElem* ModbusDeviceOfItem(const std::string& word, const uint32_t (&numbers)[3], int parts, int32_t kind,
                               int32_t panelKind) {
  // The numbers the word needs: module and register for a light, the
  // module for a light pole, all three for the others.
  const int needs = word == "светофор" ? 3 : word == "стойка" ? 2 : 4;
  // One panel kind is taken whatever the count of parts, the other only with enough of them. The
  // count includes the word itself: a light needs 3, its word and two numbers.
  if (panelKind != kPanelKindBrisal && !(panelKind == kPanelKindTarnix && parts >= needs)) return nullptr;
  const int module = Module(numbers);
  ModbusContr* c = CurrentModbusController();
  // Only numbers that fit a byte go on. The check covers all three, even those the word doesn't
  // use.
  if (c == nullptr || module < 2 || numbers[1] > 255 || numbers[2] > 255) return nullptr;
  if (kind == kModbusLightPole) return GetModbusElementOfKind(module, kModbusLightPole);
  const uint8_t reg = static_cast<uint8_t>(numbers[1]);
  // Lights and rails fill a register of their own and have no bit. A "лампа" with the numbers 5,
  // 129, 3 asks for module 5, register 129, bit 3.
  const uint8_t bit = kind == kModbusLightSimple || kind == kModbusRail ? kModbusWholeRegister : static_cast<uint8_t>(numbers[2]);
  return c->GetElement(static_cast<uint8_t>(module), reg, bit, kind);
}

std::vector<uint8_t> ModbusSignalData(int32_t deviceKind, int aspect) {
  if (deviceKind == kModbusLightSimple || deviceKind == kModbusLamp) return Lookup(kTableA, aspect);
  if (deviceKind == kModbusLightPole) return Lookup(kTableB, aspect);
  return {};
}

// ---- signals --------------------------------------------------------------------------------

CSemaA::CSemaA(LayoutObject& owner, const std::string& description, int32_t panelKind)
    : CSemaElement(owner, description, 2) {
  // Set before the first AddDevice, which registers this pointer with the device; the other
  // constructors follow the same order.
  listener_ = this;
  // Only the first item counts for a signal, and its word decides the kind of device.
  const std::vector<PanelItem> items = Items(description, panelKind);
  if (!items.empty()) {
    const PanelItem& item = items.front();
    if (item.word == "светофор")
      AddDevice(ModbusDeviceOfItem(item.word, item.numbers, item.parts, kModbusLightSimple, panelKind));
    else if (item.word == "стойка")
      AddDevice(ModbusDeviceOfItem(item.word, item.numbers, item.parts, kModbusLightPole, panelKind));
    else if (item.word == "лампа")
      AddDevice(ModbusDeviceOfItem(item.word, item.numbers, item.parts, kModbusLamp, panelKind));
  }
  CheckDevices(description);
}

// The aspect is updated first, because the bytes for the device are looked up from the new
// Aspect(). The previous element is told even when this signal has no device.
void CSemaA::SetState(uint8_t state, int extra) {
  UpdateAspect(state);
  if (!Devices().empty()) {
    ModbusElem* device = Devices().front();
    device->Set(ModbusSignalData(device->Kind(), Aspect()));
  }
  TellPrevious(extra);
}

// ---- switches ------------------------------------------------------------------------------

CSwitchA::CSwitchA(LayoutObject& owner, const std::string& description, int32_t panelKind) : CElement(2, owner) {
  listener_ = this;
  const std::vector<PanelItem> items = Items(description, panelKind);
  if (!items.empty() && (items[0].word == "стрелка" || items[0].word == "стрелка-")) {
    inverted_ = items[0].word == "стрелка-";
    AddDevice(ModbusDeviceOfItem(items[0].word, items[0].numbers, items[0].parts, kModbusSwitch, panelKind));
  } else {
    // Buttons and lamps of the two positions, each read only when the
    // one before it matched.
    const struct {
      const char* word;
      int32_t kind;
    } order[] = {{"кнопка+", kModbusButton}, {"лампа+", kModbusLamp}, {"кнопка-", kModbusButton}, {"лампа-", kModbusLamp}};
    for (size_t i = 0; i < 4 && i < items.size(); ++i) {
      if (items[i].word != order[i].word) break;
      AddDevice(ModbusDeviceOfItem(items[i].word, items[i].numbers, items[i].parts, order[i].kind, panelKind));
    }
  }
  CheckDevices(description);
}

// Sends the position only to switch drives; a switch described by buttons and lamps moves nothing
// here. An inverted one swaps the two positions, so state 1 is sent as 2, and other states pass
// unchanged for the drive to refuse. Each drive holds the caller for its 200 ms pulse.
void CSwitchA::SetState(uint8_t state, int) {
  uint8_t drive = state;
  if (inverted_ && (state == 1 || state == 2)) drive = state == 1 ? 2 : 1;
  for (ModbusElem* device : Devices())
    if (device->Kind() == kModbusSwitch) device->Set({drive});
}

// ---- buttons and rails -----------------------------------------------------------------

CButtonA::CButtonA(LayoutObject& owner, const std::string& description, int32_t panelKind) : CElement(2, owner) {
  listener_ = this;
  const std::vector<PanelItem> items = Items(description, panelKind);
  if (!items.empty() && items[0].word == "кнопка")
    AddDevice(ModbusDeviceOfItem(items[0].word, items[0].numbers, items[0].parts, kModbusButton, panelKind));
  CheckDevices(description);
}

// Removes this object's entry, so the map doesn't outlive the element. Detaching from the rails
// themselves is left to CElementA's destructor.
CRailA::~CRailA() {
  auto at = ModbusRailMap().find(Object());
  if (at != ModbusRailMap().end()) ModbusRailMap().erase(at);
}

CRailA::CRailA(LayoutObject& owner, const std::string& description, int station)
    : CWayElement(owner, description, station, 2) {
  listener_ = this;
  // Creates the entry even if no rail is found. The reference stays valid while other objects are
  // added, as a std::map doesn't move its values.
  std::vector<ModbusRail*>& rails = ModbusRailMap()[owner.Object()];
  ModbusContr* c = CurrentModbusController();
  // As for the other items: only with a panel kind that reads them.
  const int32_t panelKind = layout_hardware_kind(kLayoutQueryPanel);
  const bool usable = panelKind == kPanelKindTarnix || panelKind == kPanelKindBrisal;
  for (const LayoutSensor& s : Sensors()) {
    // Splits a sensor number into module and register, the reverse of ModbusRail::SensorId: 259
    // gives module 2 and register 4. Numbers below 256 would give module 1, which is refused.
    const int board = s.id / 256 + 1, number = s.id % 256 + 1;
    ModbusElem* device = usable && c != nullptr && board >= 2 && board <= 255 && number <= 255
                             ? c->GetElement(static_cast<uint8_t>(board), static_cast<uint8_t>(number), kModbusWholeRegister,
                                             kModbusRail)
                             : nullptr;
    // A null is passed on deliberately, as it marks the description as faulty for CheckDevices.
    AddDevice(device);
    if (auto* rail = dynamic_cast<ModbusRail*>(device)) rails.push_back(rail);
  }
  CheckDevices(description);
}

// Exactly one nature is expected: 1 rail, 2 signal, 4 switch, 8 button. A combination such as 3
// gives null, and so does a switch for an owner that already has kind 2.
std::unique_ptr<CElement> CreateModbusLayoutElement(LayoutObject& owner, int nature, const std::string& description,
                                                    int station) {
  const int32_t panelKind = layout_hardware_kind(kLayoutQueryPanel);
  switch (nature) {
    case 1:
      return std::make_unique<CRailA>(owner, description, station);
    case 2:
      return std::make_unique<CSemaA>(owner, description, panelKind);
    case 4:
      if (owner.HasKind(2)) return nullptr;
      return std::make_unique<CSwitchA>(owner, description, panelKind);
    case 8:
      return std::make_unique<CButtonA>(owner, description, panelKind);
    default:
      return nullptr;
  }
}
