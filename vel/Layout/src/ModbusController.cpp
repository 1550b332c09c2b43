/*
 * Models the Modbus controller, its modules and their elements, and keeps them in step with the
 * hardware. A GetElement call finds a module by address or makes, sets up and, if it is polled,
 * enrols it; the element returned then writes registers in Set. A timer calls ModbusPollTick,
 * which reads each polled module into its image and lets the elements take their state from it,
 * and rails tell their listeners when occupancy changes. The controller owns the modules and they
 * own their elements; all other pointers are borrowed. The controller must exist before a module
 * is made, because setup writes already use its address.
 */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "Layout/LayoutElements.h"
#include "Layout/Modbus.h"
#include "Layout/ModbusElements.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "wl/window.h"

namespace {

// Timer id checked by PollTimer; JoinPoll starts it and both teardown paths kill it.
constexpr unsigned kPollTimerId = 1;
constexpr unsigned kPollMs = 500;
// The modules' mode register: 0 before a panel's or switch module's
// writes, 1 before a light's or rail's.
constexpr uint8_t kModeRegister = 81;
// Three registers from 146 on take one direction byte for each panel or switch register. The
// button module sets its element bits to 1 there, the lamp and switch modules clear theirs to 0.
constexpr uint8_t kDirectionsRegister = 146;
constexpr uint8_t kPanelFirstRegister = 128;
constexpr uint8_t kSwitchFirstRegister = 137;
constexpr uint8_t kSwitchDirectionRegister = 139;
constexpr uint8_t kLightPoleRegister = 8;
// A rail module's image has 28 bytes for six rails: direction at 0-5, state at 6-11, current at
// 16-21 and peak current at 22-27. Bytes 12-15 are read but not used here.
constexpr size_t kRailImage = 28, kRails = 6;
constexpr int kSwitchPulseMs = 200;

class PollTimer : public wl::TWindow {
 public:
  PollTimer() : wl::TWindow(nullptr, "modbus poll") {}
  void EvTimer(unsigned id) override {
    if (id == kPollTimerId) ModbusPollTick();
  }
};

struct ModbusState {
  // The timer ends before the modules it polls.
  std::unique_ptr<ModbusContr> controller;
  // Borrowed pointers into the controller's modules, so the list must be emptied before the
  // controller goes.
  std::vector<ModbusModul*> polled;
  std::unique_ptr<PollTimer> timer;
  ~ModbusState() {
    if (timer) timer->KillTimer(kPollTimerId);
    timer.reset();
    polled.clear();
    controller.reset();
  }
};
constinit const GameSlot<ModbusState> kModbusSlot("modbus controller");

bool Tracing() { return !ProfileFilePath().empty() && ProfileReadBool("отладка", "loconet_распечатка", false); }

// The first polled module starts the timer. If its window can't be created, the timer is dropped
// again, so ModbusPollRunning reports false and the next polled module makes a new attempt; the
// modules already listed are then polled too.
void JoinPoll(ModbusModul* module) {
  ModbusState& state = *kModbusSlot;
  state.polled.push_back(module);
  if (state.timer) return;
  state.timer = std::make_unique<PollTimer>();
  if (!state.timer->Create()) {
    state.timer.reset();
    return;
  }
  state.timer->SetTimer(kPollTimerId, kPollMs);
}

// The bit of a panel or switch element in its module's 3-byte image.
uint8_t Mask(uint8_t bit) { return static_cast<uint8_t>(1u << (bit & 7)); }

// ---- elements -----------------------------------------------------------------------------

class ModbusLightSimple : public ModbusElem {
 public:
  ModbusLightSimple(ModbusModul* m, uint8_t reg) : ModbusElem(m, kModbusLightSimple, reg, kModbusWholeRegister, 1) {}
  // Only the first byte is used. The mode register has to be 1 before the value is written, so the
  // order of the two writes matters.
  bool Set(const std::vector<uint8_t>& bytes) override {
    if (bytes.empty()) return false;
    Module().Write(kModeRegister, {1});
    return ModbusModul::WriteI2C(Module(), bytes.data(), Register(), 1) == 0;
  }
};

class ModbusLightPole : public ModbusElem {
 public:
  explicit ModbusLightPole(ModbusModul* m) : ModbusElem(m, kModbusLightPole, kLightPoleRegister, kModbusWholeRegister, 5) {}
  // Five registers, 8 to 12, are written in one go. A longer vector is accepted and its tail
  // ignored; a shorter one is refused before anything is sent.
  bool Set(const std::vector<uint8_t>& bytes) override {
    if (bytes.size() < 5) return false;
    Module().Write(kModeRegister, {1});
    return ModbusModul::WriteI2C(Module(), bytes.data(), kLightPoleRegister, 5) == 0;
  }
};

class ModbusLamp : public ModbusElem {
 public:
  ModbusLamp(ModbusModul* m, uint8_t reg, uint8_t bit) : ModbusElem(m, kModbusLamp, reg, bit, 1) {}
  // The 17 lamps of a module share its 3-byte image, so changing one lamp changes its bit there
  // and sends all three bytes, which keeps the others as they were. Lamp 129 bit 3 switched on
  // sets image[1] |= 0x08. The module's SetUp has already put the mode register to 0.
  bool Set(const std::vector<uint8_t>& bytes) override {
    if (bytes.empty()) return false;
    const uint8_t value = bytes[0] != 0 ? 1 : 0;
    // No bus traffic when nothing changes. That holds because SetUp sends the zeroed image,
    // matching the elements' initial state of 0.
    if (value == state_[0]) return true;
    state_[0] = value;
    std::vector<uint8_t>& image = Module().Image();
    uint8_t& byte = image[Register() - kPanelFirstRegister];
    byte = value ? (byte | Mask(Bit())) : (byte & ~Mask(Bit()));
    ModbusModul::WriteI2C(Module(), image.data(), kPanelFirstRegister, 3);
    return true;
  }
};

class ModbusButton : public ModbusElem {
 public:
  ModbusButton(ModbusModul* m, uint8_t reg, uint8_t bit) : ModbusElem(m, kModbusButton, reg, bit, 1) {}
  bool Set(const std::vector<uint8_t>&) override { return false; }
  // Takes the button's bit from the module image, so Poll has to run first; ModbusPollTick and the
  // service command keep that order.
  void Update() override {
    state_[0] = (Module().Image()[Register() - kPanelFirstRegister] & Mask(Bit())) != 0 ? 1 : 0;
  }
};

class ModbusSwitch : public ModbusElem {
 public:
  ModbusSwitch(ModbusModul* m, uint8_t reg, uint8_t bit) : ModbusElem(m, kModbusSwitch, reg, bit, 1) {}
  // Takes one byte, 1 or 2, and pulses one coil. For register 138 bit 3 with value 1: 139 gets
  // 0x04, then 137-139 get 00 08 04, and after 200 ms 00 00 00. Both writes of three registers
  // also put the module's other coil bits to 0.
  bool Set(const std::vector<uint8_t>& bytes) override {
    if (bytes.size() != 1 || (bytes[0] != 1 && bytes[0] != 2)) return false;
    uint8_t image[3] = {0, 0, 0};
    // The direction sits in bit 2 of register 139, just above the two coil bits this register has
    // for elements.
    image[2] = bytes[0] == 1 ? 0x04 : 0x00;
    Module().Write(kModeRegister, {0});
    // The direction goes out alone first, so that it is set before the coil gets power.
    bool ok = ModbusModul::WriteI2C(Module(), &image[2], kSwitchDirectionRegister, 1) == 0;
    // ORed in, because a coil on register 139 shares its byte with the direction: bit 1 with value
    // 1 gives 0x06.
    image[Register() - kSwitchFirstRegister] |= Mask(Bit());
    ok = ModbusModul::WriteI2C(Module(), image, kSwitchFirstRegister, 3) == 0 && ok;
    // The coil's pulse: the GUI thread waits, as the drive needs.
    std::this_thread::sleep_for(std::chrono::milliseconds(kSwitchPulseMs));
    std::memset(image, 0, sizeof image);
    // The write stands left of && so that it runs even when an earlier one failed; the other way
    // round the coil could stay powered.
    ok = ModbusModul::WriteI2C(Module(), image, kSwitchFirstRegister, 3) == 0 && ok;
    // Tells whether the last pulse went through, not which way the switch lies: 1 for success,
    // 0xFF for a failed write.
    state_[0] = ok ? 1 : 0xFF;
    return ok;
  }
};

// ---- modules ------------------------------------------------------------------------------

// A panel's module: 17 elements on 128 bits 0-5, 129 bits 0-7, 130 bits 0-2,
// with a 3-byte image.
class PanelModul : public ModbusModul {
 public:
  PanelModul(ModbusContr* c, int32_t kind, uint8_t address) : ModbusModul(c, kind, address, 3) {}

