// The folders' layer table (LAYERS.md at the top of the tree) against the
// includes of the product sources: every include between folders points
// down or stays within its layer without a ring, every source file's folder
// has a row, every row's folder is there, and no header is defined twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/support.h"

namespace {

namespace fs = std::filesystem;

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

struct LayerRow {
  std::string path;  // a folder or one file, relative to the top, with '/'
  int layer = 0;
};

// The rows of the table: lines "| <layer> | `<path>` | ... |". Other lines
// (the text, the header and the separator of the table) are passed over.
std::vector<LayerRow> ReadLayerTable(const fs::path& file, std::vector<std::string>& faults) {
  std::vector<LayerRow> rows;
  std::ifstream in(file);
  if (!in) {
    faults.push_back("no layer table: " + file.string());
    return rows;
  }
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] != '|') continue;
    std::vector<std::string> cells;
    std::stringstream split(line.substr(1));
    std::string cell;
    while (std::getline(split, cell, '|')) cells.push_back(Trim(cell));
    if (cells.size() < 2 || cells[0].empty() ||
        !std::all_of(cells[0].begin(), cells[0].end(), [](unsigned char c) { return std::isdigit(c); }))
      continue;
    std::string path = cells[1];
    path.erase(std::remove(path.begin(), path.end(), '`'), path.end());
    while (!path.empty() && path.back() == '/') path.pop_back();
    if (path.empty()) {
      faults.push_back("a row without a folder: " + line);
      continue;
    }
    rows.push_back({path, std::stoi(cells[0])});
  }
  if (rows.empty()) faults.push_back("no rows in the layer table " + file.string());
  return rows;
}

bool IsSourceFile(const fs::path& path) {
  const auto ext = path.extension().string();
  return ext == ".cpp" || ext == ".cc" || ext == ".h" || ext == ".hpp";
}

// Test code may reach any layer: the tests' folders and the top folders of
// the fuzz harnesses, the benchmarks and the tests' support are no product
// sources. Hidden folders and build folders (they hold a CMakeCache.txt)
// are not sources at all.
bool SkipFolder(const fs::path& folder, const fs::path& relative) {
  const auto name = folder.filename().string();
  if (name.empty() || name[0] == '.' || name == "tests") return true;
  if (fs::exists(folder / "CMakeCache.txt")) return true;
  static const std::set<std::string> kTopFoldersOfTests = {"fuzz", "bench", "testsupport", "dbtest"};
  return std::distance(relative.begin(), relative.end()) == 1 && kTopFoldersOfTests.count(name) > 0;
}

