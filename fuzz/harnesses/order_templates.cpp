// Any bytes as an order-template file: either a syntax error on a line that
// exists, or items whose levels make a tree (the root first at level 0,
// each next at most one deeper, never below level 9) and whose text index
// is set exactly when they have a text.
#include <algorithm>
#include <cstring>
#include <optional>

#include "Dspr/OrderTemplates.h"
#include "fuzz_support.h"
#include "vel/CommandIds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::optional<OrderTemplateError> error;
  int last = 0;
  const auto items = ParseOrderTemplates(bytes, error, [&](int permille) {
    FUZZ_CHECK(permille >= last && permille <= 1000);
    last = permille;
  });
  if (error) {
    FUZZ_CHECK(items.empty());
    FUZZ_CHECK(error->textId == kTextOrderTemplateBadLevel || error->textId == kTextOrderTemplateBadTitle);
    FUZZ_CHECK(error->line >= 1 && size_t(error->line) <= size + 1);
    return 0;
  }
  int32_t previous = -1;
  int32_t lastText = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& item = items[i];
    FUZZ_CHECK(i == 0 ? item.level == 0 : item.level >= 1 && item.level <= previous + 1);
    FUZZ_CHECK(item.level <= kOrderTemplateMaxLevel);
    const size_t length = ::strnlen(item.title, sizeof item.title);
    FUZZ_CHECK(length >= 1 && length <= 298);
    FUZZ_CHECK(item.HasText() || item.text.empty());
    if (item.HasText()) {
      FUZZ_CHECK(item.textIndex > lastText);
      lastText = item.textIndex;
    }
    previous = item.level;
  }
  return 0;
}
