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

// Hands out a list of records that own texts (BSTR fields) as HandOutArray
// does; when memory runs out, `free` releases each record's texts.
template <class T, class Free>
HRESULT HandOutRecords(std::vector<T>& items, T** out, I4* count, Free free) {
  const HRESULT hr = HandOutArray(items, out, count);
  if (hr != S_OK)
    for (T& item : items) free(item);
  return hr;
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

// Hands a text out as such a copy with its length counting the zero: S_OK,
// or E_OUTOFMEMORY with both outputs untouched.
inline HRESULT HandOutText(const std::string& text, UI1** out, I4* len) {
  UI1* block = TaskMemText(text);
  if (!block) return E_OUTOFMEMORY;
  *len = static_cast<I4>(text.size() + 1);
  *out = block;
  return S_OK;
}

// Hands out the name and the description of one answer together: both, or
// (E_OUTOFMEMORY) neither, all four outputs untouched.
inline HRESULT HandOutNameAndDescription(const std::string& name, UI1** nameOut, I4* nameLen,
                                         const std::string& descr, UI1** descrOut, I4* descrLen) {
  UI1* nameBlock = TaskMemText(name);
  UI1* descrBlock = TaskMemText(descr);
  if (!nameBlock || !descrBlock) {
    CoTaskMemFree(nameBlock);
    CoTaskMemFree(descrBlock);
    return E_OUTOFMEMORY;
  }
  *nameOut = nameBlock;
  *nameLen = static_cast<I4>(name.size() + 1);
  *descrOut = descrBlock;
  *descrLen = static_cast<I4>(descr.size() + 1);
  return S_OK;
}

}  // namespace tallyhold
