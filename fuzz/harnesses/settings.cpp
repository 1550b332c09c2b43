// The main settings file: the whole-file check, then, on a file that passes
// it, the reads and a write of the settings layer.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "qzlib/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes = fuzz_support::Text(data, size);
  // A file with findings stops the program at its first read, by design:
  // only the check itself is run on it.
  if (!SettingsFileFindings(bytes).empty()) return 0;

  const auto dir = fuzz_support::FreshFolder("settings");
  const auto file = dir / "vel.ini";
  fuzz_support::WriteInput(file, data, size);
  FUZZ_CHECK(ProfileSetFile(file.c_str()));

  for (const std::string& section : ProfileListNames(nullptr)) {
    for (const std::string& key : ProfileListNames(section.c_str())) {
      char small[4], path[64];
      ProfileReadString(section.c_str(), key.c_str(), "", small, sizeof small);
      ProfileReadBool(section.c_str(), key.c_str(), false);
      ProfileReadInt(section.c_str(), key.c_str(), 3);
      ProfileReadPath(section.c_str(), key.c_str(), "", path, sizeof path, true);
      ProfileReadList(section.c_str(), key.c_str());
      ProfileHasValue(section.c_str(), key.c_str());
    }
  }
  if (ProfileWriteString("fuzz", "probe", "v")) {
    char value[8];
    ProfileReadString("fuzz", "probe", "", value, sizeof value);
    FUZZ_CHECK(std::string(value) == "v");
  }
  return 0;
}
