#include "qzlib/Qz_class.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "qzlib/error.h"

namespace {

// Marks an attached vector: it views a caller's buffer and owns nothing.
HeapBlock* const kAttached = reinterpret_cast<HeapBlock*>(uintptr_t{1});

using Guard = std::lock_guard<std::recursive_mutex>;

// An element handed to a growing operation may lie inside the vector's own
// block, which the growth moves. Such an element is copied aside first.
class StableSource {
 public:
  StableSource(const void* source, uint32_t bytes, const void* data, uint64_t dataBytes) : ptr_(source) {
    auto s = reinterpret_cast<uintptr_t>(source);
    auto d = reinterpret_cast<uintptr_t>(data);
    if (source != nullptr && data != nullptr && s >= d && s < d + dataBytes) {
      copy_.assign(static_cast<const uint8_t*>(source), static_cast<const uint8_t*>(source) + bytes);
      ptr_ = copy_.data();
    }
  }
  const void* get() const { return ptr_; }

 private:
  const void* ptr_;
  std::vector<uint8_t> copy_;
};

}  // namespace

// Two hash tables of chained vectors, both guarded by RegistryLock(): one by
// holder (the vectors that a resize rebinds), one by filed block (the vectors
// whose holder held a block when they last looked at it). A vector without a
// holder, an attached one or one whose holder held no block is not in the
// table concerned. The chains are doubly linked through the vectors
// themselves, so filing and unfiling allocate nothing and take constant time.
struct qz_Vector::Registry {
  using LinkField = Links qz_Vector::*;
  std::vector<qz_Vector*> holderBuckets, blockBuckets;
  unsigned bits = 0;
  size_t filed = 0;  // vectors in the table by holder

  Registry() { Rehash(8); }

  // Created on first use and never destroyed, like the lock: vectors in
  // static objects may still unregister during exit.
  static Registry& Instance() {
    static auto* registry = new Registry;
    return *registry;
  }

  size_t Bucket(const void* key) const {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(key) * 0x9E3779B97F4A7C15ull) >> (64 - bits));
  }
  qz_Vector* HolderChain(const HeapBlock* h) const { return holderBuckets[Bucket(h)]; }
  qz_Vector* BlockChain(HeapBlock b) const { return blockBuckets[Bucket(b)]; }

  static void Insert(std::vector<qz_Vector*>& buckets, size_t at, qz_Vector* v, LinkField links) {
    Links& l = v->*links;
    l.next = buckets[at];
    if (l.next != nullptr) (l.next->*links).prev = &l.next;
    l.prev = &buckets[at];
    buckets[at] = v;
  }
  static void Remove(qz_Vector* v, LinkField links) {
    Links& l = v->*links;
    if (l.prev == nullptr) return;
    *l.prev = l.next;
    if (l.next != nullptr) (l.next->*links).prev = l.prev;
    l = Links{};
  }

  // Files the vector under its block; a null block is not filed.
  void FileBlock(qz_Vector* v, HeapBlock block) {
    Remove(v, &qz_Vector::byBlock);
    v->filed = block;
    if (block != nullptr) Insert(blockBuckets, Bucket(block), v, &qz_Vector::byBlock);
  }

  void Add(qz_Vector* v) {
    if (v->holder == nullptr || v->holder == kAttached) return;
    if (filed + 1 > holderBuckets.size()) Rehash(bits + 1);
    Insert(holderBuckets, Bucket(v->holder), v, &qz_Vector::byHolder);
    ++filed;
    FileBlock(v, *v->holder);
  }

  void Drop(qz_Vector* v) {
    if (v->byHolder.prev != nullptr) --filed;
    Remove(v, &qz_Vector::byHolder);
    Remove(v, &qz_Vector::byBlock);
  }

  // The tables double as the vectors grow, so that a chain holds about one
  // vector besides those on the same holder.
  void Rehash(unsigned newBits) {
    std::vector<qz_Vector*> all;
    all.reserve(filed);
    for (qz_Vector* head : holderBuckets)
      for (qz_Vector* v = head; v != nullptr; v = v->byHolder.next) all.push_back(v);
    bits = newBits;
    holderBuckets.assign(size_t{1} << bits, nullptr);
    blockBuckets.assign(size_t{1} << bits, nullptr);
    for (qz_Vector* v : all) {
      v->byHolder = Links{};
      v->byBlock = Links{};
      Insert(holderBuckets, Bucket(v->holder), v, &qz_Vector::byHolder);
      if (v->filed != nullptr) Insert(blockBuckets, Bucket(v->filed), v, &qz_Vector::byBlock);
    }
  }
};


