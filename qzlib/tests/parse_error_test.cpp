/*
 * Checks how a parse error is looked up, filled, copied and turned into a message. The table gives
 * a text for a code, the four forms build a ParseError from it, and ParseErrorAtLine joins the
 * source name, the line, the detail and the text. The source name is state shared by the whole
 * program, so tests that set it must put back the empty name.
 */
#include "qzlib/parse_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test names its own source and leaves the name empty behind it.
class ParseErrorMessage : public ::testing::Test {
 protected:
  void SetUp() override { SetParseSourceName("f.qzm"); }
  void TearDown() override { SetParseSourceName(""); }
};

// The five ranges written out apart from the table, 64 + 5 + 24 + 5 + 31 = 129 codes, so that a
// text that is lost or placed at a wrong code shows up.
bool InTable(int32_t code) {
  return (code >= 1 && code <= 64) || (code >= 100 && code <= 104) || (code >= 500 && code <= 523) ||
         (code >= 700 && code <= 704) || (code >= 800 && code <= 830);
}

}  // namespace

TEST(ParseErrorTable, TextsStandAtTheirCodesWithTheirBlanks) {
  // The first four codes lie just outside a range or below zero and must give an empty text. In
  // the others the blanks at the ends count, because the message is put together without adding
  // any.
  struct Case {
    int32_t code;
    const char* text;
  } const cases[] = {
      {0, ""},
      {65, ""},
      {831, ""},
      {-1, ""},
      {1, "Не открыть исходный файл "},
      {2, " Не было заголовка неисправности"},
      {20, " Действия службы отсутствуют "},
      {48, "Команда \"старт\" на начало движения должна быть первой в поведении ПЕ"},
      {64, "Нарушена закрывающая скобка заменяемого выражения"},
      {104, "Неверное восстановление id неисправности из файла."},
      {509, "Ошибка в строке "},
      {523, "Указано не используемое в программе имя фразы."},
      {700, "Строка не входит в число допустимых фраз"},
      {704, "Принятая фраза превысила ее описание на ЯРС."},
      {811, "Недопустимая подача. Допустимо: \"любая\",\"вагоны\",\"локомотив\""},
      {830, "Участок примыкания ПНП со стрелкой"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseErrorText(c.code, true).text, c.text) << c.code;
    // The bare table lookup must agree with the text that the filled form carries.
    EXPECT_STREQ(ParseErrorTableText(c.code), c.text) << c.code;
  }
}

TEST(ParseErrorTable, EveryCodeOfTheFiveRangesHasATextAndNoOtherCodeHas) {
  for (int32_t code = -5; code <= 1000; ++code)
    EXPECT_EQ(ParseErrorTableText(code)[0] != '\0', InTable(code)) << code;
}

TEST(ParseErrorForms, EachFormFillsItsFields) {
  // The default object: code 0, nothing to say, and showLine already on.
  const ParseError none;
  EXPECT_EQ(none.code, 0);
  EXPECT_EQ(none.line, 0);
  EXPECT_TRUE(none.text.empty() && none.lineText.empty() && none.detail.empty());
  EXPECT_TRUE(none.showLine);

  const ParseError coded = ParseErrorText(5, false);
  EXPECT_EQ(coded.code, 5);
  EXPECT_EQ(coded.text, " Неверный формат строки");
  EXPECT_FALSE(coded.showLine);
  EXPECT_EQ(coded.line, 0);

  const ParseError at = ParseErrorTextAt(9, 12);
  EXPECT_EQ(at.code, 9);
  EXPECT_EQ(at.line, 12);
  EXPECT_TRUE(at.showLine);
  EXPECT_EQ(at.text, " Такого объекта нет на станции");

  const ParseError withText = ParseErrorWithText(100, "pos 7", false);
  EXPECT_EQ(withText.text, "Содержимое файла разрушено");
  EXPECT_EQ(withText.detail, "pos 7");
  EXPECT_FALSE(withText.showLine);

  // The code is 1, yet its table text is not filled in: the given words stand in detail and are
  // all that the message will show.
  const ParseError fromText = ParseErrorFromText("abc");
  EXPECT_EQ(fromText.code, 1);
  EXPECT_TRUE(fromText.text.empty());
  EXPECT_EQ(fromText.detail, "abc");
  EXPECT_TRUE(fromText.showLine);
}

