#pragma once
// The layout element model: one list of hardware elements for every
// model-memory index, the element base with its operations, the layout
// description's lookup, the elements of a layout over LocoNet (signals,
// lamps, switches, tracks with sensors), the start-up passes and the
// sensor entry. Everything runs on the GUI thread; the model belongs to the
// game in hand.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qzlib/GameSlots.h"

class LayoutObject;

// The element base: kind 1..4 (the hardware it was built for) and the
// object it belongs to. Each operation's base does nothing (or answers no).
class CElement {
 public:
  CElement(int32_t kind, LayoutObject& owner);
  // An element of the panel that belongs to no object (its function lamps
  // and buttons, its instruments): Object() answers 0.
  explicit CElement(int32_t kind);
  virtual ~CElement() = default;
  CElement(const CElement&) = delete;
  CElement& operator=(const CElement&) = delete;

  virtual void SetState(uint8_t, int) {}
  virtual void SetSwitchState(uint8_t) {}
  virtual void SensorChanged(uint16_t, bool) {}
  virtual void InputChanged() {}
  virtual bool TakesStates() const { return false; }
  uint32_t Object() const;
  virtual int SensorCount() const { return 0; }
  virtual bool PairedSwitchActive() const { return false; }
  virtual void PairedSwitchCommand(uint8_t) {}
  virtual void LinkNextSignal(uint32_t, int) {}
  virtual void LinkPreviousSignal(uint32_t) {}
  virtual void NextSignalChanged(int) {}
  virtual int Aspect() const { return 0; }
  virtual void PrepareLamps() {}

  int32_t Kind() const { return kind_; }
  // Only for an element made with an owner.
  LayoutObject& Owner() const { return *owner_; }
  bool HasOwner() const { return owner_ != nullptr; }

 private:
  int32_t kind_;
  LayoutObject* owner_;
};

class LayoutObject {
 public:
  LayoutObject(uint16_t index, uint32_t object) : index_(index), object_(object) {}
  uint16_t Index() const { return index_; }
  uint32_t Object() const { return object_; }
  // At most one element of each kind: another of a kind present is dropped.
  void Add(std::unique_ptr<CElement> element);
  bool HasKind(int32_t kind) const;
  const std::vector<std::unique_ptr<CElement>>& Elements() const { return elements_; }
  // The start-up pass of one kind with the object's state byte.
  void InitPass(int32_t kind, uint8_t state);

 private:
  uint16_t index_;
  uint32_t object_;
  std::vector<std::unique_ptr<CElement>> elements_;
};

// Sensor id ((board - 1) << 8 | (sensor - 1)) -> the element that owns
// the sensor; filled by the track elements as they read their sensors.
using LayoutSensorMap = std::map<uint16_t, CElement*>;

class LayoutModel {
 public:
  bool built = false;
  bool initialised = false;
  // The layout's state cell of each object: a copy of the model memory
  // taken at a pass, which the bindings then write; empty before the first
  // pass (the model memory answers then). The model memory itself is
  // never written from here.
  std::vector<uint8_t> cells;
  // Indexed by model-memory index; index 0 unused.
  std::vector<std::unique_ptr<LayoutObject>> objects;
  // Sensor id -> the element that owns it (the first one described).
  LayoutSensorMap sensors;
  // Set while an initialisation pass runs.
  bool initialising = false;

  LayoutObject* ObjectAt(int32_t index) const;
  // The state byte of an index (0 outside the memory).
  uint8_t StateOf(int32_t index) const;
  void SetStateOf(int32_t index, uint8_t state);
  // Copies the game's model memory into the cells.
  void TakeModelMemory();
  // SetState of every index with its byte of the model memory.
  void SendAllStates();
  void Clear();
};
inline constinit const GameSlot<LayoutModel> kLayoutModelSlot("layout element model");
LayoutModel& TheLayoutModel();

// The sensor id of a board and sensor, both from 1.
inline uint16_t LayoutSensorId(int board, int sensor) {
  return static_cast<uint16_t>((board - 1) * 256 + (sensor - 1));
}

// The description line of an object (its base name, "=" as "$") for the
// kind: the station's "сенсоры"N section first, then "команды"N; a paired
// key "a*b" describes both and names the other as partner.
struct ElementDescription {
  std::string text;
  uint16_t partnerIndex = 0;
  uint32_t partner = 0;
};
bool ReadElementDescription(const std::string& file, int32_t kind, const std::string& baseName, int station,
                            ElementDescription& out);

// One LocoNet accessory command: address and 'c' or 't'.
struct LayoutCommand {
  int address = 0;
  char letter = 0;
  friend bool operator==(const LayoutCommand&, const LayoutCommand&) = default;
};
// "12t", "12+", "12т" ...; false for another letter or address 0.
bool ParseLayoutCommand(const std::string& item, LayoutCommand& out);

