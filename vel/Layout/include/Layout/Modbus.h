#pragma once
// The Modbus layout's hardware: the binding of the controller communication
// library (Lib_Dll.so in the program folder), the controller, its modules
// and their elements, the 500 ms poll of the input modules and the
// operator's service command. Everything runs on the GUI thread.
//
// The library is loaded once for the process and never unloaded; the
// controller with its modules belongs to the game in hand.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class CElement;
class ModbusContr;
class ModbusModul;

// ---- the library binding --------------------------------------------------------------

class ModbusLibrary {
 public:
  // Every entry point the library must export.
  static constexpr int kEntryPoints = 35;

  explicit ModbusLibrary(std::string path);
  ModbusLibrary(const ModbusLibrary&) = delete;
  ModbusLibrary& operator=(const ModbusLibrary&) = delete;

  // Loads the library and resolves its entry points; on failure the box
  // "Загрузить "<path>" не удалось." and false. After a failure every call
  // below fails without calling into the library.
  bool Load();
  bool Loaded() const { return loaded_; }
  // The first use of the process's instance: the warnings for a missing
  // COM port number and library path, Load, InitLib and its refusal box.
  void Bind(uintptr_t instance, uint16_t comPort);

  // 0 when the library is not loaded.
  uint32_t InitLib(uintptr_t instance, uint16_t comPort);
  // A non-zero status when the library is not loaded.
  uint16_t WriteI2C(uint8_t controller, uint8_t module, const uint8_t* data, uint8_t reg, uint8_t count);
  uint16_t ReadI2C(uint8_t controller, uint8_t module, uint8_t* buffer, uint8_t reg, uint8_t count);
  // The server (host:port) of the Modbus/TCP link; taken by the library at
  // once when it is loaded, else at Load.
  void SetTcpAddress(const std::string& hostPort);

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string tcpAddress_;
  void* handle_ = nullptr;
  bool loaded_ = false;
  void* entries_[kEntryPoints] = {};
};

// Keeps the first handle only (true then).
bool SetModbusInstanceHandle(uintptr_t instance);
uintptr_t ModbusInstanceHandle();
// The start-up's settings of the binding: [Modbus] "COM", the library path
// and [Modbus] "адрес_TCP".
void SetModbusComPort(uint16_t port);
void SetModbusLibraryPath(const std::string& path);
void SetModbusTcpAddress(const std::string& hostPort);
// The process's library, loaded and initialised on the first call.
ModbusLibrary& ModbusLibraryInstance();
// The status of the last register read or write.
uint16_t ModbusLastStatus();

// ---- elements ----------------------------------------------------------------------------

enum : int32_t {
  kModbusLightSimple = 1,
  kModbusRail = 2,
  kModbusSwitch = 3,
  kModbusLightPole = 4,
  kModbusLamp = 5,
  kModbusButton = 6,
};
// The kinds of the modules (the same numbers as their elements').
enum : int32_t { kModbusLightModul = 1, kModbusRailModul = 2, kModbusSwitchModul = 3, kModbusLampModul = 5, kModbusButtonModul = 6 };
// The register address of the whole element, in place of a bit.
inline constexpr uint8_t kModbusWholeRegister = 0xFF;

class ModbusElem {
 public:
  // A null module is the program's own fault: "Создание ModbusElem без модуля".
  ModbusElem(ModbusModul* module, int32_t kind, uint8_t reg, uint8_t bit, size_t stateSize);
  virtual ~ModbusElem() = default;
  ModbusElem(const ModbusElem&) = delete;
  ModbusElem& operator=(const ModbusElem&) = delete;

  virtual bool Set(const std::vector<uint8_t>& bytes) = 0;
  virtual void Update() {}

  int32_t Kind() const { return kind_; }
  uint8_t Register() const { return register_; }
  uint8_t Bit() const { return bit_; }
  const std::vector<uint8_t>& State() const { return state_; }
  ModbusModul& Module() const { return *module_; }
  const std::vector<CElement*>& Listeners() const { return listeners_; }
  void AddListener(CElement* element);
  void RemoveListener(CElement* element);
  // A trace line (with [отладка] "loconet_распечатка" on): the time of day
  // (UTC), the text and the station object of the first listener.
  void TraceEntry(const std::string& text) const;

 protected:
  std::vector<uint8_t> state_;

 private:
  ModbusModul* module_;
  int32_t kind_;
  uint8_t register_;
  uint8_t bit_;
  std::vector<CElement*> listeners_;
};

