#pragma once
// A field of a packed record (`#pragma pack(push, 1)`) may lie at any
// address, and a reference bound to it is misaligned: undefined behaviour,
// which the sanitizer build reports. The standard algorithms and containers
// (std::min, std::max, std::clamp, std::find, push_back, emplace_back) and
// the test macros (EXPECT_EQ) take their arguments by reference, so they get
// the field's value instead: std::min(qz::Value(unit.V_LIMIT), limit); two
// fields are swapped through a copy, not with std::swap.
// No compiler warns about such a reference (only about a pointer to a packed
// field), so this is the habit that keeps the sanitizer build clean.
namespace qz {

template <typename T>
constexpr T Value(T field) {
  return field;
}

}  // namespace qz
