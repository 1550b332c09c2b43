// The template codes and the field colouring of an order's text.
#include "Dspr/OrderText.h"

#include <cstdio>
#include <ctime>

namespace {

constexpr char kCodeMinute = '\xEC';    // Cyrillic "м" in 1251
constexpr char kCodeHour = '\xF7';      // "ч"
constexpr char kCodeDncName = '\xF0';   // "р"
constexpr char kCodePrevName = '\xF1';  // "с"

std::string TwoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

}  // namespace

// Makes one pass and appends to a new string, so a "%" inside an inserted name is not expanded
// again. An unknown code and a "%" at the very end stay as they are.
std::string ReplaceTemplateCodes(std::string_view text, int32_t gameTime, std::string_view dncName,
                                 std::string_view prevDncName, int32_t nextNumber) {
  // The minute is added before the time is split, so it carries into the hour: 10:59:30 gives hour
  // 11, minute 00.
  time_t t = static_cast<time_t>(gameTime) + 60;
  struct tm parts {};
  ::localtime_r(&t, &parts);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size()) {
      const char code = text[i + 1];
      bool replaced = true;
      switch (code) {
        case kCodeMinute: out += TwoDigits(parts.tm_min); break;
        case kCodeHour: out += TwoDigits(parts.tm_hour); break;
        case kCodeDncName: out += dncName; break;
        case kCodePrevName: out += prevDncName; break;
        case 'r': out += std::to_string(nextNumber); break;
        default: replaced = false;
      }
      if (replaced) {
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Gives the ranges of each field in the order bracket, field, marks, bracket. For "<a?>" these are
// 0, 1 to 2, 2 and 3, so a mark overlaps its field and comes after it. "<>" gives two brackets
// alone.
std::vector<OrderColorRange> OrderFieldRanges(std::string_view text) {
  std::vector<OrderColorRange> ranges;
  size_t at = 0;
  while ((at = text.find('<', at)) != std::string_view::npos) {
    ranges.push_back({at, 1, OrderColorRole::Bracket});
    const size_t close = text.find('>', at + 1);
    // With no ">" left, no later "<" could be closed either, so the scan ends here.
    if (close == std::string_view::npos) break;
    if (close > at + 1) ranges.push_back({at + 1, close - at - 1, OrderColorRole::Field});
    for (size_t q = text.find('?', at + 1); q != std::string_view::npos && q < close; q = text.find('?', q + 1))
      ranges.push_back({q, 1, OrderColorRole::Mark});
    ranges.push_back({close, 1, OrderColorRole::Bracket});
    // Going on behind the ">" means that a "<" inside a field opens nothing.
    at = close + 1;
  }
  return ranges;
}
