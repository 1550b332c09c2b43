#include "com/bstr.h"

#include "com/runtime.h"
#include "platform/codepage.h"

#include <cstring>

namespace {

// The largest length whose prefix (bytes) still fits in 32 bits.
constexpr uint32_t kMaxLength = (UINT32_MAX - 6) / 2;

uint32_t& PrefixOf(BSTR text) { return *reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(text) - 4); }

BSTR FromUtf16(const std::u16string& text) {
  if (text.size() > kMaxLength) return nullptr;
  return SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
}

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length) {
  if (length > kMaxLength) return nullptr;
  const size_t bytes = size_t{length} * sizeof(OLECHAR);
  char* block = static_cast<char*>(CoTaskMemAlloc(4 + bytes + sizeof(OLECHAR)));
  if (!block) return nullptr;
  const uint32_t prefix = static_cast<uint32_t>(bytes);
  std::memcpy(block, &prefix, 4);
  BSTR s = reinterpret_cast<BSTR>(block + 4);
  if (text)
    std::memcpy(s, text, bytes);
  else
    std::memset(s, 0, bytes);
  s[length] = 0;
  return s;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  size_t n = 0;
  while (text[n]) ++n;
  if (n > kMaxLength) return nullptr;
  return SysAllocStringLen(text, static_cast<uint32_t>(n));
}

void SysFreeString(BSTR text) {
  if (text) CoTaskMemFree(reinterpret_cast<char*>(text) - 4);
}

uint32_t SysStringByteLen(const OLECHAR* text) { return text ? PrefixOf(const_cast<BSTR>(text)) : 0; }

uint32_t SysStringLen(const OLECHAR* text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

namespace com {

BSTR BstrFrom1251(std::string_view text) { return FromUtf16(plat::ToUtf16(text)); }

std::string BstrTo1251(const OLECHAR* text) { return plat::FromUtf16(std::u16string_view(text ? text : u"", SysStringLen(text))); }

BSTR BstrFromUtf8(std::string_view utf8) { return FromUtf16(plat::Utf8ToUtf16(utf8)); }

std::string BstrToUtf8(const OLECHAR* text) {
  return plat::Utf16ToUtf8(std::u16string_view(text ? text : u"", SysStringLen(text)));
}

}  // namespace com
