// The ASOUP converter: any bytes as a rule file and a received text (the
// two cut at the first "\n--\n"), and the input itself as a table of rules.
// A conversion fits in the output buffer it describes and an unconverted
// text is emptied.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Asoup_lang/AsoupConverter.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find("\n--\n");
  const std::string_view rules = input.substr(0, cut);
  const std::string_view text = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 4);

  const std::string table = BuildAsoupConversionTable(rules);
  std::string message(text);
  const int result = ApplyAsoupConversion(table, message);
  FUZZ_CHECK(result == 0 || result == 1);
  if (result == 0) FUZZ_CHECK(message.empty());
  FUZZ_CHECK(message.find('\0') == std::string::npos);
  FUZZ_CHECK(message.size() <= text.size() + static_cast<size_t>(kAsoupConverterMaxPosition) + 1);

  std::string again(text);
  ApplyAsoupConversion(input, again);
  FUZZ_CHECK(again.find('\0') == std::string::npos);
  return 0;
}
