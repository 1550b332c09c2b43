// The order templates: the tree's levels, the texts under the titles, the
// syntax errors with the line numbers the line reader counts, and the
// loading's boxes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Dspr/OrderTemplates.h"
#include "platform/codepage.h"
#include "testsupport/support.h"
#include "vel/CommandIds.h"
#include "wl/lang.h"
#include "wl/msgbox.h"
#include "wl/testing.h"

namespace {

// A comparable copy of a parsed item, with the title as a string so that tables of expected items
// are easy to write. A textIndex of 0 means no text; blocks are numbered from 1 in file order.
struct Item {
  std::string title;
  int32_t level;
  int32_t textIndex;
  std::string text;
  // Compares all four fields, so a member added later is compared too.
  bool operator==(const Item&) const = default;
};

// Lets gtest print the items when a comparison fails. It must stay in the namespace of Item, where
// gtest's lookup finds it.
std::ostream& operator<<(std::ostream& out, const Item& i) {
  return out << "{" << i.title << ", " << i.level << ", " << i.textIndex << ", \"" << i.text << "\"}";
}

// The error goes through unchanged, so a caller can tell a file without titles from a refused one:
// both give an empty list.
std::vector<Item> Parse(const std::string& file, std::optional<OrderTemplateError>& error) {
  std::vector<Item> out;
  for (const auto& i : ParseOrderTemplates(file, error)) out.push_back({i.title, i.level, i.textIndex, i.text});
  return out;
}

// The number of stars is the level. In a block a closing "!" becomes a line break and any other
// line end a space, so "x!" and "y" give "x\r\ny ". Leading stars and then spaces are dropped, but
// a star after spaces is kept. Levels may fall by any number of steps, though they rise only one
// at a time.
TEST(OrderTemplateParse, TitlesMakeTheTreeAndBlocksGiveTheirTitleItsText) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<Item> items;
  } cases[] = {
      {"a single title", "Приказы", {{"Приказы", 0, 0, ""}}},
      {"a text under A, B without",
       "Root\n*A\n{\nx!\ny\n}\n**B\n",
       {{"Root", 0, 0, ""}, {"A", 1, 1, "x\r\ny "}, {"B", 2, 0, ""}}},
      {"Windows line ends, stars then spaces before text dropped, blocks numbered",
       "Root\r\n* A\r\n{\r\n** one <поле ?>!\r\n  *kept\r\n}\r\n*B\r\n {\r\ntwo\r\n }\r\n",
       {{"Root", 0, 0, ""}, {"A", 1, 1, "one <поле ?>\r\n*kept "}, {"B", 1, 2, "two "}}},
      {"comments and empty lines change nothing",
       "// head\n\nRoot\n\n\n// between\n*A\n\n",
       {{"Root", 0, 0, ""}, {"A", 1, 0, ""}}},
      {"a block never closed loses its text", "Root\n*A\n{\ntext\n", {{"Root", 0, 0, ""}, {"A", 1, 0, ""}}},
      {"back up several levels", "R\n*a\n**b\n***c\n*d\n", {{"R", 0, 0, ""}, {"a", 1, 0, ""}, {"b", 2, 0, ""}, {"c", 3, 0, ""}, {"d", 1, 0, ""}}},
      {"no title at all", "// only a comment\n", {}},
  };
  for (const auto& c : cases) {
    std::optional<OrderTemplateError> error;
    EXPECT_EQ(Parse(c.file, error), c.items) << c.what;
    EXPECT_FALSE(error) << c.what;
  }
}

// The reported line can differ from an editor's. In "Root\n//c\n\n\n**X\n" the root is 1, the
// comment 2 and the bad title 3, although it stands fifth, because the empty lines between are not
// counted.
TEST(OrderTemplateParse, SyntaxErrorsNameTheirLineAndDropTheItems) {
  std::string nine = "R\n";
  for (int level = 1; level <= 9; ++level) nine += std::string(level, '*') + "t\n";
  struct Case {
    const char* what;
    std::string file;
    uint32_t textId;
    int32_t line;
  } cases[] = {
      {"a jump of two levels", "Root\n**X\n", kTextOrderTemplateBadLevel, 2},
      {"two roots", "A\nB\n", kTextOrderTemplateBadLevel, 2},
      {"a first title with a star", "*A\n", kTextOrderTemplateBadLevel, 1},
      {"a title of stars only", "Root\n*\n", kTextOrderTemplateBadTitle, 2},
      {"comments count, empty lines after a line do not", "Root\n//c\n\n\n**X\n", kTextOrderTemplateBadLevel, 3},
      {"one empty line at the very start counts", "\n\nRoot\n**X\n", kTextOrderTemplateBadLevel, 3},
      {"a title of 300 characters", "Root\n*" + std::string(300, 'a') + "\n", kTextOrderTemplateBadTitle, 2},
      {"a tenth level below the root", nine + std::string(10, '*') + "deep\n", kTextOrderTemplateBadLevel, 11},
  };
  for (const auto& c : cases) {
    std::optional<OrderTemplateError> error;
    // The root parsed before the error is dropped too: a refused file gives no partial tree.
    EXPECT_TRUE(Parse(c.file, error).empty()) << c.what;
    // The error is read next, so the test must stop if there is none.
    ASSERT_TRUE(error) << c.what;
    EXPECT_EQ(error->textId, c.textId) << c.what;
    EXPECT_EQ(error->line, c.line) << c.what;
  }
  std::optional<OrderTemplateError> error;
  EXPECT_EQ(Parse(nine, error).size(), 10u) << "nine levels below the root are good";
}

