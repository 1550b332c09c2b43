#pragma once
// The shift report: the records of the first shift protocol file
// ("p*.s_m" in the protocols folder) whose entry starts in a time range,
// shown as a text in a list box, combo box, edit or list view.
//
// A record of the file is a 60-byte header (the entry text, 48 bytes
// zero-terminated; the start and the end of the entry, int32 seconds since
// 1970; B, the length of the body) followed by B bytes of body text. The
// file is only read, never created or changed; a file cut inside a header
// or a body gives the records before the cut and a line in the error log.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace wl {
class TWindow;
}  // namespace wl

inline constexpr size_t kShiftHeaderSize = 60;
inline constexpr size_t kShiftEntryTextSize = 48;

// Which shifts are taken: kShiftDay only the day shifts (a start at hour
// 20 is skipped), kShiftNight only the night shifts (a start at hour 8 is
// skipped), any other value both.
enum ShiftKind : int32_t { kShiftDay = 1, kShiftNight = 2 };

struct ShiftFilter {
  time_t from = 0;  // the range of the entries' start, both ends taken
  time_t to = 0;
  int32_t shiftKind = 0;
  std::string pattern;  // a text the entry text must hold; empty: all
};

// The report's text for the records of a file's bytes: per record taken
// its start (text 13104 as a time format), the shift's name (13105 for a
// start at hour 8, else 13106), its end (format 13107), text 13108, the
// entry text, two line feeds and the body with its carriage returns made
// line feeds; text 13109 and a line feed when no record was taken. A
// record whose start is 0 is never taken. Hours are local time. `taken`
// receives the number of records taken.
std::string ShiftReportText(std::string_view file, const ShiftFilter& filter, size_t* taken = nullptr);

// The first file of the folder whose name matches "p*.s_m" (letters in
// either case), in the order the folder lists them.
std::optional<std::filesystem::path> FirstShiftFile(const std::filesystem::path& folder);

// Shows the report of the folder's first shift file in the control (a
// TextControlKind); no such file shows an empty text. Returns the number of
// records taken.
size_t ShowShiftReport(const std::filesystem::path& folder, const ShiftFilter& filter, int32_t kind,
                     wl::TWindow* control);

// The same over the folder of [пути] "Протоколы" of the settings. The
// pattern's length is not used: the pattern is a zero-terminated text
// (null: all entries). Returns the number of records taken.
size_t ShiftFileScan(wl::TWindow* control, int32_t kind, time_t from, time_t to, int32_t shiftKind,
                     int32_t patternLength, const char* pattern);
