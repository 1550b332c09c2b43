#pragma once
// Validators of edit controls. An edit given a validator (TEdit::
// SetValidator) asks it twice: while the user types, each new text must
// pass IsValidInput or the keystroke is refused; and when the edit's
// dialog is about to close (OK), the whole text must pass IsValid, or the
// validator's Error reports it, the focus goes back to the edit and the
// dialog stays open. Texts are narrow, in the interface code page.

namespace wl {

class TWindow;

class TValidator {
 public:
  TValidator() = default;
  TValidator(const TValidator&) = delete;
  TValidator& operator=(const TValidator&) = delete;
  virtual ~TValidator();

  // Tells the user that the text was refused; `owner` is the edit (may be
  // none). The base tells nothing.
  virtual void Error(TWindow* owner);
  // A text that may still grow into a valid one (the text while typing).
  virtual bool IsValidInput(const char* text) const;
  // A complete text.
  virtual bool IsValid(const char* text) const;
  // IsValid, and Error with `owner` when it fails and an owner is given.
  bool Valid(const char* text, TWindow* owner = nullptr);
};

// Whole numbers from a minimum to a maximum: while typing only digits, a
// plus and (when the minimum is below 0) a minus are taken; a complete text
// is one number, without anything before or after it, within the range.
class TRangeValidator : public TValidator {
 public:
  TRangeValidator(long minimum, long maximum);
  long GetMin() const { return min_; }
  long GetMax() const { return max_; }
  void SetMin(long minimum) { min_ = minimum; }
  void SetMax(long maximum) { max_ = maximum; }

  bool IsValidInput(const char* text) const override;
  bool IsValid(const char* text) const override;

 private:
  long min_, max_;
};

}  // namespace wl
