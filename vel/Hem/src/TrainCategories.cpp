/*
 * Reads and writes the train category text file, whose sections run from a "(*" header line to a
 * "*)" line, and keeps totals per category in memory. The section readers check the version, load
 * the whole file, parse one section into a table and sort it; ReadAll takes the names first
 * because the other tables copy names out of them. Find, FindByNumber, Add and Move rely on that
 * sorted order. The writers cut the old section out of the lines, put the new one in and replace
 * the file as a whole.
 */
#include "Hem/TrainCategories.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/codepage.h"
#include "platform/files.h"
#include "qzlib/error.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/types.h"

namespace {

constexpr const char* kInfoHeader = "(*Информация";
constexpr const char* kNamesHeader = "(*Имена";
constexpr const char* kDisplayHeader = "(*Отображение";
constexpr const char* kIndicatorsHeader = "(*Показатели";
constexpr const char* kForecastHeader = "(*Прогноз";
constexpr const char* kSectionEnd = "*)";
constexpr const char* kVersionKey = "Версия=";
constexpr size_t kMaxLine = 2047;
// Nesting deeper than this is no category file any more; the reader stops.
constexpr int kMaxDepth = 64;

std::filesystem::path FsPath(const std::string& path) { return plat::NormalizePath(plat::ToUtf8(path)); }

// The file's lines without their line ends; false when it cannot be read.
bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
  std::string bytes;
  if (path.empty() || !plat::ReadWholeFile(FsPath(path), bytes)) return false;
  lines.clear();
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxLine) line.resize(kMaxLine);
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return true;
}

bool Contains(const std::string& line, const char* what) { return line.find(what) != std::string::npos; }

// The index of the first line holding `header`, or -1.
int FindHeader(const std::vector<std::string>& lines, const char* header) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (Contains(lines[i], header)) return static_cast<int>(i);
  return -1;
}

