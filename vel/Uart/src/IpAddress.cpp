#include "Uart/IpAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cctype>
#include <cstring>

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

IpAddress::IpAddress(const std::string& text) {
  std::string host, port;
  Split(text, host, port);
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
    if (portValue > 0xFFFF) return;
  }

  in_addr numeric{};
  if (inet_pton(AF_INET, host.c_str(), &numeric) == 1) {
    address_ = numeric.s_addr;
  } else {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return;
    address_ = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
  }
  if (address_ == 0) return;
  port_ = htons(static_cast<uint16_t>(portValue));
}
