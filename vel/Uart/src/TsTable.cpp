/*
 * Keeps a table of bit ranges, all half-open [first, end), in which every bit carries a binding
 * and every byte keeps its values in a cell. Ranges enter either as common ones, which merge with
 * common ranges they touch, or as variant ones, where the same bits may be held several times
 * under different variant numbers. The variant field is defined once per table and says where in
 * received data the number stands. SelectForData then uses it to choose the interval a piece of
 * data belongs to.
 */
#include "Uart/TsTable.h"

#include <algorithm>

#include "qzlib/crc.h"
#include "qzlib/error.h"

// Disjoint ranges give an empty range, never a negative one: [0,8) and [12,20) give {12, 12},
// because end is not allowed below first.
BitInterval BitInterval::Intersect(BitInterval a, BitInterval b) {
  const int32_t first = std::max(a.first, b.first);
  return {first, std::max(first, std::min(a.end, b.end))};
}

// An empty operand is ignored, so its position does not stretch the result. Otherwise the result
// spans any gap: [0,4) and [10,12) give [0,12).
BitInterval BitInterval::Unite(BitInterval a, BitInterval b) {
  if (a.first == a.end) return b;
  if (b.first == b.end) return a;
  return {std::min(a.first, b.first), std::max(a.end, b.end)};
}

TsInterval::Cell* TsInterval::CellOf(int32_t bit) {
  if (!Contains(bit)) return nullptr;
  return &cells[static_cast<size_t>((bit >> 3) - FirstByte())];
}

// Returns null for a bit outside the interval. Callers that dereference at once, as AddInterval
// and Trim do, walk only bits from first to end - 1.
TsBinding* TsInterval::Binding(int32_t bit) {
  Cell* c = CellOf(bit);
  return c ? &c->bind[bit & 7] : nullptr;
}

const TsBinding* TsInterval::Binding(int32_t bit) const { return const_cast<TsInterval*>(this)->Binding(bit); }

// Moves the cells by absolute byte number, so a bit keeps its binding when first changes. Going
// from [16,20) to [5,20) makes three cells, and the old cell of byte 2 lands at index 2. Cells are
// copied whole: after a shrink, an edge byte still holds the bindings of bits now outside the
// range. An empty range leaves no cells.
void TsInterval::Resize(int32_t newFirst, int32_t newEnd) {
  // Has to be read before first is overwritten below, as it places the old cells.
  const int32_t oldFirstByte = cells.empty() ? (newFirst >> 3) : FirstByte();
  const int32_t newFirstByte = newFirst >> 3;
  const int32_t newBytes = newEnd > newFirst ? ((newEnd - 1) >> 3) - newFirstByte + 1 : 0;
  std::vector<Cell> grown(static_cast<size_t>(newBytes));
  for (size_t i = 0; i < cells.size(); ++i) {
    const int32_t at = oldFirstByte + static_cast<int32_t>(i) - newFirstByte;
    if (at >= 0 && at < newBytes) grown[static_cast<size_t>(at)] = cells[i];
  }
  cells = std::move(grown);
  first = newFirst;
  end = newEnd;
}

namespace {
TsInterval Made(int32_t first, int32_t end, uint8_t variant, uint8_t kind) {
  TsInterval t;
  t.variant = variant;
  t.kind = kind;
  t.Resize(first, end);
  return t;
}
}  // namespace

void TsTable::Insert(TsInterval interval) {
  // Ordered by first bit, equal first bits by variant.
  auto at = std::find_if(intervals.begin(), intervals.end(), [&](const TsInterval& t) {
    return t.first > interval.first || (t.first == interval.first && t.variant > interval.variant);
  });
  intervals.insert(at, std::move(interval));
}