// The aspect codes of the signals and their names.
const char* SignalAspectName(int aspect);
// The aspect a signal shows for its state byte, given the aspect of the
// route's next signal (-1: none) and the diverging flag; `current` is kept
// for other states.
int SignalAspectFor(uint8_t state, int nextAspect, bool diverging, int current);

class CSemaElement : public CElement {
 public:
  // Kind 1 on a layout over LocoNet; a Modbus signal is kind 2.
  CSemaElement(LayoutObject& owner, const std::string& description, int32_t kind = 1);
  void SetState(uint8_t state, int extra) override;
  bool TakesStates() const override { return true; }
  void LinkNextSignal(uint32_t next, int flag) override;
  void LinkPreviousSignal(uint32_t previous) override;
  void NextSignalChanged(int value) override;
  int Aspect() const override { return aspect_; }
  const std::map<int, LayoutCommand>& Commands() const { return commands_; }

 protected:
  // The aspect for the state byte, with the next signal's links: what
  // SetState shows before it sends it.
  void UpdateAspect(uint8_t state);
  // The previous signal of the route hears that this one changed.
  void TellPrevious(int extra);

 private:
  std::map<int, LayoutCommand> commands_;
  int aspect_ = 0;
  uint16_t next_ = 0;
  uint16_t previous_ = 0;
  bool diverging_ = false;
};

class CLampElement : public CElement {
 public:
  CLampElement(LayoutObject& owner, const std::string& description);
  void SetState(uint8_t state, int extra) override;
  bool TakesStates() const override { return true; }
  const std::map<int, std::vector<LayoutCommand>>& Commands() const { return commands_; }

 private:
  std::map<int, std::vector<LayoutCommand>> commands_;
};

class CSwitchElement : public CElement {
 public:
  CSwitchElement(LayoutObject& owner, const std::string& description, uint16_t partnerIndex, uint32_t partner);
  void SetSwitchState(uint8_t state) override;
  bool TakesStates() const override { return true; }
  bool PairedSwitchActive() const override;
  void PairedSwitchCommand(uint8_t state) override;
  const std::map<int, std::vector<LayoutCommand>>& Commands() const { return commands_; }
  uint16_t PartnerIndex() const { return partnerIndex_; }

 private:
  std::map<int, std::vector<LayoutCommand>> commands_;
  uint16_t partnerIndex_;
  uint32_t partner_;
  int32_t lastRevert_ = 0;
  int reverts_ = 0;
};

struct LayoutSensor {
  int state = 0;  // 0 not reported yet, 1 free, 2 occupied
  uint16_t id = 0;
  int start = 0, end = 100;  // percent from the direction neighbour
  int length = 0;
};

class CWayElement : public CElement {
 public:
  // Description errors are shown once each and the track keeps what was
  // understood.
  CWayElement(LayoutObject& owner, const std::string& description, int station, int32_t kind = 1);
  void SensorChanged(uint16_t id, bool occupied) override;
  bool TakesStates() const override { return true; }
  int SensorCount() const override { return static_cast<int>(sensors_.size()); }
  const std::vector<LayoutSensor>& Sensors() const { return sensors_; }
  uint32_t Neighbour() const { return neighbour_; }
  // " b:s" for each sensor that has not reported yet.
  std::string UnreportedText() const;

 private:
  uint32_t neighbour_ = 0;
  std::vector<LayoutSensor> sensors_;
};

// Creates the element of the kind for the index's object by its nature.
void CreateLayoutElement(int32_t index, int32_t kind);
// The sensor entry of the LocoNet reports.
void LogSensorTrigger(uint16_t id, int value);
// The start-up passes: the layout's objects get their states (switches
// 500 ms apart, the model running meanwhile); then kCmTrainSpotting to the
// main window. A pass asked for while one runs is not started again.
void InitLayoutHardware(int32_t kind);
void InitLayoutAndPanel();
// Runs the cycle step until `ms` have passed.
void LayoutWait(int ms);
// Power off (a layout over LocoNet) at the program's end, the panel's last
// frames, and the diagnostic log's summary in the trace.
void LayoutShutdown();
// The error box of the description readers (and LogError); the composed
// text is cut at 256 characters.
void ModelInfoErrorBox(const std::string& text, const std::string& detail, bool error);

// What the layout needs of the program above it, set once at start-up:
// the interlocking's test whether a switch may be thrown, the cycle step,
// and the main window's command.
struct LayoutServices {
  bool (*switchMayBeThrown)(uint32_t sw) = nullptr;
  void (*cycleStep)() = nullptr;
  void (*mainWindowCommand)(int id) = nullptr;
};
void SetLayoutServices(const LayoutServices& services);
