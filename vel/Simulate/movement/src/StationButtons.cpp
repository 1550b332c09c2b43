/*
 * Turns a button's text, a numeric code with an optional role part after ")", into a zero-based
 * station index, or -1 when no shown station matches.
 */
#include "movement/StationButtons.h"

#include <cstring>

#include "Se/StationIdentity.h"
#include "SharedSourceFiles/StationRoles.h"

int32_t StationIndexFromButtonText(const char* text) {
  if (text == nullptr) return -1;
  // At most nine digits: a code never overflows.
  int32_t code = 0;
  for (int digits = 0; *text >= '0' && *text <= '9' && digits < 9; ++text, ++digits) code = code * 10 + (*text - '0');
  const char* roles = std::strchr(text, ')');
  // Without a ")" the flags default to 1.
  const int32_t flags = roles != nullptr ? ParseStationRoles(roles + 1) : 1;
  const int32_t number = StationIndexByCodeAndFlags(code, flags);
  if (number == 0 || number > StationCount()) return -1;
  return IsStationShown(number) ? number - 1 : -1;
}