// Three title lengths matter: 298 characters are kept, 299 are accepted and cut, and 300 are an
// error, as the test above shows.
TEST(OrderTemplateParse, LongTitlesAreKeptTo298CharactersAndLongLinesComeInPieces) {
  std::optional<OrderTemplateError> error;
  auto items = Parse("Root\n*" + std::string(299, 'a') + "\n", error);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].title, std::string(298, 'a'));

  // A text line of 2047 + 3 characters is two lines: the first piece is
  // followed by a space, the rest keeps its "!".
  items = Parse("Root\n*A\n{\n" + std::string(2047, 'x') + "yz!\n}\n", error);
  ASSERT_FALSE(error);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].text, std::string(2047, 'x') + " yz\r\n");

  // Starting below zero lets a first report of 0 pass.
  int last = -1;
  bool rising = true;
  // Equal reports in a row are allowed; only a step back fails. The last one must be 1000, the
  // whole file.
  ParseOrderTemplates("Root\n*A\n*B\n", error, [&](int permille) {
    rising = rising && permille >= last;
    last = permille;
  });
  EXPECT_TRUE(rising);
  EXPECT_EQ(last, 1000);
}

// The log is emptied before each test, so the counts and indexes of boxes below refer to that test
// alone.
class OrderTemplateLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLanguage(25);
    wl::testing::BoxLog().clear();
    wl::testing::SetMessageBoxHook([](const wl::testing::BoxRecord&) { return wl::IDOK; });
  }
  // Runs even when an ASSERT ends the test early, so the hook does not stay in place for other
  // tests.
  void TearDown() override { wl::testing::SetMessageBoxHook(nullptr); }

  testsupport::TempFolder dir_{"vel-order-templates"};
};

TEST_F(OrderTemplateLoad, AGoodFileGivesItsItemsWithoutABox) {
  // Written on Windows: the path may use '\'.
  const std::string path = dir_.Write("orders.txt", "Приказы\r\n*Закрытие\r\n{\r\nПуть <№ ?>!\r\n}\r\n");
  auto items = LoadOrderTemplates(nullptr, dir_.path().string() + "\\orders.txt");
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 2u);
  EXPECT_STREQ((*items)[1].title, "Закрытие");
  // The "!" of the file has become the line break.
  EXPECT_EQ((*items)[1].text, "Путь <№ ?>\r\n");
  EXPECT_TRUE(wl::testing::BoxLog().empty());
}

TEST_F(OrderTemplateLoad, AMissingFileAndASyntaxErrorAreShownAndGiveNone) {
  const std::string missing = (dir_ / "none.txt").string();
  EXPECT_FALSE(LoadOrderTemplates(nullptr, missing));
  ASSERT_EQ(wl::testing::BoxLog().size(), 1u);
  // Read before the second load adds another box to the log.
  const auto& open = wl::testing::BoxLog()[0];
  EXPECT_NE(open.text.find(missing), std::string::npos) << open.text;
  // The log holds the boxes' texts as UTF-8.
  EXPECT_EQ(open.caption, plat::ToUtf8(ResourceText(kTextOrderTemplatesNotOpenedCaption).narrow));
  // The mask keeps only the icon bits of the type, so the box's buttons do not matter here.
  EXPECT_EQ(open.type & 0xF0u, unsigned(wl::MB_ICONWARNING));

  const std::string path = dir_.Write("bad.txt", "Root\n// c\n**X\n");
  EXPECT_FALSE(LoadOrderTemplates(nullptr, path));
  ASSERT_EQ(wl::testing::BoxLog().size(), 2u);
  const auto& syntax = wl::testing::BoxLog()[1];
  std::string expected = ResourceText(kTextOrderTemplateBadLevel).narrow;
  // The resource must contain "%d": without it find gives npos and replace throws.
  expected.replace(expected.find("%d"), 2, "3");
  EXPECT_EQ(syntax.text, plat::ToUtf8(expected));
  EXPECT_EQ(syntax.caption, plat::ToUtf8(ResourceText(kTextOrderTemplateErrorCaption).narrow));
  EXPECT_EQ(syntax.type & 0xF0u, unsigned(wl::MB_ICONERROR));
}

}  // namespace
