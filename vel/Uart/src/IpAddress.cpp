/*
 * Turns text such as host:port into an IPv4 address and port in network byte order, and converts
 * addresses to and from dotted text. Parse clears the object first and writes address and port
 * together at the end, so an early return leaves both zero.
 */
#include "Uart/IpAddress.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cctype>
#include <cstring>

namespace {
// The parser's work copy holds at most this many characters of a text.
constexpr size_t kLongestText = 499;
}  // namespace

// Cuts at the last punctuation mark other than a dot or hyphen, so unit-2:7000 and unit-2/7000
// give the same parts. Without such a mark the port is empty.
void IpAddress::Split(const std::string& text, std::string& host, std::string& port) {
  size_t cut = std::string::npos;
  for (size_t i = text.size(); i-- > 0;) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::ispunct(c) && c != '.' && c != '-') {
      cut = i;
      break;
    }
  }
  if (cut == std::string::npos) {
    host = text;
    port.clear();
  } else {
    host = text.substr(0, cut);
    port = text.substr(cut + 1);
  }
}

IpAddress::IpAddress(const std::string& text) { Parse(text); }

void IpAddress::Clear() { Init(0, 0, AF_INET); }

void IpAddress::Init(uint16_t port, uint32_t address, uint16_t family) {
  family_ = family;
  port_ = port;
  address_ = address;
  std::memset(reserved_, 0, sizeof reserved_);
}

void IpAddress::Parse(const std::string& whole) {
  Clear();
  std::string host, port;
  Split(whole.substr(0, kLongestText), host, port);
  // Blanks around the parts are no part of a name.
  auto trim = [](std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    size_t e = s.find_last_not_of(" \t");
    s = b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
  };
  trim(host);
  trim(port);
  if (host.empty()) return;

  unsigned long portValue = 0;
  if (!port.empty()) {
    for (char c : port)
      if (!std::isdigit(static_cast<unsigned char>(c))) return;
    portValue = std::strtoul(port.c_str(), nullptr, 10);
    // Also catches numbers too long for strtoul, which then returns its largest value.
    if (portValue > 0xFFFF) return;
  }

  uint32_t address = 0;
  in_addr numeric{};
  if (inet_pton(AF_INET, host.c_str(), &numeric) == 1) {
    address = numeric.s_addr;
  } else {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // A name lookup may block the caller; the first IPv4 result is the one used.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return;
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
  }
  if (address == 0) return;
  address_ = address;
  port_ = htons(static_cast<uint16_t>(portValue));
}

// Compares raw bytes, which relies on Init zeroing reserved_: a stray byte there would make equal
// addresses differ.
bool SocketAddressEqual(const IpAddress& a, const IpAddress& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

uint32_t IpAddressFromText(const std::string& text) {
  in_addr numeric{};
  if (inet_pton(AF_INET, text.c_str(), &numeric) != 1) return 0xFFFFFFFFu;
  return numeric.s_addr;
}

std::string IpAddressToText(uint32_t address) {
  in_addr a{};
  a.s_addr = address;
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

bool IpAddressIsDotted(const std::string& text) {
  in_addr numeric{};
  return inet_pton(AF_INET, text.c_str(), &numeric) == 1;
}
