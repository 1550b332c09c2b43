// SQL string literals in a process that has made no database connection,
// as the station window's filter is made before any connection.
#include <gtest/gtest.h>

#include <string>

#include "SqlQuote/SqlQuote.h"

namespace {

TEST(SqlQuoted, EscapesEverySpecialCharacterWithoutAConnection) {
  struct Case {
    std::string text, literal;
  };
  const Case cases[] = {
      {"", "''"},
      {"1\xC4", "'1\xC4'"},  // a 1251 letter stays as it is
      {"a'b", "'a\\'b'"},
      {"a\\b\"c", "'a\\\\b\\\"c'"},
      {"a\nb\rc\x1a", "'a\\nb\\rc\\Z'"},
      {std::string("a\0b", 3), "'a\\0b'"},
      {"x' OR '1'='1", "'x\\' OR \\'1\\'=\\'1'"},
  };
  for (const Case& c : cases) EXPECT_EQ(SqlQuoted(c.text), c.literal) << c.text;
}

}  // namespace
