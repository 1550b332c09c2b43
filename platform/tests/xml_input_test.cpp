/*
 * Checks which XML texts CheckXmlInput lets through, and how ill-formed UTF-8 is recognised and
 * converted. Each text goes in with a depth limit, and a refusal must also give a reason.
 */
#include "platform/xml_input.h"

#include "platform/codepage.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Gives depth elements inside one another: Nested(2) is <a><a></a></a>.
std::string Nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "<a>";
  for (int i = 0; i < depth; ++i) s += "</a>";
  return s;
}

TEST(XmlInput, AcceptsThePlainDocumentsThePackAndHiveFilesAre) {
  const std::string cases[] = {
      "<a/>",
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c --><a x='1' y = \"&lt;&amp;&#10;&#x41;\">t&gt;"
      "<![CDATA[<not a tag>]]><b/>\xD0\x96</a >\n<!-- end -->\n",
      "<registry hive=\"HKCU\"><key name=\"a\"><value name=\"c\" type=\"sz\" data=\"&#x01;\"/></key></registry>",
      Nested(8),
  };
  for (const std::string& text : cases) {
    std::string why;
    // The limit is 8, so Nested(8) sits exactly on it and still passes.
    EXPECT_TRUE(plat::CheckXmlInput(text, 8, &why)) << text << ": " << why;
  }
  // The program's own language packs.
  const char* source = std::getenv("VEL_TEST_SOURCE_DIR");
  // The language packs are found through this variable, so without it the test fails instead of
  // skipping them.
  ASSERT_NE(source, nullptr);
  for (const char* pack : {"Russian.xml", "Latvian.xml"}) {
    std::string bytes, why;
    ASSERT_TRUE(plat::ReadWholeFile(std::filesystem::path(source) / "langpacks" / pack, bytes));
    EXPECT_TRUE(plat::CheckXmlInput(bytes, plat::kXmlMaxDepth, &why)) << pack << ": " << why;
  }
}

TEST(XmlInput, RefusesWhatTheParserWouldMisread) {
  // Two cases depend on counting. The text with a NUL is given its length, 3 + 1 + 4 = 8, so that
  // it is not cut at that byte. Nested(8).insert(24, ...) puts <b/> after eight opening tags of
  // three characters, which makes it level 9.
  const std::string cases[] = {
      // UTF-8 that ends inside a sequence, is over-long, or a surrogate.
      "<a>\xd0",
      "<a>\xd0</a>",
      "<a n=\"\xe0\x80\x80\"/>",
      "<a n=\"\xc0\x80\"/>",
      "<a>\xed\xa0\x80</a>",
      std::string("<a>\0</a>", 8),
      // Nesting deeper than allowed, also through a self-closed element.
      Nested(9),
      Nested(8).insert(24, "<b/>"),
      // Structure.
      "",
      "text",
      "<a>",
      "<a></b>",
      "<a/><b/>",
      "<a/>tail",
      "<a x=1/>",
      "<a x=\"<\"/>",
      "<a x=\"1\"y=\"2\"/>",
      "<a x=\"1/>",
      "<!DOCTYPE a><a/>",
      "<a><?pi x?></a>",
      "<a><!x></a>",
      " <?xml version=\"1.0\"?><a/>",
      "<?xml version=\"1 0\"?><a/>",
      "<?xml a=\"x version=\"?><a/>",
      "<a><!-- open</a>",
      "<a><![CDATA[ open</a>",
      // References.
      "<a>&#0;</a>",
      "<a>&#x0;</a>",
      "<a>&#xD800;</a>",
      "<a>&#x110000;</a>",
      "<a>&#99999999999999999999;</a>",
      "<a>&#;</a>",
      "<a>&#x;</a>",
      "<a>&nbsp;</a>",
      "<a>& b</a>",
      "<a x=\"&#0;\"/>",
  };
  for (const std::string& text : cases) {
    std::string why;
    EXPECT_FALSE(plat::CheckXmlInput(text, 8, &why)) << text;
    EXPECT_FALSE(why.empty()) << text;
  }
}

TEST(CodePage, OverLongFormsDoNotDecodeToTheCharacterTheyHide) {
  EXPECT_FALSE(plat::IsWellFormedUtf8("\xe0\x80\x80"));
  EXPECT_FALSE(plat::IsWellFormedUtf8("\xc0\x80"));
  EXPECT_FALSE(plat::IsWellFormedUtf8("\xf4\x90\x80\x80"));  // above U+10FFFF
  // Well-formed sequences of two, three and four bytes.
  EXPECT_TRUE(plat::IsWellFormedUtf8("\xd0\x96\xe2\x82\xac\xf0\x9f\x98\x80"));
  // Each byte of the bad sequence becomes its own question mark, so three bytes give three and the
  // letters around them survive.
  EXPECT_EQ(plat::FromUtf8("a\xe0\x80\x80z"), "a???z");
  EXPECT_EQ(plat::FromUtf8("\xc0\xaf"), "??");  // not '/'
}

}  // namespace
