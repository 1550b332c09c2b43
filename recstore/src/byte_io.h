#pragma once
// The bounded reader and the writer of the store's file images: little-endian
// integers and byte ranges. Reading past the end returns zeros and marks the
// reader short; the caller turns that into the damaged-file error.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace recstore::detail {

class ByteWriter {
 public:
  void U16(uint16_t v) { Bytes(&v, 2); }
  void U32(uint32_t v) { Bytes(&v, 4); }
  void Bytes(const void* data, size_t size) { out_.append(static_cast<const char*>(data), size); }
  std::string& Out() { return out_; }

 private:
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "images are little-endian");
  std::string out_;
};

class ByteReader {
 public:
  explicit ByteReader(std::string_view in) : in_(in) {}
  uint16_t U16() {
    uint16_t v = 0;
    Bytes(&v, 2);
    return v;
  }
  uint32_t U32() {
    uint32_t v = 0;
    Bytes(&v, 4);
    return v;
  }
  void Bytes(void* out, size_t size) {
    if (short_ || size > in_.size() - pos_) {
      short_ = true;
      std::memset(out, 0, size);
      return;
    }
    std::memcpy(out, in_.data() + pos_, size);
    pos_ += size;
  }
  size_t Left() const { return short_ ? 0 : in_.size() - pos_; }
  bool Short() const { return short_; }

 private:
  std::string_view in_;
  size_t pos_ = 0;
  bool short_ = false;
};

}  // namespace recstore::detail
