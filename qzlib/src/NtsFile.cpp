#include "qzlib/NtsFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/codepage.h"
#include "qzlib/ByteImage.h"

namespace {

// The name's field holds 48 bytes with its terminator.
constexpr size_t kNameChars = 47;
constexpr size_t kCommentChars = 299;

// Builds the list: headers before every group of 16 records, pages and
// positions when paging.
class NtsBuilder {
 public:
  explicit NtsBuilder(bool paging) : paging_(paging) { AddHeader(); }

  void Record(std::string name, std::string comment, std::string line, int32_t lineNumber) {
    // A group is complete and another bit follows: the next group's header
    // (none after the last group, so each header has its 16 bits behind it).
    if (position_ == kNtsBitsPerPage) {
      AddHeader();
      ++page_;
      position_ = 0;
    }
    NTS e;
    e.Name = std::move(name);
    e.Comment = std::move(comment);
    e.Line = std::move(line);
    e.LineNumber = lineNumber;
    ++position_;
    if (paging_) {
      e.Page = page_;
      e.Position = position_;
    }
    entries_.push_back(std::move(e));
    ++records_;
  }

  int Records() const { return records_; }
  std::vector<NTS> Take() { return std::move(entries_); }

 private:
  void AddHeader() {
    char name[16];
    std::snprintf(name, sizeof name, "    %d", ++header_);
    NTS h;
    h.Name = name;
    h.Header = true;
    entries_.push_back(std::move(h));
  }

  bool paging_;
  std::vector<NTS> entries_;
  int header_ = 0;
  int32_t page_ = 1;
  int32_t position_ = 0;
  int records_ = 0;
};

// "Абонент=" and a decimal number (blanks and a sign allowed before it).
bool SubscriberLine(std::string_view line, int32_t& number) {
  constexpr std::string_view kKey = "Абонент=";
  if (line.substr(0, kKey.size()) != kKey) return false;
  size_t i = kKey.size();
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '-' || line[i] == '+')) negative = line[i++] == '-';
  int64_t value = 0;
  size_t digits = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i, ++digits)
    if (value < INT32_MAX) value = value * 10 + (line[i] - '0');
  if (digits == 0) return false;
  if (value > INT32_MAX) value = INT32_MAX;
  number = static_cast<int32_t>(negative ? -value : value);
  return true;
}

}  // namespace

NtsList ParseNtsText(std::string_view bytes, const std::string& defaultName, bool paging) {
  NtsList list;
  NtsBuilder builder(paging);
  qz::ByteReader r(bytes);
  int32_t lineNumber = 0;
  bool subscriberRead = false;
  while (r.Left() > 0) {
    // A line as the run-time's line read gives it: up to and with its
    // newline, at most kNtsLineBytes bytes; its text ends at a NUL.
    const std::string_view ahead = bytes.substr(r.Position(), std::min(r.Left(), kNtsLineBytes));
    const size_t newline = ahead.find('\n');
    std::string_view raw = r.View(newline == std::string_view::npos ? ahead.size() : newline + 1);
    ++lineNumber;
    raw = raw.substr(0, std::min(raw.size(), raw.find('\0')));
    if (raw.empty()) continue;
    // The line end goes (a Windows "\r\n" as well); a last line without one
    // keeps its last character.
    if (raw.back() == '\n') raw.remove_suffix(1);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    std::string line = plat::FromUtf8(plat::ToUtf8(raw, plat::CodePage::Cp866), plat::CodePage::Cp1251);
    if (!line.empty() && line.back() == '"') line.pop_back();
    if (!line.empty() && line.front() == '"') line.erase(0, 1);
    if (!subscriberRead && SubscriberLine(line, list.subscriber)) {
      subscriberRead = true;
      continue;
    }
    const size_t colon = line.find(':');
    std::string name = line.substr(0, std::min(colon, kNameChars));
    if (name.empty()) name = defaultName.substr(0, kNameChars);
    // The comment runs to a second colon; what follows it is not used.
    std::string comment;
    if (colon != std::string::npos) {
      const size_t second = line.find(':', colon + 1);
      comment = line.substr(colon + 1, std::min(second == std::string::npos ? line.size() : second - colon - 1, kCommentChars));
    }
    builder.Record(std::move(name), std::move(comment), std::move(line), lineNumber);
  }
  if (builder.Records() == 0) {
    NtsBuilder placeholders(paging);
    for (int i = 0; i < kNtsPlaceholders; ++i) placeholders.Record("???????", {}, {}, 0);
    list.entries = placeholders.Take();
  } else {
    list.entries = builder.Take();
  }
  return list;
}

NtsList LoadNtsFile(const std::string& path, const std::string& defaultName, bool paging) {
  std::string bytes;
  std::ifstream in(path, std::ios::binary);
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) bytes.clear();
  return ParseNtsText(bytes, defaultName, paging);
}
