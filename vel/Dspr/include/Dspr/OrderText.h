#pragma once
// What the order dialog does to a template's text before and while it is
// edited: the template codes filled in, and the ranges its field colouring
// paints.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Replaces each "%" directly followed by a code letter, both characters
// together: Cyrillic "м" and "ч" (1251 0xEC, 0xF7) by the minutes and hours
// of `gameTime` + 60 s (two digits), "р" and "с" (0xF0, 0xF1) by the
// current and previous dispatcher's names, Latin "r" by `nextNumber`.
// Other "%" stay.
std::string ReplaceTemplateCodes(std::string_view text, int32_t gameTime, std::string_view dncName,
                                 std::string_view prevDncName, int32_t nextNumber);

// The part of a text a colour goes to.
enum class OrderColorRole { Bracket, Field, Mark };

struct OrderColorRange {
  size_t start;
  size_t length;
  OrderColorRole role;
  bool operator==(const OrderColorRange&) const = default;
};

// The ranges of the fields between "<" and ">": each bracket, the text
// between them, and within it each "?", in the order they are painted (the
// field's text before its marks). A "<" without a ">" after it is painted
// and ends the search.
std::vector<OrderColorRange> OrderFieldRanges(std::string_view text);