// The lines without the section of `header` (its header line through the
// next line holding "*)"); false when there is no such section.
bool DropSection(std::vector<std::string>& lines, const char* header) {
  const int first = FindHeader(lines, header);
  if (first < 0) return false;
  // The search starts on the header line itself, so a section opened and closed on one line is
  // removed alone. Without an end mark everything from the header on goes, and min keeps the erase
  // inside the list.
  size_t last = static_cast<size_t>(first);
  while (last < lines.size() && !Contains(lines[last], kSectionEnd)) ++last;
  lines.erase(lines.begin() + first, lines.begin() + static_cast<std::ptrdiff_t>(std::min(last + 1, lines.size())));
  return true;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// Rewrites the file through a temporary file beside it, keeping its mode
// (a read-only file can be rewritten, and stays read-only).
bool Rewrite(const std::string& path, const std::string& bytes) {
  const std::filesystem::path p = FsPath(path);
  struct stat st {};
  const mode_t mode = ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  if (!plat::WriteFileAtomic(p, bytes, mode)) {
    LogError("Категории поездов: файл %s не записан (ошибка %d)", path.c_str(), errno);
    return false;
  }
  return true;
}

// The comma-separated fields of a row.
std::vector<std::string> Fields(const std::string& line) {
  // Quotes are not respected: `1,99,"A,B"` gives four fields. Quoted texts are therefore taken
  // with AfterFields and Quoted, and callers test the field count as a minimum. An empty line
  // gives one empty field.
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t comma = line.find(',', start);
    out.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// Text after the digits is ignored, so "12x" gives 12; a blank field, a field without digits or a
// value outside long fails. With base 16 a leading "0x" is accepted but not needed.
bool Number(const std::string& field, long& out, int base = 10) {
  const char* s = field.c_str();
  while (*s == ' ' || *s == '\t') ++s;
  if (*s == '\0') return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtol(s, &end, base);
  return end != s && errno == 0;
}

// The text between the first two double quotes of `rest`.
bool Quoted(const std::string& rest, std::string& out) {
  const size_t open = rest.find('"');
  if (open == std::string::npos) return false;
  const size_t close = rest.find('"', open + 1);
  if (close == std::string::npos) return false;
  out = rest.substr(open + 1, close - open - 1);
  return true;
}

// 16 characters '0'/'1', lowest bit first; the bits in both halves.
bool Pattern(const std::string& field, uint32_t& out) {
  size_t i = 0;
  while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
  if (field.size() - i < 16) return false;
  uint32_t bits = 0;
  for (int b = 0; b < 16; ++b) {
    const char c = field[i + static_cast<size_t>(b)];
    if (c != '0' && c != '1') return false;
    if (c == '1') bits |= 1u << b;
  }
  // For "1000000000000000" bits is 1 and the result 0x00010001; for "1111000011110000" it is
  // 0x0F0F0F0F. Characters after the sixteenth are ignored.
  out = bits | (bits << 16);
  return true;
}

std::string PatternText(uint32_t pattern) {
  std::string s(16, '0');
  for (int b = 0; b < 16; ++b)
    if (pattern & (1u << b)) s[static_cast<size_t>(b)] = '1';
  return s;
}

// The rest of the line after the n-th comma.
std::string AfterFields(const std::string& line, int n) {
  // For `1,99,"A,B"` and n = 2 the result is `"A,B"`, comma included. Too few commas give an empty
  // text, which Quoted then refuses.
  size_t at = 0;
  for (int i = 0; i < n; ++i) {
    at = line.find(',', at);
    if (at == std::string::npos) return {};
    ++at;
  }
  return line.substr(at);
}

// Language 0 uses the built-in Russian wording. Some callers pass the result to snprintf as the
// format, so a resource text needs the same conversions in the same order as the Russian one.
std::string Text(uint32_t id, const char* russian) {
  return CurrentLanguageId() != 0 ? ResourceText(id).narrow : std::string(russian);
}

}  // namespace

// Stores the three sums and derives the speeds from them: Ts = 600, Tm = 3000, L = 60000 give
// 60000 * 3.6 / 3600 = 60, 60000 * 3.6 / 3000 = 72 and a ratio of 0.83. A negative Tm is logged
// but still stored.
void TrainCategoryRow::SetParams(int32_t ts, int32_t tm, int32_t l) {
  if (tm < 0) LogError("файл %s, стр.%d: SetParams < 0 Ts=%d Tm=%d L=%d", "category", 247, ts, tm, l);
  Ts = ts;
  Tm = tm;
  L = l;
  // Added as doubles, since the int32_t sum could overflow. A zero divisor gives 0 instead of
  // infinity or NaN.
  const double total = double(Ts) + double(Tm);
  sectionalSpeed = total != 0 ? L * 3.6 / total : 0;
  runningSpeed = Tm != 0 ? L * 3.6 / Tm : 0;
  ratio = runningSpeed != 0 ? sectionalSpeed / runningSpeed : 0;
}

// Must run after rows are added and before Find or FindByNumber is used. Being stable, it keeps
// rows of equal key in their former order, and Find returns the first of them.
void TrainCategoryTable::Sort() {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const TrainCategoryRow& a, const TrainCategoryRow& b) { return a.Key() < b.Key(); });
}

int32_t TrainCategoryTable::Find(uint32_t key) const {
  size_t lo = 0, hi = rows.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (rows[mid].Key() < key)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo < rows.size() && rows[lo].Key() == key ? static_cast<int32_t>(lo) : -1;
}

// Walks down from `index` into the first sub-category whose range holds the number, and on from
// there. If 1000..1999 has a sub 1100..1199, number 1150 ends in the sub and 1500 stays with the
// parent. Subs are looked at only when the parent's has-subs flag is set. The depth limit ends the
// recursion if parent keys form a loop.
int32_t TrainCategoryTable::InnermostOf(int32_t index, int32_t number, int depth) const {
  const TrainCategoryRow& parent = rows[static_cast<size_t>(index)];
  if (!(parent.flags & kCategoryHasSubs) || depth >= kMaxDepth) return index;
  for (size_t i = 0; i < rows.size(); ++i) {
    const TrainCategoryRow& r = rows[i];
    if (static_cast<int32_t>(i) == index || r.parentKey != parent.Key()) continue;
    if (number >= r.low && number <= r.high) return InnermostOf(static_cast<int32_t>(i), number, depth + 1);
  }
  return index;
}

