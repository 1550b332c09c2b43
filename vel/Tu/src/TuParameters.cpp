/*
 * Parses the two telecontrol parameters, the accepted modes and the list of permitted commands,
 * and answers whether a command may be used. Parsing replaces both results at once, and the
 * queries then only read them. An empty list permits everything, while a list with entries permits
 * just the names in it, each for one station or for all. Text that can't be read is logged, and
 * the entries before it stay in force.
 */
#include "Tu/TuParameters.h"

#include <cstdlib>

#include "qzlib/error.h"

namespace {

// Mode n is bit n - 1, so modes 1, 2, 4, 5 and 6 are accepted and 3 is ignored.
constexpr uint32_t kAcceptedModes = 0x01 | 0x02 | 0x08 | 0x10 | 0x20;

bool IsNameChar(char c) { return c != ',' && c != ';' && c != '(' && c != ')'; }

// "(digits)" at `pos`: the station and the position after ')'; false when
// it does not match whole (nothing is consumed then).
bool ParseStation(const std::string& text, size_t pos, int32_t& station, size_t& end) {
  if (pos >= text.size() || text[pos] != '(') return false;
  size_t i = pos + 1;
  uint64_t value = 0;
  const size_t first = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + uint64_t(text[i] - '0');
    // Tested at each digit, so the sum can't overflow its 64 bits however long the number is.
    if (value > 0xFFFFFFFFull) return false;
    ++i;
  }
  if (i == first || i >= text.size() || text[i] != ')') return false;
  station = static_cast<int32_t>(static_cast<uint32_t>(value));
  end = i + 1;
  return true;
}

}  // namespace

void TuParameters::Parse(const std::string& modeText, const std::string& listText) {
  modes_ = 0;
  size_t start = 0;
  while (start <= modeText.size()) {
    size_t comma = modeText.find(',', start);
    if (comma == std::string::npos) comma = modeText.size();
    const std::string piece = modeText.substr(start, comma - start);
    if (!piece.empty()) {
      const long n = std::strtol(piece.c_str(), nullptr, 10);
      // The range is tested first because a shift by 32 or more is undefined.
      if (n >= 1 && n <= 32 && (kAcceptedModes & (1u << (n - 1)))) modes_ |= 1u << (n - 1);
    }
    start = comma + 1;
  }
  // When modes 5 and 6 are both given, 5 wins.
  if ((modes_ & 0x10) && (modes_ & 0x20)) modes_ &= ~0x20u;

  allowed_.clear();
  if (listText.empty()) return;
  size_t pos = 0;
  size_t stop = 0;  // where the grammar last stood after a whole entry or before an entry
  bool expectEntry = true;
  while (true) {
    if (expectEntry) {
      size_t i = pos;
      while (i < listText.size() && IsNameChar(listText[i])) ++i;
      if (i == pos) break;  // no name: the list stops before this point
      Allowed entry;
      entry.name = listText.substr(pos, i - pos);
      size_t end = i;
      // A failed match consumes nothing: "A(x)" keeps the entry A, then stops at the bracket and
      // logs "(x)".
      if (ParseStation(listText, i, entry.station, end)) i = end;
      allowed_.push_back(std::move(entry));
      pos = stop = i;
      expectEntry = false;
    } else {
      if (pos >= listText.size() || (listText[pos] != ',' && listText[pos] != ';')) break;
      ++pos;
      expectEntry = true;
    }
  }
  // `stop` stands after the last whole entry, so a trailing separator is reported too: "A," logs
  // ",".
  if (stop < listText.size())
    LogError("Параметр ошибочен: не распознано '%s'", listText.substr(stop).c_str());
}

bool TuParameters::IsAllowed(const std::string& name, int32_t station) const {
  if (allowed_.empty()) return true;
  for (const Allowed& a : allowed_)
    if (a.name == name && (a.station == 0 || a.station == station)) return true;
  return false;
}

bool TuParameters::IsAllowedObject(const std::string& objectName) const {
  std::string name = objectName.substr(0, 12);
  if (name.empty()) return IsAllowed(name, 0);
  // The last of at most 12 bytes is the station number, the rest the name: "AB" followed by byte 3
  // asks for "AB" at station 3. The unsigned cast keeps numbers above 127 positive.
  const auto station = static_cast<uint8_t>(name.back());
  name.pop_back();
  return IsAllowed(name, station);
}
