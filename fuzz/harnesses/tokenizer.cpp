// The field splitter: sets taken from the input's first bytes, then every
// kind of step over the rest.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "qzlib/parse_error.h"
#include "qzlib/tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text = fuzz_support::Text(data, size);
  // "<skip>\x01<end>\x01<text>": the first two pieces are the sets.
  std::string sets[2];
  for (std::string& set : sets) {
    const size_t cut = text.find('\x01');
    if (cut == std::string::npos) break;
    set = text.substr(0, cut);
    text.erase(0, cut + 1);
  }
  Tokenizer t(text.c_str(), sets[0].c_str(), sets[1].empty() ? " ,;" : sets[1].c_str());
  for (int i = 0; i < 64 && t.TokenEnd() < static_cast<int>(std::strlen(text.c_str())); ++i) {
    FUZZ_CHECK(t.TokenStart() <= t.TokenEnd());
    uint32_t n = 0;
    switch (i % 5) {
      case 0: t.Next(); break;
      case 1: t.ToULong(n); break;
      case 2: t.NextWith(" \t", "=,"); break;
      case 3:
        try {
          t.Enclosed("()", 7);
        } catch (const ParseError&) {
        }
        t.Next();
        break;
      default:
        t.IsNumber();
        t.FindAny("0123456789");
        t.TokenIs("x", 1);
        t.Reset(t.TokenEnd() + 1, " ", ",");
    }
  }
  t.Append(text.c_str());
  t.Reset(-5, nullptr, nullptr);
  return 0;
}
