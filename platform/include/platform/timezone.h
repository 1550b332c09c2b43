#pragma once
// The process's time zone (the TZ variable), as the program sets it from its
// settings, for example "RUS0": a POSIX TZ text meaning zone name "RUS",
// offset 0, so local time equals UTC.
//
// Call these at start-up, before other threads run: changing the environment
// while another thread reads it (getenv, localtime, mktime) is a data race in
// the C library.
#include <string>
#include <string_view>

namespace plat {

struct SavedTimeZone {
  bool wasSet = false;  // TZ was in the environment
  std::string value;    // its value then
};

// Sets TZ to `name` and calls tzset. Returns what TZ was before.
SavedTimeZone SetProcessTimeZone(std::string_view name);

// Puts TZ back as `saved` says (unsets it when it was not set) and calls tzset.
void RestoreProcessTimeZone(const SavedTimeZone& saved);

}  // namespace plat
