#pragma once
// An IPv4 address and port parsed from a host text: a host name or a dotted
// address, optionally followed by a port after a separator (":" or another
// punctuation character; not "." and not "-", which belong to addresses and
// host names). Names are resolved with the system's host lookup.
#include <cstdint>
#include <string>

class IpAddress {
 public:
  IpAddress() = default;
  // Parses and resolves; an unresolvable text gives address 0 and port 0.
  explicit IpAddress(const std::string& text);

  // Both in network byte order.
  uint32_t Address() const { return address_; }
  uint16_t Port() const { return port_; }
  bool Valid() const { return address_ != 0; }

  // Splits a host text into the host and the port text (empty without one).
  static void Split(const std::string& text, std::string& host, std::string& port);

 private:
  uint32_t address_ = 0;
  uint16_t port_ = 0;
};
