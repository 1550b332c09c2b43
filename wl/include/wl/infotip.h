#pragma once
// Three small controls: a borderless top-most tip that follows the mouse
// and shows one line of text; a validator of a one-digit class index with
// a fixed set of allowed values; a combo box filled from a fixed range of
// the language's texts (the services of the railway's organisation).
#include <string>

#include "wl/dc.h"
#include "wl/dialog.h"
#include "wl/validator.h"

namespace wl {

class TInfoTip : public TWindow {
 public:
  TInfoTip(TWindow* parent, TModule* module = nullptr);
  ~TInfoTip() override;
  const std::string& Text() const { return text_; }
  void Paint(TDC& dc, bool erase, TRect& rect) override;

 private:
  friend void SetTipText(TInfoTip* tip, const char* format, ...);
  std::string text_;
  TFont font_;
};

// Sets the tip's text, formatted into at most 1023 characters (a longer
// result is cut); an empty result or the text shown already changes
// nothing. Otherwise the tip takes the size of the text with 3 pixels
// around it, without moving, and is painted at once.
void SetTipText(TInfoTip* tip, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Places the tip at a screen point; when it would then pass the right or
// bottom edge of the desktop's work area it goes above and left of the
// point instead.
void MoveWindowWithinDesktop(TInfoTip* tip, const TPoint& point);

// A class index of out-of-gauge: 8, or below 4 for kind 1 and below 7 for
// kinds 2 and 3. Any other kind given is taken as 1.
class TNegabValidator : public TValidator {
 public:
  explicit TNegabValidator(int kind);
  int Kind() const { return kind_; }
  bool IsValid(const char* text) const override;
  // A beep and an error box owned by the edit naming the allowed values.
  void Error(TWindow* owner) override;

 private:
  int kind_;
};

// A combo box of the organisation's services: the texts 7107, 7110 and 7108
// first, then (unless only those three are wanted) the other texts of 7101
// to 7120 in ascending order; each item's data is its text's id.
class TOrgListComboBox : public TComboBox {
 public:
  TOrgListComboBox(TWindow* parent, int resourceId, unsigned textLimit, bool threeOnly, TModule* module = nullptr);
  void SetupWindow() override;
  // Selects the item whose data is `value`, else the first item.
  void SelectByData(intptr_t value);

 private:
  bool threeOnly_;
};

}  // namespace wl
