// The check every outside XML text passes before the parser sees it: a text
// it accepts must parse no deeper than it allowed.
#include <tinyxml.h>

#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "platform/xml_input.h"

namespace {
constexpr int kDepth = 16;  // small, so that the fuzzer reaches it
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz_support::Text(data, size);
  if (!plat::CheckXmlInput(text, kDepth)) return 0;
  TiXmlDocument doc;
  doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (doc.Error()) return 0;
  std::vector<std::pair<const TiXmlNode*, int>> stack{{&doc, 0}};
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    FUZZ_CHECK(depth <= kDepth);
    for (const TiXmlNode* c = node->FirstChild(); c; c = c->NextSibling())
      if (c->ToElement()) stack.emplace_back(c, depth + 1);
  }
  return 0;
}
