#include "qzlib/parse_error.h"

#include <utility>

ParseError::ParseError(int code, bool showLine) : code_(code), showLine_(showLine), text_(ParseErrorText(code)) {}

ParseError::ParseError(int code, bool showLine, std::string additional)
    : ParseError(code, showLine) {
  additional_ = std::move(additional);
}

const char* ParseErrorText(int code) {
  // The rest of the table arrives with the description languages that own
  // the codes; until then those codes have no text.
  switch (code) {
    case 3: return " Неисправность с таким именем уже есть";
    case 100: return "Содержимое файла разрушено";
    default: return "";
  }
}
