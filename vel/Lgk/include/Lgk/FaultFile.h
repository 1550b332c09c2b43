#pragma once
// The byte form of every saved store of the fault subsystem (the fault
// manager's block, the fault bodies, their steps and criteria): a saved
// record is exactly the sequence of the items its save writes, with no
// header, filler or checksum, and its load reads the same items in the same
// order.
//
// The writers append to a bounded writer that the caller puts into the file
// whole. The readers take from a bounded reader and return only on success:
// a short read, a bad count or a wrong section name raises ParseError 100
// ("Содержимое файла разрушено", with the show-line flag). A length or a
// count is checked against the bytes left before anything is made of it.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "qzlib/ByteImage.h"
#include "qzlib/parse_error.h"

namespace faultfile {

// Counts and string lengths above this are damage, not data.
constexpr int32_t kMaxCount = 32000;
// The width of a section name's field; the name keeps at most 19 letters.
constexpr size_t kSectionNameSize = 20;

// The error of a damaged saved store.
[[noreturn]] void Damaged();

void write_block(qz::ByteWriter& w, const void* data, size_t size);
// The presence marker of an owned member: the first four letters of the
// member's name when it exists, four zero bytes when it does not.
void write_marker(qz::ByteWriter& w, std::string_view memberName, bool present);
// A 32-bit length, then the letters (none for an empty text).
void write_string(qz::ByteWriter& w, std::string_view text);
void write_section_name(qz::ByteWriter& w, std::string_view name);
void write_count(qz::ByteWriter& w, size_t count);

void read_block(qz::ByteReader& r, void* data, size_t size);
// Whether the owned member follows (any non-zero marker).
bool read_marker(qz::ByteReader& r);
// A count in 0..32000; another value raises ParseError 100 with the value
// (as unsigned hexadecimal) and the position just after it.
int32_t read_count(qz::ByteReader& r);
// Replaces `text`.
void read_string(qz::ByteReader& r, std::string& text);
std::string read_string(qz::ByteReader& r);
// Reads the 20-byte field; when `expected` is given, a field whose text (up
// to its first zero) differs from it is damage. Returns the field's text.
std::string read_section_name(qz::ByteReader& r, const char* expected);
int32_t read_i32(qz::ByteReader& r);
int8_t read_i8(qz::ByteReader& r);

// ---- Items of a sequence ----
// A record with its own saved form offers `void Save(qz::ByteWriter&) const`
// and `void Load(qz::ByteReader&)`; a plain packed record is its bytes.
template <class T>
concept SavedRecord = requires(const T& c, T& m, qz::ByteWriter& w, qz::ByteReader& r) {
  c.Save(w);
  m.Load(r);
};

inline void write_item(qz::ByteWriter& w, int32_t v) { w.I32(v); }
inline void write_item(qz::ByteWriter& w, const std::string& v) { write_string(w, v); }
template <SavedRecord T>
void write_item(qz::ByteWriter& w, const T& v) { v.Save(w); }
template <class T>
  requires(!SavedRecord<T> && std::is_trivially_copyable_v<T> && std::is_class_v<T>)
void write_item(qz::ByteWriter& w, const T& v) { write_block(w, &v, sizeof v); }

inline void read_item(qz::ByteReader& r, int32_t& v) { v = read_i32(r); }
inline void read_item(qz::ByteReader& r, std::string& v) { read_string(r, v); }
template <SavedRecord T>
void read_item(qz::ByteReader& r, T& v) { v.Load(r); }
template <class T>
  requires(!SavedRecord<T> && std::is_trivially_copyable_v<T> && std::is_class_v<T>)
void read_item(qz::ByteReader& r, T& v) { read_block(r, &v, sizeof v); }

// A count, then each element in its own saved form.
template <class T>
void write_vector(qz::ByteWriter& w, const std::vector<T>& items) {
  write_count(w, items.size());
  for (const T& item : items) write_item(w, item);
}

// Replaces `items` (never appends): emptied first, then the count and the
// elements. An element that fails stops the read; those before it stay.
template <class T>
void read_vector(qz::ByteReader& r, std::vector<T>& items) {
  std::vector<T>().swap(items);
  const int32_t count = read_count(r);
  for (int32_t i = 0; i < count; ++i) {
    T item{};
    read_item(r, item);
    items.push_back(std::move(item));
  }
}

}  // namespace faultfile
