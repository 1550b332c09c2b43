// Any bytes as a received datagram, from a sender whose address is the
// first name's and from one that no name stands for: a datagram is taken
// only whole within its bounds, for this endpoint's name and from its
// name's address, and a taken one writes back to the same payload.
#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Uart/NamedDatagrams.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const DatagramNameMap names = [] {
    DatagramNameMap m;
    m.Add("ДЦ-1", "127.0.0.1:15000");
    m.Add("ДЦ-2", "127.0.0.1:15001");
    return m;
  }();
  const std::string_view payload(reinterpret_cast<const char*>(data), size);
  sockaddr_in known{};
  known.sin_family = AF_INET;
  known.sin_port = htons(15000);
  known.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  sockaddr_in stranger = known;
  stranger.sin_port = htons(15999);

  NamedDatagram d;
  if (ReadNamedDatagram(payload, known, names, "ДЦ-2", d)) {
    FUZZ_CHECK(d.data.size() <= kDatagramDataSize);
    FUZZ_CHECK(d.from == "ДЦ-1" && d.to == "ДЦ-2");
    FUZZ_CHECK(size == kDatagramHeaderSize + d.data.size());
    const std::string again = WriteNamedDatagram(d.from, d.to, d.data);
    NamedDatagram e;
    FUZZ_CHECK(ReadNamedDatagram(again, known, names, "ДЦ-2", e) && e.data == d.data);
  }
  NamedDatagram s;
  FUZZ_CHECK(!ReadNamedDatagram(payload, stranger, names, "ДЦ-2", s));
  return 0;
}
