#pragma once
// The devices of a hardware control panel: each lamp and button of the
// panel, as the panel's kind reaches it. On a Tarnix panel (kind 3) a lamp
// or button is one bit of an output or input module behind the
// panel-table channel; on a Brisal panel (kind 4) a lamp is two or three
// LocoNet accessory commands and a button a pair of LocoNet feedback
// inputs. The panel elements of the layout model listen to their devices
// and set their lamps through them. Everything runs on the GUI thread:
// the modules' answers come through the exchange step. The devices belong
// to the game in hand.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qzlib/GameSlots.h"

class CElement;
struct PanelFrame;

enum : int32_t { kPultLamp = 5, kPultButton = 6 };

// Lamp colour numbers.
enum : int32_t { kLampPlain = 0, kLampRed = 1, kLampYellow = 2, kLampGreen = 3 };
// The colour of a type word: 1 "красный", 2 "желтый", 3 "зеленый", else 0.
int32_t PanelLampColour(const std::string& word);

// One item of a panel description line, "word:parameters".
struct PanelItem {
  // The word and each number read (a Tarnix item is complete at 4).
  int parts = 0;
  std::string word;
  // Tarnix: module number, byte index, bit.
  uint32_t numbers[3] = {};
  // Brisal: the parameter words.
  std::vector<std::string> words;
};
// Cuts the item at "," from `at` on (blanks, tabs and line ends around it
// skipped) and reads it for the panel kind; false at the line's end.
// Numbers are C numbers (decimal, 0x hexadecimal, 0 octal) that fit 32
// bits; reading stops at the first that does not.
bool NextPanelItem(const std::string& line, size_t& at, int32_t panelKind, PanelItem& item);
// Kind 4, or kind 3 with the word and all three numbers.
bool PanelItemUsable(const PanelItem& item, int32_t panelKind);
// Where the item's device sits: "module.byte.bit" (Tarnix) or its
// parameter words (Brisal). Two items of one place are one device.
std::string PanelItemPlace(const PanelItem& item, int32_t panelKind);

class PultElement {
 public:
  explicit PultElement(int32_t kind) : kind_(kind) {}
  virtual ~PultElement() = default;
  PultElement(const PultElement&) = delete;
  PultElement& operator=(const PultElement&) = delete;

  int32_t Kind() const { return kind_; }
  uint8_t State() const { return state_; }
  const std::vector<CElement*>& Listeners() const { return listeners_; }
  void AddListener(CElement* element);

 protected:
  // Every listener's InputChanged.
  void TellListeners();
  uint8_t state_ = 0xAA;

 private:
  int32_t kind_;
  std::vector<CElement*> listeners_;
};

// Lamp states: 0 off, 0xFF lit, 0x0F blinking (Tarnix); 0, 1, 0x81
// (Brisal).
class LampPultElement : public PultElement {
 public:
  explicit LampPultElement(int32_t colour) : PultElement(kPultLamp), colour_(colour) {}
  int32_t Colour() const { return colour_; }
  // A plain lamp of a two-bit track takes the red lamp's place.
  void SetColour(int32_t colour) { colour_ = colour; }
  virtual void Update(bool on, bool blink) = 0;

 private:
  int32_t colour_;
};

class ButtonPultElement : public PultElement {
 public:
  ButtonPultElement() : PultElement(kPultButton) {}
  // Pressed while the state is 0.
  bool Pressed() const { return state_ == 0; }
  virtual void Update() = 0;
};

// One output (type 5) or input (type 6) module of a Tarnix panel.
struct TarnixModule {
  uint8_t address = 0;
  int32_t type = 0;
  std::vector<PultElement*> elements;
  uint8_t image[16];
  uint8_t blink[16];
  bool changed = false;
  TarnixModule(uint8_t a, int32_t t);
};
// The address of a module number of the description (10..13, 20..23,
// 30..33); -1 for another number.
int TarnixModuleAddress(uint32_t number);

