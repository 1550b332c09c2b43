// The range validator with the program's own error box.
#include "wl/rangevalidatorrus.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/window.h"

namespace wl {

namespace {

constexpr uint32_t kTextRangeMessage = 13081;  // "%d".."%d": minimum, maximum
constexpr uint32_t kTextRangeCaption = 12580;

// `format` filled with the two bounds into `out` (cut to its size). The
// format comes from a caller or a language pack: one whose directives are
// anything but up to two plain integers is shown as it stands, never given
// to printf.
void FillRange(const char* format, long minimum, long maximum, char* out, size_t size) {
  std::string signature;
  if (!FormatSignature(format, signature) || (signature != "" && signature != "d" && signature != "d d")) {
    std::snprintf(out, size, "%s", format);
    return;
  }
  std::snprintf(out, size, format, static_cast<int>(minimum), static_cast<int>(maximum));
}

}  // namespace

TRangeValidatorRus::TRangeValidatorRus(long minimum, long maximum, const char* message)
    : TRangeValidator(minimum, maximum) {
  if (message) std::strncpy(message_, message, kMessageSize - 1);
}

void TRangeValidatorRus::Error(TWindow* owner) {
  MessageBeep(MB_OK);
  RegisterResourceFormat(kTextRangeMessage, "d d");
  const char* format = message_[0] ? message_ : ResourceText(kTextRangeMessage).narrow;
  char text[kMessageSize];
  FillRange(format, GetMin(), GetMax(), text, sizeof text);
  MessageBox(owner ? owner->GetHandle() : kNoHandle, text, ResourceText(kTextRangeCaption).narrow,
             MB_OK | MB_ICONERROR | MB_TOPMOST);
}

}  // namespace wl
