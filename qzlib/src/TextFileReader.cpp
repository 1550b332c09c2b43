#include "qzlib/TextFileReader.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "qzlib/error.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// ---- TextFileReader ----

TextFileReader::~TextFileReader() {
  if (file_ != nullptr) std::fclose(file_);
}

void TextFileReader::Open(const char* path, const char* mode, const char* context) {
  if (!TryOpen(path, mode, context))
    SystemFailureFmt("не открыть файл %s %s", std::string(path ? path : ""), (context && *context) ? context : " ");
}

bool TextFileReader::TryOpen(const char* path, const char* mode, const char* context) {
  if (file_ != nullptr) Close();
  const std::string narrowPath = path ? path : "";
  std::string openMode = mode ? mode : "r";
  textMode_ = openMode.find('b') == std::string::npos;
  // Close-on-exec: a program started from here must not inherit the file.
  file_ = std::fopen(plat::ToUtf8(narrowPath).c_str(), (openMode + "e").c_str());
  if (file_ == nullptr) return false;
  path_ = narrowPath;
  context_ = context ? context : "";
  lineCount_ = 0;
  lineStart_ = 0;
  length_ = -1;
  return true;
}

char* TextFileReader::ReadOne(char* buffer, int size) {
  // Below 2 bytes the run-time reads nothing and never moves on.
  if (file_ == nullptr || buffer == nullptr || size < 2) return nullptr;
  lineStart_ = std::ftell(file_);
  if (std::fgets(buffer, size, file_) == nullptr) return nullptr;
  ++lineCount_;
  if (textMode_) {
    const size_t n = std::strlen(buffer);
    if (n >= 2 && buffer[n - 2] == '\r' && buffer[n - 1] == '\n') {
      buffer[n - 2] = '\n';
      buffer[n - 1] = '\0';
    }
  }
  return buffer;
}

char* TextFileReader::ReadLine(char* buffer, int size, bool skipComments) {
  while (ReadOne(buffer, size) != nullptr) {
    size_t lead = 0;
    while (buffer[lead] != '\0' && IsBlank(buffer[lead])) ++lead;
    if (lead > 0) std::memmove(buffer, buffer + lead, std::strlen(buffer + lead) + 1);
    if (buffer[0] == '\0') continue;
    if (skipComments && (buffer[0] == ';' || (buffer[0] == '\\' && buffer[1] == '\\'))) continue;
    return buffer;
  }
  return nullptr;
}

char* TextFileReader::ReadRawLine(char* buffer, int size) { return ReadOne(buffer, size); }

int TextFileReader::UnreadLine() {
  if (file_ == nullptr) return -1;
  if (lineStart_ >= std::ftell(file_)) return -1;
  if (std::fseek(file_, lineStart_, SEEK_SET) != 0) return -1;
  --lineCount_;
  return 0;
}

bool TextFileReader::AtEnd() {
  if (file_ == nullptr) return true;
  const int c = std::getc(file_);
  if (c == EOF) return true;
  std::ungetc(c, file_);
  return false;
}

long TextFileReader::Tell() { return file_ ? std::ftell(file_) : -1; }

int TextFileReader::Seek(long offset, int origin) { return file_ ? std::fseek(file_, offset, origin) : -1; }

int TextFileReader::Progress() {
  if (file_ == nullptr) return 100;
  if (length_ < 0) {
    struct stat st {};
    length_ = ::fstat(fileno(file_), &st) == 0 ? static_cast<long>(st.st_size) : 0;
  }
  if (length_ == 0) return 100;
  return static_cast<int>(static_cast<long long>(std::ftell(file_)) * 100 / length_);
}

int TextFileReader::Close() {
  if (file_ == nullptr) return -1;
  const int rc = std::fclose(file_);
  file_ = nullptr;
  path_.clear();
  context_.clear();
  lineCount_ = 0;
  lineStart_ = 0;
  length_ = -1;
  return rc;
}

std::string TextFileReader::Report() const {
  std::string text = "Ошибка ";
  if (!context_.empty()) text += context_ + ": ";
  text += path_ + "\n\rПросмотрено строк: " + std::to_string(lineCount_) + "\r\n";
  return text;
}

// ---- DISK messages ----

