// The link's address, tool tip, colour and opening.
#include "Dutyroll/LinkAddress.h"

#include "platform/codepage.h"
#include "platform/process.h"

#include <cstdio>

namespace dutyroll {

namespace {

bool StartsNoCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && plat::EqualNoCase1251(text.substr(0, start.size()), start);
}

// How long the opener may take to hand the address over; one that takes
// longer has started something and counts as done.
constexpr uint32_t kOpenerLimitMs = 30000;

}  // namespace

std::string LinkAddressOfText(std::string_view text) {
  if (StartsNoCase(text, "www.")) return "http://" + std::string(text);
  return std::string(text);
}

std::string LinkToolTip(std::string_view address, bool prefix) {
  if (prefix && StartsNoCase(address, "http://")) return "Go to " + std::string(address.substr(7));
  if (prefix && StartsNoCase(address, "mailto:")) return "E-mail " + std::string(address.substr(7));
  return std::string(address);
}

uint32_t LinkTextColour(bool hovering, bool visited) {
  // Hovering wins over visited.
  if (hovering) return kHoverColour;
  return visited ? kVisitedColour : kLinkColour;
}

// Results above 32 mean success, as with ShellExecute, and 33 stands for it here. Lower results
// carry a message for the user.
LinkOpening OpenLinkAddress(const std::string& address, const std::string& opener) {
  const auto failed = [](int result) { return LinkOpening{result, OpenLinkFailureText(result)}; };
  // The address is passed as an argument of its own, so spaces in it do not split it.
  const plat::StartedProcess started = plat::StartProcess({opener, address});
  if (!started) return failed(2);
  const plat::ProcessEnd end = plat::WaitProcess(started.pid, kOpenerLimitMs);
  if (end.state == plat::ProcessEnd::State::TimedOut) return {33, {}};
  // An opener that neither exited nor ran out of time has no exit code to translate, and is
  // reported as result 0.
  if (end.state != plat::ProcessEnd::State::Exited) return failed(0);
  switch (end.exitCode) {
    case 0: return {33, {}};
    case 2: return failed(2);
    // The opener's code 3 is translated to 31, no associated application; passing it on as 3 would
    // show the text for a missing path.
    case 3: return failed(31);
    default: {
      // Its own number, whatever the table would call it.
      char unknown[48];
      std::snprintf(unknown, sizeof unknown, "Unknown Error (%d) occurred.", end.exitCode);
      // Codes above 32 are negated so that they are not taken for success: 127 gives -127, while
      // the message still says 127. Code 5 stays 5 but gets the "Unknown Error" text, not the
      // table's entry.
      return {end.exitCode > 32 ? -end.exitCode : end.exitCode, std::string("Unable to open hyperlink:\n\n") + unknown};
    }
  }
}

// Results without an entry in the table are shown by number, for example "Unknown Error (7)
// occurred." The longest int still fits the 48 bytes.
std::string OpenLinkFailureText(int result) {
  const char* text = nullptr;
  switch (result) {
    case 0: text = "The operating system is out\nof memory or resources."; break;
    case 2: text = "The specified file was not found."; break;
    case 3: text = "The specified path was not found."; break;
    case 5: text = "The operating system denied\naccess to the specified file."; break;
    case 8: text = "There was not enough memory to complete the operation."; break;
    case 11: text = "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."; break;
    case 26: text = "A sharing violation occurred. "; break;
    case 27: text = "The filename association is\nincomplete or invalid."; break;
    case 28: text = "The DDE transaction could not\nbe completed because the request timed out."; break;
    case 29: text = "The DDE transaction failed."; break;
    case 30:
      text = "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.";
      break;
    case 31: text = "There is no application associated\nwith the given filename extension."; break;
    case 32: text = "The specified dynamic-link library was not found."; break;
    default: break;
  }
  std::string out = "Unable to open hyperlink:\n\n";
  if (text) return out + text;
  char unknown[48];
  std::snprintf(unknown, sizeof unknown, "Unknown Error (%d) occurred.", result);
  return out + unknown;
}

}  // namespace dutyroll
