// Any bytes as a black-box file: opened for replay, its ring walked record
// by record at a clock far ahead, its blocks searched and its time range
// asked. Nothing read may lie outside a block's record area, and a
// delivered record is never longer than the replay's buffer.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "BlackBox/BlackBoxFile.h"
#include "Uart/ParcelLength.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 4096) return 0;
  char path[] = "/tmp/fuzz-bbx-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return 0;
  const bool written = write(fd, data, size) == static_cast<ssize_t>(size);
  close(fd);
  if (written) {
    BlackBox box("fuzz", {}, &ParcelLength, [] { return 0; });
    if (box.OpenForReading(path)) {
      int32_t oldest = 0, newest = 0, lo = 0, hi = 0, index = -1;
      box.TimeRange(&oldest, &newest);
      if (box.RingBounds(lo, hi)) {
        const int code = box.FindBlock(lo, hi, oldest + (newest - oldest) / 2, true, index);
        FUZZ_CHECK(code >= 0 && code <= 4);
        FUZZ_CHECK(code != 0 || (index >= 0 && index < box.File().BlockCount()));
      }
      BbxRecord record{};
      for (int i = 0; i < 2000; ++i) {
        if (!box.NextDue(record, 0x7FFFFFF0)) continue;
        FUZZ_CHECK(record.kind != 0);
        FUZZ_CHECK(ParcelLength(record.kind, record.payload, sizeof record.payload) > 0);
      }
    }
  }
  std::remove(path);
  return 0;
}
