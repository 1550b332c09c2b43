// The program's own small INI files.
#include "IniFile.h"

#include <filesystem>

#include "platform/files.h"
#include "qzlib/text_utils.h"

namespace {

std::string Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

bool SameName(std::string_view a, std::string_view b) {
  return !DiffersNoCase(std::string(a).c_str(), std::string(b).c_str());
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {
  std::error_code ec;
  exists_ = std::filesystem::is_regular_file(path_, ec);
  if (exists_ && !plat::ReadWholeFile(path_, bytes_)) bytes_.clear();
  Parse();
}

void IniFile::Parse() {
  lines_.clear();
  size_t pos = 0;
  while (pos < bytes_.size()) {
    size_t nl = bytes_.find('\n', pos);
    size_t next = nl == std::string::npos ? bytes_.size() : nl + 1;
    size_t end = nl == std::string::npos ? bytes_.size() : nl;
    if (end > pos && bytes_[end - 1] == '\r') --end;
    Line l{pos, end, next, false, {}, end};
    std::string text = Trim(std::string_view(bytes_).substr(pos, end - pos));
    if (!text.empty() && text.front() == '[') {
      size_t close = text.find(']');
      l.section = true;
      l.name = Trim(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      lines_.push_back(l);
    } else if (!text.empty() && text.front() != ';') {
      size_t eq = bytes_.find('=', pos);
      if (eq != std::string::npos && eq < end) {
        l.name = Trim(std::string_view(bytes_).substr(pos, eq - pos));
        l.valueBegin = eq + 1;
      } else {
        l.name = text;
      }
      lines_.push_back(l);
    }
    pos = next;
  }
}

int IniFile::FindSection(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].section && SameName(lines_[i].name, section)) return static_cast<int>(i);
  return -1;
}

int IniFile::FindKey(int header, std::string_view key) const {
  for (size_t i = static_cast<size_t>(header) + 1; i < lines_.size() && !lines_[i].section; ++i)
    if (SameName(lines_[i].name, key)) return static_cast<int>(i);
  return -1;
}

std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key, size_t limit) const {
  int s = FindSection(section);
  if (s < 0) return std::nullopt;
  int k = FindKey(s, key);
  if (k < 0) return std::nullopt;
  const Line& l = lines_[static_cast<size_t>(k)];
  std::string v = Trim(std::string_view(bytes_).substr(l.valueBegin, l.end - l.valueBegin));
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  if (v.size() > limit) v.resize(limit);
  return v;
}

std::string IniFile::Get(std::string_view section, std::string_view key, const char* defaultValue, size_t limit) const {
  auto v = Get(section, key, limit);
  return v ? *v : std::string(defaultValue ? defaultValue : "");
}

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  std::string eol = bytes_.find("\r\n") != std::string::npos || bytes_.empty() ? "\r\n" : "\n";
  std::string entry = std::string(key) + "=" + std::string(value);
  int s = FindSection(section);
  if (s < 0) {
    if (!bytes_.empty() && bytes_.back() != '\n') bytes_ += eol;
    bytes_ += "[" + std::string(section) + "]" + eol + entry + eol;
  } else if (int k = FindKey(s, key); k >= 0) {
    const Line& l = lines_[static_cast<size_t>(k)];
    bytes_.replace(l.begin, l.end - l.begin, entry);
  } else {
    // After the section's last entry (or its header).
    size_t last = static_cast<size_t>(s);
    for (size_t i = last + 1; i < lines_.size() && !lines_[i].section; ++i) last = i;
    const Line& l = lines_[last];
    if (l.next == l.end) {  // the file's last line has no line break
      bytes_.insert(l.end, eol + entry);
    } else {
      bytes_.insert(l.next, entry + eol);
    }
  }
  changed_ = true;
  Parse();
}

bool IniFile::Flush() {
  if (!changed_) return true;
  if (!plat::WriteFileAtomic(path_, bytes_)) return false;
  changed_ = false;
  exists_ = true;
  return true;
}
