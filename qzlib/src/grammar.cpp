#include "qzlib/grammar.h"

#include <boost/spirit/include/classic.hpp>
#include <cstring>
#include <utility>

#include "platform/codepage.h"

namespace sp = boost::spirit::classic;

namespace {

using Iter = const char*;

// Records the range a parser matched.
struct Capture {
  Iter* first;
  Iter* last;
  void operator()(Iter a, Iter b) const {
    *first = a;
    *last = b;
  }
};

// Records which alternative of a rule matched.
struct Mark {
  int* kind;
  int value;
  void operator()(Iter, Iter) const { *kind = value; }
};

// White space as the C library's isspace in the "C" locale.
const sp::chset<char>& Blank() {
  static const sp::chset<char> blank(" \t\n\v\f\r");
  return blank;
}

// Pass 1: the words of the text, quotes removed. Where no word can be read,
// `rest` gets the text from there to the end and the words stop.
std::vector<std::string> SplitWords(const char* text, std::string& rest) {
  std::vector<std::string> words;
  const Iter end = text + std::strlen(text);
  Iter tokenFirst = nullptr, tokenLast = nullptr;

  const auto quote = sp::ch_p('"');
  const auto quoted = +(sp::anychar_p - quote);
  const auto bare = +(sp::anychar_p - quote - Blank());
  const auto token = (quote >> quoted >> quote) | (bare >> quote >> quoted >> quote) | bare;
  const auto step = *Blank() >> token[Capture{&tokenFirst, &tokenLast}] >> *Blank();

  for (Iter pos = text; pos != end && *pos != '\0';) {
    sp::parse_info<Iter> info = sp::parse(pos, end, step);
    if (!info.hit) {
      rest.assign(pos, end);
      break;
    }
    std::string word;
    for (Iter c = tokenFirst; c != tokenLast; ++c)
      if (*c != '"') word += *c;
    words.push_back(std::move(word));
    pos = info.stop;
  }
  return words;
}

enum OptionKind { kNone = 0, kNameValue, kNameOnly, kPlainWord };

// Pass 2: one word as an option or a plain word.
OptionKind ReadOption(const std::string& word, std::string& name, std::string& value, bool knownNames) {
  // An absolute path such as /home/u/x.mnc begins with the option prefix, but
  // its "name" runs into a '/' before any separator: it is a plain word.
  if (!knownNames && word.size() > 1 && word[0] == '/') {
    size_t stop = word.find_first_of(":=/", 1);
    if (stop != std::string::npos && stop > 1 && word[stop] == '/') {
      value = word;
      return kPlainWord;
    }
  }
  const Iter first = word.data();
  const Iter last = first + word.size();
  Iter nameFirst = first, nameLast = first, valueFirst = first, valueLast = first;
  int kind = kNone;

  const auto prefix = sp::ch_p('/') | (sp::ch_p('-') >> ~sp::eps_p(sp::ch_p('-')));
  const auto separator = sp::chset_p(":=");
  const auto nameP = (+(sp::anychar_p - (separator | prefix)))[Capture{&nameFirst, &nameLast}];
  const auto valueP = (+sp::anychar_p)[Capture{&valueFirst, &valueLast}];
  const auto option = (prefix >> nameP >> separator >> valueP)[Mark{&kind, kNameValue}] |
                      (prefix >> nameP)[Mark{&kind, kNameOnly}] |
                      ((sp::anychar_p - prefix) >> +sp::anychar_p)[Capture{&valueFirst, &valueLast}]
                                                                  [Mark{&kind, kPlainWord}];
  if (!sp::parse(first, last, option).hit) return kNone;
  name.assign(nameFirst, nameLast);
  if (kind == kNameOnly) value.clear();
  else value.assign(valueFirst, valueLast);
  return static_cast<OptionKind>(kind);
}

}  // namespace

CommandLineArgs::CommandLineArgs(const char* text, bool lowerNames) : nameCase_(lowerNames ? kLowerCase : kKeepCase) {
  SplitQuotedWords(text);
}

CommandLineArgs::CommandLineArgs(const char* text) : nameCase_(kUpperCase) { SplitQuotedWords(text); }

CommandLineArgs::CommandLineArgs(const char* text, CaseMode nameCase, std::vector<std::string> slashOptions)
    : nameCase_(nameCase), slashOptions_(std::move(slashOptions)) {
  SplitQuotedWords(text);
}

bool CommandLineArgs::SlashWordIsPath(const std::string& word) const {
  if (slashOptions_.empty() || word.size() < 2 || word[0] != '/') return false;
  const std::string name = word.substr(1, word.find_first_of(":=", 1) - 1);
  for (const std::string& known : slashOptions_)
    if (plat::EqualNoCase1251(name, known)) return false;
  return true;
}

void CommandLineArgs::SplitQuotedWords(const char* text) {
  Words.clear();
  Options.clear();
  Rest.clear();
  if (text == nullptr || *text == '\0') return;
  for (const std::string& word : SplitWords(text, Rest)) {
    if (SlashWordIsPath(word)) {
      Words.push_back(word);
      continue;
    }
    std::string name, value;
    switch (ReadOption(word, name, value, !slashOptions_.empty())) {
      case kNameValue:
      case kNameOnly:
        if (nameCase_ == kLowerCase) name = plat::Lower1251(name);
        if (nameCase_ == kUpperCase) name = plat::Upper1251(name);
        Options[name] = value;
        break;
      case kPlainWord:
        Words.push_back(value);
        break;
      case kNone:
        if (!Rest.empty()) break;  // already cut: drop the word, look at the next
        Rest = word;
        return;
    }
  }
}
