// The event protocol "system.pro": a file as found at start-up is attached,
// read through, searched by time, written to, and read again.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "qzlib/EventPro.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto dir = fuzz_support::FreshFolder("pro");
  const auto file = dir / "system.pro";
  fuzz_support::WriteInput(file, data, size);

  DiskLoop loop;
  FUZZ_CHECK(loop.Open(file.string(), "QZ SystemPro", 0) == 0);
  const int32_t records = loop.RecordCount();
  int32_t time = 0, last = 0, read = 0;
  EventBody body{};
  if (loop.SeekTime(INT32_MIN)) {
    while (loop.Next(time, body)) {
      last = time;
      FUZZ_CHECK(++read <= records);
    }
  }
  // Times from the file may lie anywhere in the 32-bit range.
  auto clamp = [](int64_t t) { return static_cast<int32_t>(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX)); };
  loop.SeekTime(last);
  loop.SeekTime(clamp(int64_t{time} - 86400));
  for (int i = 0; i < 3; ++i) loop.AddRecord(clamp(int64_t{last} + i * 50000), MakeEventBody(kEventSystem, 1));
  loop.Close();

  FUZZ_CHECK(loop.Open(file.string(), "QZ SystemPro", 0) == 0);
  read = 0;
  FUZZ_CHECK(loop.SeekTime(INT32_MIN));
  while (loop.Next(time, body)) FUZZ_CHECK(++read <= loop.RecordCount());
  FUZZ_CHECK(read >= 1);
  loop.Close();
  return 0;
}
