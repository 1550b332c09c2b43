#include "Operator/NumberBoardHeader.h"

#include "qzlib/error.h"

namespace {

constexpr int32_t kFixedBytes = 28;

// The fields in their order; false when the bytes do not hold them.
bool ReadFields(qz::ByteReader& in, NumberBoardHeader& h) {
  h.first = in.I32();
  h.count = in.I32();
  h.third = in.I32();
  h.fourth = in.I32();
  const int32_t n = in.I32();
  // The length is checked against what is left before the text is read.
  if (!in.ok() || n < 0 || !in.Has(static_cast<size_t>(n) + 8)) {
    in.Fail();
    return false;
  }
  const std::string_view text = in.View(static_cast<size_t>(n));
  h.text.assign(text.data(), text.size());
  h.afterText = in.I32();
  h.last = in.I32();
  return in.ok();
}

}  // namespace

bool PeekNumberBoardHeader(const qz::ByteReader& in, NumberBoardHeader& header) {
  qz::ByteReader copy = in;
  return ReadFields(copy, header);
}

int32_t ReadNumberBoardHeader(qz::ByteReader& in, int32_t& counter, NumberBoardHeader* header) {
  NumberBoardHeader fields;
  if (!ReadFields(in, fields)) return 0;
  if (fields.count < 1) SystemFailureAt("cc", "Simulate\\TabNumPaintInfo", 216);
  const int32_t length = kFixedBytes + static_cast<int32_t>(fields.text.size());
  counter += length;
  if (header) *header = std::move(fields);
  return length;
}
