// The printed journal's cell texts.
#include "Dspr/OrderPrint.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// The marker's length as the printout cuts it, whatever the pack's text.
constexpr size_t kMarkerCut = 7;

// A fixed field of the record up to its first zero, never past its end.
std::string FieldText(const char* field, size_t size) { return std::string(field, ::strnlen(field, size)); }

}  // namespace

OrderRecipients SplitOrderRecipients(std::string_view text, std::string_view marker) {
  const size_t at = marker.empty() ? std::string_view::npos : text.find(marker);
  if (at == std::string_view::npos) return {std::string(text), {}};
  const size_t first = text.find("\r\n", at + marker.size());
  const size_t second = first == std::string_view::npos ? first : text.find("\r\n", first + 2);
  const size_t end = second == std::string_view::npos ? text.size() : second;
  const std::string_view part = text.substr(at, end - at);
  OrderRecipients out;
  out.text = std::string(text.substr(0, at)) + std::string(text.substr(end));
  for (const char c : part.substr(std::min(kMarkerCut, part.size()))) {
    out.recipients += c;
    if (c == ' ') out.recipients += "\r\n";
  }
  return out;
}

std::vector<DsprPrintRow> DsprPrintRows(const std::vector<DsprOrderRecord>& orders, const DsprPrintRow& headings,
                                        std::string_view marker) {
  std::vector<DsprPrintRow> rows;
  rows.push_back(headings);
  rows.push_back({"1", "2", "3", "4", "5", "6"});
  for (const DsprOrderRecord& order : orders) {
    const time_t t = order.time;
    struct tm parts {};
    ::localtime_r(&t, &parts);
    char date[16];
    std::strftime(date, sizeof date, "%d.%m", &parts);
    char clock[8];
    std::snprintf(clock, sizeof clock, "%02d:%02d", parts.tm_hour, parts.tm_min);
    const OrderRecipients split = SplitOrderRecipients(FieldText(order.text, sizeof order.text), marker);
    rows.push_back({date, std::string(clock) + "\r\n\r\n\r\n" + FieldText(order.confirmTime, sizeof order.confirmTime),
                    std::to_string(order.number), split.text, split.recipients, ""});
  }
  return rows;
}