TEST(ParseErrorForms, AssignmentKeepsTheDestinationsLineTextCopyDoesNot) {
  // Every field differs from the target's below, so each one shows whether the assignment took it
  // over.
  ParseError source = ParseErrorWithText(7, "w", false);
  source.line = 3;
  source.lineText = "source line";

  const ParseError copy = source;
  EXPECT_EQ(copy.lineText, "source line");

  ParseError target = ParseErrorText(2, true);
  target.lineText = "target line";
  // Takes code, line, detail, text and showLine, but leaves lineText as it was. The copy made
  // above by construction does carry it.
  target = source;
  EXPECT_EQ(target.lineText, "target line");
  EXPECT_EQ(target.code, 7);
  EXPECT_EQ(target.line, 3);
  EXPECT_EQ(target.detail, "w");
  EXPECT_EQ(target.text, source.text);
  EXPECT_FALSE(target.showLine);

  ParseError moved = ParseErrorText(8, true);
  moved.lineText = "kept";
  // Assigning from a temporary must keep lineText too.
  moved = ParseErrorTextAt(9, 4);
  EXPECT_EQ(moved.lineText, "kept");
  EXPECT_EQ(moved.code, 9);
}

TEST_F(ParseErrorMessage, IsBuiltFromTheShownPartsInOrder) {
  ParseError at = ParseErrorTextAt(2, 5);
  at.lineText = "X";
  ParseError lineZero = ParseErrorText(2, true);
  lineZero.lineText = "X";
  ParseError hidden = ParseErrorTextAt(2, 5);
  hidden.lineText = "X";
  hidden.showLine = false;
  // Here lineText is empty, so the blank behind the line number and the one that opens " error:
  // '12a'" stand together. The table text comes last, on its own line.
  ParseError detailed = ParseErrorWithText(8, "12a", true);
  detailed.line = 2;
  struct Case {
    const char* what;
    ParseError error;
    std::string message;
  } const cases[] = {
      {"line and its text", at, "\"f.qzm\"\n\n Строка 5.\n X Не было заголовка неисправности"},
      {"line 0: no number, the text still", lineZero, "\"f.qzm\"\nX Не было заголовка неисправности"},
      {"line part hidden", hidden, "\"f.qzm\"\n Не было заголовка неисправности"},
      {"detail after the line", detailed, "\"f.qzm\"\n\n Строка 2.\n  error: '12a'\n Неверный формат числа"},
      {"detail alone", ParseErrorFromText("abc"), "\"f.qzm\"\n error: 'abc'\n"},
      {"unknown code", ParseErrorText(65, false), "\"f.qzm\"\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseErrorAtLine(c.error), c.message) << c.what;
}

TEST_F(ParseErrorMessage, QuotesTheContextsFirstNameOnly) {
  const ParseError e = ParseErrorText(3, false);
  const std::vector<std::string> names = {"Стрелка 5", "alias"};
  // The name goes in quotes on a line of its own, and the table text follows it with the blank it
  // starts with.
  EXPECT_EQ(ParseErrorAtLine(e, &names), "\"f.qzm\"\n\n\"Стрелка 5\" Неисправность с таким именем уже есть");
  const std::vector<std::string> unnamed = {""};
  const std::vector<std::string> empty;
  // An empty first name and an empty list must both give the same message as no list at all,
  // without an empty pair of quotes.
  EXPECT_EQ(ParseErrorAtLine(e, &unnamed), ParseErrorAtLine(e));
  EXPECT_EQ(ParseErrorAtLine(e, &empty), ParseErrorAtLine(e));
}

TEST(ParseSourceName, EmptyNameStillQuotedAndAScopeGivesTheNameBack) {
  SetParseSourceName("");
  EXPECT_EQ(ParseErrorAtLine(ParseErrorText(0, false)), "\"\"\n");
  SetParseSourceName("outer.qzm");
  // Leaves the scope by an exception, the way a parser does on an error. The outer name must come
  // back while the stack unwinds and not just at a normal end.
  try {
    const ParseSourceNameScope scope("inner.qzm");
    EXPECT_EQ(ParseErrorAtLine(ParseErrorText(0, false)), "\"inner.qzm\"\n");
    throw ParseErrorText(5, true);
  } catch (const ParseError& e) {
    EXPECT_EQ(e.code, 5);
  }
  EXPECT_EQ(ParseSourceName(), "outer.qzm");
  SetParseSourceName("");
}