std::vector<std::string> ProductSources(const fs::path& root) {
  std::vector<std::string> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const auto relative = fs::relative(it->path(), root);
    if (it->is_directory()) {
      if (SkipFolder(it->path(), relative)) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && IsSourceFile(it->path())) files.push_back(relative.generic_string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The row that covers a file: the longest row path that is the file itself
// or one of its folders; -1 without one.
int RowOf(const std::vector<LayerRow>& rows, const std::string& file) {
  int best = -1;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const auto& path = rows[i].path;
    const bool covers = file == path || (file.size() > path.size() && file.compare(0, path.size(), path) == 0 &&
                                         file[path.size()] == '/');
    if (covers && (best < 0 || path.size() > rows[best].path.size())) best = i;
  }
  return best;
}

// A quoted include with a folder in it ("Net/NetModel.h"), not a path of
// its own ("../src/x.h"); empty otherwise.
std::string FolderInclude(const std::string& line) {
  static const std::regex kInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::smatch match;
  if (!std::regex_search(line, match, kInclude)) return {};
  const std::string text = match[1];
  if (text.find('/') == std::string::npos || text[0] == '.' || text[0] == '/') return {};
  return text;
}

struct Include {
  std::string where;  // file:line "text"
};

// Everything wrong with the tree at `root` against its LAYERS.md, one text
// per fault, in a stable order.
std::vector<std::string> FolderLayerFaults(const fs::path& root) {
  std::vector<std::string> faults;
  const auto rows = ReadLayerTable(root / "LAYERS.md", faults);
  std::set<std::string> listed;
  for (const auto& row : rows) {
    if (!listed.insert(row.path).second) faults.push_back("a folder listed twice: " + row.path);
    if (!fs::exists(root / row.path)) faults.push_back("a row whose folder is gone: " + row.path);
  }

  const auto files = ProductSources(root);
  std::map<std::string, int> rowOfFile;
  std::set<std::string> unlisted;
  for (const auto& file : files) {
    const int row = RowOf(rows, file);
    if (row < 0)
      unlisted.insert(fs::path(file).parent_path().generic_string());
    else
      rowOfFile[file] = row;
  }
  for (const auto& folder : unlisted) faults.push_back("an unlisted folder: " + (folder.empty() ? "." : folder));

  // The header an include names is the one under an "include" folder: the
  // front door of the library that defines it.
  std::map<std::string, std::vector<std::string>> definers;
  for (const auto& file : files) {
    const auto at = file.find("/include/");
    if (at != std::string::npos && fs::path(file).extension() != ".cpp")
      definers[file.substr(at + 9)].push_back(file);
  }
  for (const auto& [text, where] : definers)
    if (where.size() > 1) faults.push_back("a header defined twice: " + text + " in " + where[0] + " and " + where[1]);

  std::map<std::pair<int, int>, std::vector<Include>> between;  // rows: includer, definer
  for (const auto& file : files) {
    const auto from = rowOfFile.find(file);
    if (from == rowOfFile.end()) continue;
    std::ifstream in(root / file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      const auto text = FolderInclude(line);
      if (text.empty()) continue;
      const auto definer = definers.find(text);
      if (definer == definers.end()) continue;  // not ours (or not a front door's)
      const auto to = rowOfFile.find(definer->second[0]);
      if (to == rowOfFile.end() || to->second == from->second) continue;
      between[{from->second, to->second}].push_back({file + ":" + std::to_string(number) + " \"" + text + "\""});
    }
  }

  auto describe = [&](int from, int to) {
    const auto& includes = between.at({from, to});
    std::string text = rows[from].path + " includes " + rows[to].path + " (" + includes[0].where;
    if (includes.size() > 1) text += " and " + std::to_string(includes.size() - 1) + " more";
    return text + ")";
  };
  std::map<int, std::set<int>> sameLayer;
  for (const auto& [pair, includes] : between) {
    const auto [from, to] = pair;
    if (rows[to].layer > rows[from].layer)
      faults.push_back("an upward include: layer " + std::to_string(rows[from].layer) + " " + describe(from, to) +
                       ", of layer " + std::to_string(rows[to].layer));
    else if (rows[to].layer == rows[from].layer)
      sameLayer[from].insert(to);
  }

  // Rings within a layer: the strongly connected parts of the includes
  // between folders of one layer (Tarjan's algorithm).
  std::map<int, int> index, low;
  std::vector<int> stack;
  std::set<int> onStack;
  int next = 0;
  std::function<void(int)> visit = [&](int v) {
    index[v] = low[v] = next++;
    stack.push_back(v);
    onStack.insert(v);
    for (int w : sameLayer[v]) {
      if (!index.count(w)) {
        visit(w);
        low[v] = std::min(low[v], low[w]);
      } else if (onStack.count(w)) {
        low[v] = std::min(low[v], index[w]);
      }
    }
    if (low[v] != index[v]) return;
    std::vector<int> part;
    int w;
    do {
      w = stack.back();
      stack.pop_back();
      onStack.erase(w);
      part.push_back(w);
    } while (w != v);
    if (part.size() < 2) return;
    std::sort(part.begin(), part.end(), [&](int a, int b) { return rows[a].path < rows[b].path; });
    std::string text = "a ring within layer " + std::to_string(rows[v].layer) + ":";
    for (int a : part)
      for (int b : part)
        if (sameLayer[a].count(b)) text += " " + describe(a, b) + ";";
    faults.push_back(text);
  };
  for (int v = 0; v < static_cast<int>(rows.size()); ++v)
    if (!index.count(v)) visit(v);
  return faults;
}

std::string Listed(const std::vector<std::string>& faults) {
  std::string text;
  for (const auto& fault : faults) text += "\n  " + fault;
  return text;
}

TEST(FolderLayers, NoFolderIncludesAFolderAboveIt) {
  const auto faults = FolderLayerFaults(VEL_SOURCE_ROOT);
  EXPECT_TRUE(faults.empty()) << "LAYERS.md against the includes of " << VEL_SOURCE_ROOT << ":" << Listed(faults);
}

// Small trees, each with one kind of fault (or none), and the faults the
// check must find in them: no more, no fewer. Each tree has the folders of
// every row (a README each, and the one file row) unless a case leaves one
// out.
struct TreeCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // path, content
  std::vector<std::string> expected;                       // a part of each fault's text
  std::string without;                                     // a row's path the tree does not have
};

