#pragma once
// A Modbus/TCP server on loopback, for the tests and for tools/fakemodbus:
// 65536 holding registers, every write recorded in order, registers set
// from outside (rail currents, button bits), and chosen registers that
// answer writes with an exception. It serves any number of connections,
// one request at a time, on a thread of its own.
#include <atomic>
#include <cstdint>
#include <functional>
#include <ostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ModbusRecordedWrite {
  int unit = 0;
  int module = 0;    // register address / 256
  int reg = 0;       // register address % 256
  std::vector<uint8_t> bytes;  // the low byte of each register written
  friend bool operator==(const ModbusRecordedWrite&, const ModbusRecordedWrite&) = default;
  // "unit U module M register R <- B1 B2 ..." (bytes in hexadecimal).
  std::string Text() const;
  // For the tests' messages.
  friend void PrintTo(const ModbusRecordedWrite& w, std::ostream* out) { *out << w.Text(); }
};

class ModbusLoopbackServer {
 public:
  // Port 0: an ephemeral port (see Port()).
  explicit ModbusLoopbackServer(int port = 0);
  ~ModbusLoopbackServer();
  ModbusLoopbackServer(const ModbusLoopbackServer&) = delete;
  ModbusLoopbackServer& operator=(const ModbusLoopbackServer&) = delete;

  // False when the port could not be bound.
  bool Listening() const { return listenFd_ >= 0; }
  int Port() const { return port_; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

  std::vector<ModbusRecordedWrite> Writes() const;
  void ClearWrites();
  void SetRegister(int module, int reg, uint16_t value);
  uint16_t Register(int module, int reg) const;
  // A register the hardware drives (a rail's state or current, a button's
  // bits): it takes the value and keeps it whatever the client writes.
  void SetInput(int module, int reg, uint16_t value);
  // Writes that cover the register are answered with exception 4.
  void FailWritesAt(int module, int reg);
  // Called on the server's thread for each write, after it is recorded.
  void SetWriteObserver(std::function<void(const ModbusRecordedWrite&)> observer);

 private:
  void Run();
  void Serve(int fd, bool& keep);

  mutable std::mutex lock_;
  void* ctx_ = nullptr;      // modbus_t
  void* mapping_ = nullptr;  // modbus_mapping_t
  int listenFd_ = -1;
  int port_ = 0;
  std::vector<ModbusRecordedWrite> writes_;
  std::vector<int> failing_;
  std::vector<std::pair<int, uint16_t>> inputs_;
  std::function<void(const ModbusRecordedWrite&)> observer_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
