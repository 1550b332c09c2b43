#pragma once
// The dispatcher's order templates: a 1251 text file of titles in a tree
// (the level is the count of leading "*") with, under a title, the text of
// its order between the lines "{" and "}". The format is in
// vel/Dspr/README.md.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wl {
class TWindow;
}

// The language pack's progress dialog of the loading.
inline constexpr unsigned kOrderTemplatesProgressDialogId = 22004;
// The deepest title: the root and nine levels below it.
inline constexpr int32_t kOrderTemplateMaxLevel = 9;

// One title of the tree, in file order. The item owns its text.
struct DsprTemplateItem {
  char title[300] = {};    // at most 298 characters, zero-padded
  int32_t textIndex = 0;   // 1-based number of its text block, 0: no text
  int32_t level = 0;       // 0 for the root
  std::string text;        // the order's text when textIndex is not 0

  bool HasText() const { return textIndex != 0; }
};

struct OrderTemplateError {
  uint32_t textId;  // kTextOrderTemplateBadLevel or kTextOrderTemplateBadTitle
  int32_t line;     // 1-based, as the line reader counts
};

// Parses the bytes of a template file. On a syntax error the items are
// dropped and `error` is set. `progress` (when given) hears the per mille of
// the bytes read after every line.
std::vector<DsprTemplateItem> ParseOrderTemplates(std::string_view bytes, std::optional<OrderTemplateError>& error,
                                                  const std::function<void(int)>& progress = {});

// Reads the file at `path` (1251 text, '\' read as '/') with the progress
// dialog over `owner`. A file that cannot be read or holds a syntax error
// is shown in a box and gives none.
std::optional<std::vector<DsprTemplateItem>> LoadOrderTemplates(wl::TWindow* owner, std::string_view path1251);
