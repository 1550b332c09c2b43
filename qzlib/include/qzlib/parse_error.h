#pragma once
// The error of the description languages (fault templates and lesson
// faults, the fault files, the message templates, the freight-point and
// cargo descriptions, the layout and channel descriptions): a code of the
// languages' one table of errors with its text, the line at which the
// reading stopped and up to two further texts. A plain value, thrown and
// caught by value or by reference; the reader that catches it where a
// whole reading ends shows the text that ParseErrorAtLine builds.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class ParseError {
 public:
  // Code 0, line 0, every text empty, the line part shown.
  ParseError() = default;
  ParseError(const ParseError&) = default;
  ParseError(ParseError&&) = default;
  // Takes every field but `lineText`: a reader that has already echoed the
  // line it is on keeps it when a later error of that line replaces the
  // first.
  ParseError& operator=(const ParseError& other);
  ParseError& operator=(ParseError&& other);

  // The table text of `code`; empty when the code has none or the error
  // was built from a detail text alone.
  std::string text;
  // The table's key; 1 for an error built from a detail text alone.
  int32_t code = 0;
  // The line at which the reading stopped, counted from 1; 0 when unknown.
  int32_t line = 0;
  // The line's text as the reader chose to echo it.
  std::string lineText;
  // A free detail: a keyword, a value, a file position.
  std::string detail;
  // Whether the message shows the line part.
  bool showLine = true;
};

// The table text of `code`; "" for a code the table does not have.
const char* ParseErrorTableText(int32_t code);

// The error of a code, with its table text.
ParseError ParseErrorText(int32_t code, bool showLine = true);
// The error of a code at a line; the line part is shown.
ParseError ParseErrorTextAt(int32_t code, int32_t line);
// The error of a code with a detail text.
ParseError ParseErrorWithText(int32_t code, std::string detail, bool showLine = true);
// An error of a detail text alone: code 1, no table text.
ParseError ParseErrorFromText(std::string detail);

// The name of the source being read, quoted at the head of every message;
// empty at start. The translators set it before a reading and clear it
// after. GUI thread, like the readings.
void SetParseSourceName(std::string name);
const std::string& ParseSourceName();

// Names the source for a reading and gives the name before back at its end,
// also when the reading ends by an error.
class ParseSourceNameScope {
 public:
  explicit ParseSourceNameScope(std::string name) : before_(ParseSourceName()) { SetParseSourceName(std::move(name)); }
  ~ParseSourceNameScope() { SetParseSourceName(std::move(before_)); }
  ParseSourceNameScope(const ParseSourceNameScope&) = delete;
  ParseSourceNameScope& operator=(const ParseSourceNameScope&) = delete;

 private:
  std::string before_;
};

// The message of an error: the quoted source name; with a context (the
// names of the object being described, only the first counts) that name
// quoted on a line of its own; the line number (when known) and the line's
// text when the line part is shown; the detail; the code's text.
std::string ParseErrorAtLine(const ParseError& error, const std::vector<std::string>* context = nullptr);
