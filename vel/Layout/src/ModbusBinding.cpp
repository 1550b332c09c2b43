/*
 * Holds the one process-wide link between the Modbus modules and a shared library that does the
 * bus traffic. Settings such as the path, COM port and instance handle are stored first and take
 * effect when ModbusLibraryInstance builds the library object on first use; later changes to path
 * or port don't reach an object already built. ModbusModul's I2C calls go through that object with
 * the current controller's address and leave their status for ModbusLastStatus. If loading fails,
 * the object stays but its calls return a fixed status instead of entering the library.
 */
#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <string>

#include "Layout/Modbus.h"
#include "qzlib/error.h"
#include "qzlib/text_utils.h"
#include "wl/msgbox.h"
#include "wl/types.h"
#include "wl/window.h"

namespace {

// The library's exported names, in the order of `ModbusLibrary::entries_`.
constexpr const char* kEntryNames[ModbusLibrary::kEntryPoints] = {
    "CloseLib",      "InitLib",         "InitLib_PC",          "Modbas_CHSM",  "Modbas_TransAction",
    "Modbus_sendBlockData", "SPI",      "calculate_CRC16",     "calculate_CRC16_par", "comm_getSpeed",
    "comm_loadParam", "comm_setSpeed",  "copy_dataRes",        "exe_CRC16",    "getComActive",
    "getComNom",     "get_cntRes",      "init_Modul",          "readBit_SFR",  "read_FLASH",
    "read_I2C",      "read_RAM",        "read_SE",             "read_SFR",     "read_iD",
    "setComActive",  "setComNom",       "setWait_Ans",         "set_Sys_Speed", "set_cntRes",
    "ta_USER",       "writeBit_SFR",    "write_FLASH",         "write_I2C",    "write_RAM",
};
// Indexes into kEntryNames and so into entries_; a name inserted or moved in that list must move
// these too, because the casts below trust them to pick a function of the right signature.
constexpr int kInitLib = 1, kReadI2C = 20, kWriteI2C = 33;
// A status for a call that could not reach the library.
constexpr uint16_t kNotLoaded = 0xFFFF;

using InitLibFn = uint32_t (*)(void*, uint16_t);
using I2CFn = uint16_t (*)(uint8_t, uint8_t, void*, uint8_t, uint8_t);
using SetTcpAddressFn = void (*)(const char*);

struct BindingSettings {
  uintptr_t instance = 0;
  uint16_t comPort = 0;
  std::string path;
  std::string tcpAddress = "127.0.0.1:502";
  std::unique_ptr<ModbusLibrary> library;
  uint16_t lastStatus = 0;
};

// Process-wide as the library itself: loaded once, kept to the end.
BindingSettings& Binding() {
  static BindingSettings settings;
  return settings;
}

void ErrorBox(const std::string& text) {
  wl::TApplication* app = wl::GetApplicationObject();
  wl::MessageBox(wl::kNoHandle, text.c_str(), app ? app->GetName().c_str() : "", wl::MB_TOPMOST | wl::MB_ICONERROR);
}

}  // namespace

ModbusLibrary::ModbusLibrary(std::string path) : path_(std::move(path)) {}

// Resolves the whole name list or nothing: loaded_ turns true only when every name is found, and
// the callers below test that flag alone. A second call after success returns at once, while one
// after a failure tries again and shows the box again.
bool ModbusLibrary::Load() {
  if (loaded_) return true;
  handle_ = path_.empty() ? nullptr : dlopen(AnsiToUtf8(path_).c_str(), RTLD_NOW | RTLD_LOCAL);
  bool all = handle_ != nullptr;
  for (int i = 0; all && i < kEntryPoints; ++i) {
    entries_[i] = dlsym(handle_, kEntryNames[i]);
    all = entries_[i] != nullptr;
  }
  if (!all) {
    // Nothing of a library that lacks an entry point is called.
    for (void*& entry : entries_) entry = nullptr;
    ErrorBox("Загрузить \"" + path_ + "\" не удалось.");
    return false;
  }
  // The flag goes up before the address is passed on, since SetTcpAddress only stores the text
  // while loaded_ is false.
  loaded_ = true;
  SetTcpAddress(tcpAddress_.empty() ? Binding().tcpAddress : tcpAddress_);
  return true;
}

