// A name or description as the game wizard reads it from the controller's
// byte buffer: never past the buffer, up to its first zero, and always
// well-formed UTF-8 (what is not UTF-8 becomes U+FFFD); a participant name
// cut to a byte limit stays whole characters within the limit.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/codepage.h"
#include "texts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = pickwell::TextFromController(data, size);
  FUZZ_CHECK(plat::IsWellFormedUtf8(text));
  FUZZ_CHECK(text.find('\0') == std::string::npos);
  // Each byte read gives at most one replacement character (3 bytes).
  FUZZ_CHECK(text.size() <= 3 * size);
  const size_t limit = size == 0 ? 0 : data[0] % 70;
  const std::string cut = pickwell::CutUtf8(text, limit);
  FUZZ_CHECK(cut.size() <= limit || cut == text);
  FUZZ_CHECK(plat::IsWellFormedUtf8(cut));
  FUZZ_CHECK(text.compare(0, cut.size(), cut) == 0);
  return 0;
}
