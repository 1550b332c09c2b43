// The printed journal's cell texts.
#include "Dspr/OrderPrint.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// The marker's length as the printout cuts it, whatever the pack's text.
constexpr size_t kMarkerCut = 7;

// The printout's own fonts: Russian character set, string output and
// stroke clip precision, draft quality, variable pitch of the Swiss family.
DsprLogFont SystemFont(int32_t height) {
  DsprLogFont f {};
  f.height = height;
  f.weight = 700;
  f.charSet = 204;
  f.outPrecision = 1;
  f.clipPrecision = 2;
  f.quality = 1;
  f.pitchAndFamily = 0x22;
  std::strncpy(f.faceName, "System", sizeof f.faceName - 1);
  return f;
}

int32_t Enlarged(int32_t height) { return height + height / 4; }

// A fixed field of the record up to its first zero, never past its end.
std::string FieldText(const char* field, size_t size) { return std::string(field, ::strnlen(field, size)); }

}  // namespace

OrderRecipients SplitOrderRecipients(std::string_view text, std::string_view marker) {
  const size_t at = marker.empty() ? std::string_view::npos : text.find(marker);
  if (at == std::string_view::npos) return {std::string(text), {}};
  // The line breaks are counted from the marker's start: the packs' marker
  // ends in one ("Кому:" and its line break), which is the first, so the
  // part is the marker's line and the names' line below it, not the order
  // line that follows the names.
  const size_t first = text.find("\r\n", at);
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

std::vector<size_t> DsprPageStarts(int titleHeight, int continuedTitleHeight, const std::vector<int>& rowHeights,
                                   int pageHeight) {
  const size_t orders = rowHeights.size() > 2 ? rowHeights.size() - 2 : 0;
  const int headings = (rowHeights.size() > 0 ? rowHeights[0] : 0) + (rowHeights.size() > 1 ? rowHeights[1] : 0);
  std::vector<size_t> starts{0};
  int used = titleHeight + headings;
  size_t onPage = 0;
  for (size_t i = 0; i < orders; ++i) {
    const int h = rowHeights[i + 2];
    if (onPage > 0 && used + h > pageHeight) {
      starts.push_back(i);
      used = continuedTitleHeight + headings;
      onPage = 0;
    }
    used += h;
    ++onPage;
  }
  return starts;
}

std::string DsprPageLine(std::string_view format, unsigned page, unsigned count) {
  std::string out;
  const unsigned values[2] = {page, count};
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 'u' || format[i + 1] == 'd') && next < 2) {
      out += std::to_string(values[next++]);
      ++i;
      continue;
    }
    out += format[i];
  }
  return out;
}

DsprPrintFonts OrderPrintFonts(const DsprLogFont& printFont, bool enlarged) {
  DsprPrintFonts fonts{SystemFont(-47), SystemFont(-33), printFont, SystemFont(enlarged ? -44 : -33)};
  if (enlarged) {
    for (DsprLogFont* f : {&fonts.title, &fonts.heading, &fonts.body}) {
      const int32_t height = f->height;  // by value: the record is packed
      f->height = Enlarged(height);
    }
  }
  return fonts;
}
