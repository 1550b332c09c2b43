/*
 * Converts between the texts of the SQL layer and the program's types: GUIDs, dates, times, blobs
 * and BSTRs. Rows are read by column name through Field, on which IsNull, Int and Text build, and
 * a missing column is treated like NULL. Unreadable text gives a zero value in GuidFromText,
 * DateFromText and SecondsFromLocalText, while ReadDateTime reports it as false.
 */
#include "sql_text.h"

#include "com/base.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace tallyhold {

std::string GuidText(const GUID& g) {
  // The registry form without its braces, in small letters.
  std::string text = com::GuidToString(g).substr(1, 36);
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

GUID GuidFromText(const std::string& text) {
  GUID g{};
  if (!com::ParseGuid(text, g)) g = GUID{};
  return g;
}

std::string DateText(const SYSTEMTIME& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u 00:00:00", unsigned{date.wYear}, unsigned{date.wMonth},
                unsigned{date.wDay});
  return text;
}

SYSTEMTIME DateFromText(const std::string& text) {
  SYSTEMTIME st{};
  unsigned y = 0, m = 0, d = 0;
  // Text after the day is ignored, so a full date and time works too. Only upper bounds are
  // checked: "2001-00-00" is accepted, while "2001-13-01" gives an all-zero date.
  if (std::sscanf(text.c_str(), "%4u-%2u-%2u", &y, &m, &d) == 3 && m <= 12 && d <= 31) {
    st.wYear = static_cast<uint16_t>(y);
    st.wMonth = static_cast<uint16_t>(m);
    st.wDay = static_cast<uint16_t>(d);
  }
  return st;
}

std::string LocalTimeText(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  // A time that cannot be converted prints as "1900-01-00 00:00:00" from the zeroed tm.
  if (!localtime_r(&t, &local)) local = std::tm{};
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::string NowText() { return LocalTimeText(static_cast<int64_t>(std::time(nullptr))); }

std::string SystemTimeText(const SYSTEMTIME& t) {
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", unsigned{t.wYear}, unsigned{t.wMonth},
                unsigned{t.wDay}, unsigned{t.wHour}, unsigned{t.wMinute}, unsigned{t.wSecond});
  return text;
}

bool ReadDateTime(const std::string& text, SYSTEMTIME& t) {
  unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // All six numbers are needed, so a date without a time is refused; t is written only after every
  // check has passed.
  if (std::sscanf(text.c_str(), "%4u-%2u-%2u %2u:%2u:%2u", &y, &mo, &d, &h, &mi, &s) != 6) return false;
  if (mo > 12 || d > 31 || h > 23 || mi > 59 || s > 61) return false;
  t.wYear = static_cast<uint16_t>(y);
  t.wMonth = static_cast<uint16_t>(mo);
  t.wDay = static_cast<uint16_t>(d);
  t.wHour = static_cast<uint16_t>(h);
  t.wMinute = static_cast<uint16_t>(mi);
  t.wSecond = static_cast<uint16_t>(s);
  return true;
}

int64_t SecondsFromLocal(const SYSTEMTIME& t) {
  std::tm local{};
  local.tm_year = int{t.wYear} - 1900;
  local.tm_mon = int{t.wMonth} - 1;
  local.tm_mday = t.wDay;
  local.tm_hour = t.wHour;
  local.tm_min = t.wMinute;
  local.tm_sec = t.wSecond;
  // With -1 mktime works out itself whether daylight saving applies at that local time.
  local.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&local));
}

int64_t SecondsFromLocalText(const std::string& text) {
  SYSTEMTIME t{};
  return ReadDateTime(text, t) ? SecondsFromLocal(t) : 0;
}

std::string BlobLiteral(const std::string& bytes) {
  // MySQL takes no 0x without digits, so empty data uses the other hex form.
  if (bytes.empty()) return "X''";
  static const char digits[] = "0123456789ABCDEF";
  std::string literal;
  literal.reserve(2 + 2 * bytes.size());
  literal += "0x";
  for (unsigned char c : bytes) {
    literal += digits[c >> 4];
    literal += digits[c & 15];
  }
  return literal;
}

std::string StoredFileName(const std::string& path) {
  const size_t last = path.find_last_of("\\/");
  // "C:\games\a.sav" gives "a.sav", a path ending in a separator gives an empty name, and a
  // separator only at the start, as in "/a.sav", leaves the path whole.
  if (last == std::string::npos || last == 0) return path;
  return path.substr(last + 1);
}

std::string Utf8Column(const char* column) {
  // The cast to BINARY keeps the server from converting the bytes to the session's character set,
  // and the alias keeps the column's name for lookups in the row.
  return std::string("CAST(CONVERT(") + column + " USING utf8mb4) AS BINARY) AS " + column;
}

namespace {
const mysqlpp::String* Field(const mysqlpp::Row& row, const char* column) {
  const mysqlpp::Row::size_type i = row.field_num(column);
  return i < row.size() ? &row.at(i) : nullptr;
}
}  // namespace

bool IsNull(const mysqlpp::Row& row, const char* column) {
  const mysqlpp::String* f = Field(row, column);
  return !f || f->is_null();
}

int64_t Int(const mysqlpp::Row& row, const char* column) {
  const mysqlpp::String* f = Field(row, column);
  // NULL and a missing column read as 0, so a caller who must tell them from a stored 0 asks
  // IsNull first.
  if (!f || f->is_null()) return 0;
  return std::strtoll(std::string(f->data(), f->length()).c_str(), nullptr, 10);
}

std::string Text(const mysqlpp::Row& row, const char* column) {
  const mysqlpp::String* f = Field(row, column);
  if (!f || f->is_null()) return {};
  return std::string(f->data(), f->length());
}

std::vector<I4> Int32Column(const mysqlpp::StoreQueryResult& rows, const char* column) {
  return RecordsFromRows(rows, [column](const mysqlpp::Row& row) { return Int32(row, column); });
}

std::vector<GUID> GuidColumn(const mysqlpp::StoreQueryResult& rows, const char* column) {
  return RecordsFromRows(rows, [column](const mysqlpp::Row& row) { return GuidFromText(Text(row, column)); });
}

BSTR BstrFromCodePage(std::string_view text, plat::CodePage cp) {
  const std::u16string wide = plat::ToUtf16(text, cp);
  return SysAllocStringLen(wide.data(), static_cast<uint32_t>(wide.size()));
}

std::string BstrToCodePage(const OLECHAR* text, plat::CodePage cp) {
  // text has to be a BSTR or null: SysStringLen reads the length stored in front of the
  // characters, and gives 0 for null.
  return plat::FromUtf16(std::u16string_view(text ? text : u"", SysStringLen(text)), cp);
}

}  // namespace tallyhold
