/*
 * Reads and writes the program's settings file and keeps the paths of that file, the composition
 * file and the program. ProfileSetFile must succeed before the first read; that read validates the
 * file, and the typed readers all go through ProfileReadString, which loads, decodes and searches
 * the file anew at each call. Writers go through EditSettingsFile, which decodes the file, edits
 * the text and saves it in the encoding it was found in. Inside, text is Windows-1251, while paths
 * go to the disk as UTF-8. Apart from the generation counter the shared state is plain globals, so
 * calls from several threads need outside locking.
 */
#include "qzlib/profile.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>

#include "platform/codepage.h"
#include "platform/files.h"
#include "qzlib/ByteImage.h"
#include "qzlib/IniText.h"
#include "qzlib/error.h"

namespace fs = std::filesystem;

namespace {

// Either all fields are empty or they describe one file: "/opt/st/a.ini" gives "/opt/st/" and
// "/opt/st". For a file directly under the root noSlash is empty and withSlash is "/".
struct PathRecord {
  std::string full;       // empty: not set
  std::string withSlash;  // folder with its trailing '/'
  std::string noSlash;    // folder without it
  void Clear() { *this = PathRecord(); }
};

PathRecord g_settings, g_composition, g_program;
bool g_validated = false;

// The read whose value filled the caller's buffer, reported at the next read
// unless that read retries the same section and key.
struct PendingReport {
  // Set when a read filled its buffer to the end. An empty optional stands for a null argument, so
  // a list read and a read of an empty name stay different.
  bool pending = false;
  std::optional<std::string> section, key;
} g_shortBuffer;
bool g_reportShortBuffers = true;

// Applied both when a name is stored and when it is compared, so longer names still match
// themselves at a retry.
constexpr size_t kReportNameLimit = 255;

fs::path DiskPath(const std::string& narrow) { return fs::path(plat::ToUtf8(narrow)); }

bool SetRecord(PathRecord& record, const char* path) {
  // Clearing first means that a refused path also drops the earlier one, and the getters then
  // return empty strings.
  record.Clear();
  if (path == nullptr || *path == '\0') return false;
  std::error_code ec;
  // Made absolute at once, so a later change of the working directory does not move the file.
  fs::path absolute = fs::absolute(DiskPath(path), ec);
  if (ec) SYSTEM_FAILURE_HERE("profi");
  std::string utf8 = absolute.lexically_normal().string();
  std::string narrow = plat::FromUtf8(utf8);
  // A path the program cannot hold as 1251 text would name another file.
  if (utf8.size() >= PATH_MAX || plat::ToUtf8(narrow) != utf8) SYSTEM_FAILURE_HERE("profi");
  // An absolute path holds at least one '/', so cut is valid; cut + 1 keeps the slash and cut
  // drops it.
  size_t cut = narrow.rfind('/');
  record.full = narrow;
  record.withSlash = narrow.substr(0, cut + 1);
  record.noSlash = narrow.substr(0, cut);
  fs::file_status st = fs::status(utf8, ec);
  // Only an existing file that is not a directory is accepted; otherwise the fields just filled
  // are emptied again.
  if (ec || !fs::exists(st) || fs::is_directory(st)) {
    record.Clear();
    return false;
  }
  return true;
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF), and whether they hold a multi-byte sequence.
bool ValidUtf8(std::string_view bytes, bool& multiByte) {
  // Plain ASCII returns true with multiByte still false, which lets DecodeSettingsText tell it
  // from text that really uses UTF-8.
  multiByte = false;
  qz::ByteReader r(bytes);
  while (r.ok() && !r.AtEnd()) {
    const uint8_t lead = r.U8();
    if (lead < 0x80) continue;
    size_t more;
    // least is the smallest code that needs this many bytes. A smaller result is an overlong form:
    // C0 80 decodes to 0, below 0x80, and is refused.
    uint32_t code, least;
    if ((lead & 0xE0) == 0xC0) more = 1, code = lead & 0x1Fu, least = 0x80;
    else if ((lead & 0xF0) == 0xE0) more = 2, code = lead & 0x0Fu, least = 0x800;
    else if ((lead & 0xF8) == 0xF0) more = 3, code = lead & 0x07u, least = 0x10000;
    else return false;
    // A sequence cut off by the end of the text is refused before its bytes are read.
    if (!r.Has(more)) return false;
    for (size_t i = 0; i < more; ++i) {
      const uint8_t next = r.U8();
      if ((next & 0xC0) != 0x80) return false;
      // Each following byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
      code = (code << 6) | (next & 0x3Fu);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    multiByte = true;
  }
  return r.ok();
}

// The lines (from 1) whose characters do not all survive the way to 1251.
std::vector<int> LinesLosingCharacters(std::string_view utf8) {
  std::vector<int> lines;
  int number = 1;
  // The <= lets the text after the last '\n' count as a line, even an empty one; begin then
  // becomes size + 1 and ends the loop. Cutting at '\n' cannot split a character, as that byte
  // never occurs inside a UTF-8 sequence.
  for (size_t begin = 0; begin <= utf8.size(); ++number) {
    size_t end = utf8.find('\n', begin);
    if (end == std::string_view::npos) end = utf8.size();
    const std::string_view line = utf8.substr(begin, end - begin);
    if (plat::ToUtf8(plat::FromUtf8(line)) != line) lines.push_back(number);
    begin = end + 1;
  }
  return lines;
}

SettingsText ReadSettingsText() {
  std::string bytes;
  // A file gone since it was set has no values.
  if (!plat::ReadWholeFile(DiskPath(g_settings.full), bytes)) {
    SettingsText none;
    if (errno != ENOENT) none.problem = plat::FromUtf8(std::strerror(errno));
    return none;
  }
  return DecodeSettingsText(bytes);
}

// Drops the problem and the lossy lines, which ValidateSettings has dealt with at the first read.
// If the file becomes unreadable later, the text is empty and reads give their defaults.
std::string ReadSettingsBytes() { return ReadSettingsText().text; }

std::string EncodingText(const SettingsText& t) {
  return t.encoding == SettingsEncoding::Cp1251 ? "Windows-1251" : "UTF-8";
}

// Repeated sections or keys and names that differ only in case, in the
// decoded (1251) text.
std::string NameFindings(const std::string& text) {
  qz_ini::IniText ini(text);
  auto byName = [](const std::string& a, const std::string& b) { return plat::CompareNoCase1251(a, b) < 0; };
  std::vector<std::string> sections = ini.SectionNames();
  // Sorting without regard to case puts matching names side by side, so comparing neighbours is
  // enough. The stable sort keeps file order among them, and a name found three times gives two
  // findings.
  std::stable_sort(sections.begin(), sections.end(), byName);

  std::string report;
  for (size_t i = 1; i < sections.size(); ++i) {
    const std::string& first = sections[i - 1];
    const std::string& second = sections[i];
    if (first == second) {
      report += "Дублируется раздел: [" + first + "]\n\n";
    } else if (plat::EqualNoCase1251(first, second)) {
      report += "Разделы отличаются только регистром:\n[" + first + "]\n[" + second + "]\n\n";
    }
  }
  for (size_t s = 0; s < sections.size(); ++s) {
    // Sections equal without regard to case share one key list (the first
    // one's): listing it again would repeat the same findings.
    if (s > 0 && plat::EqualNoCase1251(sections[s - 1], sections[s])) continue;
    std::vector<std::string> keys = ini.KeyNames(sections[s]);
    std::stable_sort(keys.begin(), keys.end(), byName);
    bool headed = false;
    // Writes the section's heading at its first finding only, so sections without findings leave
    // no trace in the report.
    auto heading = [&] {
      if (!headed) report += "В разделе [" + sections[s] + "]:\n";
      headed = true;
    };
    for (size_t i = 1; i < keys.size(); ++i) {
      const std::string& first = keys[i - 1];
      const std::string& second = keys[i];
      if (first == second) {
        heading();
        report += "Дублируется ключ: " + first + "\n";
      } else if (plat::EqualNoCase1251(first, second)) {
        heading();
        report += "Ключи отличаются только регистром: " + first + " и " + second + "]\n";
      }
    }
    if (headed) report += "\n";
  }
  return report;
}

// Before the first read of a newly set file: names that differ only in case,
// or that repeat, would make lookups depend on which one comes first. Every
// finding is listed and the program stops. So does a file that is in neither
// encoding the layer reads: every setting in it would be lost.
void ValidateSettings() {
  // An unreadable file or unsuitable encoding stops here, before names are compared; characters
  // outside 1251 are only logged, line by line, and the program goes on.
  const SettingsText settings = ReadSettingsText();
  if (!settings.problem.empty())
    SystemFailure("Не прочитать файл настроек <" + g_settings.full + ">: " + settings.problem +
                  "\nФайлы настроек читаются в кодировке Windows-1251 или UTF-8 (с меткой BOM или без неё).");
  for (int line : settings.lossyLines)
    LogError("В файле настроек <%s> (%s) в строке %d есть символ, которого нет в кодировке Windows-1251; он "
             "прочитан как '?'",
             g_settings.full.c_str(), EncodingText(settings).c_str(), line);
  const std::string report = NameFindings(settings.text);
  if (!report.empty()) SystemFailure("В файле <" + g_settings.full + "> обнаружены ошибки:\n\n" + report);
}

// Stores a name list as NUL-terminated names followed by one more NUL. A
// list that does not fit ends with its last name cut and two NULs.
int CopyNames(const std::vector<std::string>& names, char* buffer, int size) {
  // A cut list needs two NULs, so a smaller buffer holds no names and gets at most one NUL.
  if (size < 2) {
    if (size == 1) buffer[0] = '\0';
    return 0;
  }
  size_t room = static_cast<size_t>(size) - 1;  // the final NUL
  size_t used = 0;
  for (const std::string& name : names) {
    if (used + name.size() + 1 > room) {
      // With size 8 and the names "ab" and "cdef", room is 7 and used is 3, so part is 3: the
      // buffer holds "ab", NUL, "cde" and two NULs. The result 6, size - 2, is what
      // ProfileReadString takes as the sign of a cut list.
      size_t part = room > used + 1 ? room - used - 1 : 0;
      std::memcpy(buffer + used, name.data(), part);
      buffer[size - 2] = '\0';
      buffer[size - 1] = '\0';
      return size - 2;
    }
    std::memcpy(buffer + used, name.data(), name.size());
    used += name.size();
    buffer[used++] = '\0';
  }
  buffer[used] = '\0';
  return static_cast<int>(used);
}

// Cuts the value to size - 1 bytes, adds the NUL and returns the length without it. With no room
// at all the buffer is not touched.
int CopyValue(std::string_view value, char* buffer, int size) {
  if (size <= 0) return 0;
  size_t n = std::min(value.size(), static_cast<size_t>(size) - 1);
  if (n) std::memcpy(buffer, value.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

// Applied to default values only, since values from the file come trimmed from IniText. Leading
// blanks of a default stay, and a null default counts as empty.
std::string TrimTrailingBlanks(const char* text) {
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

std::optional<std::string> ReportName(const char* name) {
  if (name == nullptr) return std::nullopt;
  return std::string(name).substr(0, kReportNameLimit);
}

void ReplaceAll(std::string& text, const char* macro, const std::string& folder) {
  const size_t length = std::strlen(macro);
  // Goes on after the inserted folder: a folder name may itself hold a macro.
  for (size_t at = text.find(macro); at != std::string::npos; at = text.find(macro, at + folder.size())) {
    text.replace(at, length, folder);
  }
}

bool HasDriveLetter(std::string_view value) {
  // A text shorter than three characters gives 0, which fails the letter test before value[1] and
  // value[2] are read. "C:\x" and "c:/x" match, "C:x" does not.
  const unsigned char letter = value.size() >= 3 ? static_cast<unsigned char>(value[0]) : 0;
  return ((letter | 0x20) >= 'a' && (letter | 0x20) <= 'z') && value[1] == ':' && (value[2] == '\\' || value[2] == '/');
}

}  // namespace

// Checks bytes handed in by the caller without touching the current settings file or stopping the
// program. An empty result means no findings; characters that 1251 lacks are not among the
// findings.
std::string SettingsFileFindings(const std::string& bytes) {
  const SettingsText settings = DecodeSettingsText(bytes);
  if (!settings.problem.empty()) return settings.problem + "\n\n";
  return NameFindings(settings.text);
}

SettingsText DecodeSettingsText(std::string_view bytes) {
  SettingsText out;
  const bool marked = bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark;
  if (marked) bytes.remove_prefix(kUtf8Mark.size());
  bool multiByte = false;
  // Runs after the mark is removed, so a marked file is judged by its text alone.
  const bool utf8 = ValidUtf8(bytes, multiByte);
  if (marked && !utf8) {
    out.problem = "после метки UTF-8 (BOM) текст не в кодировке UTF-8";
  } else if (!marked && bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') ||
                                              (bytes[0] == '\xFE' && bytes[1] == '\xFF'))) {
    out.problem = "файл в кодировке UTF-16";
  } else if (bytes.find('\0') != std::string_view::npos) {
    // Tested after the UTF-16 marks, because UTF-16 text usually holds zero bytes too and would
    // otherwise get this less exact message.
    out.problem = "в файле есть нулевые байты: это не текст";
  }
  if (!out.problem.empty()) return out;
  // Unmarked ASCII reads the same either way and takes the 1251 branch. Typical Cyrillic 1251 text
  // also goes there: "да" is E4 E0, where E4 asks for two more bytes and only one follows.
  if (marked || (utf8 && multiByte)) {
    out.encoding = marked ? SettingsEncoding::Utf8Bom : SettingsEncoding::Utf8;
    out.text = plat::FromUtf8(bytes);
    // Comparing the whole text first spares the line-by-line search when nothing was lost.
    if (plat::ToUtf8(out.text) != bytes) out.lossyLines = LinesLosingCharacters(bytes);
  } else {
    out.text.assign(bytes);
  }
  return out;
}

std::string EncodeSettingsText(std::string_view text, SettingsEncoding encoding) {
  switch (encoding) {
    case SettingsEncoding::Utf8: return plat::ToUtf8(text);
    case SettingsEncoding::Utf8Bom: return std::string(kUtf8Mark) + plat::ToUtf8(text);
    case SettingsEncoding::Cp1251: break;
  }
  // 1251 is the encoding the text already has, so its bytes are returned unchanged.
  return std::string(text);
}

namespace {
std::atomic<uint64_t> g_generation{0};
}  // namespace

// A changed number means that ProfileSetFile was called in between, whether or not it accepted the
// path. Writing settings does not change it.
uint64_t ProfileGeneration() { return g_generation.load(); }

bool ProfileSetFile(const char* path) {
  g_generation.fetch_add(1);
  // Makes the next read validate the file again, even when the same path is set twice.
  g_validated = false;
  return SetRecord(g_settings, path);
}
bool SetMncFolder(const char* path) { return SetRecord(g_composition, path); }
bool SetProgramPath(const char* path) { return SetRecord(g_program, path); }

std::string ProfileFilePath() { return g_settings.full; }
std::string IniFolder(bool withSlash) { return withSlash ? g_settings.withSlash : g_settings.noSlash; }
// Gives the whole path of the composition file; MncDir gives its folder.
std::string MncFolder() { return g_composition.full; }
std::string MncDir() { return g_composition.withSlash; }
std::string ProgramFilePath() { return g_program.full; }
std::string ProgramFolder(bool withSlash) { return withSlash ? g_program.withSlash : g_program.noSlash; }

std::string MncFolderListing() {
  std::string out = "Mnc \"" + g_composition.full + "\" ";
  struct stat st {};
  // If the path is not set or stat fails, only the quoted path is returned, without time and size.
  if (g_composition.full.empty() || ::stat(DiskPath(g_composition.full).c_str(), &st) != 0) return out;
  struct tm t {};
  localtime_r(&st.st_mtime, &t);
  char text[96];
  std::snprintf(text, sizeof text, "%02u/%02u/%04u  %u:%02u:%02u [%d]", static_cast<unsigned>(t.tm_mday),
                static_cast<unsigned>(t.tm_mon + 1), static_cast<unsigned>(t.tm_year + 1900),
                static_cast<unsigned>(t.tm_hour), static_cast<unsigned>(t.tm_min), static_cast<unsigned>(t.tm_sec),
                static_cast<int>(st.st_size));
  return out + text;
}

int ProfileReadString(const char* section, const char* key, const char* defaultValue, char* buffer, int size) {
  // Reading without an accepted settings file is a failure of the program, not a case for default
  // values.
  if (g_settings.full.empty()) SYSTEM_FAILURE_HERE("S");
  // Validation runs once for each ProfileSetFile. Later changes on disk are seen by the reads but
  // not validated again.
  if (!g_validated) {
    ValidateSettings();
    g_validated = true;
  }
  int count = 0;
  const bool list = section == nullptr || key == nullptr;
  // A null or empty buffer skips the lookup and gives 0, yet the pending report below is still
  // handled.
  if (buffer != nullptr && size > 0) {
    qz_ini::IniText ini(ReadSettingsBytes());
    if (section == nullptr) {
      count = CopyNames(ini.SectionNames(), buffer, size);
    } else if (key == nullptr) {
      count = CopyNames(ini.KeyNames(section), buffer, size);
    } else {
      std::optional<std::string> value = ini.Value(section, key);
      count = value ? CopyValue(*value, buffer, size) : CopyValue(TrimTrailingBlanks(defaultValue), buffer, size);
    }
  }

  // The report waits one read because a caller may retry with a larger buffer. If [a] k fills 4
  // bytes and the next read is [a] k again, nothing is logged for the first try; a read of another
  // key logs it.
  if (g_shortBuffer.pending && (g_shortBuffer.section != ReportName(section) || g_shortBuffer.key != ReportName(key))) {
    LogError("Слишком мал буфер чтения из ini-файла [%s] %s= ... ",
             g_shortBuffer.section ? g_shortBuffer.section->c_str() : "NULL",
             g_shortBuffer.key ? g_shortBuffer.key->c_str() : "NULL");
  }
  g_shortBuffer = PendingReport();
  // A value takes at most size - 1 bytes and a cut list returns size - 2, so these counts mark a
  // buffer filled to its end.
  if (g_reportShortBuffers && buffer != nullptr && size > 0 && count == (list ? size - 2 : size - 1)) {
    g_shortBuffer.pending = true;
    g_shortBuffer.section = ReportName(section);
    g_shortBuffer.key = ReportName(key);
  }
  return count;
}

bool ProfileReadBool(const char* section, const char* key, bool defaultValue) {
  char value[16];
  // A key with an empty value is treated like an absent one and gives the default.
  if (ProfileReadString(section, key, "", value, sizeof value) == 0) return defaultValue;
  // Folding the case first lets the words match in capitals too. Only the beginning is compared,
  // so "включено" counts as "вкл". Other text is read as a number: "2" is true, "0" and "off" are
  // false.
  std::string lower = plat::Lower1251(value);
  for (const char* word : {"вкл", "да", "on", "yes"})
    if (lower.compare(0, std::strlen(word), word) == 0) return true;
  return std::strtol(value, nullptr, 10) != 0;
}

int ProfileReadInt(const char* section, const char* key, int defaultValue) {
  char value[10];
  if (ProfileReadString(section, key, "", value, sizeof value) == 0) return defaultValue;
  int n = static_cast<int>(std::strtol(value, nullptr, 10));
  // A stored 0 and text that does not start with a number also give the default, so a caller that
  // must see 0 passes 0 as the default.
  return n != 0 ? n : defaultValue;
}

bool ProfileHasValue(const char* section, const char* key) {
  char value[10];
  // The small buffer only probes for a value, so filling it must not be reported as too short. The
  // flag goes back on right after the read.
  g_reportShortBuffers = false;
  int n = ProfileReadString(section, key, "", value, sizeof value);
  g_reportShortBuffers = true;
  return n > 0;
}

int ProfileReadPath(const char* section, const char* key, const char* defaultValue, char* buffer, int size,
                    bool addSlash) {
  int count = ProfileReadString(section, key, defaultValue, buffer, size);
  if (buffer == nullptr || size <= 0) return count;
  std::string value(buffer);
  // Checked on the text as written in the file, before macros and slashes change it, so the
  // message shows what the user has to correct.
  if (HasDriveLetter(value))
    SystemFailure("В файле настроек <" + g_settings.full + "> [" + std::string(section ? section : "") + "] " +
                  std::string(key ? key : "") + "=" + value +
                  ": путь с буквой диска не путь этой машины; нужен путь этой машины (например, /home/... или "
                  "<inipath>/...)");
  if (value.find('<') != std::string::npos) {
    ReplaceAll(value, "<inipath>", IniFolder(false));
    ReplaceAll(value, "<exepath>", ProgramFolder(false));
    ReplaceAll(value, "<mncpath>", g_composition.noSlash);
  }
  // Settings written on Windows separate folders with '\'.
  std::replace(value.begin(), value.end(), '\\', '/');
  // Expanded macros can make the path longer than the buffer; it is cut to leave room for the NUL.
  if (value.size() > static_cast<size_t>(size) - 1) value.resize(static_cast<size_t>(size) - 1);
  // The slash is added only if it and the NUL both fit: with size 8 a path of 6 characters gets it
  // and one of 7 does not. With "/opt/st" as the settings folder, "<inipath>\data" becomes
  // "/opt/st/data/".
  if (addSlash && !value.empty() && value.size() + 1 < static_cast<size_t>(size) && value.back() != '/') {
    value += '/';
    ++count;
  }
  CopyValue(value, buffer, size);
  return count;
}

std::vector<int32_t> ProfileReadList(const char* section, const char* key) {
  std::vector<int32_t> list;
  char value[1024];
  if (ProfileReadString(section, key, "", value, sizeof value) == 0) return list;
  // Splits the local copy in place by turning each comma into a NUL. Empty pieces are skipped, so
  // "1,,3" gives 1 and 3, while a piece that is not a number gives 0.
  for (char* piece = value; piece != nullptr;) {
    char* comma = std::strchr(piece, ',');
    if (comma) *comma = '\0';
    if (*piece != '\0') list.push_back(static_cast<int32_t>(std::strtol(piece, nullptr, 10)));
    piece = comma ? comma + 1 : nullptr;
  }
  return list;
}

std::vector<std::string> ProfileListNames(const char* section) {
  // A list longer than this buffer ends with a cut name, as CopyNames describes. A null section
  // lists the section names instead of keys.
  std::vector<char> buffer(32000);
  int n = ProfileReadString(section, nullptr, "", buffer.data(), static_cast<int>(buffer.size()));
  std::vector<std::string> names;
  // Steps over each name and its NUL; the test against n comes first and keeps the index inside
  // what was written.
  for (int at = 0; at < n && buffer[static_cast<size_t>(at)] != '\0';) {
    std::string name(buffer.data() + at);
    at += static_cast<int>(name.size()) + 1;
    names.push_back(std::move(name));
  }
  return names;
}

namespace {

// Reads the settings file whole, lets `edit` change it, and writes it back
// in its own encoding; false when any step refuses.
template <class Edit>
bool EditSettingsFile(Edit edit) {
  if (g_settings.full.empty()) return false;
  const SettingsText settings = ReadSettingsText();
  // Writing back a file that was not read whole would lose what was not.
  if (!settings.problem.empty() || !settings.lossyLines.empty()) return false;
  qz_ini::IniText ini(settings.text, qz_ini::kSettingsFileRules);
  // When the edit refuses, the file has not been touched yet.
  if (!edit(ini)) return false;
  // The file is written where a link points and keeps its permissions, and
  // in its own encoding.
  if (settings.encoding == SettingsEncoding::Cp1251) return ini.Save(DiskPath(g_settings.full), qz_ini::LinkPolicy::Follow);
  // The edited text is 1251, so its UTF-8 form, with the mark if the file had one, is put into a
  // second IniText just for saving.
  const qz_ini::IniText encoded(EncodeSettingsText(ini.Bytes(), settings.encoding), qz_ini::kSettingsFileRules);
  return encoded.Save(DiskPath(g_settings.full), qz_ini::LinkPolicy::Follow);
}

}  // namespace

bool ProfileWriteString(const char* section, const char* key, const char* value) {
  if (section == nullptr || key == nullptr || value == nullptr) return false;
  // A text with a line break (it would split the line) or an unsafe key is
  // refused.
  return EditSettingsFile([&](qz_ini::IniText& ini) { return ini.Set(section, key, value); });
}

// Null names are refused before the file is read; the result is false as well when reading,
// editing or saving fails.
bool ProfileDeleteKey(const char* section, const char* key) {
  if (section == nullptr || key == nullptr) return false;
  return EditSettingsFile([&](qz_ini::IniText& ini) { return ini.DeleteKey(section, key); });
}

bool ProfileReplaceSection(const char* section, const std::vector<std::pair<std::string, std::string>>& entries) {
  if (section == nullptr) return false;
  return EditSettingsFile([&](qz_ini::IniText& ini) { return ini.ReplaceSection(section, entries); });
}

bool ProfileWriteInt(const char* section, const char* key, int value) {
  // The longest int, "-2147483648", takes 12 bytes with its NUL.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return ProfileWriteString(section, key, text);
}
