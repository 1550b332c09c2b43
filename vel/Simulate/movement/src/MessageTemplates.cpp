// The units' message templates and the model's two template procedures:
// the templates of the reference information (Lgk/MessageTemplates.h)
// expanded for a unit, and for an object name on a pupil's request.
#include <algorithm>
#include <cstring>
#include <string>

#include "Lgk/MessageTemplates.h"
#include "movement/CPe.h"
#include "movement/MessageBlocks.h"

namespace {

// The text copied into the caller's `size` bytes, cut and terminated; its
// length as written.
int32_t CopyOut(const std::string& text, int32_t size, char* out) {
  if (size <= 0 || out == nullptr) return 0;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(out, text.data(), n);
  out[n] = 0;
  return static_cast<int32_t>(n);
}

}  // namespace

std::string PeTemplateTextBlock(const CPe& unit, const char* templateName) {
  std::string text;
  if (!unit.Bound() || PeTemplateText(unit.address, templateName, text) == 0) return {};
  return text;
}

// Procedure 68: the template of a message for a unit (by number), expanded;
// with unit 0 the template as it stands.
int32_t rpcgetPeWagonInfo(int32_t number, const char* name, int32_t size, char* text) {
  if (size <= 0) return 0;
  CopyOut({}, size, text);
  std::string expanded;
  if (number != 0) {
    CPe unit;
    if (!unit.FindByNumber(number) || PeTemplateText(unit.address, name, expanded) == 0) return 0;
  } else if (!ReadMessageTemplate(name, expanded)) {
    return 0;
  }
  return CopyOut(expanded, size, text);
}

// Procedure 69: the template of a message for an object name, with the
// object's name in it and every other placeholder empty (time 0).
int32_t rpcgetWagonInfo(const char* object, const char* name, int32_t size, char* text) {
  if (size <= 0) return 0;
  CopyOut({}, size, text);
  std::string expanded;
  if (!ReadMessageTemplate(name, expanded)) return 0;
  TemplateFields::FromObjectName(object).Substitute(expanded);
  return CopyOut(expanded, size, text);
}