int32_t TrainCategoryTable::FindByNumber(int32_t number) const {
  if (rows.empty()) return -1;
  if (number == 0) return 0;
  // The top-level ranges, in key order, without those starting at 0.
  std::vector<int32_t> top;
  // Only rows at the head of the list are left out for starting at 0. The search below needs the
  // kept ranges ascending and free of overlaps; a number in a gap between them gives -1.
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].parentKey == 0 && !(top.empty() && rows[i].low == 0)) top.push_back(static_cast<int32_t>(i));
  size_t lo = 0, hi = top.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    const TrainCategoryRow& r = rows[static_cast<size_t>(top[mid])];
    if (number < r.low)
      hi = mid;
    else if (number <= r.high)
      return InnermostOf(top[mid], number, 0);
    else
      lo = mid + 1;
  }
  return -1;
}

// Adds to the innermost category and then to its ancestors, so a parent's totals include those of
// its subs: ts = 60 for number 1150 raises Ts by 60 in both 1100..1199 and 1000..1999. Amounts may
// be negative, which Move uses to take out the old number's share. A number without a category
// changes nothing and gives false.
bool TrainCategoryTable::Add(int32_t number, int32_t ts, int32_t tm, int32_t l) {
  int32_t index = FindByNumber(number);
  if (index < 0) return false;
  for (int depth = 0; index >= 0 && depth < kMaxDepth; ++depth) {
    TrainCategoryRow& r = rows[static_cast<size_t>(index)];
    r.SetParams(r.Ts + ts, r.Tm + tm, r.L + l);
    index = r.parentKey != 0 ? Find(r.parentKey) : -1;
  }
  return true;
}

bool TrainCategoryTable::Move(int32_t oldNumber, int32_t newNumber, int32_t ts, int32_t tm, int32_t l) {
  // Within one category the totals would not change, so nothing is done and the result is false.
  // Two numbers that both lack a category end here as well.
  if (FindByNumber(oldNumber) == FindByNumber(newNumber)) return false;
  // A common ancestor is lowered and raised by the same amounts, so its sums come out unchanged.
  // The final result tells just whether the new number has a category.
  Add(oldNumber, -ts, -tm, -l);
  return Add(newNumber, ts, tm, l);
}

void TrainCategoryTable::Reset() {
  for (TrainCategoryRow& r : rows) r.SetParams(0, 0, 0);
}

int32_t TrainCategoryTable::CountedRows() const {
  return static_cast<int32_t>(
      std::count_if(rows.begin(), rows.end(), [](const TrainCategoryRow& r) { return (r.flags & kCategoryCounted) != 0; }));
}

void TrainCategoryFile::RefuseVersion(const std::string& path, int line) {
  // One box per object: the section readers each check the version, so refusals after the first
  // stay silent. They are not logged either.
  if (versionBoxShown_) return;
  versionBoxShown_ = true;
  const std::string format = Text(kTextCategoryVersion, "Файл категорий поездов %s: требуется версия %d (строка %d)");
  char text[1024];
  std::snprintf(text, sizeof text, format.c_str(), path.c_str(), int(kRequiredVersion), line);
  LogError("%s", text);
  wl::MessageBox(0, text, Text(kTextCategoryCaption, "Категории поездов").c_str(),
                 wl::MB_OK | wl::MB_ICONERROR | wl::MB_SYSTEMMODAL);
  wl::MessageBeep(wl::MB_ICONERROR);
}

void TrainCategoryFile::BadRow(const std::string& path, int line) {
  const std::string format = Text(kTextCategoryBadRow, "Файл категорий поездов %s: ошибка в строке %d");
  char text[1024];
  std::snprintf(text, sizeof text, format.c_str(), path.c_str(), line);
  LogError("%s", text);
  wl::MessageBox(0, text, Text(kTextCategoryCaption, "Категории поездов").c_str(),
                 wl::MB_OK | wl::MB_ICONERROR | wl::MB_SYSTEMMODAL);
}

