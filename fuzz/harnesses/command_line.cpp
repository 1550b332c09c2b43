// The word and quoted-string grammar of command lines, in its three cases.
#include <string>

#include "fuzz_support.h"
#include "qzlib/grammar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz_support::Text(data, size);
  CommandLineArgs upper(text.c_str());
  CommandLineArgs lower(text.c_str(), true);
  CommandLineArgs kept(text.c_str(), false);
  FUZZ_CHECK(upper.Words == lower.Words && lower.Words == kept.Words);
  FUZZ_CHECK(upper.Options.size() <= kept.Options.size());
  return 0;
}
