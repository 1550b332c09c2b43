#include "ini_file.h"

#include "storage_paths.h"

#include "platform/codepage.h"
#include "platform/files.h"

namespace vaultkeep {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string_view Unquote(std::string_view s) {
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) return s.substr(1, s.size() - 2);
  return s;
}

// The name of a section header line, or nothing.
std::optional<std::string_view> HeaderName(std::string_view line) {
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  const size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

bool IsComment(std::string_view line) {
  line = Trim(line);
  return line.empty() || line.front() == ';';
}

bool SafeKey(std::string_view key) {
  key = Trim(key);
  return !key.empty() && key.front() != '[' && key.front() != ';' && key.find('=') == std::string_view::npos;
}

std::string SafeSection(std::string_view section) {
  std::string s = CleanIniText(section);
  // A ']' inside would end the header early.
  std::erase(s, ']');
  return s;
}

}  // namespace

std::string CleanIniText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
  return out;
}

bool IniFile::Load(const std::string& path) {
  lines_.clear();
  std::string bytes;
  if (path.empty() || !plat::ReadWholeFile(DiskPath(path), bytes)) return false;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) end = bytes.size();
    std::string text = bytes.substr(pos, end - pos);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    lines_.push_back({std::move(text)});
    pos = end + 1;
  }
  return true;
}

int IniFile::FindSection(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    auto name = HeaderName(lines_[i].text);
    if (name && plat::EqualNoCase1251(*name, Trim(section))) return static_cast<int>(i);
  }
  return -1;
}

int IniFile::SectionEnd(int header) const {
  size_t i = static_cast<size_t>(header) + 1;
  while (i < lines_.size() && !HeaderName(lines_[i].text)) ++i;
  return static_cast<int>(i);
}

int IniFile::FindKey(int header, std::string_view key) const {
  const int end = SectionEnd(header);
  for (int i = header + 1; i < end; ++i) {
    const std::string& t = lines_[i].text;
    if (IsComment(t)) continue;
    const size_t eq = t.find('=');
    if (plat::EqualNoCase1251(Trim(std::string_view(t).substr(0, eq)), Trim(key))) return i;
  }
  return -1;
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
  const int header = FindSection(section);
  if (header < 0) return std::nullopt;
  const int line = FindKey(header, key);
  if (line < 0) return std::nullopt;
  std::string_view t = lines_[line].text;
  const size_t eq = t.find('=');
  if (eq == std::string_view::npos) return std::string();
  return std::string(Unquote(Trim(t.substr(eq + 1))));
}

bool IniFile::HasSection(std::string_view section) const { return FindSection(section) >= 0; }

std::optional<std::vector<IniEntry>> IniFile::Section(std::string_view section) const {
  const int header = FindSection(section);
  if (header < 0) return std::nullopt;
  std::vector<IniEntry> out;
  const int end = SectionEnd(header);
  for (int i = header + 1; i < end; ++i) {
    std::string_view t = lines_[i].text;
    if (IsComment(t)) continue;
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos)
      out.push_back({std::string(Trim(t)), std::string(), false});
    else
      out.push_back({std::string(Trim(t.substr(0, eq))), std::string(Unquote(Trim(t.substr(eq + 1)))), true});
  }
  return out;
}

bool IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  const std::string cleanKey = CleanIniText(key);
  const std::string cleanSection = SafeSection(section);
  if (!SafeKey(cleanKey) || Trim(cleanSection).empty()) return false;
  const std::string line = std::string(Trim(cleanKey)) + "=" + CleanIniText(value);
  int header = FindSection(cleanSection);
  if (header < 0) {
    lines_.push_back({"[" + cleanSection + "]"});
    lines_.push_back({line});
    return true;
  }
  const int found = FindKey(header, cleanKey);
  if (found >= 0) {
    lines_[found].text = line;
    return true;
  }
  // After the section's last entry, before blank lines that separate it.
  int at = SectionEnd(header);
  while (at > header + 1 && Trim(lines_[at - 1].text).empty()) --at;
  lines_.insert(lines_.begin() + at, {line});
  return true;
}

bool IniFile::ReplaceSection(std::string_view section,
                             const std::vector<std::pair<std::string, std::string>>& entries) {
  const std::string cleanSection = SafeSection(section);
  if (Trim(cleanSection).empty()) return false;
  std::vector<Line> body;
  for (const auto& [key, value] : entries) {
    const std::string cleanKey = CleanIniText(key);
    if (!SafeKey(cleanKey)) return false;
    body.push_back({std::string(Trim(cleanKey)) + "=" + CleanIniText(value)});
  }
  int header = FindSection(cleanSection);
  if (header < 0) {
    lines_.push_back({"[" + cleanSection + "]"});
    lines_.insert(lines_.end(), body.begin(), body.end());
    return true;
  }
  int end = SectionEnd(header);
  while (end > header + 1 && Trim(lines_[end - 1].text).empty()) --end;
  lines_.erase(lines_.begin() + header + 1, lines_.begin() + end);
  lines_.insert(lines_.begin() + header + 1, body.begin(), body.end());
  return true;
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
  const int header = FindSection(section);
  if (header < 0) return;
  const int line = FindKey(header, key);
  if (line >= 0) lines_.erase(lines_.begin() + line);
}

void IniFile::DeleteSection(std::string_view section) {
  const int header = FindSection(section);
  if (header < 0) return;
  lines_.erase(lines_.begin() + header, lines_.begin() + SectionEnd(header));
}

bool IniFile::Save(const std::string& path) const {
  std::string bytes;
  for (const Line& l : lines_) bytes += l.text + "\r\n";
  return !path.empty() && plat::WriteFileAtomic(DiskPath(path), bytes);
}

std::string IniRead(const std::string& path, std::string_view section, std::string_view key) {
  IniFile ini;
  if (!ini.Load(path)) return {};
  return ini.Value(section, key).value_or(std::string());
}

bool IniWrite(const std::string& path, std::string_view section, std::string_view key, std::string_view value) {
  IniFile ini;
  // A missing file is created; one that exists but cannot be read is not
  // replaced by a file holding only this key.
  if (!ini.Load(path) && PathExists(path)) return false;
  return ini.Set(section, key, value) && ini.Save(path);
}

}  // namespace vaultkeep
