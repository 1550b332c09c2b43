#include "qzlib/QZ_TrustMem.h"

#include <cstdlib>
#include <cstring>

#include "qzlib/error.h"

namespace {

// Linux has no cheap test of whether a range is mapped and readable; a
// system call per copy would cost more than the copy. What can be checked
// without one: a null pointer, and a range that wraps around the address space.
bool RangeUsable(const void* p, uint32_t length) {
  if (p == nullptr) return false;
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  return a + length >= a;
}

void CheckCopy(const char* name, void* target, const void* source, uint32_t length, int line) {
  if (!RangeUsable(source, length)) SystemFailureAt(name, __FILE__, line);
  if (!RangeUsable(target, length)) SystemFailureAt(name, __FILE__, line);
  if (length == 0) SystemFailureAt(name, __FILE__, line);
  if (static_cast<int32_t>(length) < 0) SystemFailureAt(name, __FILE__, line);
}

}  // namespace

void* QZ_memcpyChecked(void* target, const void* source, uint32_t length) {
  CheckCopy("\"QZ_memcpy\"", target, source, length, __LINE__);
  return std::memcpy(target, source, length);
}

void* QZ_memmove(void* target, const void* source, uint32_t length) {
  CheckCopy("\"QZ_memmove\"", target, source, length, __LINE__);
  std::memmove(target, source, length);
  return target;
}

HeapBlock HeapAllocBlock(uint32_t size) {
  if (size == 0) return nullptr;
  if (static_cast<int32_t>(size) < 0) return nullptr;
  auto* block = static_cast<int32_t*>(std::malloc(static_cast<size_t>(size) + 4));
  if (block == nullptr) return nullptr;
  *block = static_cast<int32_t>(size);
  return block;
}

void* HeapBlockData(HeapBlock block, int32_t* size) {
  if (block == nullptr) {
    if (size) *size = 0;
    return nullptr;
  }
  if (size) *size = *block;
  return block + 1;
}

HeapBlock HeapReallocBlock(HeapBlock block, uint32_t size) {
  if (size == 0) {
    std::free(block);
    return nullptr;
  }
  if (block == nullptr || static_cast<int32_t>(size) < 0) return nullptr;
  auto* grown = static_cast<int32_t*>(std::realloc(block, static_cast<size_t>(size) + 4));
  if (grown == nullptr) return nullptr;
  *grown = static_cast<int32_t>(size);
  return grown;
}

void HeapFreeBlock(HeapBlock block) { std::free(block); }
