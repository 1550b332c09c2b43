/*
 * Splits a settings file's bytes into lines recorded as offsets, answers lookups from those
 * records and edits the bytes in place. Parse builds the records from bytes_, FindSection and
 * FindKey turn names into line indexes, and Value, KeyNames and Set work from those indexes. The
 * offsets hold only for the bytes they were parsed from, so Set ends by parsing again, and a new
 * method that changes bytes_ must do the same.
 */
#include "ini_text.h"

#include "platform/codepage.h"

namespace qz_ini {

namespace {

// The result is a view into the caller's text and must not outlive it.
std::string_view Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

std::string Unquote(std::string_view v) {
  // The length check keeps a lone quote as it is. One pair is removed at most, and quotes of
  // different kinds at the two ends stay.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return std::string(v);
}

}  // namespace

IniText::IniText(std::string bytes) : bytes_(std::move(bytes)) { Parse(); }

void IniText::Parse() {
  lines_.clear();
  size_t pos = 0;
  while (pos < bytes_.size()) {
    Line line;
    line.begin = pos;
    size_t nl = bytes_.find('\n', pos);
    line.next = nl == std::string::npos ? bytes_.size() : nl + 1;
    line.end = nl == std::string::npos ? bytes_.size() : nl;
    // For "a=1\r\nb" the first line gets begin 0, equals 1, end 3 and next 5. The '\r' lies
    // between end and next, so replacing a value keeps the line ending.
    if (line.end > line.begin && bytes_[line.end - 1] == '\r') --line.end;
    line.equals = line.end;
    std::string_view text(bytes_.data() + line.begin, line.end - line.begin);
    std::string_view trimmed = Trim(text);
    if (trimmed.empty() || trimmed.front() == ';') {
      line.kind = Kind::Other;
    } else if (trimmed.front() == '[') {
      line.kind = Kind::Section;
      std::string_view inner = trimmed.substr(1);
      size_t close = inner.find(']');
      // Without ']' close is npos and the rest of the line is the name: "[ab" opens section "ab".
      // Text after ']' is ignored.
      line.name = std::string(Trim(inner.substr(0, close)));
    } else {
      line.kind = Kind::Entry;
      size_t eq = text.find('=');
      if (eq != std::string_view::npos) line.equals = line.begin + eq;
      line.name = std::string(Trim(text.substr(0, eq)));
    }
    lines_.push_back(std::move(line));
    pos = lines_.back().next;
  }
}

int IniText::FindSection(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == Kind::Section && plat::EqualNoCase1251(lines_[i].name, section)) return static_cast<int>(i);
  return -1;
}

int IniText::FindKey(int header, std::string_view key) const {
  // Stops at the next header, so keys under a later section of the same name are not found.
  for (size_t i = static_cast<size_t>(header) + 1; i < lines_.size() && lines_[i].kind != Kind::Section; ++i)
    if (lines_[i].kind == Kind::Entry && plat::EqualNoCase1251(lines_[i].name, key)) return static_cast<int>(i);
  return -1;
}

std::optional<std::string> IniText::Value(std::string_view section, std::string_view key) const {
  int header = FindSection(section);
  if (header < 0) return std::nullopt;
  int at = FindKey(header, key);
  if (at < 0) return std::nullopt;
  const Line& line = lines_[static_cast<size_t>(at)];
  // A key without '=' gives an empty string, not nullopt. The check also keeps the length below
  // from wrapping when equals is at end.
  if (line.equals >= line.end) return std::string();
  std::string_view value(bytes_.data() + line.equals + 1, line.end - line.equals - 1);
  return Unquote(Trim(value));
}

std::vector<std::string> IniText::SectionNames() const {
  std::vector<std::string> names;
  for (const Line& line : lines_)
    if (line.kind == Kind::Section) names.push_back(line.name);
  return names;
}

std::vector<std::string> IniText::KeyNames(std::string_view section) const {
  std::vector<std::string> names;
  int header = FindSection(section);
  if (header < 0) return names;
  for (size_t i = static_cast<size_t>(header) + 1; i < lines_.size() && lines_[i].kind != Kind::Section; ++i)
    if (lines_[i].kind == Kind::Entry) names.push_back(lines_[i].name);
  return names;
}

std::string IniText::LineEnding() const {
  // The first line break decides for the whole file, even when later lines end differently.
  size_t nl = bytes_.find('\n');
  if (nl == std::string::npos) return "\r\n";  // the settings files' native form
  return nl > 0 && bytes_[nl - 1] == '\r' ? "\r\n" : "\n";
}

void IniText::Set(std::string_view section, std::string_view key, std::string_view value) {
  const std::string eol = LineEnding();
  const std::string entry = std::string(key) + "=" + std::string(value);
  int header = FindSection(section);
  if (header < 0) {
    std::string added;
    if (!bytes_.empty()) {
      // Without this the new header would join an unfinished last line. Adding [b] to "[a]\nk=1"
      // inserts one ending to close the line and one for the blank line.
      if (bytes_.back() != '\n') added += eol;
      // One blank line between the last section and the new one.
      if (!lines_.empty() && !Trim(std::string_view(bytes_).substr(lines_.back().begin,
                                                                    lines_.back().end - lines_.back().begin))
                                  .empty())
        added += eol;
    }
    added += "[" + std::string(section) + "]" + eol + entry + eol;
    bytes_ += added;
  } else if (int at = FindKey(header, key); at >= 0) {
    // Keep the line's own spelling of the key and its blanks; replace the
    // value only.
    const Line& line = lines_[static_cast<size_t>(at)];
    // The range runs from '=' to the end of the text: "key = 1" set to 2 becomes "key =2". For a
    // line without '=' the range is empty, so "key" becomes "key=2".
    bytes_.replace(line.equals, line.end - line.equals, "=" + std::string(value));
  } else {
    // After the section's last entry (or its header), before the blank and
    // comment lines that separate it from the next section.
    size_t last = static_cast<size_t>(header);
    for (size_t i = last + 1; i < lines_.size() && lines_[i].kind != Kind::Section; ++i)
      if (lines_[i].kind == Kind::Entry) last = i;
    const Line& line = lines_[last];
    std::string inserted = entry + eol;
    // Here line.next is the end of the bytes, so the ending goes before the entry and the file
    // again ends without one.
    if (bytes_[line.next - 1] != '\n') inserted = eol + entry;  // the file's last line had no line ending
    bytes_.insert(line.next, inserted);
  }
  Parse();
}

}  // namespace qz_ini