const char* const kTable =
    "# Layers\n\n| layer | folder | what |\n|---|---|---|\n"
    "| 1 | `base` | the bottom |\n| 1 | `util` | beside it |\n| 2 | `top` | above |\n| 2 | `app/main.cpp` | one file |\n";

const std::vector<TreeCase> kTreeCases = {
    {"DownwardAndSideIncludesPass",
     {{"base/include/base/a.h", "#pragma once\n"},
      {"util/include/util/u.h", "#include \"base/a.h\"\n"},
      {"top/src/t.cpp", "#include \"base/a.h\"\n#include \"util/u.h\"\n#include \"ext/lib.h\"\n#include <base/a.h>\n"},
      {"app/main.cpp", "#include \"top/t.h\"\n"},
      {"top/include/top/t.h", "#include \"base/a.h\"\n"}},
     {},
     ""},
    {"AnUpwardIncludeFails",
     {{"base/include/base/a.h", "#pragma once\n"},
      {"base/src/a.cpp", "#include \"base/a.h\"\n\n  #  include \"top/t.h\"\n"},
      {"top/include/top/t.h", "#pragma once\n"}},
     {"an upward include: layer 1 base includes top (base/src/a.cpp:3 \"top/t.h\"), of layer 2"},
     ""},
    {"ARingWithinALayerFails",
     {{"base/include/base/a.h", "#include \"util/u.h\"\n"},
      {"util/include/util/u.h", "#pragma once\n"},
      {"util/src/u.cpp", "#include \"base/a.h\"\n"},
      {"top/src/t.cpp", "#include \"base/a.h\"\n"}},
     {"a ring within layer 1: base includes util (base/include/base/a.h:1 \"util/u.h\"); util includes base"},
     ""},
    {"ASourceOutsideEveryRowFails",
     {{"base/include/base/a.h", "#pragma once\n"},
      {"other/x.cpp", "#include \"base/a.h\"\n"},
      {"app/extra.cpp", "\n"}},
     {"an unlisted folder: other", "an unlisted folder: app"},
     ""},
    {"AHeaderDefinedTwiceFails",
     {{"base/include/common/x.h", "#pragma once\n"},
      {"util/include/common/x.h", "#pragma once\n"},
      {"top/t.cpp", "#include \"common/x.h\"\n"}},
     {"a header defined twice: common/x.h in base/include/common/x.h and util/include/common/x.h"},
     ""},
    {"ARowWhoseFolderIsGoneFails", {{"base/a.cpp", "\n"}}, {"a row whose folder is gone: util"}, "util"},
    {"TestsAndBuildFoldersAreNotRead",
     {{"base/include/base/a.h", "#pragma once\n"},
      {"base/tests/a_test.cpp", "#include \"top/t.h\"\n"},
      {"fuzz/harness.cpp", "#include \"top/t.h\"\n"},
      {"build/CMakeCache.txt", "\n"},
      {"build/gen/include/top/t.h", "#pragma once\n"},
      {"top/include/top/t.h", "#pragma once\n"}},
     {},
     ""},
};

class FolderLayersOfATree : public testing::TestWithParam<TreeCase> {};

TEST_P(FolderLayersOfATree, FindsItsFaults) {
  const auto& tree = GetParam();
  testsupport::TempFolder folder("vel-layers");
  folder.Write("LAYERS.md", kTable);
  for (const char* row : {"base/README.md", "util/README.md", "top/README.md", "app/main.cpp"})
    if (tree.without.empty() || std::string(row).rfind(tree.without + "/", 0) != 0) folder.Write(row, "\n");
  for (const auto& [path, content] : tree.files) folder.Write(path, content);
  const auto faults = FolderLayerFaults(folder.path());
  EXPECT_EQ(faults.size(), tree.expected.size()) << Listed(faults);
  for (const auto& part : tree.expected)
    EXPECT_TRUE(std::any_of(faults.begin(), faults.end(),
                            [&](const std::string& fault) { return fault.find(part) != std::string::npos; }))
        << "no fault with \"" << part << "\" among:" << Listed(faults);
}

INSTANTIATE_TEST_SUITE_P(Trees, FolderLayersOfATree, testing::ValuesIn(kTreeCases),
                         [](const testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.name); });

}  // namespace