 protected:
  template <typename Element>
  void AddPanelElements() {
    // Bits in use for each register, 6 + 8 + 3 = 17 elements.
    const int bits[3] = {6, 8, 3};
    for (int r = 0; r < 3; ++r)
      for (int b = 0; b < bits[r]; ++b)
        AddElement(std::make_unique<Element>(this, static_cast<uint8_t>(kPanelFirstRegister + r), static_cast<uint8_t>(b)));
  }
};

class ModbusButtonModul : public PanelModul {
 public:
  ModbusButtonModul(ModbusContr* c, uint8_t address) : PanelModul(c, kModbusButtonModul, address) {
    AddPanelElements<ModbusButton>();
  }
  void SetUp() override {
    Write(kModeRegister, {0});
    // 0x3F covers the six buttons of register 128; the other two registers are set whole.
    Write(kDirectionsRegister, {0x3F, 0xFF, 0xFF});
  }
  bool Polled() const override { return true; }
  void Poll() override {
    // Filled with ones before each read, so bytes the read doesn't deliver count as 0xFF and not
    // as values from the previous tick.
    image_.assign(3, 0xFF);
    Write(kModeRegister, {0});
    ReadI2C(*this, image_.data(), kPanelFirstRegister, 3);
  }
};

class ModbusLampModul : public PanelModul {
 public:
  ModbusLampModul(ModbusContr* c, uint8_t address) : PanelModul(c, kModbusLampModul, address) {
    AddPanelElements<ModbusLamp>();
  }
  void SetUp() override {
    Write(kModeRegister, {0});
    // 0xF8 leaves bits 0-2 at 0 for the three lamps of register 130.
    Write(kDirectionsRegister, {0x00, 0x00, 0xF8});
    // Sends the still zeroed image, so the lamps start dark as their elements believe.
    WriteI2C(*this, image_.data(), kPanelFirstRegister, 3);
  }
};

class ModbusSwitchModul : public ModbusModul {
 public:
  ModbusSwitchModul(ModbusContr* c, uint8_t address) : ModbusModul(c, kModbusSwitchModul, address, 0) {
    // 6 + 8 + 2 = 16 switches. The module's image is empty because ModbusSwitch builds its own
    // three bytes for each pulse.
    const int bits[3] = {6, 8, 2};
    for (int r = 0; r < 3; ++r)
      for (int b = 0; b < bits[r]; ++b)
        AddElement(std::make_unique<ModbusSwitch>(this, static_cast<uint8_t>(kSwitchFirstRegister + r), static_cast<uint8_t>(b)));
  }
  void SetUp() override {
    Write(kModeRegister, {0});
    Write(kDirectionsRegister, {0x00, 0x00, 0x00});
  }
};

class ModbusRailModul : public ModbusModul {
 public:
  ModbusRailModul(ModbusContr* c, uint8_t address) : ModbusModul(c, kModbusRailModul, address, kRailImage) {
    // Rails are added in register order; Poll relies on Elements()[r] being rail r.
    for (size_t r = 0; r < kRails; ++r) AddElement(std::make_unique<ModbusRail>(this, static_cast<uint8_t>(r)));
  }
  void SetUp() override { Reset(); }
  // Zeroes all 28 registers, which takes the voltage off the rails and clears their state bytes.
  // The commanded_ value of a rail is not touched.
  void Reset() {
    Write(kModeRegister, {1});
    const uint8_t zeros[kRailImage] = {};
    WriteI2C(*this, zeros, 0, kRailImage);
  }
  bool Polled() const override { return true; }
  // Reads the image and deals with short circuits, marked by bit 7 of a state byte. All six state
  // registers are then cleared, and each shorted rail gets its last commanded direction again.
  // With image[8] = 0x81 and rail 2 commanded to 0x81, register 2 is written with 0x81 once more.
  // A short that persists is handled the same way at every poll.
  void Poll() override {
    Write(kModeRegister, {1});
    ReadI2C(*this, image_.data(), 0, kRailImage);
    bool shorted = false;
    for (size_t r = 0; r < kRails; ++r) shorted = shorted || (image_[kRails + r] & 0x80) != 0;
    if (!shorted) return;
    const uint8_t zeros[kRails] = {};
    WriteI2C(*this, zeros, kRails, kRails);
    for (size_t r = 0; r < kRails; ++r) {
      if ((image_[kRails + r] & 0x80) == 0) continue;
      auto* rail = static_cast<ModbusRail*>(Elements()[r].get());
      // A rail commanded to 0 has no voltage to restore.
      if (rail->CommandedDirection() == 0) continue;
      rail->Set({rail->CommandedDirection()});
      char text[64];
      std::snprintf(text, sizeof text, " повтор %d = %s  ", static_cast<int>(r),
                    ModbusRailDirectionName(rail->CommandedDirection()));
      rail->TraceEntry(text);
    }
  }
};

class ModbusLightModul : public ModbusModul {
 public:
  ModbusLightModul(ModbusContr* c, uint8_t address) : ModbusModul(c, kModbusLightModul, address, 0) {
    // Registers 0-7 are eight single lights, and the pole at register 8 takes five bytes after
    // them.
    for (uint8_t r = 0; r < 8; ++r) AddElement(std::make_unique<ModbusLightSimple>(this, r));
    AddElement(std::make_unique<ModbusLightPole>(this));
  }
};

// ---- controllers --------------------------------------------------------------------------

class ModbusPult : public ModbusContr {
 public:
  explicit ModbusPult(uint8_t address) : ModbusContr(address, "пульт") {}
  int Kind() const override { return 1; }
  // Asking for an element can create its module: an unknown address with a lamp or button kind
  // makes one, writes its setup registers and, for buttons, starts polling it. The address keeps
  // that kind from then on, so a later request for the other kind gets null. Kind 0 accepts
  // whatever module is already there.
  ModbusElem* GetElement(uint8_t module, uint8_t reg, uint8_t bit, int32_t kind) override {
    ModbusModul* m = FindModule(module);
    if (m == nullptr) {
      if (kind != kModbusLamp && kind != kModbusButton) return nullptr;
      // The element kind is passed as a module kind and compared with one below, so the lamp and
      // button constants of both sets must stay equal.
      m = MakeModule(kind, module);
    }
    if (kind != 0 && kind != m->Kind()) return nullptr;
    return m->FindElement(reg, bit);
  }
};

class ModbusMaket : public ModbusContr {
 public:
  explicit ModbusMaket(uint8_t address) : ModbusContr(address, "макет") {}
  int Kind() const override { return 2; }
  // Works like the panel's version for the layout's own kinds. Kind 0 finds nothing here, since it
  // matches neither branch of the final check.
  ModbusElem* GetElement(uint8_t module, uint8_t reg, uint8_t bit, int32_t kind) override {
    ModbusModul* m = FindModule(module);
    if (m == nullptr) {
      if (kind < 1 || kind > 4) return nullptr;
      // A pole has no module of its own; it lives in a light module beside the eight single
      // lights.
      m = MakeModule(kind == kModbusLightPole ? kModbusLightModul : kind, module);
    }
    // A light module answers for both light kinds, and FindElement looks only at register and bit.
    // A request for a single light at register 8 therefore returns the pole, which
    // GetModbusElementOfKind uses.
    const bool answers = m->Kind() == kModbusLightModul ? (kind == kModbusLightSimple || kind == kModbusLightPole)
                                                        : kind == m->Kind();
    return answers ? m->FindElement(reg, bit) : nullptr;
  }
};

}  // namespace

