#pragma once
// What the About box's link does with its address: the address taken from
// the link's text, its tool tip, its text colour, and opening it with the
// desktop's opener (xdg-open), whose answer maps to the link's result codes
// and texts.
#include <cstdint>
#include <string>
#include <string_view>

namespace dutyroll {

// The link's text as its address: a text beginning with "www." (no regard
// to case) gets "http://" before it.
std::string LinkAddressOfText(std::string_view text);

// "Go to " or "E-mail " before the rest of an "http://" or "mailto:"
// address (no regard to case) when `prefix` is on; else the address.
std::string LinkToolTip(std::string_view address, bool prefix = true);

// Colours as Windows values (red in the low byte).
inline constexpr uint32_t kLinkColour = 0x00EE0000;     // RGB(0, 0, 238)
inline constexpr uint32_t kVisitedColour = 0x008B1A55;  // RGB(85, 26, 139)
inline constexpr uint32_t kHoverColour = 0x000000FF;    // RGB(255, 0, 0)
uint32_t LinkTextColour(bool hovering, bool visited);

// Opens the address with `opener` (the program name looked up in PATH),
// the address as its one argument and no shell between. `result` follows
// the link's codes (above 32: opened); the opener's exit code 2 (no such
// file) gives 2, 3 (no program for it) gives 31, an opener that cannot be
// started 2; any other exit code is an unknown error of that number, and
// `failure` is the text shown for a failed opening.
struct LinkOpening {
  int result = 0;
  std::string failure;
  bool Opened() const { return result > 32; }
};
LinkOpening OpenLinkAddress(const std::string& address, const std::string& opener = "xdg-open");

// "Unable to open hyperlink:\n\n" and the text of a failed result.
std::string OpenLinkFailureText(int result);

}  // namespace dutyroll