// Reports each problem in its own box and goes on. With no port and no path four boxes appear:
// port, path, failed load, failed setup, the last because InitLib returns 0 when nothing is loaded
// and only 1 counts as success.
void ModbusLibrary::Bind(uintptr_t instance, uint16_t comPort) {
  if (comPort == 0) ErrorBox("Для связи по Modbus не указан COM порт.");
  if (path_.empty()) ErrorBox("Для связи по Modbus не указано расположение библиотеки Lib_DLL.");
  Load();
  if (InitLib(instance, comPort) != 1) {
    char text[160];
    std::snprintf(text, sizeof text, "Настроить библиотеку Lib_DLL не удалось.\n Проверьте существование и свободность COM%d.",
                  comPort);
    ErrorBox(text);
  }
}

uint32_t ModbusLibrary::InitLib(uintptr_t instance, uint16_t comPort) {
  if (!loaded_) return 0;
  return reinterpret_cast<InitLibFn>(entries_[kInitLib])(reinterpret_cast<void*>(instance), comPort);
}

uint16_t ModbusLibrary::WriteI2C(uint8_t controller, uint8_t module, const uint8_t* data, uint8_t reg, uint8_t count) {
  if (!loaded_) return kNotLoaded;
  // The library's parameter is not const; it only reads the bytes.
  return reinterpret_cast<I2CFn>(entries_[kWriteI2C])(controller, module, const_cast<uint8_t*>(data), reg, count);
}

uint16_t ModbusLibrary::ReadI2C(uint8_t controller, uint8_t module, uint8_t* buffer, uint8_t reg, uint8_t count) {
  if (!loaded_) return kNotLoaded;
  return reinterpret_cast<I2CFn>(entries_[kReadI2C])(controller, module, buffer, reg, count);
}

void ModbusLibrary::SetTcpAddress(const std::string& hostPort) {
  tcpAddress_ = hostPort;
  if (!loaded_) return;
  // Our own library takes the server's address; another that does not know
  // it keeps its own link.
  if (auto set = reinterpret_cast<SetTcpAddressFn>(dlsym(handle_, "setTcpAddress"))) set(hostPort.c_str());
}

// The first non-zero handle stays for the rest of the process. Passing 0 returns true but leaves
// the slot open for a later call.
bool SetModbusInstanceHandle(uintptr_t instance) {
  if (Binding().instance != 0) return false;
  Binding().instance = instance;
  return true;
}

uintptr_t ModbusInstanceHandle() { return Binding().instance; }

void SetModbusComPort(uint16_t port) { Binding().comPort = port; }

// The cut is at 260 bytes, not characters.
void SetModbusLibraryPath(const std::string& path) { Binding().path = path.substr(0, 260); }

void SetModbusTcpAddress(const std::string& hostPort) {
  BindingSettings& b = Binding();
  b.tcpAddress = hostPort.empty() ? "127.0.0.1:502" : hostPort;
  if (b.library) b.library->SetTcpAddress(b.tcpAddress);
}

// Loading happens here, on the first bus access rather than at start-up, so any error boxes show
// at that moment. The object is kept even when loading failed, so later calls don't load again or
// repeat the boxes.
ModbusLibrary& ModbusLibraryInstance() {
  BindingSettings& b = Binding();
  if (!b.library) {
    b.library = std::make_unique<ModbusLibrary>(b.path);
    // Stored before Bind, so that Load can hand the address to the library ahead of InitLib.
    b.library->SetTcpAddress(b.tcpAddress);
    b.library->Bind(b.instance, b.comPort);
  }
  return *b.library;
}

uint16_t ModbusLastStatus() { return Binding().lastStatus; }

uint16_t ModbusModul::WriteI2C(const ModbusModul& module, const uint8_t* data, uint8_t reg, uint8_t count) {
  const ModbusContr* controller = CurrentModbusController();
  // Without a controller the call still goes out, with controller address 0. Status 0 is what the
  // element classes take as success.
  const uint16_t status =
      ModbusLibraryInstance().WriteI2C(controller ? controller->Address() : 0, module.Address(), data, reg, count);
  Binding().lastStatus = status;
  return status;
}

uint16_t ModbusModul::ReadI2C(const ModbusModul& module, uint8_t* buffer, uint8_t reg, uint8_t count) {
  const ModbusContr* controller = CurrentModbusController();
  const uint16_t status =
      ModbusLibraryInstance().ReadI2C(controller ? controller->Address() : 0, module.Address(), buffer, reg, count);
  Binding().lastStatus = status;
  return status;
}