class ModbusRail : public ModbusElem {
 public:
  ModbusRail(ModbusModul* module, uint8_t reg);
  bool Set(const std::vector<uint8_t>& bytes) override;
  void Update() override;
  // +1, 0 or -1 (by the sign of value): 1, 0 or 0x81 on the rail.
  void SetDirection(int value);
  uint8_t CommandedDirection() const { return commanded_; }
  uint16_t SensorId() const;
  bool Occupied() const;

 private:
  uint8_t commanded_ = 0;
};

// "0", "+12", "-12" or "ERR".
const char* ModbusRailDirectionName(uint8_t direction);
// More than this on the rail's current byte counts as a train on it.
inline constexpr uint8_t kModbusRailOccupiedAbove = 48;

// ---- modules -----------------------------------------------------------------------------

class ModbusModul {
 public:
  ModbusModul(ModbusContr* controller, int32_t kind, uint8_t address, size_t imageSize);
  virtual ~ModbusModul() = default;
  ModbusModul(const ModbusModul&) = delete;
  ModbusModul& operator=(const ModbusModul&) = delete;

  virtual void Poll() {}
  virtual bool Polled() const { return false; }
  // The set-up writes of the module's kind, made once after creation.
  virtual void SetUp() {}

  // Through the library with the current controller's address (0 when
  // there is none); the status is kept as the last status.
  static uint16_t WriteI2C(const ModbusModul& module, const uint8_t* data, uint8_t reg, uint8_t count);
  static uint16_t ReadI2C(const ModbusModul& module, uint8_t* buffer, uint8_t reg, uint8_t count);
  uint16_t Write(uint8_t reg, std::initializer_list<uint8_t> bytes) const;

  ModbusElem* FindElement(uint8_t reg, uint8_t bit) const;
  int32_t Kind() const { return kind_; }
  uint8_t Address() const { return address_; }
  ModbusContr* Controller() const { return controller_; }
  std::vector<uint8_t>& Image() { return image_; }
  const std::vector<uint8_t>& Image() const { return image_; }
  const std::vector<std::unique_ptr<ModbusElem>>& Elements() const { return elements_; }

 protected:
  void AddElement(std::unique_ptr<ModbusElem> element) { elements_.push_back(std::move(element)); }
  std::vector<uint8_t> image_;

 private:
  ModbusContr* controller_;
  int32_t kind_;
  uint8_t address_;
  std::vector<std::unique_ptr<ModbusElem>> elements_;
};

// ---- controllers ---------------------------------------------------------------------

class ModbusContr {
 public:
  ModbusContr(uint8_t address, std::string type);
  virtual ~ModbusContr() = default;
  ModbusContr(const ModbusContr&) = delete;
  ModbusContr& operator=(const ModbusContr&) = delete;

  // Finds the module (creating it on first use) and the element on it.
  virtual ModbusElem* GetElement(uint8_t module, uint8_t reg, uint8_t bit, int32_t kind) = 0;
  // 1 for a panel's controller, 2 for a layout's.
  virtual int Kind() const = 0;

  uint8_t Address() const { return address_; }
  const std::string& Type() const { return type_; }
  ModbusModul* FindModule(uint8_t address) const;
  const std::vector<std::unique_ptr<ModbusModul>>& Modules() const { return modules_; }

 protected:
  // Creates the module of `kind` at `address` with its set-up writes; a
  // polled module joins the poll. A module address below 2 is the
  // program's own fault ("Недопустимый модуль=%d контроллер=%d").
  ModbusModul* MakeModule(int32_t kind, uint8_t address);

 private:
  uint8_t address_;
  std::string type_;
  std::vector<std::unique_ptr<ModbusModul>> modules_;
};

// The current controller: an existing one answers true only for its own
// address and a type word it begins with; otherwise "макет" or "пульт" with
// an address 1..255 makes one.
bool CreateModbusController(int address, const char* type);
ModbusContr* CurrentModbusController();
// The element of a kind as the layout model asks for it (none without a
// controller or for a module address below 2).
ModbusElem* GetModbusElementOfKind(int module, int32_t kind);
ModbusModul* FindModbusModule(int address);
void AddModbusListener(ModbusElem* element, CElement* listener);
// Whether the element belongs to the current controller (a layout element
// that ends after its controller must not touch its devices).
bool ModbusElementAlive(const ModbusElem* element);
// One tick of the 500 ms poll: every polled module in the order it joined,
// then the Update of each of its elements. The timer calls it.
void ModbusPollTick();
// Whether the poll timer runs.
bool ModbusPollRunning();
// Ends the controller of the game in hand (its modules and the poll).
void ClearModbusController();

// The operator's service command "l|r|s|p|b controller module n1 ... n10".
void ModbusServiceCommand(const std::string& text);
