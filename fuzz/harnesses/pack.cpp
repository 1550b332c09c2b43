// Any bytes as a pack file: read through the pack stream in pieces of
// varying size, with a saved position put back on the way.
#include "qzpack/pack_stream.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = ::memfd_create("pack", 0);
  if (fd < 0) return 0;
  size_t done = 0;
  while (done < size) {
    const ssize_t w = ::write(fd, data + done, size - done);
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  PackStream s;
  s.Attach(fd);
  uint8_t buf[1500];
  int32_t piece = 1;
  bool rewound = false;
  for (;;) {
    const PackStream saved = s;
    const int32_t got = QZPackRead(s, buf, piece);
    if (got <= 0) break;
    if (!rewound && got > 1) {
      s = saved;  // read the same bytes again
      rewound = true;
    }
    piece = piece * 3 % 1499 + 1;
  }
  ::close(s.Detach());
  return 0;
}
