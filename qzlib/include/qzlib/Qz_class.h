#pragma once
// Registered vectors over owners' heap blocks, and two byte helpers.
//
// A qz_Vector is a view: the elements live in a heap block whose pointer the
// owner keeps in a variable of its own (the holder). Code constructs a vector
// over the holder, works with it and destroys it; the block stays with the
// owner. Several vectors may view one holder at a time: every live vector over
// a holder is filed in one process-wide registry under its holder, and a
// resize through any of them rebinds all others on the same holder (and only
// those: the cost of a resize does not grow with the number of live vectors).
// Bad indices and failed allocations are impossible states:
// "Сбой системы: qz_Vector/%s val=%d " and the fatal stop.
#include <cstdint>
#include <mutex>

#include "qzlib/QZ_TrustMem.h"

class qz_Vector {
 public:
  // Predicates and comparisons get (key, element) and (element, element).
  using Predicate = int (*)(const void* key, const void* element);
  using Compare = int (*)(const void* a, const void* b);

  // A view over the owner's holder; a null block gives count 0 and no data.
  qz_Vector(HeapBlock* holder, int32_t elementSize);
  // A view over a caller's buffer: read and written in place, never resized.
  static qz_Vector Attach(void* buffer, uint32_t count, int32_t elementSize);
  ~qz_Vector() { Unregister(); }

  // The registry links vectors by address: a vector neither copies nor moves.
  qz_Vector(const qz_Vector&) = delete;
  qz_Vector& operator=(const qz_Vector&) = delete;

  uint32_t Count() const { return count; }
  int32_t ElementSize() const { return elementSize; }
  void* Data() const { return data; }

  // The element at `index`; index at or above the count is the fault "[]".
  void* At(uint32_t index) const {
    if (index >= count) [[unlikely]]
      Fault("[]", static_cast<int32_t>(index));
    return Slot(index);
  }
  // Every growth sizes the block to exactly newCount elements. `fill`, when
  // given, is copied into each new slot.
  void Resize(uint32_t newCount, const void* fill = nullptr);
  void Append(const void* element);
  void AppendN(const void* elements, uint32_t n);
  void InsertAt(const void* element, uint32_t index);
  void RemoveAt(uint32_t index);
  void Cut(uint32_t first, uint32_t n);
  // Moves one element to `to`, shifting those between by one place.
  void Move(uint32_t to, uint32_t from);
  void Swap(uint32_t a, uint32_t b);

  int FindIf(const void* key, Predicate predicate) const;
  int IndexOfPointer(const void* element) const;
  // Compares the field at `fieldOffset` of each element with the key: 2 and
  // 4 bytes as 16- and 32-bit values, other lengths byte by byte.
  int FindValue(const void* key, int keyLength, int fieldOffset) const;
  // Over the elements from `start` to the end of a sorted vector; null when
  // not found.
  void* BSearch(const void* key, Compare compare, uint32_t start = 0) const;
  void Sort(Compare compare, uint32_t start = 0);

  // Unlinks the vector from the registry (done by the destructor).
  void Unregister();

  // Does not return.
  [[noreturn]] static void Fault(const char* text, int32_t value = kNoValue);

  // The lock of the registry and of every resize. Code that shares a holder
  // between threads holds it around its own passes; it is re-entrant.
  static std::recursive_mutex& RegistryLock();

  static constexpr int32_t kNoValue = 0x7FFFFFFF;

 private:
  struct AttachTag {};
  qz_Vector(AttachTag, void* buffer, uint32_t count, int32_t elementSize);
  void Link();
  bool IsAttached() const;
  // Stores `block` in the holder and updates every vector on it.
  void RebindHolder(HeapBlock* target, HeapBlock block, uint32_t newCount);
  uint8_t* Slot(uint32_t index) const { return static_cast<uint8_t*>(data) + uint64_t(index) * elementSize; }
  uint32_t Bytes(uint32_t n) const;

  // The registry's tables and its links in them (Qz_class.cpp).
  struct Registry;
  struct Links {
    qz_Vector* next = nullptr;
    qz_Vector** prev = nullptr;  // null: not in the table
  };

  uint32_t count = 0;
  int32_t elementSize = 0;
  HeapBlock* holder = nullptr;
  void* data = nullptr;
  // In the table by holder, and in the table by the block the holder held
  // when a vector on it last looked (`filed`), which finds other owners of a
  // block that is moved.
  Links byHolder, byBlock;
  HeapBlock filed = nullptr;
};

// A vector of one element type.
template <typename T>
class qz_VectorOf : public qz_Vector {
 public:
  explicit qz_VectorOf(HeapBlock* holder) : qz_Vector(holder, static_cast<int32_t>(sizeof(T))) {}
  T& operator[](uint32_t index) const { return *static_cast<T*>(At(index)); }
  void Append(const T& element) { qz_Vector::Append(&element); }
};

// A growable byte buffer: a heap block (its byte count is the capacity) and
// the length used. The owner gives it its first block; the buffer then owns
// it and frees it unless Detach hands it on.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  explicit ByteBuffer(HeapBlock block) : block_(block) {}
  ~ByteBuffer() { HeapFreeBlock(block_); }
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  // Grows the block to used + n + 1 bytes when the bytes would reach the
  // capacity. A buffer without a block cannot grow: the copy then stops the
  // program.
  void Append(const void* bytes, uint32_t n);

  uint8_t* Data() const { return static_cast<uint8_t*>(HeapBlockData(block_)); }
  uint32_t Used() const { return used_; }
  uint32_t Capacity() const;
  HeapBlock Detach();

 private:
  HeapBlock block_ = nullptr;
  uint32_t used_ = 0;
};

// A read position in a received byte range and the range's end.
class ByteCursor {
 public:
  ByteCursor(const void* data, uint32_t length);
  // Below the remaining length advances; exactly the remaining length
  // exhausts the cursor; more is the fatal stop "Выход за размер".
  void Skip(uint32_t n);
  const uint8_t* Position() const { return pos_; }
  uint32_t Remaining() const { return static_cast<uint32_t>(end_ - pos_); }
  bool Exhausted() const { return pos_ == nullptr; }

 private:
  const uint8_t* pos_;
  const uint8_t* end_;
};
