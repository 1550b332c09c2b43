#include "sql_text.h"

#include <cstdio>
#include <cstdlib>

namespace tallyhold {

std::string GuidText(const GUID& g) {
  char text[37];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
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
  if (std::sscanf(text.c_str(), "%4u-%2u-%2u", &y, &m, &d) == 3 && m <= 12 && d <= 31) {
    st.wYear = static_cast<uint16_t>(y);
    st.wMonth = static_cast<uint16_t>(m);
    st.wDay = static_cast<uint16_t>(d);
  }
  return st;
}

std::string Utf8Column(const char* column) {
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
  if (!f || f->is_null()) return 0;
  return std::strtoll(std::string(f->data(), f->length()).c_str(), nullptr, 10);
}

std::string Text(const mysqlpp::Row& row, const char* column) {
  const mysqlpp::String* f = Field(row, column);
  if (!f || f->is_null()) return {};
  return std::string(f->data(), f->length());
}

}  // namespace tallyhold
