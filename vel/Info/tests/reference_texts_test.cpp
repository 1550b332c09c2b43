// The hidden unit reference at the end of a list line: what reads back as
// an address and what does not.
#include "Info/ReferenceTexts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HiddenReference, TheNumberAfterTheLastAtSignIsRead) {
  const struct {
    std::string line;
    uint32_t number;
  } cases[] = {
      {"2001 <1234-56>" + HiddenReference(50331700), 50331700},
      {"a@1@77", 77},                  // the last "@" counts
      {"no reference at all", 0},
      {"ends at @", 0},
      {"@12x34", 12},                  // digits up to the first other character
      {"@99999999999", 0},             // beyond 32 bits: no record address
      {"@4294967295", 4294967295u},
  };
  for (const auto& c : cases) EXPECT_EQ(HiddenReferenceNumber(c.line), c.number) << c.line;
  EXPECT_EQ(HiddenReference(7), std::string(85, ' ') + "@7");
}

}  // namespace
