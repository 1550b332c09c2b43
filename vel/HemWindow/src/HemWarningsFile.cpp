// The warnings exchange file of the train graph, the graph window's choice
// of it, and the clearing of the warnings by selection.
#include "HemWindow/HemWarningsFile.h"

#include <cstddef>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>

#include "Dspr/WarningApply.h"
#include "Dspr/WarningRecord.h"
#include "Dspr/WarningServices.h"
#include "Dspr/WarningsFile.h"
#include "Hem/HemGlobal.h"
#include "HemWindow/HemWindows.h"
#include "qzlib/IniText.h"
#include "qzlib/error.h"
#include "vel/CommandIds.h"
#include "wl/filedialog.h"
#include "wl/lang.h"
#include "wl/uicp.h"

namespace {

constexpr size_t kCommentLimit = 100;
constexpr const char* kTimeFormat = "%d.%m.%y %H:%M:%S";

// A window is a type 1 record with all three speeds 0; one nonzero speed makes it a limit.
// HemWarningsParse draws the same line from the keys of a section, since the type itself is not in
// the file.
bool IsWindow(const WarningRecord& r) { return r.Type == 1 && r.Vpas == 0 && r.Vgr == 0 && r.Vels == 0; }

std::string Time(int32_t t) {
  const time_t v = t;
  std::tm tm{};
  // A moment that cannot be broken down gives an empty text, which ParseTime reads back as 0.
  if (!localtime_r(&v, &tm)) return {};
  char text[32];
  std::strftime(text, sizeof text, kTimeFormat, &tm);
  return text;
}

// "%d.%m.%y %H:%M:%S" in local time; 0 when it is no such time.
int32_t ParseTime(const std::string& text) {
  int d, m, y, hh, mm, ss;
  char tail;
  // The last %c catches trailing text: "01.02.24 10:00:00" fills six fields and passes, one more
  // character after it makes seven and is refused. Short or empty text gives fewer than six.
  if (std::sscanf(text.c_str(), "%2d.%2d.%2d %2d:%2d:%2d%c", &d, &m, &y, &hh, &mm, &ss, &tail) != 6) return 0;
  if (d < 1 || d > 31 || m < 1 || m > 12 || y < 0 || hh < 0 || hh > 23 || mm < 0 || mm > 59 || ss < 0 || ss > 59)
    return 0;
  std::tm tm{};
  tm.tm_mday = d;
  tm.tm_mon = m - 1;
  // tm_year counts from 1900, and two-digit years turn at 70: 24 becomes 124, the year 2024, while
  // 85 stays 85, the year 1985.
  tm.tm_year = y < 70 ? 100 + y : y;
  tm.tm_hour = hh;
  tm.tm_min = mm;
  tm.tm_sec = ss;
  // -1 lets mktime decide whether daylight saving time applies at that moment.
  tm.tm_isdst = -1;
  const time_t t = std::mktime(&tm);
  // A negative result includes mktime's failure value of -1; 0 stands for "no time" throughout
  // these records.
  return t < 0 || t > INT32_MAX ? 0 : static_cast<int32_t>(t);
}

// A whole decimal number of the value, or none.
std::optional<long long> Number(const qz_ini::IniText& ini, const std::string& section, const char* key) {
  const std::optional<std::string> v = ini.Value(section, key);
  if (!v) return 0LL;  // a missing key reads as 0
  if (v->empty()) return 0LL;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would
  // otherwise refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long long n = std::strtoll(v->c_str(), &end, 10);
  // Anything left after the digits, as in "12a", or a value beyond 32 bits gives no number. That
  // differs from the 0 of a missing or empty key: callers skip the section for the first and
  // accept the second.
  if (errno != 0 || *end != '\0' || n < INT32_MIN || n > INT32_MAX) return std::nullopt;
  return n;
}

// Control characters become spaces, so a line break inside a name or comment cannot split its line
// in the file. The length does not change.
std::string Clean(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return text;
}

// Copies a text into a fixed field with its terminator; false when it does
// not fit.
template <size_t N>
bool CopyText(char (&field)[N], const std::string& text) {
  // Equal length is refused too, as the terminator needs a byte: a field of 10 takes at most 9.
  if (text.size() >= N) return false;
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), text.size());
  return true;
}

