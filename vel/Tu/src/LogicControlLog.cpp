// The logic-control log: settings, the file and its bounded reader.
#include "Tu/LogicControlLog.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "qzlib/ByteImage.h"
#include "qzlib/profile.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"

namespace {

// The file is read up to this size; the rest of a larger one is not taken.
constexpr size_t kFileMax = 16u << 20;
// The widths of the four texts in the order of a line: station name,
// object text, text 1, text 2 (each field one byte more).
constexpr int kTextWidths[4] = {47, 99, 99, 199};
constexpr const char* kBuiltinFormat = "%d %d %d %47[^\t]\t%99[^\t]\t%99[^\t]\t%199[^\r\n]";

struct LogState {
  std::mutex lock;  // every access to the file
  std::string path;
  bool on = false;
  int32_t signalDelay = 5;
};
LogState& State() {
  static LogState state;
  return state;
}

// The file's bytes, at most kFileMax; false when it does not open.
bool ReadFileBytes(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(kFileMax, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return true;
}

}  // namespace

void InitLogicControlLog() {
  LogState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.path = IniFolder(true) + kLogicControlLogName;
  s.on = ProfileReadBool("настройка", "ЛогическийКонтроль", false);
  s.signalDelay = ProfileReadInt("настройка", "ЛогическийКонтроль_ЗадержкаСветофора", 5);
  std::error_code error;
  if (s.on && !std::filesystem::exists(s.path, error)) std::ofstream(s.path, std::ios::binary | std::ios::trunc);
}

bool LogicControlOn() { return State().on; }
int32_t LogicControlSignalDelay() { return State().signalDelay; }
std::string LogicControlLogPath() {
  std::lock_guard<std::mutex> guard(State().lock);
  return State().path;
}

bool LogicControlFormatValid(const char* format) {
  if (format == nullptr) return false;
  int conversions = 0;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    int width = 0;
    bool hasWidth = false;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
      width = width * 10 + (*p - '0');
      if (width > 100000) return false;
      hasWidth = true;
      ++p;
    }
    if (conversions < 3) {
      if (hasWidth || *p != 'd') return false;
    } else if (conversions < 7) {
      if (!hasWidth || width == 0 || width > kTextWidths[conversions - 3]) return false;
      if (*p == '[') {
        ++p;
        if (*p == '^') ++p;
        if (*p == ']') ++p;
        while (*p != '\0' && *p != ']') ++p;
        if (*p == '\0') return false;
      } else if (*p != 's') {
        return false;
      }
    } else {
      return false;
    }
    ++conversions;
  }
  return conversions == 7;
}

std::string LogicControlReadFormat() {
  const char* text = ResourceText(kTextLogicControlReadFormat).narrow;
  return LogicControlFormatValid(text) ? std::string(text) : std::string(kBuiltinFormat);
}

int ParseLogicControlLine(std::string_view line, const char* format, LogicControlEntry& entry) {
  if (!LogicControlFormatValid(format)) return -1;
  // The line as a terminated text: sscanf reads up to its end and no further.
  const std::string text(line.substr(0, kLogicControlLineMax));
  const int filled = std::sscanf(text.c_str(), format, &entry.eventTime, &entry.ackTime, &entry.third,
                                 entry.stationName, entry.objectText, entry.text1, entry.text2);
  return filled < 0 ? 0 : filled;
}

int ReadLogicControlLog(std::vector<LogicControlEntry>& entries, int& count) {
  entries.clear();
  count = 0;
  LogState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  std::string bytes;
  if (s.path.empty() || !ReadFileBytes(s.path, bytes)) return 0;
  const std::string format = LogicControlReadFormat();
  qz::ByteReader reader(bytes);
  // Each line is parsed on its own: a damaged line costs its own entry,
  // never the alignment of the lines after it.
  while (reader.Left() > 0) {
    const size_t at = reader.Position();
    const size_t end = bytes.find('\n', at);
    std::string_view line = reader.View((end == std::string::npos ? bytes.size() : end) - at);
    if (end != std::string::npos) reader.Skip(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    LogicControlEntry entry{};
    // A line beyond the longest is counted once and read no further.
    if (line.size() <= kLogicControlLineMax && ParseLogicControlLine(line, format.c_str(), entry) == 7) ++count;
    entries.push_back(entry);
  }
  return 1;
}
