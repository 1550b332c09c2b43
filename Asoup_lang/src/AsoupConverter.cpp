#include "Asoup_lang/AsoupConverter.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <mutex>
#include <vector>

#include "qzlib/ByteImage.h"
#include "qzlib/GameSlots.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"

namespace {

constexpr size_t kLineLimit = 259;
// A rule file is a few pages; anything far larger is not one.
constexpr size_t kFileLimit = 4u << 20;

struct Entry {
  uint32_t source;  // a 0-based position, or kAsoupConverterLiteral | character
  int32_t target;   // 0-based
};

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The file's lines as the line reader gives them: cut at a line feed or
// after 259 characters, at a zero byte (the end of a text), trailing white
// space removed.
std::vector<std::string_view> RuleLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t feed = text.find('\n', at);
    const size_t lineEnd = feed == std::string_view::npos ? text.size() : feed;
    size_t end = std::min(lineEnd, at + kLineLimit);
    // A cut line goes on as the next line; a whole one gives up its line feed.
    const size_t next = end == lineEnd && feed != std::string_view::npos ? end + 1 : end;
    std::string_view line = text.substr(at, end - at);
    line = line.substr(0, line.find('\0'));
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    lines.push_back(line);
    at = next;
  }
  return lines;
}

void SkipBlanks(std::string_view& s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
}

// A decimal number with an optional sign, as the run-time's reader takes
// it; false without digits or beyond the largest position.
bool TakeNumber(std::string_view& s, int32_t& value) {
  SkipBlanks(s);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || !std::isdigit(static_cast<unsigned char>(s.front()))) return false;
  int64_t v = 0;
  while (!s.empty() && std::isdigit(static_cast<unsigned char>(s.front()))) {
    v = v * 10 + (s.front() - '0');
    if (v > kAsoupConverterMaxPosition) return false;
    s.remove_prefix(1);
  }
  value = static_cast<int32_t>(negative ? -v : v);
  return true;
}

// One body line into its entries; a line that does not read adds none.
void ReadBodyLine(std::string_view line, std::vector<Entry>& entries) {
  std::string_view s = line;
  SkipBlanks(s);
  if (s.empty() || s.front() == ';') return;
  int32_t n = 0;
  if (!TakeNumber(s, n) || n < 1) return;
  SkipBlanks(s);
  if (s.substr(0, 2) != "<-") return;
  s.remove_prefix(2);
  SkipBlanks(s);
  if (s.empty()) return;
  const int32_t target = n - 1;
  if (s.front() == '\'') {
    if (s.size() < 2) return;
    entries.push_back({kAsoupConverterLiteral | static_cast<unsigned char>(s[1]), target});
    return;
  }
  if (s.front() == '"') {
    s.remove_prefix(1);
    const std::string_view chars = s.substr(0, s.find('"'));
    if (static_cast<size_t>(target) + chars.size() > static_cast<size_t>(kAsoupConverterMaxPosition)) return;
    for (size_t i = 0; i < chars.size(); ++i)
      entries.push_back(
          {kAsoupConverterLiteral | static_cast<unsigned char>(chars[i]), target + static_cast<int32_t>(i)});
    return;
  }
  int32_t m = 0;
  if (!TakeNumber(s, m) || m < 1) return;
  entries.push_back({static_cast<uint32_t>(m - 1), target});
}

bool IsHeader(std::string_view line) { return line.size() >= 4 && line.front() == '='; }

void AppendBlock(qz::ByteWriter& out, std::string_view header, std::vector<Entry>& entries) {
  if (entries.empty()) return;
  const char separator = header[1];
  std::string_view pattern = header.substr(2);
  // The piece list ends at the first empty piece.
  while (!pattern.empty()) {
    const size_t cut = pattern.find(separator);
    const std::string_view piece = pattern.substr(0, cut);
    if (piece.empty()) break;
    out.Bytes(piece);
    out.U8(0);
    if (cut == std::string_view::npos) break;
    pattern.remove_prefix(cut + 1);
  }
  out.U8(0);
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.target < b.target; });
  entries.insert(entries.begin(), Entry{0, 0});
  out.I32(static_cast<int32_t>(entries.size()));
  for (const Entry& e : entries) {
    out.U32(e.source);
    out.I32(e.target);
  }
}

// The pieces occur in `text` in order, each after the end of the one before.
bool Matches(std::string_view text, const std::vector<std::string_view>& pieces) {
  if (pieces.empty()) return false;
  size_t at = 0;
  for (std::string_view piece : pieces) {
    const size_t found = text.find(piece, at);
    if (found == std::string_view::npos) return false;
    at = found + piece.size();
  }
  return true;
}

