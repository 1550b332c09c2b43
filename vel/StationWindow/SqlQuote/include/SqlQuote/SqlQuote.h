#pragma once
// SQL string literals made by MySQL++, behind a header that does not include
// it: MySQL++'s own headers compile in C++17 only with some compilers, so
// the code that needs a quoted text stays free of them.
#include <string>

// `text` as an SQL string literal: in apostrophes, every character the
// server treats specially in a string escaped. Without a connection MySQL++
// escapes as the client library does for any single-byte character set,
// which the workstation's code page is.
std::string SqlQuoted(const std::string& text);
