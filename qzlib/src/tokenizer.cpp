/*
 * Walks its own copy of a text, one token at a time. Scan does the work: from a given offset it
 * passes characters of the skip set, collects up to a character of the end set, and leaves the
 * result in start_, end_ and token_. Reset and the Next variants only choose the offset and the
 * sets, and the sets stay in force until replaced. ToULong records failure in error_, which Assign
 * and Append clear.
 */
#include "qzlib/tokenizer.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "qzlib/parse_error.h"

namespace {

bool InSet(const std::string& set, char c) { return c != '\0' && set.find(c) != std::string::npos; }

// The C library's strtoul with base 0 as on a 32-bit unsigned long: a minus
// sign negates modulo 2^32, anything above 32 bits is a range error.
uint32_t ParseULong32(const char* text, bool* overflow) {
  *overflow = false;
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // strtoull would accept blanks and a second sign here; the C rules do not.
  if (std::isspace(static_cast<unsigned char>(*p)) || *p == '+' || *p == '-') return 0;
  errno = 0;
  // Base 0 reads "0x10" as 16 and "010" as 8. "-1" arrives here as "1" and is returned as
  // 4294967295.
  unsigned long long magnitude = std::strtoull(p, nullptr, 0);
  if (errno == ERANGE || magnitude > 0xFFFFFFFFull) {
    *overflow = true;
    return 0xFFFFFFFFu;
  }
  uint32_t value = static_cast<uint32_t>(magnitude);
  return negative ? static_cast<uint32_t>(0u - value) : value;
}

}  // namespace

Tokenizer::Tokenizer(const char* text, const char* skip, const char* end) { Assign(text, skip, end); }

void Tokenizer::Assign(const char* text, const char* skip, const char* end) {
  error_ = 0;
  start_ = end_ = 0;
  text_ = text ? text : "";
  // A null set keeps the previous one here, whereas Reset, NextSkip and NextWith turn null into an
  // empty set.
  if (skip) skip_ = skip;
  if (end) endSet_ = end;
  Scan(0);
}

void Tokenizer::Append(const char* more) {
  if (more == nullptr) return;
  text_ += more;
  error_ = 0;
  // Scanning restarts at offset 0, so the first token is current again however far Next had got.
  Scan(0);
}

int Tokenizer::Reset(int offset, const char* skip, const char* end) {
  skip_ = skip ? skip : "";
  endSet_ = end ? end : "";
  Scan(offset);
  return end_;
}

void Tokenizer::Scan(int from) {
  const int length = static_cast<int>(text_.size());
  int p = from < 0 ? 0 : (from > length ? length : from);
  while (p < length && InSet(skip_, text_[p])) ++p;
  int q = p;
  while (q < length && text_[q] != '\0' && !InSet(endSet_, text_[q])) ++q;
  start_ = p;
  end_ = q;
  token_.assign(text_, static_cast<size_t>(p), static_cast<size_t>(q - p));
}

int Tokenizer::Next() {
  int p = end_;
  // Steps over a single end character: with end set "," and an empty skip set, "a,,b" yields "a",
  // "" and "b".
  if (p < static_cast<int>(text_.size()) && text_[p] != '\0') ++p;
  Scan(p);
  return end_;
}

int Tokenizer::NextSkip(const char* skip) {
  skip_ = skip ? skip : "";
  return Next();
}

int Tokenizer::NextWith(const char* skip, const char* end) {
  skip_ = skip ? skip : "";
  endSet_ = end ? end : "";
  return Next();
}

bool Tokenizer::TokenIs(std::string_view s, size_t n) const {
  // Only a token longer than n is cut: "objdraw" with n = 3 equals "obj" but not "objd".
  if (n != 0 && n < token_.size()) return std::string_view(token_).substr(0, n) == s;
  return token_ == s;
}

bool Tokenizer::IsNumber() const {
  return !token_.empty() && token_.find_first_not_of("1234567890") == std::string::npos;
}

int Tokenizer::FindAny(const char* set) const {
  if (set == nullptr || *set == '\0') return -1;
  size_t at = token_.find_first_of(set);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

Tokenizer& Tokenizer::ToULong(uint32_t& out) {
  if (token_.empty()) {
    // An empty token leaves out unchanged, while an overflow stores 0xFFFFFFFF; both still move on
    // to the next token.
    error_ = kRangeError;
  } else {
    bool overflow = false;
    out = ParseULong32(token_.c_str(), &overflow);
    if (overflow) error_ = kRangeError;
  }
  Next();
  return *this;
}

void Tokenizer::Enclosed(const char* pair, int code) {
  const char open = pair[0];
  const char close = pair[0] ? pair[1] : '\0';
  // This pass keeps the opening character so that it can be checked: "(abc)" gives "(abc" with
  // end_ on ")". The last Reset then skips it, leaving "abc" and the pair as the current sets.
  Reset(start_, " \t\n", std::string(1, close).c_str());
  const bool closed = end_ < static_cast<int>(text_.size()) && close != '\0' && text_[end_] == close;
  if (token_.empty() || token_[0] != open || !closed) throw ParseErrorText(code, true);
  Reset(start_, std::string(1, open).c_str(), std::string(1, close).c_str());
}