// ---- ModbusElem ---------------------------------------------------------------------------

ModbusElem::ModbusElem(ModbusModul* module, int32_t kind, uint8_t reg, uint8_t bit, size_t stateSize)
    : state_(stateSize, 0), module_(module), kind_(kind), register_(reg), bit_(bit) {
  if (module == nullptr) SystemFailureText("Создание ModbusElem без модуля");
}

// Null and repeated listeners are dropped, so an element is told once for each change however
// often it was added.
void ModbusElem::AddListener(CElement* element) {
  if (element == nullptr) return;
  for (CElement* e : listeners_)
    if (e == element) return;
  listeners_.push_back(element);
}

void ModbusElem::RemoveListener(CElement* element) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), element), listeners_.end());
}

// Writes one line when tracing is switched on in the profile: the time in UTC, the text and the
// object number of the first listener, or 0 without listeners. The file is flushed each time, and
// a line beyond 255 bytes is cut.
void ModbusElem::TraceEntry(const std::string& text) const {
  if (!Tracing()) return;
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char clock[16];
  std::strftime(clock, sizeof clock, "%H:%M:%S", &utc);
  const uint32_t object = listeners_.empty() ? 0 : listeners_.front()->Object();
  char line[256];
  std::snprintf(line, sizeof line, "%s (объект 0x%X)", (std::string(clock) + text).c_str(), object);
  DebugTrace().Print(line);
  DebugTrace().Flush();
}

