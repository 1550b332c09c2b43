#pragma once
// BSTR: a UTF-16 text allocated with a 4-byte length prefix (its length in
// bytes, without the terminating zero) in front of the characters, followed
// by a zero character. A null BSTR is the empty text.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

using OLECHAR = char16_t;
using BSTR = OLECHAR*;

// Null for a null `text` or when memory runs out.
BSTR SysAllocString(const OLECHAR* text);
// `length` characters copied from `text`, or zero-filled when `text` is null.
BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length);
void SysFreeString(BSTR text);  // null is allowed
uint32_t SysStringLen(const OLECHAR* text);      // characters; 0 for null
uint32_t SysStringByteLen(const OLECHAR* text);  // bytes; 0 for null

namespace com {

// Conversions of the program's 1251 texts and of UTF-8. Embedded zero
// characters are kept; the BSTRs are the caller's to free.
BSTR BstrFrom1251(std::string_view text);
std::string BstrTo1251(const OLECHAR* text);
BSTR BstrFromUtf8(std::string_view utf8);
std::string BstrToUtf8(const OLECHAR* text);

struct BstrFree {
  void operator()(BSTR text) const { SysFreeString(text); }
};
// Owns one BSTR.
using UniqueBstr = std::unique_ptr<OLECHAR, BstrFree>;

}  // namespace com
