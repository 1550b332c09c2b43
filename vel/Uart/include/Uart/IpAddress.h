#pragma once
// An IPv4 socket address in the platform's 16-byte layout (family, port and
// address in network byte order, eight zero bytes), handed to the socket
// calls unchanged, and its parser of host texts: a host name or a dotted
// address, optionally followed by a port after a separator (":" or another
// punctuation character; not "." and not "-", which belong to addresses and
// host names). Names are resolved with the system's host lookup.
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>

#pragma pack(push, 1)
class IpAddress {
 public:
  IpAddress() = default;
  // Parses and resolves; an unresolvable text gives address 0 and port 0.
  explicit IpAddress(const std::string& text);

  // Family 2, port 0, address 0.
  void Clear();
  // Port and address in network byte order.
  void Init(uint16_t port, uint32_t address, uint16_t family = AF_INET);
  void Copy(const IpAddress& other) { *this = other; }
  // Parses a host text as the constructor does: family 2 and the port
  // always; a text that names no address gives address 0 and port 0. Texts
  // are read up to 499 characters.
  void Parse(const std::string& text);

  // Both in network byte order.
  uint32_t Address() const { return address_; }
  uint16_t Port() const { return port_; }
  uint16_t Family() const { return family_; }
  void SetAddress(uint32_t address) { address_ = address; }
  void SetPort(uint16_t port) { port_ = port; }
  bool Valid() const { return address_ != 0; }

  // The 16 bytes as the socket calls take them.
  const sockaddr* SocketAddress() const { return reinterpret_cast<const sockaddr*>(this); }
  sockaddr* SocketAddress() { return reinterpret_cast<sockaddr*>(this); }

  // Splits a host text into the host and the port text (empty without one).
  static void Split(const std::string& text, std::string& host, std::string& port);

 private:
  uint16_t family_ = 0;
  uint16_t port_ = 0;
  uint32_t address_ = 0;
  uint8_t reserved_[8] = {};
};
#pragma pack(pop)
static_assert(sizeof(IpAddress) == 16, "IpAddress is the 16-byte socket address");
static_assert(sizeof(sockaddr_in) == 16, "the platform's IPv4 socket address is 16 bytes");

// Equal when the family and all 14 data bytes are equal.
bool SocketAddressEqual(const IpAddress& a, const IpAddress& b);

// The 32-bit address (network byte order) of a dotted text, all ones when
// the text is not four dotted decimal numbers.
uint32_t IpAddressFromText(const std::string& text);
// The dotted text of an address in network byte order.
std::string IpAddressToText(uint32_t address);
bool IpAddressIsDotted(const std::string& text);
