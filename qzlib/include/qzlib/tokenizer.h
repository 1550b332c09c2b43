#pragma once
// The field splitter of settings values, description lines and messages.
//
// A tokenizer holds its own copy of a text, the current token and two sets of
// characters that the caller may change between tokens: the skip set
// (passed over before a token) and the end set (ends a token). Reading is
// strictly forward, one end character at a time: two end characters in a row
// that are not also skipped give an empty token between them, and at the end
// of the text every further Next gives an empty token.
//
// Not thread-safe: a tokenizer belongs to the reader that uses it.
#include <cstdint>
#include <string>
#include <string_view>

class Tokenizer {
 public:
  // A null text reads as an empty one; a null set is empty.
  explicit Tokenizer(const char* text = nullptr, const char* skip = nullptr, const char* end = nullptr);

  // Takes a new text and scans its first token. Clears the error. A null
  // set leaves that set as it was.
  void Assign(const char* text, const char* skip = nullptr, const char* end = nullptr);
  // Joins more text to the held one and scans again from the beginning with
  // the current sets. Clears the error. Null does nothing.
  void Append(const char* more);
  // Replaces both sets (null empties a set) and scans a token at `offset`.
  // Returns the token end. The error stays as it was.
  int Reset(int offset, const char* skip, const char* end);

  // Steps over the end character that stopped the token and scans the next
  // one; returns the new token end.
  int Next();
  int NextSkip(const char* skip);
  int NextWith(const char* skip, const char* end);

  std::string Token() const { return token_; }
  // Equal to `s`; with n not 0 and below the token's length, the token's
  // first n characters are compared with the whole of `s`. Case counts.
  bool TokenIs(std::string_view s, size_t n = 0) const;
  static bool TokensEqual(const Tokenizer& a, const Tokenizer& b) { return a.token_ == b.token_; }
  // Not empty and digits only.
  bool IsNumber() const;
  // Index in the token of its first character found in `set`, or -1.
  int FindAny(const char* set) const;

  // Reads the token as an unsigned 32-bit number (C rules with base 0:
  // leading blanks, a sign, "0x" hexadecimal, "0" octal; trailing characters
  // ignored), then moves to the next token. An empty token sets the error and
  // leaves `out` as it was; a number above 32 bits gives 4294967295 and sets
  // the error. Reads can be chained; the error stays until Assign or Append.
  Tokenizer& ToULong(uint32_t& out);

  // Makes the token the text between the two characters of `pair`, scanning
  // from the token's start past blanks, tabs and newlines. Throws
  // ParseErrorText(code, true) when the token does not begin with the opening
  // character or the closing one is missing. Leaves the skip set holding the
  // opening character and the end set the closing one.
  void Enclosed(const char* pair, int code);

  int Error() const { return error_; }
  int TokenStart() const { return start_; }
  int TokenEnd() const { return end_; }

  static constexpr int kRangeError = 34;

 private:
  void Scan(int from);

  std::string text_;
  std::string token_;
  std::string skip_;
  std::string endSet_;
  int start_ = 0;
  int end_ = 0;
  int error_ = 0;
};