std::recursive_mutex& qz_Vector::RegistryLock() {
  // Created on first use and never destroyed: vectors in static objects may
  // still unregister during exit.
  static auto* lock = new std::recursive_mutex;
  return *lock;
}

void qz_Vector::Fault(const char* text, int32_t value) {
  char message[512];
  if (value == kNoValue)
    std::snprintf(message, sizeof message, "Сбой системы: qz_Vector/%s ", text);
  else
    std::snprintf(message, sizeof message, "Сбой системы: qz_Vector/%s val=%d ", text, value);
  SystemFailure(message);
}

qz_Vector::qz_Vector(HeapBlock* holderVar, int32_t size) : elementSize(size), holder(holderVar) {
  if (size <= 0) Fault("constructor", size);
  Guard guard(RegistryLock());
  HeapBlock block = holder ? *holder : nullptr;
  if (block != nullptr) {
    int32_t bytes = 0;
    data = HeapBlockData(block, &bytes);
    if (data == nullptr) Fault("constructor", errno);
    count = bytes > 0 ? static_cast<uint32_t>(bytes) / static_cast<uint32_t>(elementSize) : 0;
    if (count == 0) data = nullptr;
  }
  Link();
}

qz_Vector::qz_Vector(AttachTag, void* buffer, uint32_t n, int32_t size)
    : count(n), elementSize(size), holder(kAttached), data(n ? buffer : nullptr) {
  if (size <= 0) Fault("constructor", size);
  Guard guard(RegistryLock());
  Link();
}

qz_Vector qz_Vector::Attach(void* buffer, uint32_t n, int32_t size) { return qz_Vector(AttachTag{}, buffer, n, size); }

void qz_Vector::Link() { Registry::Instance().Add(this); }

void qz_Vector::Unregister() {
  Guard guard(RegistryLock());
  Registry::Instance().Drop(this);
}

bool qz_Vector::IsAttached() const { return holder == kAttached; }

uint32_t qz_Vector::Bytes(uint32_t n) const {
  // A heap block holds at most 2 GiB - 1 bytes; a larger product would wrap
  // and allocate a block too small for the elements.
  uint64_t bytes = uint64_t(n) * static_cast<uint32_t>(elementSize);
  if (bytes > 0x7FFFFFFFu) Fault("resize (size overflow)", static_cast<int32_t>(n));
  return static_cast<uint32_t>(bytes);
}

void qz_Vector::RebindHolder(HeapBlock* target, HeapBlock block, uint32_t newCount) {
  Guard guard(RegistryLock());
  Registry& registry = Registry::Instance();
  HeapBlock old = *target;
  *target = block;
  int32_t bytes = 0;
  void* newData = HeapBlockData(block, &bytes);
  if (old != nullptr) {
    for (qz_Vector* v = registry.BlockChain(old); v != nullptr; v = v->byBlock.next) {
      if (v->filed == old && v->holder != target && *v->holder == old) {
        // Two owners hold one block: whichever frees it leaves the other with
        // a dangling block. Not fatal here, but worth a dump.
        LogError("Внутренняя (грубая) ошибка %s %d ++++Stack", __FILE__, __LINE__);
      }
    }
  }
  for (qz_Vector* v = registry.HolderChain(target); v != nullptr;) {
    qz_Vector* following = v->byHolder.next;
    if (v->holder == target) {
      // Views of one block may differ in element size: each counts its own.
      v->count = v == this ? newCount : static_cast<uint32_t>(bytes) / static_cast<uint32_t>(v->elementSize);
      v->data = v->count ? newData : nullptr;
      if (v->filed != block) registry.FileBlock(v, block);
    }
    v = following;
  }
}