const char* ModbusRailDirectionName(uint8_t direction) {
  switch (direction) {
    case 0:
      return "0";
    case 1:
      return "+12";
    case 0x81:
      return "-12";
    default:
      return "ERR";
  }
}

ModbusRail::ModbusRail(ModbusModul* module, uint8_t reg) : ModbusElem(module, kModbusRail, reg, kModbusWholeRegister, 4) {}

// Writes the raw byte without setting the mode register, which the module's SetUp and Poll leave
// at 1. It doesn't record the byte as commanded; SetDirection does that.
bool ModbusRail::Set(const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return false;
  ModbusModul::WriteI2C(Module(), bytes.data(), Register(), 1);
  return true;
}

// Only the sign counts: 5 gives 1, 0 gives 0, and -3 gives 0x81. The value is kept in commanded_
// because Poll sends it again after a short circuit.
void ModbusRail::SetDirection(int value) {
  commanded_ = value > 0 ? 1 : value == 0 ? 0 : 0x81;
  Set({commanded_});
  char text[64];
  std::snprintf(text, sizeof text, " на рельс %d -> %s ", Register(), ModbusRailDirectionName(commanded_));
  TraceEntry(text);
}

// Must stay the inverse of the split in CRailA's constructor. Module 2, register 4 gives 1 * 256 +
// 3 = 259, and 259 splits back into 259 / 256 + 1 = 2 and 259 % 256 + 1 = 4. The mask keeps the
// lower part within the module's 256 numbers.
uint16_t ModbusRail::SensorId() const {
  return static_cast<uint16_t>(((Module().Address() - 1) * 256) + ((Register() - 1) & 0xFF));
}

