/*
 * Reads a shift protocol file into memory, turns the records a filter lets through into one text
 * and hands that text to a control. ShiftFileScan builds the filter and takes the folder from the
 * settings, ShowShiftReport finds and loads the file, and ShiftReportText walks its records. The
 * text travels on as a heap block that ends at its first carriage return, which is why entry and
 * body pass through AppendLines. ShowTextBlock takes the block over and frees it.
 */
#include "Info/ShiftReport.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "Info/TextHelpers.h"
#include "platform/codepage.h"
#include "qzlib/ByteImage.h"
#include "qzlib/QZ_TrustMem.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "wl/lang.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kTextStartFormat = 13104;
constexpr uint32_t kTextDayShift = 13105;
constexpr uint32_t kTextNightShift = 13106;
constexpr uint32_t kTextEndFormat = 13107;
constexpr uint32_t kTextSeparator = 13108;
constexpr uint32_t kTextNoShifts = 13109;

// The longest time text taken from a format.
constexpr size_t kTimeTextLimit = 30;

std::string Text(uint32_t id) {
  const char* text = ResourceText(id).narrow;
  return text != nullptr ? text : "";
}

bool LocalTime(time_t t, std::tm& out) { return localtime_r(&t, &out) != nullptr; }

std::string TimeText(uint32_t formatId, const std::tm& when) {
  const std::string format = Text(formatId);
  if (format.empty()) return {};
  char buffer[kTimeTextLimit + 1] = {};
  // strftime returns 0 when the result and its zero do not fit the 31 bytes, so a longer time text
  // comes out empty, not cut.
  const size_t n = std::strftime(buffer, sizeof buffer, format.c_str(), &when);
  return std::string(buffer, n);
}

// The shown text ends at its first carriage return, so none may stay in
// it: a CR LF pair becomes one line feed, a lone carriage return (the last
// character of a body among them) a line feed.
void AppendLines(std::string& out, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      // "a\r\nb\r" becomes "a\nb\n": the first carriage return is dropped because a line feed
      // follows it, the last one is replaced.
      out += text[i];
    } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
      out += '\n';
    }
  }
}

// Fills `local` as a second result, which the caller uses only after true. Each of the two kinds
// refuses one hour and no more, so a start at 14:00 passes under either.
bool Taken(const ShiftFilter& f, std::string_view entry, time_t start, std::tm& local) {
  if (!f.pattern.empty() && entry.find(f.pattern) == std::string_view::npos) return false;
  if (start == 0 || start < f.from || start > f.to) return false;
  if (!LocalTime(start, local)) return false;
  if (f.shiftKind == kShiftDay && local.tm_hour == 20) return false;
  if (f.shiftKind == kShiftNight && local.tm_hour == 8) return false;
  return true;
}

}  // namespace

std::string ShiftReportText(std::string_view file, const ShiftFilter& filter, size_t* taken) {
  std::string out;
  bool any = false;
  size_t count = 0;
  qz::ByteReader in(file);
  for (size_t record = 1; in.Left() > 0; ++record) {
    if (!in.Has(kShiftHeaderSize)) {
      LogError("Файл смен: запись %zu обрезана в заголовке (%zu байт из %zu)", record, in.Left(), kShiftHeaderSize);
      break;
    }
    const std::string entry = in.FixedText(kShiftEntryTextSize);
    const time_t start = in.I32();
    const time_t end = in.I32();
    const uint32_t length = in.U32();
    // The body may not run past the end of the file.
    if (!in.Has(length)) {
      LogError("Файл смен: запись %zu обрезана в тексте (%u байт, осталось %zu)", record, length, in.Left());
      break;
    }
    // The body is taken before the filter is asked, so that a skipped record still leaves the
    // reader at the next header.
    const std::string_view body = in.View(length);
    std::tm local{};
    if (!Taken(filter, entry, start, local)) continue;
    std::tm localEnd{};
    out += TimeText(kTextStartFormat, local);
    out += Text(local.tm_hour == 8 ? kTextDayShift : kTextNightShift);
    // An end that cannot be converted leaves out just its own text; the record stays in the
    // report.
    if (LocalTime(end, localEnd)) out += TimeText(kTextEndFormat, localEnd);
    out += Text(kTextSeparator);
    AppendLines(out, entry);
    out += "\n\n";
    AppendLines(out, body);
    any = true;
    ++count;
  }
  if (taken) *taken = count;
  if (!any) {
    AppendLines(out, Text(kTextNoShifts));
    out += '\n';
  }
  return out;
}

std::optional<fs::path> FirstShiftFile(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), last; !ec && it != last; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Five characters is the shortest match, "p.s_m"; the check also keeps the substr below from
    // starting before the name.
    if (name.size() < 5 || std::tolower(static_cast<unsigned char>(name[0])) != 'p') continue;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (tail != ".s_m") continue;
    std::error_code kind;
    if (it->is_regular_file(kind)) return it->path();
  }
  return std::nullopt;
}

size_t ShowShiftReport(const fs::path& folder, const ShiftFilter& filter, int32_t kind, wl::TWindow* control) {
  std::string text;
  size_t taken = 0;
  if (const auto path = FirstShiftFile(folder)) {
    // Opened for reading only: the report never creates or changes the file.
    std::ifstream in(*path, std::ios::in | std::ios::binary);
    if (!in) {
      LogError("Файл смен \"%s\" не открыть: %s", plat::FromUtf8(path->string()).c_str(), std::strerror(errno));
    } else {
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      text = ShiftReportText(bytes, filter, &taken);
    }
  }
  // The block's text ends with its end mark.
  text += '\r';
  // The block is never empty, as the end mark alone makes one byte. Without a shift file that byte
  // is the whole text, and the control gets no lines.
  HeapBlock block = HeapAllocBlock(static_cast<uint32_t>(text.size()));
  if (block == nullptr) {
    LogError("Файл смен: нет памяти на отчёт в %zu байт", text.size());
    return 0;
  }
  std::memcpy(HeapBlockData(block), text.data(), text.size());
  ShowTextBlock(block, kind, control);
  return taken;
}

size_t ShiftFileScan(wl::TWindow* control, int32_t kind, time_t from, time_t to, int32_t shiftKind,
                     int32_t /*patternLength*/, const char* pattern) {
  char folder[1024] = {};
  ProfileReadPath("пути", "Протоколы", "", folder, sizeof folder, true);
  ShiftFilter filter;
  filter.from = from;
  filter.to = to;
  filter.shiftKind = shiftKind;
  // A null pattern leaves the filter's text empty, which Taken reads as no condition.
  if (pattern != nullptr) filter.pattern = pattern;
  const std::string place = plat::ToUtf8(folder);
  // An empty folder setting means the current directory.
  return ShowShiftReport(place.empty() ? fs::path(".") : fs::path(place), filter, kind, control);
}
