// Any bytes as one received message of a telesignal kind (the first byte
// picks tk, TS_don, Neva, Chdc or skps, the rest is the message) through
// its decoder into a small model memory: a decoder reads only what the
// message holds, and no state byte outside the memory is written (the
// sanitizer build's check), whatever the message's counts and lengths say.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Uart/Telesignals.h"
#include "fuzz_support.h"
#include "qzlib/profile.h"

namespace {
void Bind(uint16_t subscriber, int32_t first, int32_t end, uint16_t object) {
  TsTable& t = UartTs().Open(subscriber);
  t.AddInterval(first, end);
  for (int32_t a = first; a < end; ++a)
    if (TsBinding* b = t.intervals.back().Binding(a)) {
      b->object = static_cast<uint16_t>(object + (a - first) % 8);
      b->mask = static_cast<uint8_t>(0x80 >> (a % 8));
      b->rotation = static_cast<uint8_t>((24 - a % 8 - 1) % 8);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool settings = [] {
    const auto file = fuzz_support::FreshFolder("telesignal_decoders") / "ambrin.ini";
    fuzz_support::WriteInput(file, std::string("[настройка]\r\n"));
    return ProfileSetFile(file.c_str());
  }();
  FUZZ_CHECK(settings);
  if (size == 0) return 0;
  UartTsReset();
  // Two stations' groups (the second unbounded) and bits of subscribers
  // 1, 2 and 17 bound to the objects 1..15 of a 16-byte memory.
  UartTs().groups = {{}, {0, 0, 2}, {0, 0, kTsUnbounded}};
  Bind(1, 0, 130, 1);
  Bind(2, 0, 200, 4);
  Bind(17, 0, 64, 8);
  static const uint8_t kinds[] = {1, 2, 4, 5, 6};
  IO_tstamp_buffer message;
  const size_t n = std::min<size_t>(size - 1, kIoBufferSize);
  message.kind = kinds[data[0] % 5];
  std::memcpy(message.data, data + 1, n);
  message.length = static_cast<int>(n);
  std::vector<uint8_t> memory(16, 0);
  UartImage image(memory.data(), 16);
  switch (message.kind) {
    case 1:
    case 6: UartDecodeTk(message, image); break;
    case 2: UartDecodeTsDon(message, image); break;
    case 4: UartDecodeNeva(message, image); break;
    case 5: UartDecodeChdc(message, image); break;
  }
  UartTsReset();
  return 0;
}