class LampPultTarnixElement : public LampPultElement {
 public:
  LampPultTarnixElement(TarnixModule& module, int byteIndex, int bit, int32_t colour);
  void Update(bool on, bool blink) override;
  TarnixModule& Module() const { return module_; }

 private:
  TarnixModule& module_;
  int byte_, bit_;
};

class ButtonPultTarnixElement : public ButtonPultElement {
 public:
  ButtonPultTarnixElement(TarnixModule& module, int byteIndex, int bit);
  void Update() override;

 private:
  TarnixModule& module_;
  int byte_, bit_;
};

struct BrisalInput {
  uint16_t id = 0;
  uint8_t state = 0;
  uint32_t tick = 0;
};

class ButtonPultBrisal : public ButtonPultElement {
 public:
  ButtonPultBrisal(uint16_t first, uint16_t second);
  void Update() override;
  // The button's logical value from its inputs.
  virtual uint8_t Value();
  BrisalInput inputs[2];
};

// A latching button: every press of the first input toggles it.
class ButtonFixPultBrisal : public ButtonPultBrisal {
 public:
  using ButtonPultBrisal::ButtonPultBrisal;
  uint8_t Value() override;

 private:
  uint8_t lastFirst_ = 0;
  uint32_t presses_ = 1;
};

class LampPultBrisal : public LampPultElement {
 public:
  explicit LampPultBrisal(int32_t colour) : LampPultElement(colour) {}
  void Update(bool on, bool blink) override;
  // Lamp state (1 lit, 0x81 blinking, 0 off) -> LocoNet switch address and
  // 'c' or 't'.
  std::map<uint8_t, std::pair<int, char>> commands;
};

// The panel devices of the game in hand.
class PanelDevices {
 public:
  PanelDevices();
  ~PanelDevices();
  std::vector<std::unique_ptr<PultElement>> devices;
  std::vector<std::unique_ptr<TarnixModule>> outputs;
  std::vector<std::unique_ptr<TarnixModule>> inputs;
  // Sensor id -> the Brisal buttons that use it.
  std::map<uint16_t, std::vector<ButtonPultBrisal*>> brisalInputs;
  // The one timer of the Tarnix modules (a hidden window's); null until
  // started.
  class TimerWindow;
  std::unique_ptr<TimerWindow> timer;
  // Output modules sent and input modules polled by the ticks so far.
  uint32_t sent = 0;
  uint32_t polled = 0;

  TarnixModule* Output(uint8_t address);
  TarnixModule* Input(uint8_t address);
  void Clear();
};
inline constinit const GameSlot<PanelDevices> kPanelDevicesSlot("panel devices");

// A device of the panel kind for the element's item, owned by the game's
// devices; none when the item does not fit (a Tarnix item needs four
// parts, byte < 16, bit < 8 and a module number of the table). A Brisal
// description error is shown and the device still made.
PultElement* CreatePanelDeviceElement(int32_t panelKind, const std::string& elementName, const PanelItem& item,
                                      bool fixed);
void AddPanelListener(PultElement* device, CElement* element);

// (Re)starts the Tarnix modules' timer; each tick runs TarnixTimerTick.
void TarnixStartTimer(unsigned periodMs);
void TarnixStopTimer();
// Sends the changed output modules; when no more than two were sent,
// polls every input module.
void TarnixTimerTick();
// Sends every changed output module and clears its flag.
void TarnixSendChangedOutputs();
// An answer of the panel-table channel (20-byte frames only).
void TarnixInputFrame(const PanelFrame& frame);
// A LocoNet feedback report for the Brisal buttons, taken at `now` (a
// tick count).
void BrisalSensorInput(uint16_t id, uint8_t state, uint32_t now);
void BrisalSensorInput(uint16_t id, uint8_t state);
// Hands the panel's answers to the Tarnix modules from the exchange step.
void InstallPanelReceiver();