bool TrainCategoryFile::CheckVersion(const std::string& path, double& version) {
  version = 0;
  std::vector<std::string> lines;
  if (!ReadLines(path, lines)) return false;
  const int header = FindHeader(lines, kInfoHeader);
  int line = static_cast<int>(lines.size());
  if (header >= 0) {
    for (size_t i = static_cast<size_t>(header); i < lines.size(); ++i) {
      line = static_cast<int>(i) + 1;
      // The key is looked for before the end mark, so a line holding both still yields its value.
      // An end mark on the header line does not stop the search.
      const size_t at = lines[i].find(kVersionKey);
      if (at != std::string::npos) {
        version = std::strtod(lines[i].c_str() + at + std::strlen(kVersionKey), nullptr);
        break;
      }
      if (i != static_cast<size_t>(header) && Contains(lines[i], kSectionEnd)) break;
    }
  }
  if (version >= kRequiredVersion) {
    version_ = version;
    return true;
  }
  RefuseVersion(path, line);
  return false;
}

bool TrainCategoryFile::ReadNames(const std::string& path, TrainCategoryTable& out) {
  double version = 0;
  if (!CheckVersion(path, version)) return false;
  // Cleared after the version check, so a refused file leaves the table as it was.
  out.Clear();
  std::vector<std::string> lines;
  if (!ReadLines(path, lines)) return false;
  const int header = FindHeader(lines, kNamesHeader);
  if (header < 0) return true;
  for (size_t i = static_cast<size_t>(header) + 1; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (Contains(l, kSectionEnd)) break;
    if (Contains(l, "//") || l.find_first_not_of(" \t") == std::string::npos) continue;
    const std::vector<std::string> f = Fields(l);
    long low = 0, high = 0;
    TrainCategoryRow r;
    if (f.size() < 3 || !Number(f[0], low) || !Number(f[1], high) || !Quoted(AfterFields(l, 2), r.name)) {
      // A bad row ends the reading but is no failure: the rows before it are sorted and kept, and
      // the result is true. ReadNested does the same.
      BadRow(path, static_cast<int>(i) + 1);
      break;
    }
    r.low = static_cast<int16_t>(low);
    r.high = static_cast<int16_t>(high);
    out.rows.push_back(std::move(r));
  }
  out.Sort();
  return true;
}

