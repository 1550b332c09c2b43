/*
 * Holds an INI file as its raw bytes plus an index of its lines, so that an edit changes the bytes
 * concerned and leaves comments, spacing and line ends elsewhere as they were. The constructor or
 * Load fills bytes_, and Parse derives lines_ from it; lookups go through FindSection and FindKey
 * to ValueOf. The index holds byte offsets, so a successful edit splices bytes_ and then parses
 * again. Edits stay in memory until Save; ReadIniValue and WriteIniValue wrap the whole cycle for
 * one value.
 */
#include "qzlib/IniText.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/codepage.h"
#include "platform/files.h"

namespace qz_ini {

namespace {

// The result is a view into the caller's bytes and must not outlive them. Text of blanks alone
// gives an empty view.
std::string_view Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

std::string Unquote(std::string_view v) {
  // One matching pair is removed: "a" in double quotes becomes a, while a lone quote or a
  // mismatched pair stays. The size test keeps a single quote character from matching itself.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return std::string(v);
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

std::string DropControlCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The cast matters where char is signed: bytes from 0x80 up, such as Cyrillic letters in code
  // page 1251, would be negative and be dropped as below 0x20. Tabs are dropped too.
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
  return out;
}

IniText::IniText(std::string bytes, const IniRules& rules) : bytes_(std::move(bytes)), rules_(rules) { Parse(); }

bool IniText::Load(const std::filesystem::path& path) {
  const bool read = plat::ReadWholeFile(path, bytes_);
  // Parse may disturb errno, and WriteIniValue reads it after a failed Load to tell a missing file
  // from an unreadable one.
  const int error = errno;
  if (!read) bytes_.clear();
  Parse();
  errno = error;
  return read;
}

bool IniText::Save(const std::filesystem::path& path, LinkPolicy links) const {
  if (path.empty()) return false;
  if (links == LinkPolicy::Replace) return plat::WriteFileAtomic(path, bytes_);
  std::error_code ec;
  // Links are resolved here so that the write goes to the file behind them. weakly_canonical
  // accepts a path whose last parts do not exist yet; on an error the path is used as given.
  std::filesystem::path target = std::filesystem::weakly_canonical(path, ec);
  if (ec) target = path;
  struct stat st {};
  // An existing target hands its permission bits on to the rewritten file; a new one gets 0644.
  const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  return plat::WriteFileAtomic(target, bytes_, mode);
}

// Offsets for "A=1\r\nB": the first line has begin 0, equals 1, end 3 and next 5; the second has
// begin 5 and end, next and equals all 6. So end excludes the line ending, next includes it, and
// equals == end means there is no '='.
void IniText::Parse() {
  lines_.clear();
  size_t pos = 0;
  while (pos < bytes_.size()) {
    Line line;
    line.begin = pos;
    size_t nl = bytes_.find('\n', pos);
    line.next = nl == std::string::npos ? bytes_.size() : nl + 1;
    line.end = nl == std::string::npos ? bytes_.size() : nl;
    if (line.end > line.begin && bytes_[line.end - 1] == '\r') --line.end;
    line.equals = line.end;
    std::string_view text(bytes_.data() + line.begin, line.end - line.begin);
    std::string_view trimmed = Trim(text);
    const size_t close = trimmed.find(']');
    if (trimmed.empty() || trimmed.front() == ';') {
      line.kind = Kind::Other;
    } else if (trimmed.front() == '[' && (close != std::string_view::npos || rules_.unclosedHeaderOpensSection)) {
      line.kind = Kind::Section;
      // Text behind the first ']' is ignored: "[ Main ] x" is named "Main". Without a ']' the name
      // runs to the end of the line.
      line.name = std::string(Trim(trimmed.substr(1, close == std::string_view::npos ? close : close - 1)));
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

// Looks at the bytes because Kind::Other covers comment lines as well as blank ones.
bool IniText::Blank(const Line& line) const {
  return Trim(std::string_view(bytes_).substr(line.begin, line.end - line.begin)).empty();
}

std::string IniText::ValueOf(const Line& line) const {
  if (line.equals >= line.end) return std::string();
  return Unquote(Trim(std::string_view(bytes_).substr(line.equals + 1, line.end - line.equals - 1)));
}

// The first match wins, ignoring case, so a repeated section further down is not reached by
// lookups or edits, though SectionNames lists it.
int IniText::FindSection(std::string_view section) const {
  section = Trim(section);
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == Kind::Section && plat::EqualNoCase1251(lines_[i].name, section)) return static_cast<int>(i);
  return -1;
}

// Returns the index one past the section's last line: the next header, or lines_.size() for the
// last section.
size_t IniText::SectionEnd(int header) const {
  size_t i = static_cast<size_t>(header) + 1;
  while (i < lines_.size() && lines_[i].kind != Kind::Section) ++i;
  return i;
}

int IniText::FindKey(int header, std::string_view key) const {
  key = Trim(key);
  for (size_t i = static_cast<size_t>(header) + 1, end = SectionEnd(header); i < end; ++i)
    if (lines_[i].kind == Kind::Entry && plat::EqualNoCase1251(lines_[i].name, key)) return static_cast<int>(i);
  return -1;
}

// An absent section or key gives nullopt; a key that is present without a value gives an empty
// string.
std::optional<std::string> IniText::Value(std::string_view section, std::string_view key) const {
  int header = FindSection(section);
  if (header < 0) return std::nullopt;
  int at = FindKey(header, key);
  if (at < 0) return std::nullopt;
  return ValueOf(lines_[static_cast<size_t>(at)]);
}

bool IniText::HasSection(std::string_view section) const { return FindSection(section) >= 0; }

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
  for (size_t i = static_cast<size_t>(header) + 1, end = SectionEnd(header); i < end; ++i)
    if (lines_[i].kind == Kind::Entry) names.push_back(lines_[i].name);
  return names;
}

std::optional<std::vector<IniEntry>> IniText::Section(std::string_view section) const {
  int header = FindSection(section);
  if (header < 0) return std::nullopt;
  std::vector<IniEntry> entries;
  for (size_t i = static_cast<size_t>(header) + 1, end = SectionEnd(header); i < end; ++i) {
    const Line& line = lines_[i];
    // The last member tells "Key=" from a bare "Key", since ValueOf returns an empty string for
    // both.
    if (line.kind == Kind::Entry) entries.push_back({line.name, ValueOf(line), line.equals < line.end});
  }
  return entries;
}

std::string IniText::LineEnding() const {
  // The first newline decides for the whole file, so added lines in a file of mixed endings follow
  // its first line.
  size_t nl = bytes_.find('\n');
  if (nl == std::string::npos) return "\r\n";  // the files' native form
  return nl > 0 && bytes_[nl - 1] == '\r' ? "\r\n" : "\n";
}

// Depending on the rules, a name that would break the header is either refused or cleaned: "A]B"
// fails under RefuseLineBreaks and becomes "AB" otherwise. A name with nothing left is refused
// either way.
bool IniText::WritableSection(std::string_view section, std::string& out) const {
  if (rules_.control == ControlText::RefuseLineBreaks) {
    if (HasLineBreak(section) || section.find(']') != std::string_view::npos) return false;
    out = std::string(Trim(section));
  } else {
    std::string clean = DropControlCharacters(section);
    std::erase(clean, ']');  // it would end the header early
    out = std::string(Trim(clean));
  }
  return !out.empty();
}

bool IniText::WritableEntry(std::string_view key, std::string_view value, std::string& name,
                            std::string& line) const {
  std::string v;
  if (rules_.control == ControlText::RefuseLineBreaks) {
    if (HasLineBreak(key) || HasLineBreak(value)) return false;
    name = std::string(Trim(key));
    v = std::string(value);
  } else {
    name = std::string(Trim(DropControlCharacters(key)));
    v = DropControlCharacters(value);
  }
  // A key that reads back as a section, a comment, or another key and value.
  if (name.empty() || name.front() == '[' || name.front() == ';' || name.find('=') != std::string::npos) return false;
  line = name + "=" + v;
  return true;
}

void IniText::EndBareCarriageReturn() {
  if (bytes_.empty() || bytes_.back() != '\r') return;
  // The reader takes a last line's '\r' for its line end, but text appended
  // behind it would join that line: end it as "\r\n". The lines stay the
  // same, so indexes into them stay valid.
  bytes_ += '\n';
  // Offsets do change: the last line's next moves behind the new '\n', and InsertAfter inserts
  // there.
  Parse();
}

// Changes bytes_ alone; the caller has to call Parse afterwards. For a file holding just "[S]",
// the entry "A=1" goes in as "\r\nA=1", with a closing line end unless the rules keep it missing.
void IniText::InsertAfter(size_t after, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  const std::string eol = LineEnding();
  const Line& line = lines_[after];
  std::string inserted;
  if (!Terminated(line)) {
    // The file's last line had no line ending.
    for (const std::string& l : lines) inserted += eol + l;
    if (!rules_.keepMissingFinalLineEnd) inserted += eol;
  } else {
    for (const std::string& l : lines) inserted += l + eol;
  }
  bytes_.insert(line.next, inserted);
}

void IniText::AppendSection(const std::string& section, const std::vector<std::string>& lines) {
  const std::string eol = LineEnding();
  std::string added;
  if (!bytes_.empty()) {
    if (bytes_.back() != '\n') added += eol;
    // lines_ still describes the text before the addition, so its last line shows whether a
    // separating blank line is already there.
    if (rules_.blankLineBeforeNewSection && !lines_.empty() && !Blank(lines_.back())) added += eol;
  }
  added += "[" + section + "]" + eol;
  for (const std::string& l : lines) added += l + eol;
  bytes_ += added;
}

bool IniText::Set(std::string_view section, std::string_view key, std::string_view value) {
  std::string name, keyName, entry;
  // Both checks come before the first change, so a refused name or value leaves the text
  // untouched.
  if (!WritableSection(section, name) || !WritableEntry(key, value, keyName, entry)) return false;
  const int header = FindSection(name);
  if (header < 0) {
    EndBareCarriageReturn();
    AppendSection(name, {entry});
  } else if (int at = FindKey(header, keyName); at >= 0) {
    const Line& line = lines_[static_cast<size_t>(at)];
    // Keeping the spelling replaces the text from '=' on: "Speed =5" set through "speed" to 7
    // becomes "Speed =7", otherwise "speed=7". On a line without '=' the range is empty and "=7"
    // is added at its end.
    if (rules_.keepKeySpelling)
      bytes_.replace(line.equals, line.end - line.equals, entry.substr(keyName.size()));
    else
      bytes_.replace(line.begin, line.end - line.begin, entry);
  } else {
    size_t last = static_cast<size_t>(header);
    const size_t end = SectionEnd(header);
    if (rules_.newKeyAfterLastEntry) {
      for (size_t i = last + 1; i < end; ++i)
        if (lines_[i].kind == Kind::Entry) last = i;
    } else {
      // Before the blank lines that separate the section from the next.
      last = end - 1;
      while (last > static_cast<size_t>(header) && Blank(lines_[last])) --last;
    }
    EndBareCarriageReturn();
    InsertAfter(last, {entry});
  }
  Parse();
  return true;
}

// Keeps the header line and the blank lines at the section's end; everything between, comments
// included, gives way to the entries. They are all checked first, so one bad entry changes
// nothing.
bool IniText::ReplaceSection(std::string_view section,
                             const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string name;
  if (!WritableSection(section, name)) return false;
  std::vector<std::string> body;
  for (const auto& [key, value] : entries) {
    std::string keyName, entry;
    if (!WritableEntry(key, value, keyName, entry)) return false;
    body.push_back(std::move(entry));
  }
  EndBareCarriageReturn();
  const int header = FindSection(name);
  if (header < 0) {
    AppendSection(name, body);
  } else {
    size_t end = SectionEnd(header);
    while (end > static_cast<size_t>(header) + 1 && Blank(lines_[end - 1])) --end;
    const Line& head = lines_[static_cast<size_t>(header)];
    const size_t from = head.next;
    // A section with no lines to replace gives from == to, which turns the replace below into an
    // insertion.
    const size_t to = end > static_cast<size_t>(header) + 1 ? lines_[end - 1].next : from;
    const std::string eol = LineEnding();
    std::string text = !body.empty() && !Terminated(head) ? eol : std::string();
    for (const std::string& l : body) text += l + eol;
    bytes_.replace(from, to - from, text);
  }
  Parse();
  return true;
}

// Removes the first match with its line ending. With "A=1" and "A=2" in one section, Value gives 2
// after one call.
bool IniText::DeleteKey(std::string_view section, std::string_view key) {
  const int header = FindSection(section);
  if (header < 0) return false;
  const int at = FindKey(header, key);
  if (at < 0) return false;
  const Line& line = lines_[static_cast<size_t>(at)];
  bytes_.erase(line.begin, line.next - line.begin);
  Parse();
  return true;
}

bool IniText::DeleteSection(std::string_view section) {
  const int header = FindSection(section);
  if (header < 0) return false;
  const size_t end = SectionEnd(header);
  const size_t from = lines_[static_cast<size_t>(header)].begin;
  // The range runs to the next header, so comments standing just above that header go as well.
  const size_t to = end < lines_.size() ? lines_[end].begin : bytes_.size();
  bytes_.erase(from, to - from);
  Parse();
  return true;
}

std::optional<std::string> ReadIniValue(const std::filesystem::path& path, std::string_view section,
                                        std::string_view key, const IniRules& rules) {
  IniText ini(std::string(), rules);
  if (!ini.Load(path)) return std::nullopt;
  return ini.Value(section, key);
}

bool WriteIniValue(const std::filesystem::path& path, std::string_view section, std::string_view key,
                   std::string_view value, const IniRules& rules, LinkPolicy links) {
  IniText ini(std::string(), rules);
  // A missing file counts as an empty one and is created by Save. Other read errors stop here,
  // since saving would replace the existing contents with this one value.
  if (!ini.Load(path) && errno != ENOENT) return false;
  return ini.Set(section, key, value) && ini.Save(path, links);
}

}  // namespace qz_ini
