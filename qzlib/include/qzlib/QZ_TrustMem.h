#pragma once
// Range-checking copies and size-prefixed heap blocks.
//
// A copy with a bad source or target, a zero length or a length of 2 GiB or
// more is an impossible state: it ends the program through the fatal stop.
// Callers copy only non-empty ranges.
#include <cstdint>
#include <cstring>

// The checks in full, in their order (source, target, zero length, length of
// 2 GiB or more), then the copy. The fast path below comes here only for a
// copy it cannot pass, so a bad copy stops at the first check it fails.
void* QZ_memcpyChecked(void* target, const void* source, uint32_t length);
void* QZ_memmove(void* target, const void* source, uint32_t length);

// Nearly every copy of the program is a valid one: both ranges are non-null
// and do not wrap around the address space, and the length is 1 to 2 GiB - 1.
// That case is tested inline in one pass and goes straight to the copy.
inline void* QZ_memcpy(void* target, const void* source, uint32_t length) {
  const auto s = reinterpret_cast<uintptr_t>(source);
  const auto t = reinterpret_cast<uintptr_t>(target);
  const bool valid = (s != 0) & (t != 0) & (s + length >= s) & (t + length >= t) & (length - 1u < 0x7FFFFFFFu);
  if (__builtin_expect(valid, 1)) return std::memcpy(target, source, length);
  return QZ_memcpyChecked(target, source, length);
}

// A heap block is a signed 32-bit byte count followed by that many bytes.
// Owners keep the pointer to the block (the count), not to the data. A null
// block is an empty block; a block never has count 0.
using HeapBlock = int32_t*;

// Size 0 gives null without allocating; failure gives null and reports nothing.
HeapBlock HeapAllocBlock(uint32_t size);
// The data (block + 4) and the count; a null block gives null and size 0.
void* HeapBlockData(HeapBlock block, int32_t* size = nullptr);
// Size 0 frees the block and gives null. On failure (including a null block
// with a non-zero size) gives null and leaves the old block valid and unchanged.
HeapBlock HeapReallocBlock(HeapBlock block, uint32_t size);
// Frees a block on the process heap directly; null is allowed.
void HeapFreeBlock(HeapBlock block);
