#pragma once
// The validator of an hours or minutes field of a time entry: a number in
// its range, and a box that tells the range when the text is refused.
#include <string>

#include "wl/validator.h"

namespace wl {

class TTimeValidator : public TRangeValidator {
 public:
  // The kinds that name the field in the box: the first and the second time
  // of the train graph's time pane.
  static constexpr int kFirstTimeKind = 1025, kSecondTimeKind = 1026;

  TTimeValidator(int kind, long minimum, long maximum);
  // The field's name (language texts by kind, "???" for another kind).
  const std::string& FieldName() const { return name_; }
  // A short beep and a top-most error box owned by the edit.
  void Error(TWindow* owner) override;

 private:
  std::string name_;
};

}  // namespace wl
