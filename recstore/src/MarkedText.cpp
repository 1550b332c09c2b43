/*
 * Packs a flag byte and a short text into a fixed, zero-padded field such as LITER_PE, and reads
 * both parts back.
 */
#include "recstore/MarkedText.h"

#include <algorithm>
#include <cstring>

#include "recstore/schema.h"

namespace recstore {

static_assert(sizeof(PeRec{}.LITER_PE) == kMarkedTextSize);

void PackMarkedText(char* field, uint8_t flags, std::string_view text) {
  std::memset(field, 0, kMarkedTextSize);
  field[0] = static_cast<char>(flags);
  const size_t zero = text.find('\0');
  // Text ends at its first zero byte or at kMarkedTextChars; longer text is cut silently.
  const std::string_view kept = text.substr(0, std::min({zero, text.size(), kMarkedTextChars}));
  if (!kept.empty()) std::memcpy(field + 1, kept.data(), kept.size());
}

uint8_t MarkedTextFlags(const char* field) { return static_cast<uint8_t>(field[0]); }

std::string UnpackMarkedText(const char* field) {
  return std::string(field + 1, strnlen(field + 1, kMarkedTextChars));
}

}  // namespace recstore
