// The controller communication library: Lib_Dll.so, loaded by the program
// from its folder. It exports the entry points the program looks up by
// their plain names. `InitLib`, `read_I2C` and `write_I2C` are a Modbus/TCP
// client; the other entry points answer a failure status.
//
// Addressing: the controller address is the unit id; register r of module m
// is holding register m * 256 + r and carries one byte. A write is function
// 16 (write multiple registers), a read function 3 (read holding
// registers). A status of 0 is success.
//
// The server is 127.0.0.1:502 unless `setTcpAddress` names another
// ("host:port"). Every call waits at most 500 ms for an answer; a call that
// fails drops the connection, and the next call connects again.
#include <modbus/modbus.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

enum : uint16_t { kOk = 0, kNoConnection = 1, kRequestFailed = 2, kBadValue = 3, kBadArguments = 4, kNotProvided = 0xFFFF };

struct Client {
  std::string host = "127.0.0.1";
  std::string port = "502";
  modbus_t* ctx = nullptr;
  bool connected = false;
};

Client& TheClient() {
  static Client client;
  return client;
}

void Drop(Client& c) {
  if (c.ctx == nullptr) return;
  if (c.connected) modbus_close(c.ctx);
  modbus_free(c.ctx);
  c.ctx = nullptr;
  c.connected = false;
}

// Connects when not connected; false when the server does not answer.
bool Ready(Client& c, uint8_t unit) {
  if (c.ctx == nullptr) {
    c.ctx = modbus_new_tcp_pi(c.host.c_str(), c.port.c_str());
    if (c.ctx == nullptr) return false;
    // The program calls from its GUI thread: never wait longer than this.
    modbus_set_response_timeout(c.ctx, 0, 500000);
    modbus_set_byte_timeout(c.ctx, 0, 500000);
  }
  if (!c.connected) {
    if (modbus_connect(c.ctx) != 0) {
      Drop(c);
      return false;
    }
    c.connected = true;
  }
  modbus_set_slave(c.ctx, unit);
  return true;
}

// After a failed request the link's state is unknown (a late answer may
// still come): start afresh with the next call. An exception answer of the
// server leaves the link as it is.
void AfterFailure(Client& c) {
  if (errno >= EMBXILFUN && errno <= EMBXGTAR) return;
  Drop(c);
}

uint16_t Address(uint8_t module, uint8_t reg) { return static_cast<uint16_t>(module * 256 + reg); }

}  // namespace

