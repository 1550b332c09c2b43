#pragma once
// Named datagrams between workstations and dispatch-centralisation
// equipment. Names of up to 16 characters stand for UDP addresses: the
// settings section "[ИменаДатаграмм]" holds one key per name, its value
// "host:port" (an IPv4 address or "localhost"). An endpoint registers one
// name (binds its address), sends datagrams to other names and receives
// datagrams sent to its name, with the return codes of the channel layer:
// 0 done, 0x0D the name was already held as a group name (accepted),
// 0x0B cancelled, 0xFF pending while a command runs and failure once it
// completed otherwise.
//
// Wire form of a datagram (one UDP payload): the sender's name (16 bytes,
// blank or zero padded), the receiver's name (16 bytes), then at most 500
// data bytes. A datagram is taken only when it is whole within those
// bounds, names this endpoint and comes from the address its sender's name
// stands for.
#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <thread>

#include "platform/sync.h"

inline constexpr const char* kDatagramNamesSection = "ИменаДатаграмм";
inline constexpr size_t kDatagramNameLength = 16;
inline constexpr size_t kDatagramDataSize = 500;
inline constexpr size_t kDatagramHeaderSize = 2 * kDatagramNameLength;

enum : uint8_t {
  kNrcDone = 0x00,
  kNrcCancelled = 0x0B,
  kNrcDuplicateName = 0x0D,
  kNrcPending = 0xFF,  // also the failure of a completed command
  kNrcFailed = 0xFF,
};

// The names and the addresses they stand for.
class DatagramNameMap {
 public:
  // Adds or replaces a name; false for a name longer than 16 characters or
  // an address that is not "host:port" with a port 1..65535.
  bool Add(std::string_view name, std::string_view address);
  // The map of the settings section; entries that do not parse are left out.
  static DatagramNameMap FromSettings();

  const sockaddr_in* Find(std::string_view name) const;
  // The name whose address is `from`, or empty.
  std::string NameOf(const sockaddr_in& from) const;

 private:
  std::map<std::string, sockaddr_in> names_;
};

// A datagram as received, checked against the map.
struct NamedDatagram {
  std::string from;
  std::string to;
  std::string data;
};
// Reads one UDP payload; false (nothing filled) for a payload shorter than
// the two names or longer than the names and 500 data bytes, a receiver
// other than `self`, a sender name the map does not hold or a sender address
// other than that name's.
bool ReadNamedDatagram(std::string_view payload, const sockaddr_in& sender, const DatagramNameMap& names,
                       std::string_view self, NamedDatagram& out);
// The payload of a datagram.
std::string WriteNamedDatagram(std::string_view from, std::string_view to, std::string_view data);

class NamedDatagramEndpoint {
 public:
  // Counts the endpoint; every endpoint after the first of the process waits
  // 1000 ms first. The adapter set-up runs once per process; then the name is
  // registered as a group name.
  NamedDatagramEndpoint(std::string_view name, DatagramNameMap names);
  // Cancels a pending command, then deletes the name.
  ~NamedDatagramEndpoint();
  NamedDatagramEndpoint(const NamedDatagramEndpoint&) = delete;
  NamedDatagramEndpoint& operator=(const NamedDatagramEndpoint&) = delete;

  // The adapter set-up's return code (0 when it worked).
  uint8_t Status() const { return status_; }
  // The return code of the last command (0xFF while one is pending).
  uint8_t ReturnCode() const { return rc_.load(); }
  const std::string& Name() const { return name_; }

  // Registers the name as a group name (0, or 0x0D when it was held
  // already) or as a unique name (0, or 0x0D refused). 0xFF for a name the
  // map does not hold or an address that cannot be bound.
  uint8_t AddGroupName();
  uint8_t AddName();
  uint8_t DeleteName();

  // The data of the buffer: a receive fills it, a send sends `Length()`
  // bytes of it.
  const char* Data() const { return buffer_; }
  size_t Length() const { return length_; }
  // Copies at most 500 bytes; false (nothing set) for more.
  bool SetData(std::string_view bytes);
  // The name of the last datagram's sender.
  const std::string& Sender() const { return sender_; }

  // Starts a receive into the buffer: 0xFF pending, `done` set on
  // completion (then ReturnCode() is 0, 0x0B or 0xFF); any other code
  // completed at once, `done` set.
  uint8_t Receive(plat::Event& done);
  // Sends the buffer's data to `destination`; completes at once: 0 sent,
  // 0xFF unknown name or failure; `done` set.
  uint8_t Send(std::string_view destination, plat::Event& done);
  // Cancels the pending command: 0 when one was cancelled (its code is then
  // 0x0B), 0x24 when none was pending.
  uint8_t Cancel();
  // The 6-byte address of the adapter (the IPv4 address and port of the
  // name); false for a buffer of fewer than 6 bytes or no name registered.
  bool AdapterAddress(uint8_t* out, size_t size) const;

 private:
  uint8_t Register(bool group);
  void ReceiveLoop(plat::Event* done);
  void JoinReceiver();

  std::string name_;
  DatagramNameMap names_;
  uint8_t status_ = kNrcFailed;
  std::atomic<uint8_t> rc_{0};
  char buffer_[kDatagramDataSize] = {};
  size_t length_ = 0;
  std::string sender_;
  int fd_ = -1;
  sockaddr_in bound_{};
  int cancelFd_ = -1;  // an eventfd that wakes the receiver
  std::thread receiver_;
};