// An empty range is accepted and changes nothing. Touching is enough to merge: with common [0,8)
// and [16,24), adding [8,16) grows the first to [0,16) and then takes in the second, leaving one
// [0,24).
bool TsTable::AddInterval(int32_t first, int32_t end) {
  if (end <= first) return true;
  for (const TsInterval& t : intervals)
    if (t.variant != kTsCommon && t.Overlaps(first, end)) {
      LogError("ошибка при добавлении интервала");
      return false;
    }
  int grown = -1;
  for (size_t i = 0; i < intervals.size(); ++i) {
    TsInterval& t = intervals[i];
    if (t.variant != kTsCommon || t.first > end || first > t.end) continue;
    if (grown < 0) {
      t.Resize(std::min(t.first, first), std::max(t.end, end));
      grown = static_cast<int>(i);
    }
  }
  if (grown < 0) {
    Insert(Made(first, end, kTsCommon, 0));
    return true;
  }
  // The grown interval may now touch its common neighbours: they join it.
  for (size_t i = 0; i < intervals.size();) {
    TsInterval& g = intervals[static_cast<size_t>(grown)];
    TsInterval& t = intervals[i];
    if (static_cast<int>(i) == grown || t.variant != kTsCommon || t.first > g.end || g.first > t.end) {
      ++i;
      continue;
    }
    TsInterval taken = std::move(t);
    intervals.erase(intervals.begin() + static_cast<long>(i));
    // Erasing an earlier element shifts the grown one down by one. The reference is fetched anew
    // below because erase invalidates the old one, and i stays put since the next element has
    // moved into its place.
    if (static_cast<int>(i) < grown) --grown;
    TsInterval& into = intervals[static_cast<size_t>(grown)];
    into.Resize(std::min(into.first, taken.first), std::max(into.end, taken.end));
    // Only bound bits are copied, so an unbound bit of the taken interval cannot wipe a binding
    // already there.
    for (int32_t b = taken.first; b < taken.end; ++b)
      if (taken.Binding(b)->object || taken.Binding(b)->mask) *into.Binding(b) = *taken.Binding(b);
    for (int32_t byte = taken.FirstByte(); byte <= (taken.end - 1) >> 3; ++byte) {
      TsInterval::Cell& from = taken.cells[static_cast<size_t>(byte - taken.FirstByte())];
      TsInterval::Cell& to = into.cells[static_cast<size_t>(byte - into.FirstByte())];
      // Both intervals may own a cell for the same byte, as [0,12) and [12,20) do for byte 1, so
      // the values are combined instead of overwritten.
      for (int p = 0; p < 2; ++p) to.value[p] |= from.value[p], to.previous[p] |= from.previous[p];
    }
  }
  return true;
}

// A fieldFirst_ of zero or more means the field is already defined, and a second definition is
// refused. The field may not overlap any interval, common or variant.
bool TsTable::DefineVariantField(int32_t first, int32_t end) {
  if (fieldFirst_ >= 0) {
    LogError("Недопустимое(повторное?) описание поля ВАРИАНТ для абонента %d", subscriber - 1);
    return false;
  }
  for (const TsInterval& t : intervals)
    if (t.Overlaps(first, end)) {
      LogError("ошибка в данных");
      return false;
    }
  Insert(Made(first, end, kTsVariantField, 4));
  fieldFirst_ = first;
  fieldEnd_ = end;
  return true;
}

// Some interval must already contain first, otherwise this ends in SystemFailureAt. An interval
// still marked kTsVariantField that is not the field itself just receives the variant number. In
// other cases the variant gets an interval of its own beside the found one: if variant 1 holds
// [32,48), a call for variant 2 adds a second [32,48).
void TsTable::AddVariantInterval(int32_t first, int32_t end, uint8_t variant) {
  auto found = std::find_if(intervals.begin(), intervals.end(), [&](const TsInterval& t) { return t.Contains(first); });
  if (found == intervals.end()) SystemFailureAt("\"неверные данные\"", "uart_types", 660);
  const bool isField = found->variant == kTsVariantField && found->first == fieldFirst_ && found->end == fieldEnd_;
  if (found->variant == variant) return;
  if (found->variant == kTsVariantField && !isField) {
    found->variant = variant;
    return;
  }
  // A copy of the range under the new variant, or the one already made.
  for (size_t i = 0; i < intervals.size(); ++i) {
    TsInterval& t = intervals[i];
    if (t.variant != variant || t.first > end || first > t.end) continue;
    const int32_t newFirst = std::min(t.first, first), newEnd = std::max(t.end, end);
    // With first unchanged the sort position holds, so the interval can grow in place.
    if (newFirst == t.first) {
      t.Resize(newFirst, newEnd);
      return;
    }
    // Extended downward: it moves to keep the order.
    TsInterval moved = std::move(t);
    intervals.erase(intervals.begin() + static_cast<long>(i));
    moved.Resize(newFirst, newEnd);
    Insert(std::move(moved));
    return;
  }
  Insert(Made(first, end, variant, 4));
}

