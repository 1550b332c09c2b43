/*
 * Switches the time zone of the whole process through TZ, returning the previous state for a later
 * restore.
 */
#include "platform/timezone.h"

#include <cstdlib>
#include <ctime>

namespace plat {

SavedTimeZone SetProcessTimeZone(std::string_view name) {
  SavedTimeZone saved;
  // Unset differs from empty: restoring must then remove the variable.
  if (const char* old = std::getenv("TZ")) {
    saved.wasSet = true;
    saved.value = old;
  }
  ::setenv("TZ", std::string(name).c_str(), 1);
  ::tzset();
  return saved;
}

void RestoreProcessTimeZone(const SavedTimeZone& saved) {
  if (saved.wasSet)
    ::setenv("TZ", saved.value.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

}  // namespace plat
