#pragma once
// Latin letters that look like Cyrillic ones, brought to their Cyrillic
// form: texts typed or received with Latin letters where Cyrillic ones were
// meant (train numbers, station and object names) compare equal afterwards.
#include <cstddef>

// Pairs of 1251 bytes: the Latin letter, then its Cyrillic look-alike.
// Latin letters without a pair (t, h, k, m, b, ...) stay as they are.
inline constexpr char kCyrillicLookalikePairs[] = "EЕeеTТOОoоPРpрAАaаHНKКXХxхCСcсBВMМ";
static_assert(sizeof kCyrillicLookalikePairs == 35, "17 pairs of 1251 bytes");

// Replaces, in place up to its terminating zero, every Latin letter of
// `text` that has a pair by its Cyrillic letter.
inline void ToCyrillicLookalikes(char* text) {
  if (!text) return;
  for (; *text; ++text) {
    const char c = *text;
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) continue;
    for (size_t i = 0; i + 1 < sizeof kCyrillicLookalikePairs; i += 2) {
      if (kCyrillicLookalikePairs[i] == c) {
        *text = kCyrillicLookalikePairs[i + 1];
        break;
      }
    }
  }
}