namespace {

// Reads decimal digits at `p`; false when there are none or the number
// passes `limit`.
bool ReadNumber(std::string_view s, size_t& p, long long limit, long long& out) {
  const size_t first = p;
  out = 0;
  while (p < s.size() && IsDigit(s[p])) {
    out = out * 10 + (s[p] - '0');
    if (out > limit) return false;
    ++p;
  }
  return p > first;
}

bool IsLeapYear(long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// "DD.MM.YYYY hh:mm:ss" as the time edit controls read it: the date is
// required; a missing part of the time of day counts as 0. A two-digit year
// below 70 lies in 2000..2069. Fields out of range make the text unreadable.
bool ReadDateTime(std::string_view s, int32_t& seconds) {
  size_t p = 0;
  while (p < s.size() && IsBlank(s[p])) ++p;
  long long day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
  if (!ReadNumber(s, p, 99, day) || p >= s.size()) return false;
  ++p;
  if (!ReadNumber(s, p, 99, month) || p >= s.size()) return false;
  ++p;
  if (!ReadNumber(s, p, 9999, year)) return false;
  if (year < 70) year += 2000;
  else if (year < 100) year += 1900;
  while (p < s.size() && IsBlank(s[p])) ++p;
  ReadNumber(s, p, 99, hour);
  if (p < s.size() && !IsBlank(s[p])) {
    ++p;
    ReadNumber(s, p, 99, minute);
    if (p < s.size() && !IsBlank(s[p])) {
      ++p;
      ReadNumber(s, p, 99, second);
    }
  }
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || year < 1970) return false;
  const int daysInMonth = kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
  if (day < 1 || day > daysInMonth || hour > 23 || minute > 59 || second > 59) return false;
  struct tm t {};
  t.tm_year = static_cast<int>(year - 1900);
  t.tm_mon = static_cast<int>(month - 1);
  t.tm_mday = static_cast<int>(day);
  t.tm_hour = static_cast<int>(hour);
  t.tm_min = static_cast<int>(minute);
  t.tm_sec = static_cast<int>(second);
  // Game time counts local wall time as universal time (zone "RUS0").
  const time_t value = timegm(&t);
  if (value < 0 || value > std::numeric_limits<int32_t>::max()) return false;
  seconds = static_cast<int32_t>(value);
  return true;
}

// "12345_6_7": station 12345 x 1000 + 6 x 100, direction 7 odd = 1.
bool ReadStation(std::string_view v, DiskMessageRecord& record) {
  size_t p = 0;
  long long n = 0;
  if (!ReadNumber(v, p, (std::numeric_limits<int32_t>::max() - 900) / 1000, n)) return false;
  if (p + 3 >= v.size() || !IsDigit(v[p + 1]) || !IsDigit(v[p + 3])) return false;
  const int d1 = v[p + 1] - '0';
  const int d2 = v[p + 3] - '0';
  record.stationCode = static_cast<int32_t>(n * 1000 + d1 * 100);
  record.direction = d2 % 2;
  return true;
}

bool ReadTime(std::string_view v, DiskMessageRecord& record) {
  std::string text(v);
  static constexpr char kBy[] = {'.', '.', ' ', ':', ':'};
  size_t at = 0;
  for (char by : kBy) {
    at = text.find('_', at);
    if (at == std::string::npos) return false;
    text[at] = by;
  }
  return ReadDateTime(text, record.time);
}

bool Discard(const DiskMessageRecord& record, const char* reason) {
  LogError("DISK: сообщение \"%s\" отброшено: %s", record.fileName, reason);
  return false;
}

DiskExchangeHooks g_diskHooks;

}  // namespace

bool ParseDiskRecord(HeapBlock message, DiskMessageRecord& record, const char* fileName) {
  record = DiskMessageRecord{};
  if (fileName) std::strncpy(record.fileName, fileName, sizeof record.fileName - 1);

  int32_t size = 0;
  const char* data = static_cast<const char*>(HeapBlockData(message, &size));
  if (data == nullptr || size <= 0) return Discard(record, "пустое сообщение");
  std::string_view text(data, static_cast<size_t>(size));
  text = text.substr(0, text.find('\0'));

  bool meter = false, station = false, time = false;
  for (size_t from = 0; from <= text.size();) {
    size_t to = text.find_first_of("\r\n", from);
    if (to == std::string_view::npos) to = text.size();
    const std::string_view line = text.substr(from, to - from);
    from = to + 1;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, eq);
    std::string_view value = line.substr(eq + 1);
    while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);

    if (key.find("identMeter") != std::string_view::npos) {
      const size_t n = std::min(value.size(), sizeof record.meterId - 1);
      std::memcpy(record.meterId, value.data(), n);
      record.meterId[n] = '\0';
      meter = true;
    } else if (key.find("identStation") != std::string_view::npos) {
      if (!ReadStation(value, record)) return Discard(record, "неверный код станции identStation");
      station = true;
    } else if (key.find("time") != std::string_view::npos) {
      if (!ReadTime(value, record)) return Discard(record, "неверное время time");
      time = true;
    }
  }
  if (!meter) return Discard(record, "нет identMeter");
  if (!station) return Discard(record, "нет identStation");
  if (!time) return Discard(record, "нет time");
  return true;
}

void SetDiskExchangeHooks(const DiskExchangeHooks& hooks) { g_diskHooks = hooks; }

void DISK_Opros() {
  const DiskExchangeHooks hooks = g_diskHooks;
  if (hooks.takeDiskMessage == nullptr) return;
  std::string name;
  HeapBlock message = hooks.takeDiskMessage(name);
  if (message == nullptr) return;
  DiskMessageRecord record;
  if (ParseDiskRecord(message, record, name.c_str()) && hooks.findSpanRecord &&
      hooks.findSpanRecord(record.stationCode, record.direction, record.stationA, record.stationB) &&
      hooks.identifyFromDiskRecord) {
    hooks.identifyFromDiskRecord(record);
  }
  HeapFreeBlock(message);
}
