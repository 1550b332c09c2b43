/*
 * Checks how CommandLineArgs splits a command line into options with values, plain words and a
 * rest that it could not use. The table cases compare all three results, so text that ends up in
 * the wrong one shows. The second argument sets how option names are folded: true gives lower
 * case, false leaves them alone and the default gives upper case. An optional list of known names
 * narrows what a slash may begin.
 */
#include "qzlib/grammar.h"

#include <gtest/gtest.h>

namespace {

using Options = std::map<std::string, std::string>;
using Words = std::vector<std::string>;

}  // namespace

TEST(CommandLineArgs, OptionNamesFoldValuesKeepTheirCase) {
  CommandLineArgs args("/I=\"/opt/x y/a.ini\" teacher", true);
  EXPECT_EQ(args.Options, (Options{{"i", "/opt/x y/a.ini"}}));
  EXPECT_EQ(args.Words, (Words{"teacher"}));
  EXPECT_EQ(args.Rest, "");

  CommandLineArgs upper("-Db=Host /mnc:/Data/Полигон.mnc Pupil");
  EXPECT_EQ(upper.Options, (Options{{"DB", "Host"}, {"MNC", "/Data/Полигон.mnc"}}));
  EXPECT_EQ(upper.Words, (Words{"Pupil"}));

  CommandLineArgs cyrillic("/Режим=Сервер", true);
  EXPECT_EQ(cyrillic.Options, (Options{{"режим", "Сервер"}}));
}

// A name given twice keeps its last value, so /db=a /db=b gives b. An unclosed quote, an empty
// pair of quotes and a prefix without a name end up in Rest, as the rows with a third result show.
TEST(CommandLineArgs, Grammar) {
  struct Case {
    const char* text;
    Options options;
    Words words;
    const char* rest;
  } cases[] = {
      {"-db=10.0.0.1 /AR:3", {{"db", "10.0.0.1"}, {"AR", "3"}}, {}, ""},
      {"--.mnc", {}, {"--.mnc"}, ""},
      {"/teacher /I=", {{"teacher", ""}, {"I", ""}}, {}, ""},
      {"/db=a /db=b", {{"db", "b"}}, {}, ""},
      {"/no-wait", {{"no", ""}}, {}, ""},  // the name stops where a prefix begins
      // Absolute paths are plain words, also beside options whose values are paths.
      {"/home/u/Polygon.mnc /I=/etc/vel/a.ini", {{"I", "/etc/vel/a.ini"}}, {"/home/u/Polygon.mnc"}, ""},
      {"/data/x /db:h", {{"db", "h"}}, {"/data/x"}, ""},
      {"  ab\t cd  ", {}, {"ab", "cd"}, ""},
      {"ab\"c d\"", {}, {"abc d"}, ""},
      {"\"/I=a b\" zz", {{"I", "a b"}}, {"zz"}, ""},
      {"ab\"c", {}, {"ab"}, "\"c"},
      {"ab \"\" cd", {}, {"ab"}, "\"\" cd"},
      {"x yy zz", {}, {}, "x"},
      {"ab \"\" cd x", {}, {"ab"}, "\"\" cd x"},
      {"a b \"\"", {}, {}, "\"\""},  // the one-letter words are dropped: the rest is already set
      {"/=x yy", {}, {}, "/=x"},
      {"- yy", {}, {}, "-"},
      {"/ yy", {}, {}, "/"},
      {"", {}, {}, ""},
  };
  for (const Case& c : cases) {
    CommandLineArgs args(c.text, false);
    EXPECT_EQ(args.Options, c.options) << c.text;
    EXPECT_EQ(args.Words, c.words) << c.text;
    EXPECT_EQ(args.Rest, c.rest) << c.text;
  }
  // A null text is accepted and gives three empty results.
  CommandLineArgs none(nullptr, false);
  EXPECT_TRUE(none.Words.empty() && none.Options.empty() && none.Rest.empty());
}

// Known names are compared whole and without regard to case: /Teacher matches teacher and comes
// out as TEACHER, while /dbx stays a word although db is known. The list binds the slash alone:
// -any is an option without being in it.
TEST(CommandLineArgs, OnlyKnownNamesMayBeginWithASlash) {
  const std::vector<std::string> known = {"teacher", "db", "I"};
  struct Case {
    const char* text;
    Options options;
    Words words;
    const char* rest;
  } cases[] = {
      {"/home/me/polygon.mnc /I=/home/me/a.ini", {{"I", "/home/me/a.ini"}}, {"/home/me/polygon.mnc"}, ""},
      // A path of one component reads like an option of another name.
      {"/polygon.mnc /i:x.ini", {{"I", "x.ini"}}, {"/polygon.mnc"}, ""},
      {"/Teacher /DB=10.0.0.1 /dbx", {{"TEACHER", ""}, {"DB", "10.0.0.1"}}, {"/dbx"}, ""},
      {"/db/x.mnc /teacher-x", {}, {"/db/x.mnc", "/teacher-x"}, ""},
      {"-any=1 /=x", {{"ANY", "1"}}, {"/=x"}, ""},  // the rule of "-" stays
      {"/ yy", {}, {}, "/"},
  };
  for (const Case& c : cases) {
    CommandLineArgs args(c.text, CommandLineArgs::kUpperCase, known);
    EXPECT_EQ(args.Options, c.options) << c.text;
    EXPECT_EQ(args.Words, c.words) << c.text;
    EXPECT_EQ(args.Rest, c.rest) << c.text;
  }
}
