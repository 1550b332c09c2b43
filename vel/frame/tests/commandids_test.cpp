// The ids the language packs and the program share: the header of named
// ids against both packs, and the program's sources against raw numbers.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

const fs::path kRoot = VEL_SOURCE_ROOT;
const fs::path kHeader = kRoot / "vel/include/vel/CommandIds.h";

struct NamedId {
  std::string name;
  unsigned value;
  bool inPacks;  // before the group of ids made at run time
};

std::vector<NamedId> HeaderIds() {
  const std::string text = ReadText(kHeader);
  const size_t runTime = text.find("// Ids the program makes at run time (no pack holds them)");
  std::vector<NamedId> ids;
  std::regex def(R"re(constexpr\s+\w+\s+(\w+)\s*=\s*(\d+)\s*;)re");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), def); it != std::sregex_iterator(); ++it)
    ids.push_back({(*it)[1], static_cast<unsigned>(std::stoul((*it)[2])),
                   static_cast<size_t>(it->position()) < runTime});
  return ids;
}

// The id="N" attribute of the tag that begins at `at` (just after its
// name), or none when the tag has none before its end.
std::optional<unsigned> TagId(const std::string& text, size_t at) {
  const size_t close = text.find('>', at);
  const std::string_view tag = std::string_view(text).substr(at, close == std::string::npos ? close : close - at);
  for (size_t i = tag.find("id=\""); i != std::string_view::npos; i = tag.find("id=\"", i + 1)) {
    if (i == 0 || !std::isspace(static_cast<unsigned char>(tag[i - 1]))) continue;
    size_t digits = i + 4, end = digits;
    while (end < tag.size() && std::isdigit(static_cast<unsigned char>(tag[end]))) ++end;
    if (end == digits || end >= tag.size() || tag[end] != '"') return std::nullopt;
    return static_cast<unsigned>(std::stoul(std::string(tag.substr(digits, end - digits))));
  }
  return std::nullopt;
}

// The ids of the tags <name ...> in text[from, to), with the place of each
// tag's end.
std::vector<std::pair<unsigned, size_t>> TagIds(const std::string& text, const std::string& name, size_t from = 0,
                                                size_t to = std::string::npos) {
  std::vector<std::pair<unsigned, size_t>> ids;
  const std::string open = "<" + name;
  for (size_t at = text.find(open, from); at != std::string::npos && at < to; at = text.find(open, at + 1)) {
    const size_t after = at + open.size();
    if (after >= text.size() || !(std::isspace(static_cast<unsigned char>(text[after])) || text[after] == '>' ||
                                  text[after] == '/'))
      continue;  // a longer tag name
    if (const auto id = TagId(text, after)) ids.emplace_back(*id, text.find('>', after));
  }
  return ids;
}

struct PackIds {
  std::set<unsigned> strings, menu, resources;
};

// The ids of a pack: the strings; the items, pop-ups and accelerators of
// its menus; the menu, accelerator and dialog resources themselves. A plain
// scan of the tags: a backtracking pattern over a whole menu block recurses
// once a character and overflows the stack of a sanitizer build.
PackIds ReadPack(const std::string& name) {
  const std::string text = ReadText(kRoot / "langpacks" / name);
  PackIds ids;
  for (const auto& [id, end] : TagIds(text, "string")) ids.strings.insert(id);
  for (const auto& [id, end] : TagIds(text, "dialog")) ids.resources.insert(id);
  for (const std::string block : {"menu", "accelerators"}) {
    for (const auto& [id, end] : TagIds(text, block)) {
      ids.resources.insert(id);
      const size_t blockEnd = text.find("</" + block + ">", end);
      for (const char* inner : {"item", "popup", "accel"})
        for (const auto& [itemId, itemEnd] : TagIds(text, inner, end, blockEnd)) ids.menu.insert(itemId);
    }
  }
  return ids;
}

bool IsText(const std::string& name) {
  return name.rfind("kText", 0) == 0 || name.rfind("kClock", 0) == 0 || name.rfind("kFilter", 0) == 0 ||
         name.rfind("kCloseConfirm", 0) == 0;
}
bool IsResource(const std::string& name) {
  return name == "kMainMenuId" || name == "kMainAccelId" || name == "kTaskbarMenuId" || name == "kStartProgressDialogId" ||
         name == "kIndicatorBarMenuId";
}

TEST(CommandIds, EveryIdOfTheHeaderIsInBothPacks) {
  const std::vector<NamedId> ids = HeaderIds();
  ASSERT_GT(ids.size(), 150u);
  for (const char* pack : {"Russian.xml", "Latvian.xml"}) {
    const PackIds p = ReadPack(pack);
    ASSERT_FALSE(p.menu.empty()) << pack;
    for (const NamedId& id : ids) {
      if (!id.inPacks) continue;
      const std::set<unsigned>& where = IsText(id.name) ? p.strings : IsResource(id.name) ? p.resources : p.menu;
      EXPECT_TRUE(where.count(id.value)) << pack << ": " << id.name << " = " << id.value;
    }
  }
}

TEST(CommandIds, EveryMenuIdOfThePacksHasAName) {
  std::set<unsigned> named;
  for (const NamedId& id : HeaderIds())
    if (!IsText(id.name)) named.insert(id.value);
  for (const char* pack : {"Russian.xml", "Latvian.xml"})
    for (unsigned id : ReadPack(pack).menu) EXPECT_TRUE(named.count(id)) << pack << ": menu id " << id << " has no name";
}

TEST(CommandIds, NoRawIdInTheProgramsSources) {
  // These values are also a year base of the C library (1900), a time-out
  // or a port (5000, 9100), a bound of station codes (10000) and a station
  // code of the graph's tests (12380), a buffer of 1024 characters and its
  // zero (1025), a distance of the speed warnings' tests (12400), a station
  // code and a time of the tests (14000); they are named where they are
  // ids, and left out of this search.
  const std::set<unsigned> ambiguous = {1025, 1900, 5000, 9100, 10000, 12380, 12400, 14000};
  std::map<unsigned, std::string> byValue;
  for (const NamedId& id : HeaderIds())
    if (id.value >= 1000 && !ambiguous.count(id.value)) byValue.emplace(id.value, id.name);
  std::regex number(R"re((^|[^\w.])(\d{4,5})(?![\w.]))re");
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(kRoot / "vel")) {
    const fs::path& p = e.path();
    if (!e.is_regular_file() || (p.extension() != ".h" && p.extension() != ".cpp") || p == kHeader) continue;
    std::istringstream lines(ReadText(p));
    std::string line;
    for (int n = 1; std::getline(lines, line); ++n)
      for (auto it = std::sregex_iterator(line.begin(), line.end(), number); it != std::sregex_iterator(); ++it)
        if (auto named = byValue.find(static_cast<unsigned>(std::stoul((*it)[2]))); named != byValue.end())
          found.push_back(fs::relative(p, kRoot).string() + ":" + std::to_string(n) + ": " + named->second);
  }
  std::string list;
  for (const std::string& f : found) list += f + "\n";
  EXPECT_TRUE(found.empty()) << list;
}

}  // namespace
