/*
 * Reads and writes the basic pieces of a fault file: raw blocks, integers, counted strings,
 * section names of fixed size and four-byte presence markers. Each reader makes sure the bytes are
 * there before taking them and otherwise throws error 100, so callers have no result to check.
 * Readers and writers share one layout, so a change to one side needs the same change to the
 * other.
 */
#include "Lgk/FaultFile.h"

#include <cstdio>
#include <cstring>

namespace faultfile {

void Damaged() { throw ParseErrorText(100, true); }

void write_block(qz::ByteWriter& w, const void* data, size_t size) { w.Bytes(data, size); }

void write_marker(qz::ByteWriter& w, std::string_view memberName, bool present) {
  if (present) {
    w.FixedText(memberName.substr(0, 4), 4);
  } else {
    w.Zeros(4);
  }
}

void write_count(qz::ByteWriter& w, size_t count) { w.I32(static_cast<int32_t>(count)); }

void write_string(qz::ByteWriter& w, std::string_view text) {
  write_count(w, text.size());
  w.Bytes(text);
}

// The name is cut one byte short of the field, which leaves room for a closing zero.
void write_section_name(qz::ByteWriter& w, std::string_view name) {
  w.FixedText(name.substr(0, kSectionNameSize - 1), kSectionNameSize);
}

void read_block(qz::ByteReader& r, void* data, size_t size) {
  if (!r.Has(size)) Damaged();
  r.Bytes(data, size);
}

// Just zero or nonzero counts here; the letters put there by write_marker are not compared.
bool read_marker(qz::ByteReader& r) { return static_cast<uint32_t>(read_i32(r)) != 0; }

int32_t read_i32(qz::ByteReader& r) {
  if (!r.Has(4)) Damaged();
  return r.I32();
}

int8_t read_i8(qz::ByteReader& r) {
  if (!r.Has(1)) Damaged();
  return r.I8();
}

int32_t read_count(qz::ByteReader& r) {
  const int32_t count = read_i32(r);
  // The bounds are tested before a caller can size anything by the count.
  if (count < 0 || count > kMaxCount) {
    char text[96];
    std::snprintf(text, sizeof text, " Считан неверный размер вектора =0x%X ,позиция в файле  =0x%X",
                  static_cast<unsigned>(count), static_cast<unsigned>(r.Position()));
    throw ParseErrorWithText(100, text, true);
  }
  return count;
}

void read_string(qz::ByteReader& r, std::string& text) {
  text.clear();
  const int32_t length = read_count(r);
  // The length is checked against what is left before any letter is kept.
  if (!r.Has(static_cast<size_t>(length))) Damaged();
  text.assign(r.View(static_cast<size_t>(length)));
}

std::string read_string(qz::ByteReader& r) {
  std::string text;
  read_string(r, text);
  return text;
}

std::string read_section_name(qz::ByteReader& r, const char* expected) {
  if (!r.Has(kSectionNameSize)) Damaged();
  std::string name = r.FixedText(kSectionNameSize);
  if (expected != nullptr && name != expected) Damaged();
  return name;
}

}  // namespace faultfile
