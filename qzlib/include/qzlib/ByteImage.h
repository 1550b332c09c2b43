#pragma once
// The one bounded reader and writer of little-endian byte images: file
// records, network frames, COM records, blocks from peers.
//
// The reader's error is sticky: the first read past the end (or a value the
// caller finds invalid, through Fail) marks the reader bad, and from then on
// every read yields zeros and advances nothing. A reader of twenty fields
// therefore checks once, at the end: `if (!r.ok()) return BadInput(...)`.
// Nothing here stops the program: outside bytes never reach a fatal stop.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace qz {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "byte images are little-endian");

// Copies the bytes of a view that may be empty: an empty view's data may be
// null, and memcpy must never get a null pointer, even for no bytes.
inline void CopyView(void* to, std::string_view from) {
  if (!from.empty()) std::memcpy(to, from.data(), from.size());
}

class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(const void* data, size_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}
  explicit ByteReader(std::string_view bytes) : ByteReader(bytes.data(), bytes.size()) {}

  uint8_t U8() { return Scalar<uint8_t>(); }
  uint16_t U16() { return Scalar<uint16_t>(); }
  uint32_t U32() { return Scalar<uint32_t>(); }
  uint64_t U64() { return Scalar<uint64_t>(); }
  int8_t I8() { return Scalar<int8_t>(); }
  int16_t I16() { return Scalar<int16_t>(); }
  int32_t I32() { return Scalar<int32_t>(); }
  int64_t I64() { return Scalar<int64_t>(); }

  // Copies `size` bytes out; short input fills `out` with zeros.
  void Bytes(void* out, size_t size) {
    if (!Take(size)) {
      if (size) std::memset(out, 0, size);
      return;
    }
    if (size) std::memcpy(out, data_ + pos_ - size, size);
  }

  // A packed record read whole (trivially copyable types only).
  template <typename T>
  T Record() {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    Bytes(&value, sizeof value);
    return value;
  }

  // A view of the next `size` bytes, valid as long as the input; empty when short.
  std::string_view View(size_t size) {
    if (!Take(size)) return {};
    return {reinterpret_cast<const char*>(data_ + pos_ - size), size};
  }

  // A fixed-width text field of `width` bytes, cut at its first NUL.
  std::string FixedText(size_t width) {
    std::string_view field = View(width);
    size_t end = field.find('\0');
    return std::string(field.substr(0, end));
  }

  void Skip(size_t size) { Take(size); }

  // True when `size` more bytes are there. Ask before allocating for a
  // length read from the input; it does not mark the reader bad.
  bool Has(size_t size) const { return ok_ && size <= size_ - pos_; }

  // True when `count` elements of `element_size` bytes are there (no overflow).
  bool HasElements(uint64_t count, size_t element_size) const {
    if (!ok_) return false;
    if (element_size == 0) return true;
    return count <= (size_ - pos_) / element_size;
  }

  // Marks the input bad for a reason the caller found (a wrong tag, a value
  // out of range); every later read yields zeros.
  void Fail() { ok_ = false; }

  bool ok() const { return ok_; }
  size_t Left() const { return ok_ ? size_ - pos_ : 0; }
  size_t Position() const { return pos_; }
  bool AtEnd() const { return ok_ && pos_ == size_; }

 private:
  template <typename T>
  T Scalar() {
    T value{};
    Bytes(&value, sizeof value);
    return value;
  }

  bool Take(size_t size) {
    if (!ok_ || size > size_ - pos_) {
      ok_ = false;
      return false;
    }
    pos_ += size;
    return true;
  }

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t pos_ = 0;
  bool ok_ = true;
};

class ByteWriter {
 public:
  void U8(uint8_t v) { Bytes(&v, 1); }
  void U16(uint16_t v) { Bytes(&v, 2); }
  void U32(uint32_t v) { Bytes(&v, 4); }
  void U64(uint64_t v) { Bytes(&v, 8); }
  void I8(int8_t v) { Bytes(&v, 1); }
  void I16(int16_t v) { Bytes(&v, 2); }
  void I32(int32_t v) { Bytes(&v, 4); }
  void I64(int64_t v) { Bytes(&v, 8); }

  void Bytes(const void* data, size_t size) {
    if (size) out_.append(static_cast<const char*>(data), size);
  }
  void Bytes(std::string_view bytes) { out_.append(bytes); }

  template <typename T>
  void Record(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    Bytes(&value, sizeof value);
  }

  // A fixed-width text field: the text cut to `width` bytes, zero-padded.
  void FixedText(std::string_view text, size_t width) {
    size_t n = text.size() < width ? text.size() : width;
    out_.append(text.data(), n);
    out_.append(width - n, '\0');
  }

  void Zeros(size_t size) { out_.append(size, '\0'); }

  // Overwrites a 32-bit field written earlier (a length known only later).
  void PatchU32(size_t at, uint32_t v) {
    if (at <= out_.size() && out_.size() - at >= 4) std::memcpy(out_.data() + at, &v, 4);
  }

  size_t Size() const { return out_.size(); }
  const std::string& Out() const { return out_; }
  std::string& Out() { return out_; }
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

}  // namespace qz