// Lists each distinct value once, in the order of the intervals, including the special values for
// common ranges and the variant field.
std::vector<uint8_t> TsTable::VariantValues() const {
  std::vector<uint8_t> values;
  for (const TsInterval& t : intervals)
    if (std::find(values.begin(), values.end(), t.variant) == values.end()) values.push_back(t.variant);
  return values;
}

// Returns an index into intervals, or -1. The choice is made at the lowest requested bit that any
// interval covers. A common interval there wins without looking at the data; a negative variant
// means the number has to be read from the data.
int TsTable::SelectForData(const uint8_t* data, int dataBytes, int32_t base, int32_t first, int32_t end,
                           int variant) const {
  int32_t start = INT32_MAX;
  for (const TsInterval& t : intervals)
    if (t.Overlaps(first, end)) start = std::min(start, std::max(t.first, first));
  if (start == INT32_MAX) return -1;
  for (size_t i = 0; i < intervals.size(); ++i) {
    const TsInterval& t = intervals[i];
    if (t.variant == kTsCommon && t.Contains(start)) return static_cast<int>(i);
  }
  if (variant < 0) {
    if (!data) {
      LogError("Отсутствуют данные для поля ВАРИАНТ. Абонент=%d данные [%d-%d)", subscriber - 1, first, end);
      return -1;
    }
    const int32_t last = fieldEnd_ - 1;
    // The data holds bits base .. base + 8 x bytes, of which the request's
    // end is the last that counts.
    const int64_t held = std::min<int64_t>(static_cast<int64_t>(base & ~7) + 8 * static_cast<int64_t>(dataBytes), end);
    if (fieldFirst_ < 0 || fieldFirst_ < base || fieldEnd_ > held) {
      LogError("Не хватает данных для поля ВАРИАНТ. Абонент=%d данные [%d-%d)", subscriber - 1, first, end);
      return -1;
    }
    const uint8_t byte = BitReverse8(data[(last >> 3) - (base >> 3)]);
    // Takes four bits, so the number is 0 to 15. A field whose last bit is 7 within its byte is
    // shifted by 4, one whose last bit is 3 is not shifted.
    variant = (byte >> std::max(0, (last & 7) - 3)) & 0x0F;
  }
  for (size_t i = 0; i < intervals.size(); ++i) {
    const TsInterval& t = intervals[i];
    if (t.variant == variant && t.Contains(start)) return static_cast<int>(i);
  }
  return -1;
}

// Only ever widens the interval; it neither merges nor checks neighbours. A bad index throws from
// at().
void TsTable::Extend(int index, int32_t first, int32_t end) {
  TsInterval& t = intervals.at(static_cast<size_t>(index));
  t.Resize(std::min(t.first, first), std::max(t.end, end));
}

// Returns the index of the part that starts at the cut, or the unchanged index when the cut is not
// strictly inside. The pairs stay with the lower part. A cut within a byte leaves a copy of that
// cell in both parts.
int TsTable::Split(int index, int32_t at) {
  TsInterval& t = intervals.at(static_cast<size_t>(index));
  if (at <= t.first || at >= t.end) return index;
  TsInterval upper = t;
  upper.pairs.clear();
  // Must precede the shrinking of t, whose end is still needed here.
  upper.Resize(at, t.end);
  t.Resize(t.first, at);
  intervals.insert(intervals.begin() + index + 1, std::move(upper));
  return index + 1;
}

// Shrinks to the outermost bound bits: [0,32) with bindings at 10 and 17 becomes [10,18). An
// interval with no bindings is left as it is.
void TsTable::Trim(int index) {
  TsInterval& t = intervals.at(static_cast<size_t>(index));
  int32_t lo = -1, hi = -1;
  for (int32_t b = t.first; b < t.end; ++b)
    if (t.Binding(b)->object || t.Binding(b)->mask) {
      if (lo < 0) lo = b;
      hi = b;
    }
  if (lo >= 0) t.Resize(lo, hi + 1);
}