void Skip(std::vector<std::string>* skipped, const std::string& section, const char* why) {
  const std::string line = "[" + section + "]: " + why;
  // The caller's list is optional; the log gets the line either way.
  if (skipped) skipped->push_back(line);
  LogError("Файл предупреждений ГИД: раздел %s", line.c_str());
}

}  // namespace

// Bit 0x1 of the selection takes the limits and bit 0x2 the windows, so 3 takes both and 0 none.
// Export, import and clearing all use these bits.
bool HemWarningSelected(const WarningRecord& r, int32_t selection) {
  if (r.Type == 4 && r.Vpas != 0) return false;  // linked to a unit
  return IsWindow(r) ? (selection & 0x2) != 0 : (selection & 0x1) != 0;
}

std::string HemWarningsFileText(int32_t selection) {
  qz_ini::IniText ini;
  const size_t n = WarningsTableCount();
  for (size_t i = 0; i < n; ++i) {
    WarningEntry e{};
    // The count was taken before the walk, so a failed read ends it instead of writing an empty
    // record.
    if (!WarningsTableAt(i, e)) break;
    const WarningRecord r = e.record;
    if (!HemWarningSelected(r, selection)) continue;
    std::vector<std::pair<std::string, std::string>> keys = {
        {"EsrOne", std::to_string(r.EsrOne)},       {"EsrTwo", std::to_string(r.EsrTwo)},
        {"DistanceFrom", std::to_string(r.DistanceFrom)}, {"DistanceTo", std::to_string(r.DistanceTo)},
        {"Way", std::to_string(r.Way)},             {"Park", std::to_string(r.Park)},
        {"Vpas", std::to_string(r.Vpas)},           {"Vgr", std::to_string(r.Vgr)},
        {"Vels", std::to_string(r.Vels)}};
    const std::pair<const char*, int32_t> times[] = {
        {"TimeStart", int32_t(r.TimeStart)}, {"TimeEnd", int32_t(r.TimeEnd)}, {"TimeFactEnd", int32_t(r.TimeFactEnd)}};
    // Times that are not set are left out altogether; on import the missing key becomes an empty
    // text and then 0 again.
    for (const auto& [key, t] : times)
      if (t > 0) keys.push_back({key, Time(t)});
    keys.push_back({"Flags", std::to_string(r.Flags)});
    // strnlen stops at the field's size, so a name that fills the whole field without a terminator
    // is still read within bounds.
    keys.push_back({"ObjName", Clean(std::string(r.ObjName, strnlen(r.ObjName, sizeof r.ObjName)))});
    keys.push_back({"ObjType", std::to_string(r.ObjType)});
    keys.push_back({"ObjNature", std::to_string(r.ObjNature)});
    keys.push_back({"Org", std::to_string(r.Org)});
    keys.push_back({"IndexPE", Clean(std::string(r.IndexPE, strnlen(r.IndexPE, sizeof r.IndexPE)))});
    keys.push_back({"Cause", std::to_string(r.Cause)});
    if (WarningHasComment(r)) {
      const std::string comment = WarningCommentText(r);
      // A longer comment is dropped whole and the warning is written without it, because the
      // import refuses a section whose comment exceeds this limit.
      if (comment.size() <= kCommentLimit) keys.push_back({"Comment", Clean(comment)});
    }
    // The section's name is the warning's number, and HemWarningsParse takes the Id back from it.
    ini.ReplaceSection(std::to_string(r.Id), keys);
  }
  return ini.Bytes();
}

