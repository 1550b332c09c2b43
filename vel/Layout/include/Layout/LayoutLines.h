#pragma once
// The line protocol between the program and a layout driver process over a
// local socket (vel/Layout/README.md). Every line is outside input: it is
// read through the bounded reader, at most kLayoutLineMax bytes, and a line
// that does not parse is dropped with its reason.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t kLayoutLineMax = 200;

// "OCCUPIED <station> <section> <from> <to>" or "FREE ...": the driver's
// sensors report the pieces of a section between two percents occupied or
// free. The section's name is UTF-8 on the wire and held here in the
// program's narrow code page.
struct LayoutReport {
  bool occupied = false;
  int32_t station = 0;
  std::string section;
  int32_t fromPercent = 0, toPercent = 0;
};

// False, with the reason, for a line that is no report (unknown word, a
// field missing or not a number, a station outside 1..255, a percent
// outside 0..100, from above to, a line longer than the cap).
bool ParseLayoutReport(std::string_view line, LayoutReport& out, std::string& why);
// The report as a line (no line end), the section's name in UTF-8.
std::string FormatLayoutReport(const LayoutReport& report);

// What the program sends: the game second, when it changes, and the speed
// of a locomotive's layout train.
std::string FormatLayoutTime(int32_t second);
std::string FormatLayoutSpeed(int32_t locomotive, int32_t speed, int direction);
// The sections on which the program placed a locomotive's layout train,
// head first: "PLACED <loco> <station> <section> ..." (names in UTF-8);
// sections that would take the line past the cap are left off its end.
struct LayoutPlacedSection {
  int32_t station = 0;
  std::string section;  // without the station character, in the code page
};
std::string FormatLayoutPlacement(int32_t locomotive, const std::vector<LayoutPlacedSection>& sections);

// Cuts a byte stream into lines at '\n'. A line that grows past the cap is
// dropped whole (counted in `overlong`), up to and with its line end.
class LayoutLineSplitter {
 public:
  // The complete lines of the bytes added, without their line ends.
  std::vector<std::string> Feed(std::string_view bytes);
  size_t overlong = 0;

 private:
  std::string partial_;
  bool skipping_ = false;
};