bool TrainCategoryFile::ReadNested(const std::string& path, const char* header, Kind kind,
                                   const TrainCategoryTable& names, TrainCategoryTable& out) {
  double version = 0;
  if (!CheckVersion(path, version)) return false;
  out.Clear();
  std::vector<std::string> lines;
  if (!ReadLines(path, lines)) return false;
  const int first = FindHeader(lines, header);
  if (first < 0) return true;
  // The keys of the open levels; the top level's parent is 0.
  std::vector<uint32_t> parents{0};
  // An index, not a pointer, because push_back may move the rows. It is good until the sort.
  int32_t last = -1;  // the row added last, in `out.rows`
  bool ok = true;
  for (size_t i = static_cast<size_t>(first) + 1; i < lines.size() && ok; ++i) {
    const std::string& l = lines[i];
    if (Contains(l, "//")) continue;
    if (Contains(l, kSectionEnd)) break;
    if (Contains(l, "}")) {
      if (parents.size() == 1) break;
      parents.pop_back();
      continue;
    }
    if (Contains(l, "{")) {
      if (last < 0 || parents.size() >= static_cast<size_t>(kMaxDepth)) {
        BadRow(path, static_cast<int>(i) + 1);
        break;
      }
      out.rows[static_cast<size_t>(last)].flags |= kCategoryHasSubs;
      // The rows that follow get this key as parentKey until the matching "}" pops it. The brace
      // needs a line of its own, as the rest of its line is not read.
      parents.push_back(out.rows[static_cast<size_t>(last)].Key());
      continue;
    }
    if (l.find_first_not_of(" \t") == std::string::npos) continue;
    const std::vector<std::string> f = Fields(l);
    long low = 0, high = 0, a = 0, b = 0, width = 0;
    TrainCategoryRow r;
    // The field count is tested first, so the && chains do not index past the end of f. As a
    // Display row, `1000,1999,0x00FF0000,0x00000000,2,1111000011110000` gives colour1 0x00FF0000,
    // colour2 0, width 2 and pattern 0x0F0F0F0F; in a Forecast row the third field is the value
    // and the fourth colour1.
    switch (kind) {
      case Kind::Display:
        ok = f.size() >= 6 && Number(f[0], low) && Number(f[1], high) && Number(f[2], a, 16) && Number(f[3], b, 16) &&
             Number(f[4], width) && Pattern(f[5], r.pattern);
        r.colour1 = static_cast<uint32_t>(a);
        r.colour2 = static_cast<uint32_t>(b);
        r.flags = kCategoryDisplayRow;
        break;
      case Kind::Indicators:
        ok = f.size() >= 4 && Number(f[0], low) && Number(f[1], high) && Number(f[2], a, 16) &&
             Quoted(AfterFields(l, 3), r.shortName);
        if (r.shortName.size() > 12) r.shortName.resize(12);
        r.flags = kCategoryIndicatorRow | (a >= 1 ? kCategoryCounted : 0);
        break;
      case Kind::Forecast:
        ok = f.size() >= 6 && Number(f[0], low) && Number(f[1], high) && Number(f[2], a, 16) && Number(f[3], b, 16) &&
             Number(f[4], width) && Pattern(f[5], r.pattern);
        r.value = static_cast<uint16_t>(a);
        r.colour1 = static_cast<uint32_t>(b);
        r.flags = kCategoryForecastRow;
        break;
    }
    if (!ok) {
      BadRow(path, static_cast<int>(i) + 1);
      break;
    }
    r.low = static_cast<int16_t>(low);
    r.high = static_cast<int16_t>(high);
    // Clamped before narrowing: 300 gives 255, where a plain cast would give 44.
    r.width = static_cast<uint8_t>(std::clamp<long>(width, 0, 255));
    r.parentKey = parents.back();
    // Needs `names` sorted. A row whose key has no entry there is left without a name.
    if (const int32_t n = names.Find(r.Key()); n >= 0) r.name = names.rows[static_cast<size_t>(n)].name;
    out.rows.push_back(std::move(r));
    last = static_cast<int32_t>(out.rows.size()) - 1;
  }
  // The has-subs marks follow their rows through the sort.
  out.Sort();
  return true;
}

bool TrainCategoryFile::ReadDisplay(const std::string& path, const TrainCategoryTable& names, TrainCategoryTable& out) {
  return ReadNested(path, kDisplayHeader, Kind::Display, names, out);
}
bool TrainCategoryFile::ReadIndicators(const std::string& path, const TrainCategoryTable& names,
                                       TrainCategoryTable& out) {
  return ReadNested(path, kIndicatorsHeader, Kind::Indicators, names, out);
}
bool TrainCategoryFile::ReadForecast(const std::string& path, const TrainCategoryTable& names,
                                     TrainCategoryTable& out) {
  return ReadNested(path, kForecastHeader, Kind::Forecast, names, out);
}

bool TrainCategoryFile::ReadAll(const std::string& path, TrainCategoryTables& out) {
  return ReadNames(path, out.names) && ReadDisplay(path, out.names, out.display) &&
         ReadIndicators(path, out.names, out.indicators) && ReadForecast(path, out.names, out.forecast);
}

bool TrainCategoryFile::WriteInfo(const std::string& path) {
  std::vector<std::string> lines;
  if (!ReadLines(path, lines)) return false;
  DropSection(lines, kInfoHeader);
  char version[32];
  // A version of 4 is written as " 4.000"; strtod in CheckVersion skips the blank. A successful
  // CheckVersion sets version_ to the version it read.
  std::snprintf(version, sizeof version, "%s%6.3f", kVersionKey, version_);
  lines.insert(lines.begin(), {kInfoHeader, version, kSectionEnd});
  return Rewrite(path, JoinLines(lines));
}

