// Any bytes as a run of received relay pieces (each piece: a length byte,
// then that many bytes as the piece's tk frame), put back together: a
// message handed out is 1..3072 bytes stamped with its last piece's time,
// and the reassembly never reads or writes outside its pieces and its area
// (the sanitizer build's check).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Uart/ChannelExchange.h"
#include "Uart/IoManager.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static RelayReassembly relay;
  static IO_tstamp_buffer piece, out;
  relay = RelayReassembly();
  size_t at = 0;
  while (at < size) {
    const size_t length = data[at++];
    const size_t n = length > size - at ? size - at : length;
    piece = IO_tstamp_buffer();
    // A relay piece as the exchange step sees one: a kind-1 tk fragment.
    if (n < 4 || data[at] != 12 || data[at + 1] != 254 || (data[at + 2] >> 5) != 6) {
      at += n;
      continue;
    }
    FUZZ_CHECK(piece.fill(1, data + at, static_cast<int>(n), 7) == 1);
    FUZZ_CHECK(UartIsTkFragment(piece));
    out = IO_tstamp_buffer();
    if (relay.Add(piece, out)) {
      FUZZ_CHECK(out.length >= 1 && out.length <= kIoBufferSize);
      FUZZ_CHECK(out.timeStamp == 7);
    }
    at += n;
  }
  return 0;
}
