/*
 * Checks the table of field names and the loader that turns template text into trees of messages,
 * fields and blocks. Most loader tests go through Load, which splits a text into lines, builds the
 * templates and turns a thrown ParseError into a code and line to compare. The last test goes
 * through a real file instead, because the error box also names the path. Names in the templates
 * must be spelled as the table has them, letter for letter, including the mix of Latin and
 * Cyrillic letters that look alike.
 */
#include <gtest/gtest.h>

#include <string>

#include "Asoup_lang/AsoupFields.h"
#include "Asoup_lang/AsoupTemplates.h"

namespace {

TEST(AsoupFieldNames, LookupsByNameAndCode) {
  // Codes run from 1 to the count without gaps, and 0 means no such name.
  EXPECT_EQ(AsoupFieldCount(), 115);
  // The table spells the train number with Latin o, e, p, a; written in
  // Cyrillic only it is another name.
  EXPECT_EQ(AsoupFieldCode("нoмep пoeздa"), 5);
  EXPECT_EQ(AsoupFieldCode("номер поезда"), 0);
  EXPECT_EQ(AsoupFieldCode(""), 0);
  // The cast gives the null a pointer type, so that the call is one with a C string.
  EXPECT_EQ(AsoupFieldCode(static_cast<const char*>(nullptr)), 0);
  EXPECT_EQ(AsoupFieldName(0), nullptr);
  EXPECT_EQ(AsoupFieldName(-1), nullptr);
  EXPECT_EQ(AsoupFieldName(116), nullptr);
  EXPECT_STREQ(AsoupFieldName(115), "Фразы");
  // The way there and back also shows that no two codes share a name, as the second of them would
  // return the first one's code or the other way round.
  for (int32_t code = 1; code <= AsoupFieldCount(); ++code) EXPECT_EQ(AsoupFieldCode(AsoupFieldName(code)), code);
}

// One template text and its outcome. The line matters only for an error, and templates counts what
// the list holds afterwards, also after an error.
struct LoaderCase {
  const char* what;
  std::string text;
  int32_t code;  // 0: loads
  int32_t line;
  size_t templates;
};

// The list is filled in place, so messages closed before the error stay in it: a second "(:7"
// fails with 505 but leaves the first, which is why that case expects one template.
AsoupTemplateList Load(const std::string& text, int32_t& code, int32_t& line) {
  AsoupTemplateList list;
  code = 0;
  line = 0;
  try {
    BuildAsoupTemplates(SplitAsoupTemplateLines(text), list);
  } catch (const ParseError& e) {
    code = e.code;
    line = e.line;
  }
  return list;
}

// The table's spelling with its Latin letters, inside the quotes a template needs around a value
// name.
const std::string kNumber = "\"нoмep пoeздa\"";

TEST(AsoupTemplateLoader, TableOfFiles) {
  const LoaderCase cases[] = {
      {"only comments", "// a file\n\n   // more\n", 0, 0, 0},
      {"empty message", "(:7\n:)\n", 0, 0, 1},
      {"blank inside opening token", "(: 1042\n:)\n", 509, 1, 0},
      {"duplicate type", "(:7\n:)\n(:7\n:)\n", 505, 3, 1},
      {"value before any message", kNumber + ",4\n", 501, 1, 0},
      {"trailing minus", "(:7\n" + kNumber + ",4-\n:)\n", 507, 2, 0},
      {"descending pair", "(:7\n" + kNumber + ",5-3\n:)\n", 508, 2, 0},
      {"two stars", "(:7\n" + kNumber + ",**4\n:)\n", 507, 2, 0},
      {"unclosed quote", "(:7\n\"нoмep пoeздa,4\n:)\n", 500, 2, 0},
      {"quoted name alone", "(:7\n" + kNumber + "\n:)\n", 509, 2, 0},
      {"unknown value name", "(:7\n\"нет такого\",4\n:)\n", 522, 2, 0},
      {"unknown block name", "(:7\n[нет\n]\n:)\n", 523, 2, 0},
      {"empty named block", "(:7\n[Ю1\n]\n:)\n", 0, 0, 1},
      {"empty compound", "(:7\n\"индeкc пoeздa\" (\n)\n:)\n", 521, 3, 0},
      {"empty repeated block", "(:7\n[\n]\n:)\n", 520, 3, 0},
      {"close with one blank and a word", "(:7\n\"индeкc пoeздa\" (\n" + kNumber + ",4\n) word\n:)\n", 509, 4, 0},
      {"close with two blanks and a word", "(:7\n\"индeкc пoeздa\" (\n" + kNumber + ",4\n)  word\n:)\n", 0, 0, 1},
      {"close compound at message level", "(:7\n)\n:)\n", 509, 2, 0},
      {"no close after a field", "(:7\n" + kNumber + ",4\n", 515, 1, 0},
      {"no close after the opening", "\n(:7\n\n", 517, 1, 0},
      // The reader cuts the comment line after 1023 characters; its rest is
      // a literal before any message.
      {"long line counts twice", "//" + std::string(1500, 'x') + "\n", 501, 2, 0},
      {"fourth line of a long-lined file", "(:7\n//" + std::string(1500, 'a') + "\n" + kNumber + ",4-\n:)\n", 507, 4,
       0},
  };
  for (const LoaderCase& c : cases) {
    int32_t code = 0, line = 0;
    const AsoupTemplateList list = Load(c.text, code, line);
    EXPECT_EQ(code, c.code) << c.what;
    if (c.code != 0) {
      EXPECT_EQ(line, c.line) << c.what;
    }
    EXPECT_EQ(list.size(), c.templates) << c.what;
  }
}

// First a name in the wrong spelling has to fail with 522; then a full message shows how each kind
// of element ends up in the tree.
TEST(AsoupTemplateLoader, BuildsTheTreeOfAMessage) {
  const std::string text =
      "(:1042 // train operations\n"
      "\"кoд cтaнции\",5\n"  // not a table name: Cyrillic spelling below
      ":)\n";
  int32_t code = 0, line = 0;
  Load(text, code, line);
  EXPECT_EQ(code, 522);

  const std::string good =
      "(:\n"
      "\"код станции\",*5\n"
      "\"индeкc пoeздa\" (\n"
      "  \"cтaнция фopмиpoвaния\",4\n"
      "  \"нoмep cocтaвa\",1-3\n"
      ")\n"
      "[\n"
      "  ДА\n"
      "]\n"
      "[Ю1\n"
      "  " + kNumber + ",4\n"
      "]\n"
      ":)\n";
  const AsoupTemplateList list = Load(good, code, line);
  // The checks below index into the list, so a failed load has to stop here; the message shows the
  // line.
  ASSERT_EQ(code, 0) << line;
  ASSERT_EQ(list.size(), 1u);
  const AsoupMessageTemplate& t = list[0];
  // "(:" with nothing after it is a valid opening, and its type is the empty text.
  EXPECT_EQ(t.type, "");
  // Four elements are written but only three are fields, as the named block goes to a list of its
  // own.
  ASSERT_EQ(t.fields.size(), 3u);
  EXPECT_EQ(t.fields[0].kind, kAsoupFixedValue);
  EXPECT_EQ(t.fields[0].maxLength, 5);
  EXPECT_EQ(t.fields[1].kind, kAsoupCompound);
  ASSERT_EQ(t.fields[1].children.size(), 2u);
  EXPECT_EQ(t.fields[1].children[1].minLength, 1);
  EXPECT_EQ(t.fields[1].children[1].maxLength, 3);
  EXPECT_EQ(t.fields[2].kind, kAsoupRepeatedBlock);
  // A repeated block has no name, so it holds its opening bracket.
  EXPECT_EQ(t.fields[2].name, "[");
  ASSERT_EQ(t.fields[2].children.size(), 1u);
  EXPECT_EQ(t.fields[2].children[0].kind, kAsoupLiteral);
  EXPECT_EQ(t.fields[2].children[0].name, "ДА");
  ASSERT_EQ(t.namedBlocks.size(), 1u);
  EXPECT_EQ(t.namedBlocks[0].name, "Ю1");
  // The answer is a pointer into the list itself, not to a copy, so it is good only as long as the
  // list is not changed.
  EXPECT_EQ(FindAsoupTemplate(list, ""), &list[0]);
  EXPECT_EQ(FindAsoupTemplate(list, "1042"), nullptr);
}

// A lone number sets both limits, blanks around the parts are allowed, and a number too large for
// int32_t becomes 2147483647.
TEST(AsoupTemplateLoader, FormatsAndSaturation) {
  struct {
    const char* format;
    int32_t code, min, max;
  } cases[] = {{"4", 0, 4, 4},     {" 1 - 2 ", 0, 1, 2}, {"4-", 507, 4, 4},  {"-4", 507, 0, 0},
               {"5-3", 508, 5, 3}, {"4x", 507, 0, 0},    {"1-2 3", 507, 1, 2}, {"99999999999", 0, 2147483647, 2147483647}};
  for (const auto& c : cases) {
    int32_t min = 0, max = 0;
    EXPECT_EQ(ParseAsoupFormat(c.format, min, max), c.code) << c.format;
    // The limits are compared only where both have been read: on success, and for the descending
    // pair, which is refused after reading 5 and 3. The values in the other rows are not looked
    // at.
    if (c.code == 0 || c.code == 508) {
      EXPECT_EQ(min, c.min) << c.format;
      EXPECT_EQ(max, c.max) << c.format;
    }
  }
}

TEST(AsoupTemplateLoader, ErrorBoxNamesTheFileLineAndText) {
  const std::string path = testing::TempDir() + "asoup_box.tpl";
  {
    // Binary mode keeps the line ends exactly as written.
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string text = "(:7\n\"нoмep пoeздa\",5-3 // descending\n:)\n";
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  AsoupTemplateList list;
  const AsoupTemplateLoad load = LoadAsoupTemplatesInto(list, path);
  EXPECT_TRUE(load.opened);
  EXPECT_EQ(load.errorCode, 508);
  // The line is shown without its comment but with the blank before it, and the quotes of the box
  // come on top of those in the text.
  EXPECT_EQ(load.box, std::string(ParseErrorTableText(508)) + "\n\"" + path + "\"\nСтрока номер 2\n\"\"нoмep пoeздa\",5-3 \"");
  std::remove(path.c_str());

  AsoupTemplateList none;
  // A file that cannot be opened is reported by opened alone, without a box.
  const AsoupTemplateLoad missing = LoadAsoupTemplatesInto(none, path + ".gone");
  EXPECT_FALSE(missing.opened);
  EXPECT_TRUE(missing.box.empty());
}

}  // namespace