bool TrainCategoryFile::RemoveSection(const std::string& path, const char* header) {
  std::vector<std::string> lines;
  if (!ReadLines(path, lines)) return false;
  // A missing section counts as success, and the file is not touched.
  if (!DropSection(lines, header)) return true;
  return Rewrite(path, JoinLines(lines));
}

namespace {

// The inverse of the row parsing in ReadNames and ReadNested: field order and number bases must be
// changed in both places together. The padding blanks do no harm, since Number skips them.
std::string RowText(const TrainCategoryRow& r, int kind) {
  char text[256];
  switch (kind) {
    case 0:
      std::snprintf(text, sizeof text, "%4d,%4d,\"%s\"", r.low, r.high, r.name.c_str());
      break;
    case 1:
      std::snprintf(text, sizeof text, "%4d,%4d,0x%08X,0x%08X,%3d,%s", r.low, r.high, r.colour1, r.colour2, r.width,
                    PatternText(r.pattern).c_str());
      break;
    case 2:
      std::snprintf(text, sizeof text, "%4d,%4d,%1d,\"%s\"", r.low, r.high, (r.flags & kCategoryCounted) ? 1 : 0,
                    r.shortName.c_str());
      break;
    default:
      std::snprintf(text, sizeof text, "%4d,%4d,0x%04X,0x%08X,%3d,%s", r.low, r.high, unsigned(r.value), r.colour1,
                    r.width, PatternText(r.pattern).c_str());
      break;
  }
  return text;
}

// The rows under `parent` (0: the top level), each followed by its braced
// list of sub-categories.
void WriteLevel(const TrainCategoryTable& t, uint32_t parent, int depth, int kind, std::string& out) {
  // The whole table is scanned on each level, so subs come out in table order. A sub is reached
  // only through a written parent that has the has-subs flag.
  for (const TrainCategoryRow& r : t.rows) {
    if (r.parentKey != parent || (depth > 0 && r.Key() == parent)) continue;
    out += std::string(static_cast<size_t>(depth), '\t') + RowText(r, kind) + "\r\n";
    if ((r.flags & kCategoryHasSubs) && depth < kMaxDepth) {
      out += "{\r\n";
      WriteLevel(t, r.Key(), depth + 1, kind, out);
      out += "}\r\n";
    }
  }
}

}  // namespace

bool TrainCategoryFile::WriteSection(const std::string& path, const char* header, const TrainCategoryTable& t,
                                     Kind* kind) {
  // An empty table leaves the file as it is and gives false; RemoveSection is the way to drop a
  // section.
  if (t.Empty()) return false;
  std::vector<std::string> lines;
  if (!ReadLines(path, lines)) return false;
  DropSection(lines, header);
  std::string bytes = JoinLines(lines);
  // The new section goes to the end of the file wherever the old one stood. The readers search by
  // header, so the order of sections does not matter to them.
  bytes += std::string(header) + "\r\n";
  const int code = !kind ? 0 : *kind == Kind::Display ? 1 : *kind == Kind::Indicators ? 2 : 3;
  if (code == 0) {
    // Names are a flat list, so parent keys are not followed here.
    for (const TrainCategoryRow& r : t.rows) bytes += RowText(r, 0) + "\r\n";
  } else {
    WriteLevel(t, 0, 0, code, bytes);
  }
  bytes += kSectionEnd;
  return Rewrite(path, bytes);
}

bool TrainCategoryFile::WriteNames(const std::string& path, const TrainCategoryTable& t) {
  return WriteSection(path, kNamesHeader, t, nullptr);
}
bool TrainCategoryFile::WriteDisplay(const std::string& path, const TrainCategoryTable& t) {
  Kind k = Kind::Display;
  return WriteSection(path, kDisplayHeader, t, &k);
}
bool TrainCategoryFile::WriteIndicators(const std::string& path, const TrainCategoryTable& t) {
  Kind k = Kind::Indicators;
  return WriteSection(path, kIndicatorsHeader, t, &k);
}
bool TrainCategoryFile::WriteForecast(const std::string& path, const TrainCategoryTable& t) {
  Kind k = Kind::Forecast;
  return WriteSection(path, kForecastHeader, t, &k);
}