void qz_Vector::Resize(uint32_t newCount, const void* fill) {
  Guard guard(RegistryLock());
  if (IsAttached() || holder == nullptr) Fault("resize (attached)", static_cast<int32_t>(newCount));
  const uint32_t oldCount = count;
  HeapBlock block = *holder;
  if (newCount == 0) {
    if (block == nullptr) return;
    HeapFreeBlock(block);
    RebindHolder(holder, nullptr, 0);
    return;
  }
  if (newCount == oldCount) return;
  const uint32_t bytes = Bytes(newCount);
  if (newCount < oldCount) {
    HeapBlock smaller = HeapReallocBlock(block, bytes);
    if (smaller == nullptr) {
      char text[96];
      std::snprintf(text, sizeof text, "realloc fail [old %u new %u]", oldCount, newCount);
      Fault(text, errno);
    }
    RebindHolder(holder, smaller, newCount);
    return;
  }
  StableSource source(fill, static_cast<uint32_t>(elementSize), data, uint64_t(oldCount) * elementSize);
  // A block that held no whole element (count 0) is grown in place too,
  // rather than being replaced and lost.
  HeapBlock grown;
  if (block != nullptr) {
    grown = HeapReallocBlock(block, bytes);
    if (grown == nullptr) Fault("resize (bad realloc)", errno);
  } else {
    grown = HeapAllocBlock(bytes);
    if (grown == nullptr) Fault("resize (bad alloc)", errno);
  }
  RebindHolder(holder, grown, newCount);
  if (source.get() != nullptr)
    for (uint32_t i = oldCount; i < newCount; ++i) QZ_memcpy(Slot(i), source.get(), elementSize);
}

void qz_Vector::Append(const void* element) {
  Guard guard(RegistryLock());
  StableSource source(element, static_cast<uint32_t>(elementSize), data, uint64_t(count) * elementSize);
  Resize(count + 1);
  QZ_memmove(Slot(count - 1), source.get(), elementSize);
}

void qz_Vector::AppendN(const void* elements, uint32_t n) {
  if (n == 0) Fault("append 0 items");
  Guard guard(RegistryLock());
  const uint32_t oldCount = count;
  if (uint64_t(oldCount) + n > 0xFFFFFFFFu) Fault("resize (size overflow)", static_cast<int32_t>(n));
  const uint32_t bytes = Bytes(n);
  StableSource source(elements, bytes, data, uint64_t(oldCount) * elementSize);
  Resize(oldCount + n);
  QZ_memmove(Slot(oldCount), source.get(), bytes);
}

void qz_Vector::InsertAt(const void* element, uint32_t index) {
  Guard guard(RegistryLock());
  const uint32_t oldCount = count;
  if (index > oldCount) Fault("[]", static_cast<int32_t>(index));
  StableSource source(element, static_cast<uint32_t>(elementSize), data, uint64_t(oldCount) * elementSize);
  Resize(oldCount + 1);
  if (index != oldCount) QZ_memmove(Slot(index + 1), Slot(index), Bytes(oldCount - index));
  QZ_memmove(Slot(index), source.get(), elementSize);
}

void qz_Vector::RemoveAt(uint32_t index) {
  Guard guard(RegistryLock());
  At(index);
  if (index + 1 < count) QZ_memmove(Slot(index), Slot(index + 1), Bytes(count - index - 1));
  Resize(count - 1);
}

void qz_Vector::Cut(uint32_t first, uint32_t n) {
  Guard guard(RegistryLock());
  if (n == 0 || uint64_t(first) + n > count) {
    char text[128];
    std::snprintf(text, sizeof text, "cut %d..%d from %d..%d", static_cast<int>(first),
                  static_cast<int>(first + n - 1), 0, static_cast<int>(count) - 1);
    Fault(text);
  }
  if (first + n < count) QZ_memmove(Slot(first), Slot(first + n), Bytes(count - first - n));
  Resize(count - n);
}

void qz_Vector::Move(uint32_t to, uint32_t from) {
  if (to == from) return;
  uint8_t* source = static_cast<uint8_t*>(At(from));
  uint8_t* target = static_cast<uint8_t*>(At(to));
  std::unique_ptr<uint8_t[]> temp(new (std::nothrow) uint8_t[elementSize]);
  if (!temp) Fault("move(no memory)");
  QZ_memcpy(temp.get(), source, elementSize);
  if (from < to)
    QZ_memmove(Slot(from), Slot(from + 1), Bytes(to - from));
  else
    QZ_memmove(Slot(to + 1), Slot(to), Bytes(from - to));
  QZ_memcpy(target, temp.get(), elementSize);
}

