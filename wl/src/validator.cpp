// Validators of edit controls.
#include "wl/validator.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace wl {

TValidator::~TValidator() = default;

void TValidator::Error(TWindow*) {}

bool TValidator::IsValidInput(const char*) const { return true; }

bool TValidator::IsValid(const char*) const { return true; }

bool TValidator::Valid(const char* text, TWindow* owner) {
  if (IsValid(text ? text : "")) return true;
  if (owner) Error(owner);
  return false;
}

TRangeValidator::TRangeValidator(long minimum, long maximum) : min_(minimum), max_(maximum) {}

bool TRangeValidator::IsValidInput(const char* text) const {
  const char* allowed = min_ < 0 ? "0123456789+-" : "0123456789+";
  for (const char* p = text ? text : ""; *p; ++p)
    if (!std::strchr(allowed, *p)) return false;
  return true;
}

bool TRangeValidator::IsValid(const char* text) const {
  if (!text || !*text || !IsValidInput(text)) return false;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // A text too long for a number is out of every range, not its nearest end.
  if (errno == ERANGE || end == text || *end) return false;
  return value >= min_ && value <= max_;
}

}  // namespace wl
