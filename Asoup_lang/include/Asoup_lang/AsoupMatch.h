#pragma once
// Matching a text from outside against the templates: the text is cut into
// lines, messages are found by their opening token and each is read against
// the template of its type.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Asoup_lang/AsoupMessage.h"
#include "Asoup_lang/AsoupTemplates.h"

// One line of the text being read.
class AsoupTextLine {
 public:
  AsoupTextLine() = default;
  AsoupTextLine(std::string t, int32_t n) : text(std::move(t)), number(n) {}

  // Skips blanks, takes up to the first character of `end` (or the end).
  std::string NextToken(const std::string& end = " \t\n");
  // Skips blanks, takes the next n characters (fewer at the end).
  std::string TakeChars(int32_t n);
  // Whether the line goes on at the position with exactly `s`.
  bool StartsWith(std::string_view s) const;
  // Cuts the line at its first ":)"; answers whether it held one.
  bool CutAtClose();
  std::string PeekToken(const std::string& end = " \t\n") const;

  std::string text;
  int32_t position = 0;
  int32_t number = 0;
};

// A text's messages in text order, the cancelling ones kept apart. Built
// from a text with the templates; parses it whole while being built.
class AsoupMessageBatch {
 public:
  AsoupMessageBatch(std::string_view text, const AsoupTemplateList& templates);

  std::vector<AsoupTextLine> lines;
  size_t cursor = 0;
  std::vector<std::unique_ptr<AsoupMessage>> messages;
  std::vector<std::unique_ptr<AsoupMessage>> cancels;
  // A header that matched a template with fields that did not fit, for
  // the log: type, line, the first field that failed and its value.
  struct Rejected {
    std::string type;
    int32_t line = 0;
    int32_t code = 0;
    std::string value;
  };
  std::vector<Rejected> rejected;

 private:
  std::unique_ptr<AsoupMessage> BuildMessage(const AsoupMessageTemplate& t);
};
