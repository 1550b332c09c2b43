// Role texts and codes, and the checks of station pictures that need no
// record store (the lookups of the mode switch run on the sample polygon in
// the element model's tests).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SharedSourceFiles/StationRoles.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Starts from an all-zero record and writes the fields by byte offset, with memcpy because offsets
// such as 43 and 49 are not aligned for an int32_t. The name is cut at 15 bytes, so byte 42 stays
// zero ahead of the code at 43.
StationHeaderBytes Header(const char* name, int32_t esr, int32_t axis, int32_t access, uint8_t flags = 0) {
  StationHeaderBytes h{};
  h[0] = 'c';
  std::memcpy(h.data() + 27, name, std::min<size_t>(std::strlen(name), 15));
  std::memcpy(h.data() + 43, &esr, 4);
  std::memcpy(h.data() + 49, &axis, 4);
  std::memcpy(h.data() + 60, &access, 4);
  h[64] = flags;
  return h;
}

// The 'x' filling exposes a missing terminator: strnlen then runs to the full size and the x's
// come back with the text.
std::string Text(int32_t roles, size_t size = 100) {
  std::string buffer(size, 'x');
  StationRoleText(roles, buffer.data(), size);
  return std::string(buffer.data(), strnlen(buffer.data(), size));
}

TEST(StationRoles, TextsFollowTableOrderButTheBothRolesStringDoesNot) {
  EXPECT_EQ(Text(3), "ДНЦ, ДСП");
  EXPECT_EQ(StationRoleString(3), "ДСП,ДНЦ");
  EXPECT_EQ(Text(1), "ДНЦ");
  EXPECT_EQ(StationRoleString(2), "ДСП");
  EXPECT_EQ(Text(0), "роль не указана");
  // 515 is 512 + 2 + 1, so a test of the low bits alone would find both roles.
  EXPECT_EQ(Text(515), "роль не указана") << "515 is the composition's no-role value, not the bits 1 and 2";
  EXPECT_EQ(Text(512), "роль не указана");
  EXPECT_EQ(StationRoleString(0), "роль не указана");
  StationRoleText(3, nullptr, 10);  // does nothing
}

// The literals must take one byte per letter: the first call fills all three bytes and leaves no
// room for a zero. The second has two bytes to spare and must zero both, since each still held
// 'x'.
TEST(StationRoles, ATextThatFillsTheBufferIsCutAndNotTerminated) {
  char buffer[5];
  std::memset(buffer, 'x', sizeof buffer);
  StationRoleText(3, buffer, 3);
  EXPECT_EQ(std::string(buffer, 3), "ДНЦ");
  EXPECT_EQ(buffer[3], 'x');  // nothing written past the size
  StationRoleText(1, buffer, 5);
  EXPECT_EQ(std::string(buffer, 5), std::string("ДНЦ\0\0", 5));
}