// One block of the table at the reader's position; false when the bytes
// from there do not make one (the rest of the table is then not used).
bool ReadBlock(std::string_view table, qz::ByteReader& r, std::vector<std::string_view>& pieces,
               std::vector<Entry>& entries) {
  pieces.clear();
  entries.clear();
  for (;;) {
    const size_t zero = table.find('\0', r.Position());
    if (zero == std::string_view::npos) return false;
    const std::string_view piece = r.View(zero - r.Position() + 1);
    if (!r.ok()) return false;
    if (piece.size() == 1) break;
    pieces.push_back(piece.substr(0, piece.size() - 1));
  }
  const int32_t count = r.I32();
  if (!r.ok() || count < 1 || !r.HasElements(static_cast<uint64_t>(count), 8)) return false;
  entries.reserve(static_cast<size_t>(count));
  int32_t last = 0;
  for (int32_t i = 0; i < count; ++i) {
    Entry e;
    e.source = r.U32();
    e.target = r.I32();
    // The targets ascend and stay below the largest position.
    if (e.target < last || e.target > kAsoupConverterMaxPosition) return false;
    last = e.target;
    entries.push_back(e);
  }
  return r.ok();
}

// Builds the converted text of `text` by one rule's entries (ascending
// targets): the output starts as a copy of the text; from each target on it
// holds the text from the entry's source, until the next target takes over.
std::string Convert(std::string_view text, const std::vector<Entry>& entries) {
  const size_t L = text.size() + 1;  // the text and its end
  const size_t T = static_cast<size_t>(entries.back().target);
  std::string out(T + L, '\0');
  qz::CopyView(out.data(), text);
  for (const Entry& e : entries) {
    const size_t target = static_cast<size_t>(e.target);
    if (e.source & kAsoupConverterLiteral) {
      out[target] = static_cast<char>(e.source & 0xFF);
    } else if (e.source < L) {
      // The text from the source with its end: L - source bytes, so the
      // copy ends at or before T + L.
      const std::string_view from = text.substr(e.source);
      qz::CopyView(out.data() + target, from);
      out[target + from.size()] = '\0';
    }
  }
  const Entry& tail = entries.back();
  if ((tail.source & kAsoupConverterLiteral) && T + 1 < out.size()) out[T + 1] = '\0';
  out.resize(std::min(out.size(), out.find('\0')));
  return out;
}

// The game's table: built when its exchange variant starts, so each game
// starts without one. The exchange's thread applies it while the GUI
// thread may load it.
struct ConverterGame {
  std::mutex lock;
  std::string table;
};
constinit const GameSlot<ConverterGame> kConverterSlot("ASOUP converter table");

}  // namespace

std::string BuildAsoupConversionTable(std::string_view fileText) {
  qz::ByteWriter out;
  std::string_view header;
  bool inRule = false;
  std::vector<Entry> entries;
  for (std::string_view line : RuleLines(fileText)) {
    if (line.find('=') != std::string_view::npos) {
      if (inRule) AppendBlock(out, header, entries);
      entries.clear();
      inRule = IsHeader(line);
      header = line;
      continue;
    }
    if (inRule) ReadBodyLine(line, entries);
  }
  if (inRule) AppendBlock(out, header, entries);
  return out.Out();
}

int ApplyAsoupConversion(std::string_view table, std::string& message) {
  // The text ends at its first zero byte or carriage return.
  std::string_view text(message);
  text = text.substr(0, text.find('\0'));
  text = text.substr(0, text.find('\r'));
  qz::ByteReader r(table);
  std::vector<std::string_view> pieces;
  std::vector<Entry> entries;
  while (!r.AtEnd() && ReadBlock(table, r, pieces, entries)) {
    if (!Matches(text, pieces)) continue;
    message = Convert(text, entries);
    return 1;
  }
  message.clear();
  return 0;
}

void AsoupConverterLoadFile(const std::string& path) {
  std::string table;
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::string text(kFileLimit + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > kFileLimit)
      LogError("Файл конвертора АСОУП %s больше %zu байт: не прочитан", path.c_str(), kFileLimit);
    else
      table = BuildAsoupConversionTable(text);
  }
  ConverterGame& game = *kConverterSlot;
  std::lock_guard<std::mutex> guard(game.lock);
  game.table = std::move(table);
}

void AsoupConverterLoad() {
  {
    ConverterGame& game = *kConverterSlot;
    std::lock_guard<std::mutex> guard(game.lock);
    game.table.clear();
  }
  char path[260] = {};
  ProfileReadString("настройка", "Конвертор_АСОУП", "", path, sizeof path);
  if (!path[0]) return;
  std::replace(path, path + std::strlen(path), '\\', '/');
  AsoupConverterLoadFile(path);
}

std::string AsoupConversionTable() {
  ConverterGame& game = *kConverterSlot;
  std::lock_guard<std::mutex> guard(game.lock);
  return game.table;
}

int AsoupConverterApply(std::string& message) {
  ConverterGame& game = *kConverterSlot;
  std::lock_guard<std::mutex> guard(game.lock);
  return ApplyAsoupConversion(game.table, message);
}
