// The CRC of a whole file, on which the data-file check is built: it must
// agree with the CRC of the same bytes in memory.
#include "fuzz_support.h"
#include "qzlib/crc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto dir = fuzz_support::FreshFolder("crc");
  const auto file = dir / "data.bin";
  fuzz_support::WriteInput(file, data, size);
  uint32_t crc = 0;
  const bool read = FileCrc32(file.string(), &crc);
  FUZZ_CHECK(read == (size > 0));
  if (read) FUZZ_CHECK(crc == Crc32(data, size));
  Crc16Ccitt(data, size);
  Crc16Reflected(data, size, 0xFFFF);
  return 0;
}