void qz_Vector::Swap(uint32_t a, uint32_t b) {
  auto* x = static_cast<uint8_t*>(At(a));
  auto* y = static_cast<uint8_t*>(At(b));
  if (x == y) return;
  for (int32_t i = 0; i < elementSize; ++i) {
    uint8_t t = x[i];
    x[i] = y[i];
    y[i] = t;
  }
}

int qz_Vector::FindIf(const void* key, Predicate predicate) const {
  for (uint32_t i = 0; i < count; ++i)
    if (predicate(key, Slot(i)) != 0) return static_cast<int>(i);
  return -1;
}

int qz_Vector::IndexOfPointer(const void* element) const {
  if (count == 0 || element == nullptr) return -1;
  auto p = reinterpret_cast<intptr_t>(element);
  auto d = reinterpret_cast<intptr_t>(data);
  if (p < d) return -1;
  intptr_t index = (p - d) / elementSize;
  return index < static_cast<intptr_t>(count) ? static_cast<int>(index) : -1;
}

int qz_Vector::FindValue(const void* key, int keyLength, int fieldOffset) const {
  if (keyLength <= 0 || fieldOffset < 0 || fieldOffset + keyLength > elementSize) return -1;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* field = Slot(i) + fieldOffset;
    bool equal;
    if (keyLength == 2) {
      uint16_t a, b;
      std::memcpy(&a, field, 2);
      std::memcpy(&b, key, 2);
      equal = a == b;
    } else if (keyLength == 4) {
      uint32_t a, b;
      std::memcpy(&a, field, 4);
      std::memcpy(&b, key, 4);
      equal = a == b;
    } else {
      equal = std::memcmp(field, key, static_cast<size_t>(keyLength)) == 0;
    }
    if (equal) return static_cast<int>(i);
  }
  return -1;
}

void* qz_Vector::BSearch(const void* key, Compare compare, uint32_t start) const {
  if (start != 0) At(start);
  if (count == 0) return nullptr;
  return std::bsearch(key, Slot(start), count - start, static_cast<size_t>(elementSize), compare);
}

void qz_Vector::Sort(Compare compare, uint32_t start) {
  if (start != 0) At(start);
  if (count < 2) return;
  std::qsort(Slot(start), count - start, static_cast<size_t>(elementSize), compare);
}

void ByteBuffer::Append(const void* bytes, uint32_t n) {
  if (n == 0) return;
  if (uint64_t(used_) + n >= Capacity()) {
    uint64_t wanted = uint64_t(used_) + n + 1;
    // A size a heap block cannot hold leaves no block; the copy below then
    // stops the program rather than writing past the buffer.
    HeapBlock grown = wanted <= 0x7FFFFFFFu ? HeapReallocBlock(block_, static_cast<uint32_t>(wanted)) : nullptr;
    if (grown == nullptr) {
      QZ_memcpy(nullptr, bytes, n);
      return;
    }
    block_ = grown;
  }
  QZ_memcpy(Data() + used_, bytes, n);
  used_ += n;
}

uint32_t ByteBuffer::Capacity() const {
  int32_t size = 0;
  HeapBlockData(block_, &size);
  return size > 0 ? static_cast<uint32_t>(size) : 0;
}

HeapBlock ByteBuffer::Detach() {
  HeapBlock block = block_;
  block_ = nullptr;
  used_ = 0;
  return block;
}

ByteCursor::ByteCursor(const void* data, uint32_t length)
    : pos_(static_cast<const uint8_t*>(data)), end_(data ? pos_ + length : nullptr) {}

void ByteCursor::Skip(uint32_t n) {
  const uint32_t left = Remaining();
  if (n < left) {
    pos_ += n;
    return;
  }
  const bool overrun = n > left;
  pos_ = nullptr;
  end_ = nullptr;
  if (overrun) SYSTEM_FAILURE_HERE("\"Выход за размер\"");
}
