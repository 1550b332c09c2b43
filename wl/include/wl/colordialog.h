#pragma once
// The colour dialog and the list of the display's scalable font families.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "wl/types.h"

namespace wl {

enum : unsigned {
  CC_RGBINIT = 0x00000001,   // the dialog starts on the given colour
  CC_FULLOPEN = 0x00000002,  // the custom-colour part is shown at once
};

// The modal colour dialog with 16 custom colours; true and the chosen colour
// in `color` when the user confirms, false (the colour untouched) otherwise.
bool ChooseColorDialog(THandle owner, TColor& color, const std::array<TColor, 16>& custom, unsigned flags);

// The names of the font families the display can scale to any size (each
// once, in the toolkit's order; UTF-8).
std::vector<std::string> ScalableFontFamilies();

namespace testing {

// One colour dialog as it was asked for.
struct ColorDialogRecord {
  TColor color = 0;
  std::array<TColor, 16> custom{};
  unsigned flags = 0;
};
// A hook that sees each colour dialog before it is shown: a value answers it
// as chosen, none as cancelled, without showing it. None removes the hook.
void SetColorDialogHook(std::function<std::optional<TColor>(const ColorDialogRecord&)> hook);

}  // namespace testing
}  // namespace wl