bool ModbusRail::Occupied() const { return state_[2] > kModbusRailOccupiedAbove; }

// Copies this rail's four bytes from the image and reports only a change between free and
// occupied. A rail without listeners is skipped and keeps its old state.
void ModbusRail::Update() {
  if (Listeners().empty()) return;
  const std::vector<uint8_t>& image = Module().Image();
  // Taken before state_ is overwritten, because Occupied reads state_[2], the current.
  const bool was = Occupied();
  const size_t r = Register();
  // Keeps the largest index, 22 + r, inside the 28-byte image.
  if (r >= kRails) return;
  state_ = {image[r], image[kRails + r], image[16 + r], image[22 + r]};
  const bool now = Occupied();
  if (now == was) return;
  for (CElement* listener : Listeners()) listener->SensorChanged(SensorId(), now);
  char text[64];
  std::snprintf(text, sizeof text, " Cенсор %d <- %s(0x%X) ", static_cast<int>(r), now ? "занят" : "свободен", state_[2]);
  TraceEntry(text);
}

// ---- ModbusModul --------------------------------------------------------------------------

ModbusModul::ModbusModul(ModbusContr* controller, int32_t kind, uint8_t address, size_t imageSize)
    : image_(imageSize, 0), controller_(controller), kind_(kind), address_(address) {}

uint16_t ModbusModul::Write(uint8_t reg, std::initializer_list<uint8_t> bytes) const {
  return WriteI2C(*this, bytes.begin(), reg, static_cast<uint8_t>(bytes.size()));
}

ModbusElem* ModbusModul::FindElement(uint8_t reg, uint8_t bit) const {
  for (const auto& e : elements_)
    if (e->Register() == reg && e->Bit() == bit) return e.get();
  return nullptr;
}

// ---- ModbusContr --------------------------------------------------------------------------

ModbusContr::ModbusContr(uint8_t address, std::string type) : address_(address), type_(std::move(type)) {}

ModbusModul* ModbusContr::FindModule(uint8_t address) const {
  for (const auto& m : modules_)
    if (m->Address() == address) return m.get();
  return nullptr;
}