std::vector<HemImportedWarning> HemWarningsParse(std::string_view bytes, int32_t selection,
                                                 std::vector<std::string>* skipped) {
  std::vector<HemImportedWarning> out;
  if (bytes.size() > kHemWarningsFileLimit) bytes = bytes.substr(0, kHemWarningsFileLimit);
  const qz_ini::IniText ini{std::string(bytes)};
  for (const std::string& section : ini.SectionNames()) {
    const auto vpas = Number(ini, section, "Vpas"), vgr = Number(ini, section, "Vgr"),
               vels = Number(ini, section, "Vels");
    if (!vpas || !vgr || !vels) {
      Skip(skipped, section, "скорость не число");
      continue;
    }
    const bool limited = *vpas > 0 || *vgr > 0 || *vels > 0;
    // The file holds one selection; reading stops where the other begins.
    if (!(selection & (limited ? 0x1 : 0x2))) break;
    char* end = nullptr;
    const long number = std::strtol(section.c_str(), &end, 10);
    // The whole name must be a number that fits the 16-bit Id: 1 to 65535 pass, "0", "70000" and
    // "12a" are skipped.
    if (section.empty() || *end != '\0' || number <= 0 || number > 0xFFFF) {
      Skip(skipped, section, "номер предупреждения");
      continue;
    }
    HemImportedWarning w;
    WarningRecord& r = w.record;
    // Fields the file does not carry keep the values of a fresh record.
    r = FreshWarningRecord();
    r.Id = static_cast<uint16_t>(number);
    r.Type = 1;
    // The record is packed: its fields are written through their offsets.
    struct Field {
      const char* key;
      size_t offset;
    } const fields[] = {{"EsrOne", offsetof(WarningRecord, EsrOne)},
                        {"EsrTwo", offsetof(WarningRecord, EsrTwo)},
                        {"DistanceFrom", offsetof(WarningRecord, DistanceFrom)},
                        {"DistanceTo", offsetof(WarningRecord, DistanceTo)},
                        {"Way", offsetof(WarningRecord, Way)},
                        {"Park", offsetof(WarningRecord, Park)},
                        {"Flags", offsetof(WarningRecord, Flags)},
                        {"Org", offsetof(WarningRecord, Org)},
                        {"Cause", offsetof(WarningRecord, Cause)}};
    bool ok = true;
    for (const Field& f : fields) {
      const auto v = Number(ini, section, f.key);
      if (!v) {
        ok = false;
        // The remaining fields are still read, but one bad field is enough to skip the section,
        // with a single message after the loop.
        continue;
      }
      const int32_t value = static_cast<int32_t>(*v);
      // Four bytes are copied for each entry, so only fields of exactly that width may be listed
      // in the table above. ObjType and ObjNature are single bytes and are handled separately
      // below.
      std::memcpy(reinterpret_cast<char*>(&r) + f.offset, &value, sizeof value);
    }
    if (!ok) {
      Skip(skipped, section, "поле не число");
      continue;
    }
    r.Vpas = static_cast<int32_t>(*vpas);
    r.Vgr = static_cast<int32_t>(*vgr);
    r.Vels = static_cast<int32_t>(*vels);
    if (r.EsrOne < 0 || r.EsrTwo < 0 || r.Vpas < 0 || r.Vgr < 0 || r.Vels < 0) {
      Skip(skipped, section, "отрицательное значение");
      continue;
    }
    const auto type = Number(ini, section, "ObjType"), nature = Number(ini, section, "ObjNature");
    // Checked before the narrowing to one byte, where 256 would turn into 0.
    if (!type || !nature || *type < 0 || *type > 255 || *nature < 0 || *nature > 255) {
      Skip(skipped, section, "вид объекта");
      continue;
    }
    r.ObjType = static_cast<uint8_t>(*type);
    r.ObjNature = static_cast<uint8_t>(*nature);
    // An unreadable time does not skip the section by itself; it becomes 0 and is left to the
    // validity check below.
    r.TimeStart = ParseTime(ini.Value(section, "TimeStart").value_or(""));
    r.TimeEnd = ParseTime(ini.Value(section, "TimeEnd").value_or(""));
    r.TimeFactEnd = ParseTime(ini.Value(section, "TimeFactEnd").value_or(""));
    if (!CopyText(r.ObjName, ini.Value(section, "ObjName").value_or("")) ||
        !CopyText(r.IndexPE, ini.Value(section, "IndexPE").value_or(""))) {
      Skip(skipped, section, "текст длиннее поля");
      continue;
    }
    w.comment = ini.Value(section, "Comment").value_or("");
    if (w.comment.size() > kCommentLimit) {
      Skip(skipped, section, "комментарий длиннее 100 знаков");
      continue;
    }
    // This comes after every field is filled in, because it judges the record as a whole. The
    // comment is still apart from it, in w.comment, and is attached only by HemWarningsImport.
    if (WarningValidityCode(r) != 0) {
      Skip(skipped, section, "предупреждение неверно");
      continue;
    }
    out.push_back(std::move(w));
  }
  return out;
}