extern "C" {

// Not one of the library's original entry points: the program names the
// server from its settings before `InitLib`. A new address takes effect
// with the next call.
__attribute__((visibility("default"))) void setTcpAddress(const char* hostPort) {
  Client& c = TheClient();
  if (hostPort == nullptr) return;
  const std::string text = hostPort;
  const size_t colon = text.rfind(':');
  Drop(c);
  if (colon == std::string::npos) {
    c.host = text;
    c.port = "502";
  } else {
    c.host = text.substr(0, colon);
    c.port = text.substr(colon + 1);
  }
  if (c.host.empty()) c.host = "127.0.0.1";
  if (c.port.empty()) c.port = "502";
}

// 1 when the server answers; the instance handle and the COM port number
// are not needed over TCP.
__attribute__((visibility("default"))) uint32_t InitLib(void*, uint16_t) {
  Client& c = TheClient();
  return Ready(c, 0) ? 1 : 0;
}

__attribute__((visibility("default"))) uint16_t write_I2C(uint8_t controller, uint8_t module, void* data, uint8_t reg,
                                                          uint8_t count) {
  if (data == nullptr || count == 0 || reg + count > 256) return kBadArguments;
  Client& c = TheClient();
  if (!Ready(c, controller)) return kNoConnection;
  uint16_t values[256];
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (int i = 0; i < count; ++i) values[i] = bytes[i];
  if (modbus_write_registers(c.ctx, Address(module, reg), count, values) != count) {
    AfterFailure(c);
    return kRequestFailed;
  }
  return kOk;
}

// The buffer is filled only when every register read holds a byte.
__attribute__((visibility("default"))) uint16_t read_I2C(uint8_t controller, uint8_t module, void* buffer, uint8_t reg,
                                                         uint8_t count) {
  if (buffer == nullptr || count == 0 || reg + count > 256) return kBadArguments;
  Client& c = TheClient();
  if (!Ready(c, controller)) return kNoConnection;
  uint16_t values[256];
  if (modbus_read_registers(c.ctx, Address(module, reg), count, values) != count) {
    AfterFailure(c);
    return kRequestFailed;
  }
  for (int i = 0; i < count; ++i)
    if (values[i] > 0xFF) return kBadValue;
  auto* bytes = static_cast<uint8_t*>(buffer);
  for (int i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(values[i]);
  return kOk;
}

// The entry points that the program only resolves.
#ifndef LIB_DLL_WITHOUT_CLOSE
__attribute__((visibility("default"))) void CloseLib(uint32_t) {}
#endif
__attribute__((visibility("default"))) uint32_t InitLib_PC(void*) { return 0; }
__attribute__((visibility("default"))) uint16_t Modbas_CHSM(uint16_t, uint16_t, void*) { return kNotProvided; }
__attribute__((visibility("default"))) uint16_t Modbas_TransAction(void*, uint16_t, uint16_t, uint16_t, int) { return kNotProvided; }
__attribute__((visibility("default"))) void Modbus_sendBlockData(void*, uint16_t) {}
__attribute__((visibility("default"))) uint16_t SPI(uint8_t, void*, uint8_t, uint8_t) { return kNotProvided; }
__attribute__((visibility("default"))) int calculate_CRC16() { return -1; }
__attribute__((visibility("default"))) int calculate_CRC16_par(uint8_t, uint8_t) { return -1; }
__attribute__((visibility("default"))) uint32_t comm_getSpeed() { return 0; }
__attribute__((visibility("default"))) void comm_loadParam(uint32_t, uint8_t, int) {}
__attribute__((visibility("default"))) void comm_setSpeed(uint32_t) {}
__attribute__((visibility("default"))) void copy_dataRes(void*, uint16_t) {}
__attribute__((visibility("default"))) int exe_CRC16() { return -1; }
__attribute__((visibility("default"))) int getComActive() { return 0; }
__attribute__((visibility("default"))) uint16_t getComNom() { return 0; }
__attribute__((visibility("default"))) uint16_t get_cntRes() { return 0; }
__attribute__((visibility("default"))) uint16_t init_Modul(uint8_t) { return kNotProvided; }
__attribute__((visibility("default"))) uint16_t readBit_SFR(uint8_t, void*, uint8_t, uint8_t) { return kNotProvided; }
__attribute__((visibility("default"))) uint16_t read_FLASH(uint8_t, void*, uint16_t, uint8_t) { return kNotProvided; }
__attribute__((visibility("default"))) uint16_t read_RAM(uint8_t, void*, uint16_t, uint8_t) { return kNotProvided; }
__attribute__((visibility("default"))) uint16_t read_SE(uint8_t, void*, uint16_t, uint8_t) { return kNotProvided; }
__attribute__((visibility("default"))) uint16_t read_SFR(uint8_t, void*, uint8_t, uint8_t) { return kNotProvided; }
__attribute__((visibility("default"))) uint16_t read_iD(uint8_t, void*) { return kNotProvided; }
__attribute__((visibility("default"))) void setComActive(int) {}
__attribute__((visibility("default"))) void setComNom(uint16_t) {}
__attribute__((visibility("default"))) void setWait_Ans(uint16_t) {}
__attribute__((visibility("default"))) uint16_t set_Sys_Speed(uint8_t, uint32_t) { return kNotProvided; }
__attribute__((visibility("default"))) void set_cntRes(uint16_t) {}
__attribute__((visibility("default"))) uint16_t ta_USER(void*, uint8_t, uint8_t, uint8_t) { return kNotProvided; }
__attribute__((visibility("default"))) uint16_t writeBit_SFR(uint8_t, uint8_t, uint8_t, uint8_t) { return kNotProvided; }
__attribute__((visibility("default"))) uint16_t write_FLASH(uint8_t, void*, uint16_t) { return kNotProvided; }
__attribute__((visibility("default"))) uint16_t write_RAM(uint8_t, void*, uint16_t, uint8_t) { return kNotProvided; }

}  // extern "C"
