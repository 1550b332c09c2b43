#include "qzlib/parse_error.h"

ParseError::ParseError(int code, bool showLine) : code_(code), showLine_(showLine), text_(ParseErrorText(code)) {}

const char* ParseErrorText(int code) {
  // The table of texts arrives with the description languages that own the
  // codes; until then every code is one without a text.
  (void)code;
  return "";
}