bool HemWarningsExport(const std::string& path, int32_t selection) {
  std::error_code ec;
  // The old file goes first and a failure to remove it is ignored, since opening with trunc
  // empties it anyway. A selection without warnings still creates the file.
  std::filesystem::remove(path, ec);
  const std::string text = HemWarningsFileText(selection);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  return static_cast<bool>(file);
}

int32_t HemWarningsImport(const std::string& path, int32_t selection) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return 0;
  std::string bytes(kHemWarningsFileLimit, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The buffer was made at the full limit; without this cut a shorter file would be parsed with
  // zero bytes behind its text.
  bytes.resize(static_cast<size_t>(file.gcount()));
  int32_t entered = 0;
  for (HemImportedWarning& w : HemWarningsParse(bytes, selection)) {
    WarningRecord existing{};
    // A negative index means the number is not in the table yet. The record found is not used
    // further: it only decides whether the imported one is entered as new or as a change.
    const uint8_t mode = FindWarningById(existing, w.record.Id) >= 0 ? kWarningChangeOrCancel : kWarningNew;
    // The entry owns the comment's block once the table takes the record.
    if (!w.comment.empty()) SetWarningCommentBlock(w.record, NewWarningComment(w.comment));
    // Only the records the table accepts are counted, so the result can be lower than the number
    // of sections parsed.
    if (ApplyWarning(w.record, mode)) ++entered;
  }
  return entered;
}

void HemClearWarnings(int kind) {
  // The selection's warnings as they stand, then each one ended: ending a
  // warning takes it out of the table, which the walk must not skip over.
  std::vector<WarningRecord> chosen;
  const size_t n = WarningsTableCount();
  for (size_t i = 0; i < n; ++i) {
    WarningEntry e{};
    if (!WarningsTableAt(i, e)) break;
    const WarningRecord r = e.record;
    if (HemWarningSelected(r, kind)) chosen.push_back(r);
  }
  for (WarningRecord& r : chosen) {
    CancelWarning(r);
    // chosen holds copies, so the cancelled state reaches the table only through this call.
    ApplyWarning(r, kWarningChangeOrCancel);
  }
}

namespace {

std::string Filter() {
  const char* t = ResourceText(kTextHemWarningsFileFilter).narrow;
  // Without a resource text the filter falls back to one entry that shows all files.
  return Cp1251ToUi(t ? t : "*|*|");
}

}  // namespace

void HemGraphExportWarnings(int kind) {
  const std::string path = wl::SaveFileDialog(wl::kNoHandle, WarningFilePath(), "*", Filter(),
                                              wl::OFN_HIDEREADONLY | wl::OFN_PATHMUSTEXIST | wl::OFN_EXPLORER);
  // An empty path means no file was chosen, and nothing is written. The import below follows the
  // same rule.
  if (!path.empty()) HemWarningsExport(path, kind);
}

void HemGraphImportWarnings(int kind) {
  const std::string path =
      wl::OpenFileDialog(wl::kNoHandle, WarningFilePath(), "*", Filter(),
                         wl::OFN_HIDEREADONLY | wl::OFN_PATHMUSTEXIST | wl::OFN_FILEMUSTEXIST | wl::OFN_EXPLORER);
  if (!path.empty()) HemWarningsImport(path, kind);
}
