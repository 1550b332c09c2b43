// The command record and the lookups over a station's command table.
#include "Tu/TuCommand.h"

#include <cstring>

#include "qzlib/ByteImage.h"

TuCommand& NewTuCommand(TuCommand& record) {
  const int32_t number = record.number;
  std::memset(&record, 0, sizeof record);
  record.textOffset = -1;
  record.number = number;
  return record;
}

TuCommand NewTuCommand() {
  TuCommand record{};
  return NewTuCommand(record);
}

TuCommand TuCommandAt(std::string_view table, size_t i) {
  TuCommand record{};
  if (i < TuCommandCount(table)) qz::CopyView(&record, table.substr(i * kTuCommandSize, kTuCommandSize));
  return record;
}

namespace {

void Clear(TuCommand& out) { std::memset(&out, 0, sizeof out); }

template <typename Match>
int FindFirst(TuCommand& out, std::string_view table, Match match) {
  for (size_t i = 0, n = TuCommandCount(table); i < n; ++i) {
    const TuCommand record = TuCommandAt(table, i);
    if (match(record)) {
      out = record;
      return 1;
    }
  }
  Clear(out);
  return 0;
}

// The text of a fixed field up to its first NUL.
std::string_view FieldText(const char* field, size_t width) {
  const void* end = std::memchr(field, 0, width);
  return {field, end ? static_cast<size_t>(static_cast<const char*>(end) - field) : width};
}

}  // namespace

int FindTuCommand(int32_t number, TuCommand& out, std::string_view table) {
  size_t low = 0, high = TuCommandCount(table);
  while (low < high) {
    const size_t mid = low + (high - low) / 2;
    const TuCommand record = TuCommandAt(table, mid);
    if (record.number == number) {
      out = record;
      return 1;
    }
    if (record.number < number)
      low = mid + 1;
    else
      high = mid;
  }
  Clear(out);
  return 0;
}

int FindTuCommandByName(const char* name, TuCommand& out, std::string_view table) {
  const std::string_view wanted(name ? name : "");
  return FindFirst(out, table, [&](const TuCommand& r) { return FieldText(r.name, sizeof r.name) == wanted; });
}

int FindTuCommandByTextOffset(int32_t offset, TuCommand& out, std::string_view table) {
  return FindFirst(out, table, [&](const TuCommand& r) { return r.textOffset == offset; });
}

int FindTuCommandByObject(uint32_t object, TuCommand& out, std::string_view table) {
  if (object == 0) {
    Clear(out);
    return 0;
  }
  return FindFirst(out, table, [&](const TuCommand& r) { return r.boundObject == object; });
}

int MatchTuKeySequence(const uint32_t keys[4], TuCommand& out, std::string_view table) {
  Clear(out);
  int n = 0;
  while (n < 4 && keys[n] != 0) ++n;
  if (n == 0) return 0;
  if (TuCommandCount(table) == 0) {
    out.textOffset = 37;
    return 3;
  }
  for (size_t i = 0, count = TuCommandCount(table); i < count; ++i) {
    const TuCommand record = TuCommandAt(table, i);
    if (std::memcmp(record.keyObjects, keys, size_t(n) * 4) != 0) continue;
    const bool complete = n < 4 ? record.keyObjects[n] == 0 : record.boundObject == 0;
    if (complete) {
      out = record;
      return 2;
    }
    out.routeObject = record.routeObject;
    return 1;
  }
  return 0;
}

std::vector<uint32_t> TuCommandKeyObjects(const TuCommand& record) {
  std::vector<uint32_t> keys;
  for (int i = 0; i < 4 && record.keyObjects[i] != 0; ++i) keys.push_back(record.keyObjects[i]);
  return keys;
}

uint32_t TuCommandKeyObject(const TuCommand& record, int index) {
  return index >= 0 && index < 4 ? record.keyObjects[index] : 0;
}

int16_t TuSubStation(const TuCommand& record, int i) { return i >= 0 && i < 10 ? record.subCommands[i][0] : 0; }
int16_t TuSubNumber(const TuCommand& record, int i) { return i >= 0 && i < 10 ? record.subCommands[i][1] : 0; }

size_t TuCodeLength(const TuCommand& record) {
  size_t n = 0;
  while (n < sizeof record.code && record.code[n] != 0) ++n;
  return n;
}
