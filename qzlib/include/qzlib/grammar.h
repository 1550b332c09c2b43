#pragma once
// The word and quoted-string grammar of command lines and lists.
//
// The text is split into words first: blanks separate words, a double-quoted
// part may hold blanks, and the quotes themselves are dropped. Each word is
// then an option ("/" or "-", a name, and optionally ":" or "=" with a
// value; a word beginning "--" is no option) or a plain word.
//
// Option names are matched without regard to case: they are converted to
// one case (lower or upper, as the constructor says). Option values and
// plain words keep their case: they carry paths, and file names on Linux are
// case-sensitive.
//
// On Linux every absolute path begins with "/". A caller that names the
// options it knows gets every other word beginning with "/" as a plain word:
// such a word is an option only when the text up to its first ":" or "="
// (or the whole word after the "/") is one of those names, in any case.
// Without the list, a word beginning with "/" whose name runs into another
// "/" is a plain word.
#include <map>
#include <string>
#include <vector>

class CommandLineArgs {
 public:
  enum CaseMode { kKeepCase = 0, kLowerCase = 1, kUpperCase = 2 };

  // Option names in lower case when `lowerNames` is set, else as written.
  CommandLineArgs(const char* text, bool lowerNames);
  // Option names in upper case.
  explicit CommandLineArgs(const char* text);
  // Either case, and only the named options may begin with "/".
  CommandLineArgs(const char* text, CaseMode nameCase, std::vector<std::string> slashOptions);

  // Fills the three lists from the text (a null or empty text leaves them
  // empty). What the grammar cannot read goes to Rest: from the first word
  // that cannot be split to the end of the text, or else the first word that
  // is neither an option nor a plain word (the words after it are then not
  // examined).
  void SplitQuotedWords(const char* text);

  std::vector<std::string> Words;
  // One entry per name, ordered byte by byte; the last occurrence wins; an
  // option without a value maps to "".
  std::map<std::string, std::string> Options;
  std::string Rest;

 private:
  bool SlashWordIsPath(const std::string& word) const;

  CaseMode nameCase_;
  std::vector<std::string> slashOptions_;  // empty: the rule of "/" in a name
};