// Creates a module, stores it, sets it up and enrols it for polling, in that order, so the timer
// doesn't read a module before its setup writes. Kinds other than the four listed give a light
// module. It doesn't look for an existing module at the address; both GetElement versions do that
// first.
ModbusModul* ModbusContr::MakeModule(int32_t kind, uint8_t address) {
  if (address < 2) SystemFailureFmt("Недопустимый модуль=%d контроллер=%d", static_cast<int>(address), static_cast<int>(address_));
  std::unique_ptr<ModbusModul> module;
  switch (kind) {
    case kModbusButtonModul:
      module = std::make_unique<ModbusButtonModul>(this, address);
      break;
    case kModbusLampModul:
      module = std::make_unique<ModbusLampModul>(this, address);
      break;
    case kModbusSwitchModul:
      module = std::make_unique<ModbusSwitchModul>(this, address);
      break;
    case kModbusRailModul:
      module = std::make_unique<ModbusRailModul>(this, address);
      break;
    default:
      module = std::make_unique<ModbusLightModul>(this, address);
      break;
  }
  // Stays valid when modules_ grows, since the vector moves the owning pointers and not the
  // modules.
  ModbusModul* made = module.get();
  modules_.push_back(std::move(module));
  // Called here and not from the constructor, where the virtual call wouldn't reach a derived
  // class.
  made->SetUp();
  if (made->Polled()) JoinPoll(made);
  return made;
}

// ---- the current controller ---------------------------------------------------------------

ModbusContr* CurrentModbusController() { return kModbusSlot->controller.get(); }

// With a controller in place nothing is created; the result only tells whether it fits. The
// address must be equal and the type may be shortened, so "мак" fits "макет". To create one, the
// whole word and an address from 1 to 255 are needed.
bool CreateModbusController(int address, const char* type) {
  const std::string word = type ? type : "";
  ModbusState& state = *kModbusSlot;
  if (state.controller)
    return state.controller->Address() == address && !word.empty() &&
           state.controller->Type().compare(0, word.size(), word) == 0;
  if (address < 1 || address > 255) return false;
  if (word == "макет")
    state.controller = std::make_unique<ModbusMaket>(static_cast<uint8_t>(address));
  else if (word == "пульт")
    state.controller = std::make_unique<ModbusPult>(static_cast<uint8_t>(address));
  else
    return false;
  return true;
}

// Gets a typical element of a kind when only the module is known: register 8 for a pole, register
// 128 bit 0 for lamps and buttons. As with GetElement, a missing module may be made on the way.
ModbusElem* GetModbusElementOfKind(int module, int32_t kind) {
  ModbusContr* c = CurrentModbusController();
  // A module address from a description line below 2 (or beyond a byte)
  // is a wrong line, not the program's fault: no device.
  if (c == nullptr || module < 2 || module > 255) return nullptr;
  const auto m = static_cast<uint8_t>(module);
  switch (kind) {
    case kModbusLightPole:
      return c->GetElement(m, kLightPoleRegister, kModbusWholeRegister, kModbusLightSimple);
    case kModbusLamp:
    case kModbusButton:
      return c->GetElement(m, kPanelFirstRegister, 0, kind);
    case kModbusSwitch:
      return c->GetElement(m, 0, 0, kModbusSwitch);
    default:
      return c->GetElement(m, 0, kModbusWholeRegister, kind);
  }
}

// Compares addresses and never follows the pointer it is given, so a pointer to a destroyed
// element may be passed. CElementA's destructor depends on this.
bool ModbusElementAlive(const ModbusElem* element) {
  const ModbusContr* c = CurrentModbusController();
  if (c == nullptr || element == nullptr) return false;
  for (const auto& m : c->Modules())
    for (const auto& e : m->Elements())
      if (e.get() == element) return true;
  return false;
}

// Looks up only; unlike the element getters it makes no module.
ModbusModul* FindModbusModule(int address) {
  ModbusContr* c = CurrentModbusController();
  if (c == nullptr || address < 0 || address > 255) return nullptr;
  return c->FindModule(static_cast<uint8_t>(address));
}

void AddModbusListener(ModbusElem* element, CElement* listener) {
  if (element) element->AddListener(listener);
}

void ModbusPollTick() {
  // A copy: a listener may make modules while it hears its sensor.
  const std::vector<ModbusModul*> polled = kModbusSlot->polled;
  // All of a module's registers are read before its elements update, so they see one image.
  // Modules made during this tick are first polled at the next.
  for (ModbusModul* m : polled) {
    m->Poll();
    for (const auto& e : m->Elements()) e->Update();
  }
}

bool ModbusPollRunning() { return kModbusSlot->timer != nullptr; }

// Destroys the controller with all modules and elements, after everything that points at them:
// rail map, timer, poll list. Call it outside a poll tick, because the tick holds plain pointers
// to the modules. The loaded library and its settings stay.
void ClearModbusController() {
  ModbusRailMap().clear();
  ModbusState& state = *kModbusSlot;
  if (state.timer) state.timer->KillTimer(kPollTimerId);
  state.timer.reset();
  state.polled.clear();
  state.controller.reset();
}
