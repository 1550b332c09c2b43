// The panel devices (vel/Layout/README.md, "The control panels").
#include "Layout/PanelDevices.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Layout/LayoutElements.h"
#include "Layout/LayoutHardware.h"
#include "Layout/LocoNet.h"
#include "Uart/DcPult.h"
#include "platform/tick.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "qzlib/trace.h"
#include "wl/window.h"

namespace {

// Turns panel descriptions into lamp and button devices and moves their state to and from two
// kinds of hardware. Tarnix devices share 16-byte module images: lamps edit bits that a timer tick
// sends out, and received frames refresh the buttons. Brisal lamps send LocoNet switch commands at
// once, and Brisal buttons follow pairs of sensor inputs. A button whose state changes tells its
// listeners. Devices, modules and the timer live in the object behind kPanelDevicesSlot, which
// must be set before the functions that use it run.
constexpr unsigned kTarnixTimerId = 1;


bool Tracing() { return !ProfileFilePath().empty() && ProfileReadBool("отладка", "loconet_распечатка", false); }

std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// A C number that fits 32 bits, the whole text.
bool ReadNumber(const std::string& text, uint32_t& out) {
  // strtoull itself accepts a leading space or sign and would wrap "-1" to a huge positive value,
  // so these are refused first.
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  char* end = nullptr;
  errno = 0;
  // Base 0 follows the C prefixes: "0x10" is 16 and "010" is 8, so a zero-padded number in a
  // description reads as octal.
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (end == text.c_str() || *end != 0 || errno != 0 || v > 0xFFFFFFFFull) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

// "board-input" with each in 1..256; 0 when it does not read.
uint16_t BrisalSensorIdOf(const std::string& word) {
  const size_t dash = word.find('-');
  if (dash == std::string::npos) return 0;
  uint32_t board = 0, input = 0;
  if (!ReadNumber(word.substr(0, dash), board) || !ReadNumber(word.substr(dash + 1), input)) return 0;
  if (board < 1 || board > 256 || input < 1 || input > 256) return 0;
  return LayoutSensorId(static_cast<int>(board), static_cast<int>(input));
}

// "12+" (thrown) or "12-" (closed).
bool BrisalCommandOf(const std::string& word, std::pair<int, char>& out) {
  if (word.size() < 2) return false;
  const char sign = word.back();
  if (sign != '+' && sign != '-') return false;
  uint32_t address = 0;
  if (!ReadNumber(word.substr(0, word.size() - 1), address) || address < 1 || address > 2048) return false;
  out = {static_cast<int>(address), sign == '+' ? 't' : 'c'};
  return true;
}

// A module goes out as two frames from one buffer, the lamp bits and then the blink bits. Only the
// third byte and the 16 data bytes differ between them.
void SendModule(const TarnixModule& m) {
  uint8_t bytes[kPanelFrameMax] = {m.address, 18, kPanelLampBits};
  std::memcpy(bytes + 3, m.image, 16);
  PanelSend(PanelFrame::Build(bytes, kPanelFrameMax));
  bytes[2] = kPanelBlinkBits;
  std::memcpy(bytes + 3, m.blink, 16);
  PanelSend(PanelFrame::Build(bytes, kPanelFrameMax));
}

void ReceivePanelFrame(const PanelFrame& frame) { TarnixInputFrame(frame); }

}  // namespace

// Timer events arrive at a window, so this one exists to pass them on to TarnixTimerTick.
class PanelDevices::TimerWindow : public wl::TWindow {
 public:
  TimerWindow() : wl::TWindow(nullptr, "panel") {}
  void EvTimer(unsigned id) override {
    if (id == kTarnixTimerId) TarnixTimerTick();
  }
};

int32_t PanelLampColour(const std::string& word) {
  if (word == "красный") return kLampRed;
  if (word == "желтый") return kLampYellow;
  if (word == "зеленый") return kLampGreen;
  return kLampPlain;
}

// Takes one comma-separated item and leaves at just past it, so a caller starts at 0 and repeats
// until false. For Tarnix, parts counts the word and each number read: "лампа:1.4.7" gives parts 4
// and numbers 1, 4, 7, while "лампа:1.x" stops at parts 2.
bool NextPanelItem(const std::string& line, size_t& at, int32_t panelKind, PanelItem& item) {
  item = PanelItem{};
  std::string text;
  // Empty items between commas are skipped.
  while (text.empty()) {
    if (at >= line.size()) return false;
    size_t end = line.find(',', at);
    if (end == std::string::npos) end = line.size();
    text = Trim(line.substr(at, end - at));
    at = end + 1;
  }
  const size_t colon = text.find(':');
  item.word = Trim(text.substr(0, colon));
  item.parts = 1;
  if (colon == std::string::npos) return true;
  const std::string parameters = Trim(text.substr(colon + 1));
  if (panelKind == kPanelKindTarnix) {
    size_t from = 0;
    for (int i = 0; i < 3; ++i) {
      const size_t dot = parameters.find('.', from);
      const std::string piece = Trim(parameters.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
      if (!ReadNumber(piece, item.numbers[i])) break;
      ++item.parts;
      if (dot == std::string::npos) break;
      from = dot + 1;
    }
  } else if (panelKind == kPanelKindBrisal) {
    size_t from = 0;
    while ((from = parameters.find_first_not_of(" \t\r\n", from)) != std::string::npos) {
      // When no blank follows the last word, find_first_of returns npos, and min brings it back to
      // the end of the text.
      const size_t stop = std::min(parameters.find_first_of(" \t\r\n", from), parameters.size());
      item.words.push_back(parameters.substr(from, stop - from));
      from = stop;
    }
  }
  return true;
}

// A Tarnix item needs its word and all three numbers. Brisal words pass here whatever they hold,
// because CreatePanelDeviceElement checks them.
bool PanelItemUsable(const PanelItem& item, int32_t panelKind) {
  return panelKind == kPanelKindBrisal || (panelKind == kPanelKindTarnix && item.parts == 4);
}

// The text identifies a place when ReadItems looks for repeats. The item's word is left out, so a
// lamp and a button at Tarnix place 1.4.7 count as the same place.
std::string PanelItemPlace(const PanelItem& item, int32_t panelKind) {
  if (panelKind == kPanelKindTarnix)
    return std::to_string(item.numbers[0]) + "." + std::to_string(item.numbers[1]) + "." + std::to_string(item.numbers[2]);
  std::string place;
  for (const std::string& w : item.words) place += w + " ";
  return place;
}

// Listeners are kept as bare pointers in the order added. Null and repeated elements are ignored,
// so one change reaches an element once.
void PultElement::AddListener(CElement* element) {
  if (element && std::find(listeners_.begin(), listeners_.end(), element) == listeners_.end())
    listeners_.push_back(element);
}

void PultElement::TellListeners() {
  // A listener may not add listeners while it is told: a copy is walked.
  const std::vector<CElement*> listeners = listeners_;
  for (CElement* e : listeners) e->InputChanged();
}

// All ones means dark and not blinking, since LampPultTarnixElement clears bits to light a lamp.
TarnixModule::TarnixModule(uint8_t a, int32_t t) : address(a), type(t) {
  std::memset(image, 0xFF, sizeof image);
  std::memset(blink, 0xFF, sizeof blink);
}

int TarnixModuleAddress(uint32_t number) { return PanelModuleAddress(number); }

LampPultTarnixElement::LampPultTarnixElement(TarnixModule& module, int byteIndex, int bit, int32_t colour)
    : LampPultElement(colour), module_(module), byte_(byteIndex), bit_(bit) {}

// Off is 0, blinking 0x0F and steady 0xFF; a clear bit is the active one. For bit 3 the mask is
// 0x08, so a steady lamp clears that bit in both image and blink, a blinking one clears it in
// image only, and a dark one sets both. Blink without on stays dark.
void LampPultTarnixElement::Update(bool on, bool blink) {
  state_ = !on ? 0 : (blink ? 0x0F : 0xFF);
  const uint8_t mask = static_cast<uint8_t>(1u << bit_);
  if (state_ & 0x0F)
    module_.image[byte_] = static_cast<uint8_t>(module_.image[byte_] & ~mask);
  else
    module_.image[byte_] = static_cast<uint8_t>(module_.image[byte_] | mask);
  if (state_ & 0xF0)
    module_.blink[byte_] = static_cast<uint8_t>(module_.blink[byte_] & ~mask);
  else
    module_.blink[byte_] = static_cast<uint8_t>(module_.blink[byte_] | mask);
  // Nothing is sent here. Several lamps of a module changed between two ticks leave together in
  // one pair of frames.
  module_.changed = true;
}

ButtonPultTarnixElement::ButtonPultTarnixElement(TarnixModule& module, int byteIndex, int bit)
    : module_(module), byte_(byteIndex), bit_(bit) {}

void ButtonPultTarnixElement::Update() {
  const bool set = (module_.image[byte_] >> bit_) & 1;
  // While state_ is 0xAA the bit is taken whatever its value, so that update always reaches the
  // listeners. Later calls pass only when the bit differs from the kept state.
  if (state_ != 0xAA && (state_ != 0) == set) return;
  state_ = set ? 0xFF : 0;
  TellListeners();
}

ButtonPultBrisal::ButtonPultBrisal(uint16_t first, uint16_t second) {
  inputs[0].id = first;
  inputs[1].id = second;
}

uint8_t ButtonPultBrisal::Value() { return inputs[0].state == 0 ? 1 : 0; }

// Each change of the first input to a non-zero state flips the result: the first gives 1, the next
// 0, and the return to zero between them changes nothing. The call itself counts, so Update calls
// it only once both inputs agree.
uint8_t ButtonFixPultBrisal::Value() {
  if (inputs[0].state != lastFirst_ && inputs[0].state != 0) ++presses_;
  lastFirst_ = inputs[0].state;
  return static_cast<uint8_t>(presses_ & 1);
}

// A change counts only when both inputs report the same state less than 750 ticks apart. With
// reports at 1000 and 1400 it is accepted; with 1000 and 1750 it is not.
void ButtonPultBrisal::Update() {
  const bool tracing = Tracing();
  // Subtracting unsigned and then reading the result as signed keeps the distance right when the
  // tick counter wraps: 5 minus 0xFFFFFFFB gives 10.
  const int32_t apart = static_cast<int32_t>(inputs[0].tick - inputs[1].tick);
  if (tracing) {
    char line[96];
    std::snprintf(line, sizeof line, "%X %X status=%d %d   t0-t1=%d", inputs[0].id, inputs[1].id, inputs[0].state,
                  inputs[1].state, apart);
    DebugTrace().Print(line);
  }
  // Widening to 64 bits first keeps abs defined even for the lowest 32-bit value.
  if (inputs[0].state != inputs[1].state || std::abs(static_cast<int64_t>(apart)) >= 750) return;
  const uint8_t value = Value();
  if (value == state_) return;
  if (tracing) DebugTrace().Print("Срабатывание");
  inputs[0].tick = inputs[1].tick = 0;
  state_ = value;
  TellListeners();
}

// Blink wins over on here, so a caller that wants a dark lamp must pass blink as false too. A lamp
// described without a blinking command uses its lit command instead, and a state with no command
// sends nothing.
void LampPultBrisal::Update(bool on, bool blink) {
  state_ = blink ? 0x81 : (on ? 1 : 0);
  auto c = commands.find(state_);
  if (c == commands.end() && state_ == 0x81) c = commands.find(1);
  if (c != commands.end()) LocoNetSwitchRequest(c->second.first, c->second.second);
}

PanelDevices::PanelDevices() = default;
PanelDevices::~PanelDevices() = default;

TarnixModule* PanelDevices::Output(uint8_t address) {
  for (auto& m : outputs)
    if (m->address == address) return m.get();
  return nullptr;
}

TarnixModule* PanelDevices::Input(uint8_t address) {
  for (auto& m : inputs)
    if (m->address == address) return m.get();
  return nullptr;
}

// The order follows who points at whom: the timer goes first so no tick walks the lists,
// brisalInputs holds bare pointers into devices, and Tarnix devices refer to their modules.
void PanelDevices::Clear() {
  timer.reset();
  brisalInputs.clear();
  devices.clear();
  outputs.clear();
  inputs.clear();
}

// Returns null when the item fits no device. The returned pointer is not the caller's to delete,
// because PanelDevices::devices owns the element. The fixed flag matters only for Brisal buttons.
PultElement* CreatePanelDeviceElement(int32_t panelKind, const std::string& elementName, const PanelItem& item,
                                      bool fixed) {
  PanelDevices& d = *kPanelDevicesSlot;
  if (panelKind == kPanelKindTarnix) {
    // The second number picks one of the 16 image bytes and the third a bit in it, so these limits
    // keep the lamp and button code inside the arrays.
    if (item.parts != 4 || item.numbers[1] >= 16 || item.numbers[2] >= 8) return nullptr;
    const int address = TarnixModuleAddress(item.numbers[0]);
    if (address < 0) return nullptr;
    const auto a = static_cast<uint8_t>(address);
    const int byteIndex = static_cast<int>(item.numbers[1]), bit = static_cast<int>(item.numbers[2]);
    if (item.word == "кнопка") {
      TarnixModule* m = d.Input(a);
      // Modules are held through unique_ptr, so the reference a device keeps stays valid when this
      // list grows.
      if (!m) m = d.inputs.emplace_back(std::make_unique<TarnixModule>(a, kPultButton)).get();
      auto* b = new ButtonPultTarnixElement(*m, byteIndex, bit);
      d.devices.emplace_back(b);
      m->elements.push_back(b);
      return b;
    }
    if (item.word != "лампа" && item.word != "красный" && item.word != "желтый" && item.word != "зеленый")
      return nullptr;
    TarnixModule* m = d.Output(a);
    if (!m) {
      m = d.outputs.emplace_back(std::make_unique<TarnixModule>(a, kPultLamp)).get();
      // The new module is still all ones, so this puts its lamps out at once instead of leaving
      // them as they were.
      SendModule(*m);
    }
    auto* lamp = new LampPultTarnixElement(*m, byteIndex, bit, PanelLampColour(item.word));
    d.devices.emplace_back(lamp);
    m->elements.push_back(lamp);
    return lamp;
  }
  if (panelKind != kPanelKindBrisal) return nullptr;
  auto wrong = [&] {
    std::string text = "неверное описание для " + item.word + " ";
    for (const std::string& w : item.words) text += w + " ";
    ModelInfoErrorBox(text, elementName, false);
  };
  if (item.word == "кнопка") {
    uint16_t ids[2] = {0, 0};
    if (item.words.size() == 2) {
      ids[0] = BrisalSensorIdOf(item.words[0]);
      ids[1] = BrisalSensorIdOf(item.words[1]);
    }
    // Id 0 is also board 1's input 1: the description cannot name it.
    if (item.words.size() != 2 || ids[0] == 0 || ids[1] == 0) wrong();
    ButtonPultBrisal* b = fixed ? new ButtonFixPultBrisal(ids[0], ids[1]) : new ButtonPultBrisal(ids[0], ids[1]);
    d.devices.emplace_back(b);
    d.brisalInputs[ids[0]].push_back(b);
    // The button is listed under both inputs, so a report on either one reaches it. With equal ids
    // it is listed once, to be updated once per report.
    if (ids[1] != ids[0]) d.brisalInputs[ids[1]].push_back(b);
    return b;
  }
  auto* lamp = new LampPultBrisal(PanelLampColour(item.word));
  d.devices.emplace_back(lamp);
  const size_t n = item.words.size();
  if (n == 2 || n == 3) {
    // Two words: lit and off; three: lit, blinking and off.
    const uint8_t states[3] = {1, static_cast<uint8_t>(n == 3 ? 0x81 : 0), 0};
    for (size_t i = 0; i < n; ++i) {
      std::pair<int, char> command;
      if (!BrisalCommandOf(item.words[i], command)) {
        ModelInfoErrorBox("неверное описание для лампы", item.words[i], false);
        // A word that does not read costs only its own state; the other commands of the lamp are
        // still stored.
        continue;
      }
      lamp->commands[states[i]] = command;
    }
  } else {
    wrong();
  }
  return lamp;
}

void AddPanelListener(PultElement* device, CElement* element) {
  if (device) device->AddListener(element);
}

// Calling it again keeps the window and sets the timer anew. If the window cannot be created the
// pointer is emptied, so a later call tries again.
void TarnixStartTimer(unsigned periodMs) {
  PanelDevices& d = *kPanelDevicesSlot;
  if (!d.timer) {
    d.timer = std::make_unique<PanelDevices::TimerWindow>();
    if (!d.timer->Create()) {
      d.timer.reset();
      return;
    }
  }
  d.timer->SetTimer(kTarnixTimerId, periodMs);
}

void TarnixStopTimer() {
  PanelDevices& d = *kPanelDevicesSlot;
  if (d.timer) d.timer->KillTimer(kTarnixTimerId);
  d.timer.reset();
}

// Sends what the tick would send, but without polling, so it also works after the timer is
// stopped.
void TarnixSendChangedOutputs() {
  for (auto& m : kPanelDevicesSlot->outputs) {
    if (!m->changed) continue;
    m->changed = false;
    SendModule(*m);
  }
}

// Changed outputs go first, then every input module is asked for its state. The answers come back
// later through TarnixInputFrame.
void TarnixTimerTick() {
  PanelDevices& d = *kPanelDevicesSlot;
  int sent = 0;
  for (auto& m : d.outputs) {
    if (!m->changed) continue;
    m->changed = false;
    SendModule(*m);
    ++sent;
  }
  d.sent += static_cast<uint32_t>(sent);
  // Three or more changed modules mean at least six frames in this tick, so polling waits for a
  // later one.
  if (sent > 2) return;
  for (auto& m : d.inputs) {
    const uint8_t poll[3] = {m->address, 2, kPanelPoll};
    PanelSend(PanelFrame::Build(poll, 3));
    ++d.polled;
  }
}

// Only full-length frames marked 18 carry an input image; others are dropped silently. Data from a
// module that no button description named is logged and dropped.
void TarnixInputFrame(const PanelFrame& frame) {
  if (frame.length != kPanelFrameMax || frame.data[1] != 18) return;
  TarnixModule* m = kPanelDevicesSlot->Input(frame.data[0]);
  if (!m) {
    LogError("Модуль №%d не описан, как модуль ввода, но с него получены данные.", frame.data[0]);
    return;
  }
  // An unchanged image wakes no button. A changed one is stored before the loop, because each
  // button reads its own bit from it.
  if (std::memcmp(m->image, frame.data + 3, 16) == 0) return;
  std::memcpy(m->image, frame.data + 3, 16);
  for (PultElement* e : m->elements)
    if (auto* b = dynamic_cast<ButtonPultElement*>(e)) b->Update();
}

void BrisalSensorInput(uint16_t id, uint8_t state) { BrisalSensorInput(id, state, plat::GetTickCount()); }

// Reports for inputs that no button uses are ignored. The overload without a time stamps the
// report with the current tick.
void BrisalSensorInput(uint16_t id, uint8_t state, uint32_t now) {
  PanelDevices& d = *kPanelDevicesSlot;
  const auto at = d.brisalInputs.find(id);
  if (at == d.brisalInputs.end()) return;
  // A copy: a listener told of a change does not change the map, but the
  // list is walked as it stood.
  const std::vector<ButtonPultBrisal*> buttons = at->second;
  for (ButtonPultBrisal* b : buttons) {
    BrisalInput& input = b->inputs[0].id == id ? b->inputs[0] : b->inputs[1];
    input.state = state;
    input.tick = now;
    b->Update();
  }
}

void InstallPanelReceiver() { SetPanelReceiver(ReceivePanelFrame); }
