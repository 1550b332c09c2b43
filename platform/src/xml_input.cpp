/*
 * Checks in one forward pass, building no tree, that a text is well-formed within a narrow form of
 * XML. Document takes an optional byte order mark and declaration, then comments, one root element
 * and more comments. The methods share the cursor pos_ and each moves it past what it accepts. A
 * failure stores its message and returns false up through the callers, and Run adds the byte
 * position where the scan stopped. Document types and processing instructions are refused.
 */
#include "platform/xml_input.h"

#include "platform/codepage.h"

#include <algorithm>
#include <vector>

namespace plat {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The parser's rule for names: a letter, '_' or any byte of a multi-byte
// character first; then also digits, '-', '.' and ':'.
bool IsNameStart(char ch) {
  const unsigned char c = static_cast<unsigned char>(ch);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

bool IsNameChar(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

// Good for one Run, since the cursor isn't rewound. It holds only a view, so the text must outlive
// it.
class Scanner {
 public:
  Scanner(std::string_view text, int maxDepth) : s_(text), maxDepth_(maxDepth) {}

  bool Run(std::string* why) {
    const bool ok = Document();
    if (!ok && why) *why = std::string(error_) + " at byte " + std::to_string(pos_);
    return ok;
  }

 private:
  bool Fail(const char* what) {
    error_ = what;
    return false;
  }
  // Near the end substr gives a shorter piece, which simply compares unequal. It throws if pos_ is
  // beyond the size, so the cursor may reach the end but not pass it.
  bool At(std::string_view lit) const { return s_.substr(pos_, lit.size()) == lit; }
  bool AtEnd() const { return pos_ >= s_.size(); }
  void SkipBlanks() {
    while (!AtEnd() && IsBlank(s_[pos_])) ++pos_;
  }
  // Moves past the first `close` from here; false when there is none.
  bool SkipPast(std::string_view close) {
    // On failure the cursor stays put, so the error points just after the opening mark and not at
    // the end of the text.
    const size_t at = s_.find(close, pos_);
    if (at == std::string_view::npos) return false;
    pos_ = at + close.size();
    return true;
  }

  bool Name(std::string_view& out) {
    const size_t from = pos_;
    if (AtEnd() || !IsNameStart(s_[pos_])) return false;
    while (!AtEnd() && IsNameChar(s_[pos_])) ++pos_;
    out = s_.substr(from, pos_ - from);
    return true;
  }

  // A reference after its '&' up to and including the ';'.
  bool Reference() {
    // The ';' is part of each literal, so "&ampx;" doesn't pass as "&amp;".
    for (std::string_view named : {"amp;", "lt;", "gt;", "quot;", "apos;"})
      if (At(named)) {
        pos_ += named.size();
        return true;
      }
    if (!At("#")) return Fail("'&' that starts no reference");
    ++pos_;
    const bool hex = At("x");
    if (hex) ++pos_;
    unsigned long value = 0;
    size_t digits = 0;
    for (; !AtEnd() && s_[pos_] != ';'; ++pos_, ++digits) {
      const char c = s_[pos_];
      int d = c >= '0' && c <= '9' ? c - '0' : -1;
      if (hex && d < 0 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      if (hex && d < 0 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      if (d < 0) return Fail("malformed character reference");
      // "#x41;" gives 4, then 4 * 16 + 1 = 65.
      value = value * (hex ? 16 : 10) + static_cast<unsigned long>(d);
      // Tested after each digit, so a long run of digits fails before the value can overflow.
      if (value > 0x10FFFF) return Fail("character reference out of range");
    }
    if (AtEnd() || digits == 0) return Fail("malformed character reference");
    ++pos_;
    // Zero and the surrogate range D800 to DFFF stand for no character even when written as
    // numbers.
    if (value == 0 || (value >= 0xD800 && value < 0xE000)) return Fail("character reference to no character");
    return true;
  }

  // A quoted value; `plain` allows only the characters of declaration values.
  bool QuotedValue(bool plain) {
    if (AtEnd() || (s_[pos_] != '"' && s_[pos_] != '\'')) return Fail("attribute value without quotes");
    const char quote = s_[pos_++];
    for (; !AtEnd() && s_[pos_] != quote;) {
      const char c = s_[pos_];
      // This also refuses '&', so a declaration value can't hold a reference.
      if (plain && !IsNameChar(c)) return Fail("unexpected character in the declaration");
      if (c == '<') return Fail("'<' in an attribute value");
      ++pos_;
      // The cursor is already past the '&', where Reference expects it.
      if (c == '&' && !Reference()) return false;
    }
    if (AtEnd()) return Fail("unterminated attribute value");
    ++pos_;
    return true;
  }

  // Attributes up to the tag's end; `selfClosing` tells whether it ended
  // in "/>". A declaration ends in "?>".
  bool Attributes(bool declaration, bool& selfClosing) {
    selfClosing = false;
    for (;;) {
      // Remembered to require a blank before each attribute: in a="1"b="2" nothing is skipped
      // before b, so the tag is malformed.
      const size_t before = pos_;
      SkipBlanks();
      if (declaration) {
        if (At("?>")) {
          pos_ += 2;
          return true;
        }
      } else if (At("/>")) {
        pos_ += 2;
        selfClosing = true;
        return true;
      } else if (At(">")) {
        ++pos_;
        return true;
      }
      std::string_view name;
      if (pos_ == before || !Name(name)) return Fail("malformed tag");
      SkipBlanks();
      if (!At("=")) return Fail("attribute without '='");
      ++pos_;
      SkipBlanks();
      if (!QuotedValue(declaration)) return false;
    }
  }

  // Comments and, inside the root, CDATA sections; false with the error
  // set when one is unterminated, false without it when none is here.
  bool Special(bool inside, bool& found) {
    found = true;
    if (At("<!--")) {
      // Steps over the whole opening first, so the dashes of "<!-->" can't also serve as its
      // close.
      pos_ += 4;
      return SkipPast("-->") || Fail("unterminated comment");
    }
    if (inside && At("<![CDATA[")) {
      pos_ += 9;
      return SkipPast("]]>") || Fail("unterminated CDATA section");
    }
    found = false;
    return true;
  }

  // Blanks and comments outside the root element.
  bool Misc() {
    for (;;) {
      SkipBlanks();
      bool found = false;
      if (!Special(false, found)) return false;
      if (!found) return true;
    }
  }

  bool Document() {
    // This check and the next cover the whole text before the cursor moves, so their errors report
    // byte 0.
    if (s_.find('\0') != std::string_view::npos) return Fail("NUL byte");
    // The byte-wise scan relies on this: in well-formed UTF-8 no byte of a multi-byte character
    // can look like '<' or '&'.
    if (!IsWellFormedUtf8(s_)) return Fail("not well-formed UTF-8");
    if (At("\xEF\xBB\xBF")) pos_ += 3;
    // The blank is required so that a longer name such as "<?xml-stylesheet" isn't taken for the
    // declaration.
    if (At("<?xml") && s_.size() > pos_ + 5 && IsBlank(s_[pos_ + 5])) {
      pos_ += 5;
      bool unused = false;
      if (!Attributes(true, unused)) return false;
    }
    if (!Misc()) return false;
    // Only looks ahead; Root reads this tag itself on its first pass.
    if (!At("<") || pos_ + 1 >= s_.size() || !IsNameStart(s_[pos_ + 1])) return Fail("no root element");
    if (!Root()) return false;
    if (!Misc()) return false;
    if (!AtEnd()) return Fail("text after the root element");
    return true;
  }

  // The root element and everything in it, without recursion.
  bool Root() {
    // Names of the elements still open, innermost last, as views into the text. For "<a><b/></a>"
    // a is pushed, b closes itself and is never pushed, and "</a>" empties the stack and ends the
    // loop.
    std::vector<std::string_view> open;
    do {
      if (AtEnd()) return Fail("unclosed element");
      const char c = s_[pos_];
      if (c == '&') {
        ++pos_;
        if (!Reference()) return false;
        continue;
      }
      if (c != '<') {
        // With no further markup the cursor goes to the end, and the next pass reports the
        // unclosed element.
        pos_ = std::min(s_.find_first_of("<&", pos_), s_.size());
        continue;
      }
      bool found = false;
      if (!Special(true, found)) return false;
      if (found) continue;
      std::string_view name;
      if (At("</")) {
        pos_ += 2;
        // The stack can't be empty here: the first pass reads a start tag, and later passes run
        // only while an element is open.
        if (!Name(name) || name != open.back()) return Fail("end tag that does not match");
        SkipBlanks();
        if (!At(">")) return Fail("malformed end tag");
        ++pos_;
        open.pop_back();
        continue;
      }
      ++pos_;
      if (!Name(name)) return Fail("'<' that starts no element");
      // Tested before the tag's end is known, so self-closing elements count too: with maxDepth_
      // 2, the c in "<a><b><c/>" is refused.
      if (static_cast<int>(open.size()) >= maxDepth_) return Fail("elements nested too deep");
      bool selfClosing = false;
      if (!Attributes(false, selfClosing)) return false;
      if (!selfClosing) open.push_back(name);
    } while (!open.empty());
    return true;
  }

  std::string_view s_;
  size_t pos_ = 0;
  int maxDepth_;
  const char* error_ = "";
};

}  // namespace

bool CheckXmlInput(std::string_view text, int maxDepth, std::string* why) {
  // On success `why` is left untouched; it may be null.
  return Scanner(text, maxDepth).Run(why);
}

}  // namespace plat
