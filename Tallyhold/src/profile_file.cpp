/*
 * Rewrites one key=value entry of an INI file and leaves the text of the other lines alone. The
 * file is read whole and split into lines that each keep their own ending, the section and then
 * the key are looked up by line index, and a line is changed or added. The pieces are then joined
 * and written back in one atomic step.
 */
#include "profile_file.h"

#include "platform/codepage.h"
#include "platform/files.h"

#include <cerrno>
#include <string_view>
#include <vector>

namespace tallyhold {

namespace {

struct Line {
  std::string text;  // without its line ending
  std::string end;   // "\r\n", "\n" or "" (the last line of a file without one)
};

std::string_view Trim(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// The section name of a "[name]" line; false for other lines.
bool SectionName(std::string_view line, std::string_view& name) {
  // The name ends at the first ']' and what follows is ignored: "[ Game ] ; note" gives "Game".
  // The returned view points into the caller's text and lives only as long as that.
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[') return false;
  const size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  name = Trim(line.substr(1, close - 1));
  return true;
}

bool IsKey(std::string_view line, std::string_view key) {
  const size_t eq = line.find('=');
  return eq != std::string_view::npos && plat::EqualNoCase1251(Trim(line.substr(0, eq)), key);
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

}  // namespace

bool WriteProfileValue(const std::filesystem::path& path, const std::string& section, const std::string& key,
                       const std::string& value) {
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
  std::string text;
  if (!plat::ReadWholeFile(path, text)) {
    // A missing file counts as an empty one. After another read error the function stops, since
    // going on would replace contents it never saw.
    if (errno != ENOENT) return false;
    text.clear();
  }

  std::vector<Line> lines;
  for (size_t pos = 0; pos < text.size();) {
    const size_t nl = text.find('\n', pos);
    Line line;
    if (nl == std::string::npos) {
      line.text = text.substr(pos);
      pos = text.size();
    } else {
      const bool crlf = nl > pos && text[nl - 1] == '\r';
      line.text = text.substr(pos, nl - pos - (crlf ? 1 : 0));
      line.end = crlf ? "\r\n" : "\n";
      pos = nl + 1;
    }
    lines.push_back(std::move(line));
  }
  // New lines follow the file's own line endings; Windows ones by default.
  std::string eol = "\r\n";
  for (const Line& l : lines)
    if (!l.end.empty()) {
      eol = l.end;
      break;
    }
  const std::string entry = key + "=" + value;

  size_t header = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view name;
    if (SectionName(lines[i].text, name) && plat::EqualNoCase1251(name, section)) {
      header = i;
      break;
    }
  }
  if (header == lines.size()) {
    // Without an ending on the old last line the new header would be glued to it, as in
    // "a=1[Games]".
    if (!lines.empty() && lines.back().end.empty()) lines.back().end = eol;
    lines.push_back({"[" + section + "]", eol});
    lines.push_back({entry, eol});
  } else {
    size_t end = header + 1;
    std::string_view ignored;
    while (end < lines.size() && !SectionName(lines[end].text, ignored)) ++end;
    size_t found = end;
    for (size_t i = header + 1; i < end; ++i)
      if (IsKey(lines[i].text, key)) {
        found = i;
        break;
      }
    if (found < end) {
      lines[found].text = entry;
    } else {
      // After the section's last non-empty line.
      size_t at = end;
      while (at > header + 1 && Trim(lines[at - 1].text).empty()) --at;
      // With "[A]", "k=1", a blank line and "[B]", end is 3 and at drops to 2, so the entry lands
      // before the blank line. at never falls below header + 1, which keeps at - 1 a valid index.
      if (lines[at - 1].end.empty()) lines[at - 1].end = eol;
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), Line{entry, eol});
    }
  }

  std::string out;
  for (const Line& l : lines) out += l.text + l.end;
  return plat::WriteFileAtomic(path, out);
}

}  // namespace tallyhold
