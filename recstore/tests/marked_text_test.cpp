// The unit record's marked-text field: the flag byte and the short text
// come back as they were packed, whatever the flag byte.
#include "recstore/MarkedText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace recstore;

TEST(MarkedTextTest, TheFlagByteAndTheTextSurviveThePacking) {
  struct Case {
    uint8_t flags;
    std::string text;
    std::string bytes;  // the field's 6 bytes
  } cases[] = {
      {0x0C, "1234", std::string("\x0C" "1234\0", 6)},
      {0x00, "1180", std::string("\0" "1180\0", 6)},   // no marks, a code all the same
      {0x08, "118080", std::string("\x08" "1180\0", 6)},  // cut to 4 characters
      {0xFF, "", std::string("\xFF\0\0\0\0\0", 6)},
      {0x01, std::string("A\0B", 3), std::string("\x01" "A\0\0\0\0", 6)},  // the text ends at a zero
  };
  for (const Case& c : cases) {
    char field[kMarkedTextSize];
    std::memset(field, 'x', sizeof field);
    PackMarkedText(field, c.flags, c.text);
    EXPECT_EQ(std::string(field, sizeof field), c.bytes) << c.text;
    EXPECT_EQ(MarkedTextFlags(field), c.flags) << c.text;
    EXPECT_EQ(UnpackMarkedText(field), c.bytes.substr(1, c.bytes.find('\0', 1) - 1)) << c.text;
  }
}
