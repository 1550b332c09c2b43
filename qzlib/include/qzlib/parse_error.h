#pragma once
// The exception of the description languages (fault, freight-point, layout
// and channel descriptions): a code from the languages' table of errors and
// whether the reader should show the offending line with it.
#include <exception>
#include <string>

class ParseError : public std::exception {
 public:
  ParseError(int code, bool showLine);
  // With an additional text that explains the code's case (a bad value and
  // where it was read).
  ParseError(int code, bool showLine, std::string additional);

  int Code() const { return code_; }
  bool ShowLine() const { return showLine_; }
  // The number of the line being read, when the reader that catches the
  // error knows it (0 until set).
  int Line() const { return line_; }
  void SetLine(int line) { line_ = line; }
  // The code's text; empty for a code without one.
  const std::string& Text() const { return text_; }
  // The additional text; empty when none was given.
  const std::string& Additional() const { return additional_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  int code_;
  bool showLine_;
  int line_ = 0;
  std::string text_;
  std::string additional_;
};

// The text of an error code of the description languages; "" when unknown.
const char* ParseErrorText(int code);
