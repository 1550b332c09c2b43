// Any bytes as a station's stored command table of either record size, its
// second half as the text pool: a table that converts is whole records in
// ascending numbers whose display names lie in the pool, and every lookup
// stays inside it; a code word of the first four bytes decodes or names
// its failure.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "Tu/TuDecode.h"
#include "empty_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!UseEmptySettings()) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string_view pool = bytes.substr(size / 2);
  for (uint16_t version : {uint16_t(1095), uint16_t(1104)}) {
    std::string why;
    const std::string table = ConvertTuTable(bytes.substr(0, size / 2), version, pool, why);
    if (!why.empty()) {
      if (!table.empty()) __builtin_trap();
      continue;
    }
    if (table.size() % kTuCommandSize != 0) __builtin_trap();
    for (size_t i = 0, n = TuCommandCount(table); i < n; ++i) {
      const TuCommand r = TuCommandAt(table, i);
      if (r.textOffset != -1 && (r.textOffset < 0 || size_t(r.textOffset) >= pool.size())) __builtin_trap();
      TuCommand out{};
      if (FindTuCommand(r.number, out, table) != 1 || out.number != r.number) __builtin_trap();
    }
    uint32_t keys[4] = {};
    if (size >= 16) std::memcpy(keys, data, sizeof keys);
    TuCommand out{};
    MatchTuKeySequence(keys, out, table);
  }
  uint32_t word = 0;
  if (size >= 4) std::memcpy(&word, data, sizeof word);
  const TuDecodedWord d = DecodeTuCodeWord(word, size > 4 ? data[4] & 6 : 0);
  if (!d.message && (d.key[0] == 0 || d.key[1] == 0 || d.key[2] == 0)) __builtin_trap();
  return 0;
}
