/*
 * Cuts short texts with Tokenizer and compares the current token, its offsets and the error code
 * left behind. A tokenizer holds a text, a set of characters skipped before a token and a set that
 * ends one. Its first token is ready after construction, and later calls move on from there, so
 * the order of calls within a test matters.
 */
#include "qzlib/tokenizer.h"

#include <gtest/gtest.h>

#include <vector>

#include "qzlib/parse_error.h"

namespace {

// Takes the current token before calling Next, so the first one is not lost; afterwards the
// tokenizer stands one token past the last one returned.
std::vector<std::string> Tokens(Tokenizer& t, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i, t.Next()) out.push_back(t.Token());
  return out;
}

}  // namespace

TEST(Tokenizer, EndCharactersInARowGiveEmptyTokens) {
  Tokenizer t("a,,b", "", ",");
  EXPECT_EQ(Tokens(t, 5), (std::vector<std::string>{"a", "", "b", "", ""}));
  // The text is used up after "b", so further tokens are empty and both offsets stay at its
  // length, 4.
  EXPECT_EQ(t.TokenStart(), 4);
  EXPECT_EQ(t.TokenEnd(), 4);

  // Skipped end characters do not.
  Tokenizer s("  x  y ", " ", " ");
  EXPECT_EQ(Tokens(s, 3), (std::vector<std::string>{"x", "y", ""}));
}

TEST(Tokenizer, SetsCanChangeInTheMiddleOfALine) {
  Tokenizer t("name {1, 2} tail", " \t", "{");
  EXPECT_EQ(t.Token(), "name ");
  t.NextWith(" ", ",}");
  EXPECT_EQ(t.Token(), "1");
  t.Next();
  EXPECT_EQ(t.Token(), "2");
  t.NextWith(" ", " ");
  EXPECT_EQ(t.Token(), "tail");
}

TEST(Tokenizer, NumbersAreReadInChains) {
  uint32_t a = 0, b = 0;
  Tokenizer t("3-17", " \t\n", "-");
  t.ToULong(a).ToULong(b);
  EXPECT_EQ(a, 3u);
  EXPECT_EQ(b, 17u);
  EXPECT_EQ(t.Error(), 0);

  // 0x1F is 16 + 15 = 31 and 017 is octal, 8 + 7 = 15. Reading stops at the first character that
  // does not fit, -1 wraps without an error, and a value past 32 bits is held at the maximum with
  // error 34.
  struct Case {
    const char* text;
    uint32_t value;
    int error;
  } cases[] = {
      {"12abc", 12, 0},          {"0x1F", 31, 0},          {"017", 15, 0},
      {"4294967295", 4294967295u, 0}, {"4294967296", 4294967295u, 34}, {"99999999999999999999999", 4294967295u, 34},
      {"-1", 4294967295u, 0},    {"abc", 0, 0},            {" +5", 5, 0},
  };
  for (const Case& c : cases) {
    uint32_t v = 123;
    Tokenizer n(c.text, "", ",");
    n.ToULong(v);
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(n.Error(), c.error) << c.text;
  }

  // An empty token leaves the output alone; the error stays until the text
  // is replaced or extended.
  uint32_t v = 7;
  Tokenizer e("", "", ",");
  e.ToULong(v);
  EXPECT_EQ(v, 7u);
  EXPECT_EQ(e.Error(), 34);
  e.Reset(0, nullptr, nullptr);
  EXPECT_EQ(e.Error(), 34);
  e.Append("5");
  EXPECT_EQ(e.Error(), 0);
  e.ToULong(v);
  EXPECT_EQ(v, 5u);
}

TEST(Tokenizer, TokenTests) {
  Tokenizer t("ABC", "", " ");
  EXPECT_TRUE(t.TokenIs("AB", 2));
  // The token cut to the limit is compared with the whole argument: "AB" is not "ABC".
  EXPECT_FALSE(t.TokenIs("ABC", 2));
  EXPECT_TRUE(t.TokenIs("ABC", 5));
  EXPECT_TRUE(t.TokenIs("ABC"));
  EXPECT_FALSE(t.TokenIs("abc"));
  EXPECT_FALSE(t.IsNumber());
  // The result is the earliest position in the token, whatever the order of the set: B at 1 comes
  // before C at 2.
  EXPECT_EQ(t.FindAny("CB"), 1);
  EXPECT_EQ(t.FindAny("x"), -1);

  Tokenizer n("0123 ", "", " ");
  EXPECT_TRUE(n.IsNumber());
  Tokenizer same("0123", "", "");
  EXPECT_TRUE(Tokenizer::TokensEqual(n, same));
  n.Next();
  EXPECT_FALSE(n.IsNumber()) << "an empty token is no number";
}

TEST(Tokenizer, EnclosedTextAndItsErrors) {
  Tokenizer t("  {x, y} z", " \t\n", " ");
  // Only the braces bound this token; the blank in the end set does not cut it.
  t.Enclosed("{}", 17);
  EXPECT_EQ(t.Token(), "x, y");
  t.NextWith(" ", " ");
  EXPECT_EQ(t.Token(), "z");

  for (const char* text : {"{x, y", "x}", ""}) {
    Tokenizer bad(text, " ", " ");
    try {
      bad.Enclosed("{}", 17);
      ADD_FAILURE() << "no error for " << text;
    } catch (const ParseError& e) {
      EXPECT_EQ(e.code, 17);
      EXPECT_TRUE(e.showLine);
    }
  }
}

TEST(Tokenizer, AssignAppendAndReset) {
  Tokenizer t("a b", " ", " ");
  t.Next();
  EXPECT_EQ(t.Token(), "b");
  t.Append(" c");
  EXPECT_EQ(t.Token(), "a") << "reading starts again at the beginning";
  EXPECT_EQ(Tokens(t, 3), (std::vector<std::string>{"a", "b", "c"}));

  // Null sets keep the old ones in Assign; Reset empties them.
  t.Assign("p q", nullptr, nullptr);
  EXPECT_EQ(t.Token(), "p");
  // With no end characters the token runs to the end of the text, blank included.
  EXPECT_EQ(t.Reset(0, nullptr, nullptr), 3);
  EXPECT_EQ(t.Token(), "p q");
  EXPECT_EQ(t.Reset(99, " ", " "), 3) << "an offset past the end reads the empty end";

  Tokenizer none(nullptr, nullptr, nullptr);
  EXPECT_EQ(none.Token(), "");
  EXPECT_EQ(none.Next(), 0);
}
