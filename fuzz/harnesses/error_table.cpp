// The table of numbered error texts as a lookup reads it: any file gives a
// text, never longer than the file.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "movement/ErrorTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path file = fuzz_support::FreshFolder("error_table") / "qzm.err";
  fuzz_support::WriteInput(file, data, size);
  for (const int32_t code : {0, 5, 37}) {
    const std::string text = ErrorTableText(file.string(), code);
    FUZZ_CHECK(text == kUnknownErrorText || text.size() <= size);
  }
  return 0;
}
