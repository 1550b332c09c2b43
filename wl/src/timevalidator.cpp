// The validator of a time entry's hours and minutes.
#include "wl/timevalidator.h"

#include <cstdio>

#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/window.h"

namespace wl {

namespace {
constexpr uint32_t kTextFirstTimeName = 13254, kTextSecondTimeName = 13255;
constexpr uint32_t kTextTimeRefused = 12829;
constexpr uint32_t kTextHoursRange = 13256, kTextMinutesRange = 13257;
constexpr uint32_t kTextRangeUpTo = 13258;     // "%d": the maximum
constexpr uint32_t kTextTimeCaption = 13259;   // "%s": the field's name
constexpr size_t kBoxText = 256;

// `format` filled with one value of the kind `conversion` ("d" or "s"); a
// language text with other directives is shown as it stands, never handed
// to printf.
template <class T>
std::string Fill(const char* format, const char* conversion, T value) {
  std::string signature;
  char out[kBoxText];
  if (!FormatSignature(format, signature) || (signature != "" && signature != conversion))
    std::snprintf(out, sizeof out, "%s", format);
  else
    std::snprintf(out, sizeof out, format, value);
  return out;
}
}  // namespace

TTimeValidator::TTimeValidator(int kind, long minimum, long maximum) : TRangeValidator(minimum, maximum) {
  name_ = kind == kFirstTimeKind ? ResourceText(kTextFirstTimeName).narrow
          : kind == kSecondTimeKind ? ResourceText(kTextSecondTimeName).narrow
                                    : "???";
}

void TTimeValidator::Error(TWindow* owner) {
  RegisterResourceFormat(kTextRangeUpTo, "d");
  RegisterResourceFormat(kTextTimeCaption, "s");
  MessageBeep(0);
  std::string text = ResourceText(kTextTimeRefused).narrow;
  text += ResourceText(GetMax() == 23 ? kTextHoursRange : kTextMinutesRange).narrow;
  text += Fill(ResourceText(kTextRangeUpTo).narrow, "d", static_cast<int>(GetMax()));
  const std::string caption = Fill(ResourceText(kTextTimeCaption).narrow, "s", name_.c_str());
  MessageBox(owner ? owner->GetHandle() : kNoHandle, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR | MB_TOPMOST);
}

}  // namespace wl
