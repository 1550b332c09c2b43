/*
 * Runs a libmodbus TCP server on a thread of its own and keeps a record of the multiple-register
 * writes it receives. The constructor binds the port and starts Run, which waits on the listening
 * socket and the clients together and hands each ready client to Serve. Serve decodes a request,
 * answers it, restores the pinned inputs and calls the observer. The registers, the record, the
 * failing addresses, the inputs and the observer are shared with the callers' threads under lock_.
 * A module and its register form one address, module * 256 + register, so module 2 register 3 is
 * 515.
 */
#include "ModbusServer.h"

#include <arpa/inet.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace {
modbus_t* Ctx(void* p) { return static_cast<modbus_t*>(p); }
modbus_mapping_t* Map(void* p) { return static_cast<modbus_mapping_t*>(p); }
}  // namespace

// Each byte gives two hexadecimal digits, high half first: 10 is written 0A. With no bytes the
// text ends at the arrow.
std::string ModbusRecordedWrite::Text() const {
  std::string text = "unit " + std::to_string(unit) + " module " + std::to_string(module) + " register " +
                     std::to_string(reg) + " <-";
  for (uint8_t b : bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    text += ' ';
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text;
}

// A failure returns early with listenFd_ still negative and no thread started; the destructor
// copes with that state. The thread starts last, since Run uses the context, the mapping and the
// socket.
ModbusLoopbackServer::ModbusLoopbackServer(int port) {
  ctx_ = modbus_new_tcp("127.0.0.1", port);
  mapping_ = modbus_mapping_new(0, 0, 65536, 0);
  if (ctx_ == nullptr || mapping_ == nullptr) return;
  listenFd_ = modbus_tcp_listen(Ctx(ctx_), 8);
  if (listenFd_ < 0) return;
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // With port 0 the system picks the port, so the real number has to be read back from the socket.
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Run(); });
}

ModbusLoopbackServer::~ModbusLoopbackServer() {
  stop_ = true;
  // The thread must have ended before the socket, mapping and context it uses are released.
  if (thread_.joinable()) thread_.join();
  if (listenFd_ >= 0) close(listenFd_);
  if (mapping_) modbus_mapping_free(Map(mapping_));
  if (ctx_) modbus_free(Ctx(ctx_));
}

std::vector<ModbusRecordedWrite> ModbusLoopbackServer::Writes() const {
  std::lock_guard<std::mutex> guard(lock_);
  return writes_;
}

void ModbusLoopbackServer::ClearWrites() {
  std::lock_guard<std::mutex> guard(lock_);
  writes_.clear();
}

// Sets the value once: a later client write can replace it, unlike one given to SetInput. The mask
// wraps the address into the 65536 registers.
void ModbusLoopbackServer::SetRegister(int module, int reg, uint16_t value) {
  std::lock_guard<std::mutex> guard(lock_);
  Map(mapping_)->tab_registers[(module * 256 + reg) & 0xFFFF] = value;
}

uint16_t ModbusLoopbackServer::Register(int module, int reg) const {
  std::lock_guard<std::mutex> guard(lock_);
  return Map(mapping_)->tab_registers[(module * 256 + reg) & 0xFFFF];
}

// The value goes into the mapping at once and into inputs_, from which Serve restores it after
// every request. An address has one entry, so a repeated call replaces the pinned value.
void ModbusLoopbackServer::SetInput(int module, int reg, uint16_t value) {
  std::lock_guard<std::mutex> guard(lock_);
  const int address = (module * 256 + reg) & 0xFFFF;
  Map(mapping_)->tab_registers[address] = value;
  for (auto& input : inputs_)
    if (input.first == address) {
      input.second = value;
      return;
    }
  inputs_.push_back({address, value});
}

void ModbusLoopbackServer::FailWritesAt(int module, int reg) {
  std::lock_guard<std::mutex> guard(lock_);
  failing_.push_back(module * 256 + reg);
}

void ModbusLoopbackServer::SetWriteObserver(std::function<void(const ModbusRecordedWrite&)> observer) {
  std::lock_guard<std::mutex> guard(lock_);
  observer_ = std::move(observer);
}

void ModbusLoopbackServer::Run() {
  std::vector<int> clients;
  while (!stop_) {
    // select overwrites the set, so it is rebuilt each round. A client accepted in this round is
    // not in it and is first served in the next.
    fd_set read;
    FD_ZERO(&read);
    FD_SET(listenFd_, &read);
    int top = listenFd_;
    for (int fd : clients) {
      FD_SET(fd, &read);
      top = std::max(top, fd);
    }
    // A short wait, so that the destructor's stop is seen soon.
    timeval wait{0, 50000};
    if (select(top + 1, &read, nullptr, nullptr, &wait) <= 0) continue;
    if (FD_ISSET(listenFd_, &read)) {
      const int fd = accept(listenFd_, nullptr, nullptr);
      if (fd >= 0) clients.push_back(fd);
    }
    for (auto it = clients.begin(); it != clients.end();) {
      bool keep = true;
      if (FD_ISSET(*it, &read)) Serve(*it, keep);
      if (keep) {
        ++it;
      } else {
        close(*it);
        it = clients.erase(it);
      }
    }
  }
  for (int fd : clients) close(fd);
}

// One context serves all clients, so it is pointed at this socket first. A failed receive, which
// includes a closed connection, clears keep and Run closes the socket.
void ModbusLoopbackServer::Serve(int fd, bool& keep) {
  uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
  modbus_set_socket(Ctx(ctx_), fd);
  const int length = modbus_receive(Ctx(ctx_), query);
  if (length < 0) {
    keep = false;
    return;
  }
  if (length == 0) return;
  const int h = modbus_get_header_length(Ctx(ctx_));
  const int function = query[h];
  std::function<void(const ModbusRecordedWrite&)> observer;
  ModbusRecordedWrite write;
  bool failed = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (function == MODBUS_FC_WRITE_MULTIPLE_REGISTERS && length >= h + 6) {
      // Over TCP the header takes 7 bytes: the unit is byte 6, the function 7, the address 8 and
      // 9, the count 10 and 11, and the data begin at 13. Address bytes 02 03 give module 2,
      // register 3.
      const int address = query[h + 1] << 8 | query[h + 2];
      const int count = query[h + 3] << 8 | query[h + 4];
      write.unit = query[h - 1];
      write.module = address / 256;
      write.reg = address % 256;
      // Registers arrive high byte first, so the first low byte is at h + 7. The length test stops
      // a count larger than the data received.
      for (int i = 0; i < count && h + 6 + 2 * i + 1 < length; ++i) write.bytes.push_back(query[h + 6 + 2 * i + 1]);
      // One failing register within the range refuses the whole request, which is still recorded.
      for (int r : failing_) failed = failed || (r >= address && r < address + count);
      writes_.push_back(write);
      observer = observer_;
    }
    if (failed)
      modbus_reply_exception(Ctx(ctx_), query, MODBUS_EXCEPTION_SLAVE_OR_SERVER_FAILURE);
    else
      modbus_reply(Ctx(ctx_), query, length, Map(mapping_));
    // Done under the same lock as the reply, so neither the next request nor Register sees a
    // client's value in a pinned register.
    for (const auto& [address, value] : inputs_) Map(mapping_)->tab_registers[address] = value;
  }
  // Called after the lock is released, because lock_ is not recursive and an observer that calls
  // Writes or SetInput would deadlock. Other clients wait until it returns.
  if (observer) observer(write);
}
