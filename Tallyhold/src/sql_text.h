#pragma once
// How values are written into the statements of the reports database and
// read back from its rows.
#include "com/Tallyhold.h"

#include <mysql++/mysql++.h>

#include <cstdint>
#include <string>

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

// A select-list item that gives the column's text as UTF-8 bytes, whatever
// the session's character set: "CAST(CONVERT(c USING utf8mb4) AS BINARY) AS c".
std::string Utf8Column(const char* column);

// Column values by name. A NULL or missing column reads as 0 or "".
bool IsNull(const mysqlpp::Row& row, const char* column);
int64_t Int(const mysqlpp::Row& row, const char* column);
inline int32_t Int32(const mysqlpp::Row& row, const char* column) { return static_cast<int32_t>(Int(row, column)); }
std::string Text(const mysqlpp::Row& row, const char* column);

}  // namespace tallyhold
