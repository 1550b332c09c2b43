#pragma once
// A range validator whose error box speaks the program's language: a beep,
// then a top-most error box owned by the edit, captioned with language
// text 12580, whose text is the validator's message format filled with the
// minimum and the maximum (in that order), or language text 13081 filled
// the same way when it was given none. The text shown is at most 199
// characters.
#include "wl/validator.h"

namespace wl {

class TRangeValidatorRus : public TRangeValidator {
 public:
  // At most 199 characters of `message` are kept; none or an empty one
  // means the language text.
  TRangeValidatorRus(long minimum, long maximum, const char* message = nullptr);

  void Error(TWindow* owner) override;
  const char* Message() const { return message_; }

  static constexpr unsigned kMessageSize = 200;

 private:
  char message_[kMessageSize] = {};
};

}  // namespace wl
