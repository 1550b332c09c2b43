// The bytes of a settings file as the settings layer reads them: the choice
// between Windows-1251 and UTF-8 (with or without its mark), the conversion,
// the lines that lose characters, and the way back for a write.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "qzlib/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const SettingsText text = DecodeSettingsText(bytes);
  if (!text.problem.empty()) return 0;
  // A file read whole comes back as it was.
  if (text.lossyLines.empty() && EncodeSettingsText(text.text, text.encoding) != bytes) std::abort();
  return 0;
}
