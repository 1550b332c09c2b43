// The layout table of README.md against the tree: every row names a folder
// that exists and has a README.md, every code folder of the checkout has a
// row, and every relative link of README.md and docs/*.md points at a file
// that exists. A code folder is one with sources of its own; its `src/` and
// `include/` folders count as its own, `tests/` folders and what lies below
// them are no code folders, hidden and build folders (those that hold a
// CMakeCache.txt) are not read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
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

// The folders of the rows of the table under "## Layout": lines
// "| `<folder>/` | ... |", the folder relative to the top.
std::vector<std::string> LayoutRows(const fs::path& readme) {
  std::vector<std::string> rows;
  std::ifstream in(readme);
  bool inLayout = false;
  for (std::string line; std::getline(in, line);) {
    line = Trim(line);
    if (line.rfind("## ", 0) == 0) inLayout = line == "## Layout";
    if (!inLayout || line.rfind("| `", 0) != 0) continue;
    const size_t end = line.find('`', 3);
    if (end == std::string::npos) continue;
    std::string folder = line.substr(3, end - 3);
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    rows.push_back(folder);
  }
  return rows;
}

bool IsSource(const fs::path& file) {
  const std::string ext = file.extension().string();
  return ext == ".cpp" || ext == ".cc" || ext == ".c" || ext == ".h" || ext == ".hpp";
}

// The code folders below `root`, relative to it with '/'.
std::set<std::string> CodeFolders(const fs::path& root) {
  std::set<std::string> folders;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& path = it->path();
    const std::string name = path.filename().string();
    if (it->is_directory()) {
      if (it->is_symlink() || name.rfind('.', 0) == 0 || name == "tests" || fs::exists(path / "CMakeCache.txt"))
        it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file() || !IsSource(path)) continue;
    std::string owner;
    for (const fs::path& part : fs::relative(path.parent_path(), root)) {
      if (part == "." || part == "src" || part == "include") break;
      owner += (owner.empty() ? "" : "/") + part.string();
    }
    folders.insert(owner.empty() ? "." : owner);
  }
  return folders;
}

// The relative links "[text](target)" of a Markdown file whose target is
// missing (an anchor after '#' aside; addresses with a scheme and links
// within the page are not files).
std::vector<std::string> DeadLinks(const fs::path& file) {
  std::vector<std::string> dead;
  const std::string text = testsupport::ReadFile(file);
  static const std::regex link(R"(\]\(([^)\s]+)\))");
  for (auto m = std::sregex_iterator(text.begin(), text.end(), link); m != std::sregex_iterator(); ++m) {
    std::string target = (*m)[1].str();
    if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0 || target[0] == '#') continue;
    target = target.substr(0, target.find('#'));
    if (!fs::exists(file.parent_path() / target)) dead.push_back(target);
  }
  return dead;
}

// Every fault of the tree at `root`, one line each, sorted.
std::vector<std::string> LayoutFaults(const fs::path& root) {
  std::vector<std::string> faults;
  const fs::path readme = root / "README.md";
  const std::vector<std::string> rows = LayoutRows(readme);
  if (rows.empty()) faults.push_back("no layout table in README.md");
  for (const std::string& row : rows) {
    if (!fs::is_directory(root / row))
      faults.push_back("row of a missing folder: " + row);
    else if (!fs::is_regular_file(root / row / "README.md"))
      faults.push_back("row of a folder without a README.md: " + row);
  }
  const std::set<std::string> listed(rows.begin(), rows.end());
  for (const std::string& folder : CodeFolders(root))
    if (folder != "." && !listed.count(folder)) faults.push_back("code folder without a row: " + folder);
  std::vector<fs::path> documents = {readme};
  if (fs::is_directory(root / "docs"))
    for (const auto& entry : fs::directory_iterator(root / "docs"))
      if (entry.path().extension() == ".md") documents.push_back(entry.path());
  for (const fs::path& document : documents)
    for (const std::string& target : DeadLinks(document))
      faults.push_back("dead link in " + fs::relative(document, root).string() + ": " + target);
  std::sort(faults.begin(), faults.end());
  return faults;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

TEST(ReadmeLayout, TheCheckoutsTableNamesEveryCodeFolderWithItsReadmeAndItsLinksLead) {
  const std::vector<std::string> faults = LayoutFaults(VEL_SOURCE_ROOT);
  EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// A made-up tree with one of each fault, and with what the check must pass
// over: a tests folder, a hidden folder, a build folder, a folder's src/ and
// include/, addresses and anchors.
TEST(ReadmeLayout, AMadeUpTreeShowsEachFaultAndNothingElse) {
  const testsupport::TempFolder tree("vel-readme-layout");
  const fs::path root = tree.path();
  auto file = [&](const std::string& path, const std::string& text = "x\n") {
    fs::create_directories((root / path).parent_path());
    testsupport::WriteFile(root / path, text);
  };
  file("README.md",
       "# made up\n\nSee [run](docs/run.md), [gone](docs/gone.md), [web](https://example.org/a.md), [top](#layout),\n"
       "[here](docs/run.md#the-summary).\n\n## Layout\n\n| folder | what |\n|---|---|\n"
       "| `lib/` | a library |\n| `gone/` | removed |\n| `bare/` | no readme |\n| `notes/` | no code, a readme |\n"
       "\n## Other\n\n| `elsewhere/` | not the layout table |\n");
  file("docs/run.md", "[up](../README.md) [lost](missing.md)\n");
  file("lib/README.md");
  file("lib/src/a.cpp");
  file("lib/include/lib/a.h");
  file("lib/tests/a_test.cpp");
  file("lib/inner/b.cpp");  // a folder of its own inside a listed one
  file("bare/c.h");
  file("notes/README.md");
  file("unlisted/main.cpp");
  file("testsonly/tests/t.cpp");
  file(".hidden/h.cpp");
  file("build-x/CMakeCache.txt");
  file("build-x/gen/g.cpp");
  file("top.cpp");  // the top folder's own sources need no row
  const std::vector<std::string> expected = {
      "code folder without a row: lib/inner",
      "code folder without a row: unlisted",
      "dead link in README.md: docs/gone.md",
      "dead link in docs/run.md: missing.md",
      "row of a folder without a README.md: bare",
      "row of a missing folder: gone",
  };
  EXPECT_EQ(LayoutFaults(root), expected) << Joined(LayoutFaults(root));
}

}  // namespace
