#pragma once
// Blocks handed to callers through out-parameters.
#include "com/Tallyhold.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace tallyhold {

// A CoTaskMemAlloc copy of the elements (a valid block also for none); null
// when memory runs out.
template <class T>
T* TaskMemArray(const std::vector<T>& items) {
  T* block = static_cast<T*>(CoTaskMemAlloc(items.size() * sizeof(T)));
  if (block && !items.empty()) std::memcpy(static_cast<void*>(block), items.data(), items.size() * sizeof(T));
  return block;
}

// Hands a list out through a CoTaskMemAlloc block: S_OK with the block and
// its count, or E_OUTOFMEMORY with both outputs untouched.
template <class T>
HRESULT HandOutArray(const std::vector<T>& items, T** out, I4* count) {
  T* block = TaskMemArray(items);
  if (!block) return E_OUTOFMEMORY;
  *count = static_cast<I4>(items.size());
  *out = block;
  return S_OK;
}

// A CoTaskMemAlloc copy of the text with a terminating zero; null when
// memory runs out.
inline UI1* TaskMemText(const std::string& text) {
  auto* block = static_cast<UI1*>(CoTaskMemAlloc(text.size() + 1));
  if (block) {
    std::memcpy(block, text.data(), text.size());
    block[text.size()] = 0;
  }
  return block;
}

}  // namespace tallyhold
