#pragma once
// How values are written into the statements of the reports database and
// read back from its rows.
#include "com/Tallyhold.h"
#include "platform/codepage.h"

#include <mysql++/mysql++.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tallyhold {

// The 36-character text of a GUID as the database keeps it: lower-case
// hexadecimal groups joined by hyphens, no braces.
std::string GuidText(const GUID& guid);
// The GUID of such a text (either case, braces allowed); the zero GUID for a
// text that is not a GUID.
GUID GuidFromText(const std::string& text);

// "YYYY-MM-DD 00:00:00" for the date of `date` (its time fields ignored).
std::string DateText(const SYSTEMTIME& date);
// Year, month and day of a "YYYY-MM-DD..." text; all zero when it is not one.
SYSTEMTIME DateFromText(const std::string& text);

// Date-times as the statements write them: "YYYY-MM-DD HH:MM:SS", local time.
// Play times cross the interfaces as seconds since 1970-01-01 00:00 UTC and
// are stored as the local calendar date and time of that instant.
std::string LocalTimeText(int64_t seconds);
// The workstation's local clock now, whole seconds.
std::string NowText();
// The six calendar fields of `t` (day of week and milliseconds not used).
std::string SystemTimeText(const SYSTEMTIME& t);
// Puts the calendar fields of a stored date-time into `t`, keeping its day of
// week and milliseconds; false (and `t` unchanged) when `text` is not one.
bool ReadDateTime(const std::string& text, SYSTEMTIME& t);
// Seconds since 1970 of local calendar fields, or of a stored date-time
// text; 0 when the text is not a date-time.
int64_t SecondsFromLocal(const SYSTEMTIME& t);
int64_t SecondsFromLocalText(const std::string& text);

// A file's bytes as an SQL literal: "0x" and two upper-case hexadecimal
// digits per byte; X'' for an empty file ("0x" alone is no literal).
std::string BlobLiteral(const std::string& bytes);

// The name a file is stored under: the part of its path after the last
// separator ('\' as written on Windows, or '/'); the whole path when it has
// none, or when its only separator is its first character.
std::string StoredFileName(const std::string& path);
// The longest stored file name, in bytes.
constexpr size_t kMaxStoredName = 255;

// A select-list item that gives the column's text as UTF-8 bytes, whatever
// the session's character set: "CAST(CONVERT(c USING utf8mb4) AS BINARY) AS c".
std::string Utf8Column(const char* column);

// 8-bit texts of a code page (1251 or 1257) to and from BSTR; the BSTR is
// the caller's to free.
BSTR BstrFromCodePage(std::string_view text, plat::CodePage cp);
std::string BstrToCodePage(const OLECHAR* text, plat::CodePage cp);

// Column values by name. A NULL or missing column reads as 0 or "".
bool IsNull(const mysqlpp::Row& row, const char* column);
int64_t Int(const mysqlpp::Row& row, const char* column);
inline int32_t Int32(const mysqlpp::Row& row, const char* column) { return static_cast<int32_t>(Int(row, column)); }
std::string Text(const mysqlpp::Row& row, const char* column);

// One record per row, in the rows' order, each made by `fromRow`.
template <class FromRow>
auto RecordsFromRows(const mysqlpp::StoreQueryResult& rows, FromRow fromRow) {
  std::vector<std::decay_t<decltype(fromRow(std::declval<const mysqlpp::Row&>()))>> records;
  records.reserve(rows.num_rows());
  for (const mysqlpp::Row& row : rows) records.push_back(fromRow(row));
  return records;
}
// One column of all rows: its numbers, or its GUID texts as GUIDs.
std::vector<I4> Int32Column(const mysqlpp::StoreQueryResult& rows, const char* column);
std::vector<GUID> GuidColumn(const mysqlpp::StoreQueryResult& rows, const char* column);

}  // namespace tallyhold
