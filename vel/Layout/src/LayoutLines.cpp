/*
 * Turns the text lines exchanged with a layout driver into values and back. Received bytes pass
 * through LayoutLineSplitter::Feed, which carries an unfinished line over to the next call, and
 * each whole line can then go to ParseLayoutReport, which checks every field before it fills the
 * report. The Format functions build lines without the newline, which the sender has to add.
 */
#include "Layout/LayoutLines.h"

#include <charconv>
#include <vector>

#include "qzlib/ByteImage.h"
#include "qzlib/text_utils.h"

namespace {

// The blank-separated words of a line, taken through the bounded reader.
std::vector<std::string_view> Words(std::string_view line) {
  // The words are views into the line, so they must not outlive its text.
  std::vector<std::string_view> words;
  qz::ByteReader r(line);
  size_t start = 0, at = 0;
  while (r.Has(1)) {
    const char c = static_cast<char>(r.U8());
    const bool blank = c == ' ' || c == '\t' || c == '\r';
    if (blank) {
      // Blanks in a row give no empty word: in "A  B" the second blank finds at and start both 2
      // and adds nothing.
      if (at > start) words.push_back(line.substr(start, at - start));
      start = at + 1;
    }
    ++at;
  }
  if (at > start) words.push_back(line.substr(start, at - start));
  return words;
}

bool Number(std::string_view word, int32_t& out) {
  const char* end = word.data() + word.size();
  const auto [p, ec] = std::from_chars(word.data(), end, out);
  // The whole word must be used up, so "12a" fails, as does a number too large for 32 bits.
  return ec == std::errc() && p == end;
}

}  // namespace

// On success only out is written, on failure only why. "OCCUPIED 3 A 0 50" gives station 3,
// section A and the stretch from 0 to 50 percent.
bool ParseLayoutReport(std::string_view line, LayoutReport& out, std::string& why) {
  if (line.size() > kLayoutLineMax) {
    why = "строка длиннее " + std::to_string(kLayoutLineMax) + " байт";
    return false;
  }
  const std::vector<std::string_view> w = Words(line);
  if (w.empty()) {
    why = "пустая строка";
    return false;
  }
  LayoutReport r;
  if (w[0] == "OCCUPIED") {
    r.occupied = true;
  } else if (w[0] != "FREE") {
    why = "неизвестное слово";
    return false;
  }
  if (w.size() != 5) {
    why = "нужно 5 полей";
    return false;
  }
  if (!Number(w[1], r.station) || !Number(w[3], r.fromPercent) || !Number(w[4], r.toPercent)) {
    why = "поле не число";
    return false;
  }
  if (r.station < 1 || r.station > 255) {
    why = "номер станции вне 1..255";
    return false;
  }
  // Three comparisons bound both ends, since the start may not pass the end; equal ends are
  // accepted.
  if (r.fromPercent < 0 || r.toPercent > 100 || r.fromPercent > r.toPercent) {
    why = "проценты вне 0..100 или начало после конца";
    return false;
  }
  r.section = WideToAnsi(Utf8ToWide(w[2]));
  // Only a name that goes to the code page and back unchanged names a
  // section: bytes that are not UTF-8 or letters the code page lacks do not.
  if (r.section.empty() || AnsiToUtf8(r.section) != w[2]) {
    why = "имя секции не в UTF-8";
    return false;
  }
  out = std::move(r);
  return true;
}

std::string FormatLayoutReport(const LayoutReport& r) {
  return std::string(r.occupied ? "OCCUPIED " : "FREE ") + std::to_string(r.station) + " " +
         AnsiToUtf8(r.section) + " " + std::to_string(r.fromPercent) + " " + std::to_string(r.toPercent);
}

std::string FormatLayoutTime(int32_t second) { return "TIME " + std::to_string(second); }

std::string FormatLayoutSpeed(int32_t locomotive, int32_t speed, int direction) {
  return "SPEED " + std::to_string(locomotive) + " " + std::to_string(speed) + " " + std::to_string(direction);
}

std::string FormatLayoutPlacement(int32_t locomotive, const std::vector<LayoutPlacedSection>& sections) {
  std::string line = "PLACED " + std::to_string(locomotive);
  for (const LayoutPlacedSection& s : sections) {
    const std::string more = " " + std::to_string(s.station) + " " + AnsiToUtf8(s.section);
    // A section goes in whole or not at all, and the first that does not fit ends the line, so the
    // list sent is an unbroken beginning of the given one.
    if (line.size() + more.size() > kLayoutLineMax) break;
    line += more;
  }
  return line;
}

std::vector<std::string> LayoutLineSplitter::Feed(std::string_view bytes) {
  std::vector<std::string> lines;
  qz::ByteReader r(bytes);
  while (r.Has(1)) {
    const char c = static_cast<char>(r.U8());
    if (c == '\n') {
      if (!skipping_) lines.push_back(std::move(partial_));
      partial_.clear();
      // The newline that ends an overlong line also ends the skipping, so the next line is read
      // normally.
      skipping_ = false;
      continue;
    }
    if (skipping_) continue;
    // A line of exactly kLayoutLineMax bytes still passes; one byte more drops all of it, counted
    // once in overlong.
    if (partial_.size() >= kLayoutLineMax) {
      partial_.clear();
      skipping_ = true;
      ++overlong;
      continue;
    }
    partial_.push_back(c);
  }
  return lines;
}
