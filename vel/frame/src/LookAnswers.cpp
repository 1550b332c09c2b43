/*
 * Builds the request texts that the look viewers send and parses the answers that come back. A
 * range answer becomes a pair of moments, with -1 for one that cannot be read; an archive answer
 * becomes a list of bare file names. ArchiveLabel turns such a name into a shift label, and
 * ArchiveShiftEnd reads that label back, so the two share one format and must change together.
 * Moments are taken in local time.
 */
#include "frame/LookAnswers.h"

#include <cstdio>
#include <sstream>

#include "qzlib/error.h"
#include "shell/DateTime.h"

namespace {

// strftime returns 0 when the text does not fit in 64 bytes; the result is then empty, as for a
// moment localtime_r cannot convert.
std::string Format(const char* format, time_t t) {
  struct tm tm {};
  if (!localtime_r(&t, &tm)) return std::string();
  char text[64];
  return strftime(text, sizeof text, format, &tm) ? std::string(text) : std::string();
}

std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(bytes);
  while (std::getline(in, line)) {
    // CR LF and LF answers give the same lines.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The stamp is the last 17 bytes, the length of "08:30:00 05.03.24", so text before it is ignored.
// The date is read from where the time stopped.
time_t StampOf(const std::string& line) {
  if (line.size() < 17) return -1;
  const std::string text = line.substr(line.size() - 17);
  struct tm tm {};
  const int used = ParseTimeOfDay(text.c_str(), tm);
  if (used <= 0) return -1;
  size_t at = static_cast<size_t>(used);
  while (at < text.size() && text[at] == ' ') ++at;
  if (ParseDate(text.c_str() + at, tm) <= 0) return -1;
  tm.tm_isdst = -1;
  return mktime(&tm);
}

}  // namespace

std::string LookMinuteText(time_t t) { return Format("%d.%m.%y %H:%M", t); }
std::string LookSecondText(time_t t) { return Format("%d.%m.%y %H:%M:%S", t); }
std::string LookStampText(time_t t) { return Format("%H:%M %d.%m.%y\n", t); }

std::string RangeRequestText(const char* kind) { return std::string(kind) + "/I"; }
std::string PieceRequestText(time_t from, time_t to) {
  return "GET_BBX/P\nBegin = " + LookMinuteText(from) + "\nEnd = " + LookMinuteText(to) + "\n";
}
std::string ArchiveRequestText(const std::string& fileName) { return "GET_HEM/H\nFile=" + fileName + "\n"; }

void ReadRangeAnswer(const std::string& bytes, time_t& first, time_t& last) {
  const std::vector<std::string> lines = Lines(bytes);
  // The line at index 0 is skipped; a missing line gives -1.
  first = lines.size() > 1 ? StampOf(lines[1]) : -1;
  last = lines.size() > 2 ? StampOf(lines[2]) : -1;
}

std::vector<std::string> ReadArchiveList(const std::string& bytes) {
  std::vector<std::string> names;
  for (const std::string& line : Lines(bytes)) {
    // An empty line ends the list, and what follows it is not read.
    if (line.empty()) break;
    if (line == "worksave.hem") continue;
    bool bare = line.find('/') == std::string::npos && line.find('\\') == std::string::npos &&
                line.find("..") == std::string::npos;
    // As unsigned char, bytes from 0x80 up pass; as negative values they would be refused as
    // control characters.
    for (unsigned char c : line) bare = bare && c >= 0x20 && c != 0x7F;
    if (!bare) {
      std::string shown = line;
      for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
      LogError("Имя архива ГИД \"%s\" из ответа не принято: не имя файла", shown.c_str());
      continue;
    }
    names.push_back(line);
  }
  return names;
}

std::optional<std::string> ArchiveLabel(const std::string& name, time_t* start) {
  if (name.size() < 8) return std::nullopt;
  for (int i = 0; i < 8; ++i)
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
  // A name starting with 24030520 is read as year 24, month 3, day 5, hour 20, and its label holds
  // "(20-08) 05.03.24".
  const auto two = [&](int at) { return (name[at] - '0') * 10 + (name[at + 1] - '0'); };
  const int year = two(0), month = two(2), day = two(4), hour = two(6);
  if (month < 1 || month > 12 || day < 1 || hour > 23) return std::nullopt;
  struct tm tm {};
  tm.tm_year = 100 + year;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_isdst = -1;
  const time_t t = mktime(&tm);
  // A day past the month's end rolls over: not a real date.
  if (t == -1 || tm.tm_mday != day || tm.tm_mon != month - 1) return std::nullopt;
  if (start) *start = t;
  char text[96];
  std::snprintf(text, sizeof text, "%s (%02u-%02u) %02d.%02d.%02d", hour >= 12 ? "ночная" : "дневная",
                static_cast<unsigned>(hour), static_cast<unsigned>((hour + 12) % 24), day, month, year);
  return std::string(text);
}

std::optional<time_t> ArchiveShiftEnd(const std::string& label) {
  const size_t open = label.find('(');
  const size_t close = label.find(") ");
  if (open == std::string::npos || close == std::string::npos) return std::nullopt;
  unsigned hour = 0;
  int day = 0, month = 0, year = 0;
  if (std::sscanf(label.c_str() + open + 1, "%2u", &hour) != 1 ||
      std::sscanf(label.c_str() + close + 2, "%d.%d.%d", &day, &month, &year) != 3)
    return std::nullopt;
  struct tm tm {};
  tm.tm_year = 100 + year;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  // For "(20-08) 05.03.24" the hour becomes 32, which mktime carries over to 08:00 on 6 March.
  tm.tm_hour = static_cast<int>(hour) + 12;  // a night shift ends on the next day
  tm.tm_isdst = -1;
  const time_t t = mktime(&tm);
  if (t == -1) return std::nullopt;
  return t;
}