// A name counts only as a whole word in capitals, and repeated names join as bits, so ДНЦ twice
// gives 1 and not 2. ДСПП and the pair ТЧД;ДСЦ give roles only while accessOnly is false.
TEST(StationRoles, NamesParseToTheirCodes) {
  struct Case {
    const char* text;
    bool accessOnly;
    int32_t roles;
  } cases[] = {
      {"ДСП, ДНЦ", false, 3}, {"ДСПП", true, 0}, {"ДСПП", false, 2}, {"ТЧД;ДСЦ", false, 3},
      {"ТЧД;ДСЦ", true, 0},   {"", false, 0},    {",, ;", false, 0}, {"ДНЦ ДНЦ", true, 1},
      {"дсп", false, 0},      {"ДСП2", false, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseStationRoles(c.text, c.accessOnly), c.roles) << c.text;
  EXPECT_EQ(ParseStationRoles(nullptr), 0);
  EXPECT_EQ(RoleCodeByName("роль не указана", true), 515);
  EXPECT_EQ(RoleCodeByName(nullptr, false), 0);
  char text[] = "ДСП;ДНЦ";
  ParseStationRoles(text);
  EXPECT_STREQ(text, "ДСП;ДНЦ");  // the caller's text stays whole
  EXPECT_TRUE(RoleHasDsp(2));
  EXPECT_FALSE(RoleHasDsp(1));
}

// Codes 0 and 255 are refused while -1 and 256 pass. Access 3 draws two messages: as a whole value
// it is neither 1 nor 2, yet it holds the bit 1 that asks for the lamp.
TEST(StationRoles, TheCheckOfOnePictureNamesCodeAndRole) {
  struct Case {
    int32_t esr, access;
    std::vector<std::string> messages;
  } cases[] = {
      {255, 2, {"данный код ЕСР недопустим"}},
      {0, 0, {"данный код ЕСР недопустим"}},
      {256, 2, {}},
      {-1, 0, {}},
      {12340, 4, {"роль станции № 7 отлична от ДНЦ и ДСП"}},
      // A dispatcher picture of a junction needs no lamp; the others do.
      {750, 1, {}},
      {12340, 1, {"На мнемосхеме станции № 7 с кодом доступа ДНЦ\n не размечена лампа РУ_"}},
      {12340, 3,
       {"роль станции № 7 отлична от ДНЦ и ДСП",
        "На мнемосхеме станции № 7 с кодом доступа ДНЦ\n не размечена лампа РУ_"}},
  };
  for (const Case& c : cases) {
    StationCheck check;
    check.DisplayName = "РУ_";  // no lookup name: the store is not asked
    check.StationNumber = 7;
    check.Header = Header("X", c.esr, 0, c.access);
    // The check must replace this list, not add to it; a leftover "old" would fail the case.
    check.Messages = {"old"};
    CheckStationRole(check);
    EXPECT_EQ(check.Messages, c.messages) << c.esr << " " << c.access;
  }
}

// Stations may share a code when their roles are disjoint, as 1 and 2 are, and name and axis
// agree; an unset role (0) clashes with 2. The flag byte brings its extra message for the
// overlapping roles 2 and 3, but not for 1 and 2.
TEST(StationRoles, DuplicateCodesNeedDisjointRolesOneNameAndOneAxis) {
  const std::string again =
      "код ЕСР=12340 уже встречался ранее.\n            роли      текущей     станции: %s;\n"
      "            роли ранее включенной станции: %s";
  auto Again = [&](const char* current, const char* earlier) {
    std::string s = again;
    s.replace(s.find("%s"), 2, current);
    s.replace(s.find("%s"), 2, earlier);
    return s;
  };
  const std::string axes = "у станций № 1 и 2 должно быть одинаковое имя станции и ось";
  struct Case {
    StationHeaderBytes a, b;
    std::vector<std::string> messages;
  } cases[] = {
      {Header("ST", 12340, 5, 1), Header("ST", 12340, 5, 2), {}},
      {Header("ST", 12340, 5, 2), Header("ST", 12340, 5, 2), {Again("ДСП", "ДСП")}},
      {Header("ST", 12340, 5, 0), Header("ST", 12340, 5, 2), {Again("ДСП", "роль не указана")}},
      {Header("ST", 12340, 5, 1), Header("ST", 12340, 6, 2), {axes}},
      {Header("ST", 12340, 5, 1), Header("SU", 12340, 5, 2), {axes}},
      {Header("ST", 12340, 5, 2, 1), Header("ST", 12340, 5, 3, 1),
       {"обнаружены станции № 1 и 2 с одинаковым\n кодом ЕСР и режимом доступа АУ", Again("ДНЦ, ДСП", "ДСП")}},
      {Header("ST", 12340, 5, 1, 1), Header("ST", 12340, 5, 2, 1), {}},
      {Header("ST", 12340, 5, 2), Header("SU", 12350, 6, 2), {}},
  };
  for (const Case& c : cases) {
    StationHeaderList list;
    list.Headers = {c.a, c.b};
    list.Messages = {"old"};
    CheckDuplicateEsr(list);
    EXPECT_EQ(list.Messages, c.messages);
  }
  // Pairs go by the earlier station, then the later one.
  StationHeaderList list;
  // Code 900 stands at positions 1 and 3 with axes 0 and 1, which gives the one message; 901 at 2
  // and 4 agrees in name and axis and has disjoint roles.
  list.Headers = {Header("A", 900, 0, 2), Header("B", 901, 0, 2), Header("A", 900, 1, 1), Header("B", 901, 0, 1)};
  CheckDuplicateEsr(list);
  EXPECT_THAT(list.Messages, ElementsAre("у станций № 1 и 3 должно быть одинаковое имя станции и ось"));
  // An empty list must still drop the message left by the call before.
  list.Headers.clear();
  CheckDuplicateEsr(list);
  EXPECT_THAT(list.Messages, IsEmpty());
}

}  // namespace
