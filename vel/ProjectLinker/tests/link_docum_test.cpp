// The linker's documents on their own: collections, removal, relinking by
// normalised codes, the code texts and the haul file's name.
#include <gtest/gtest.h>

#include "ProjectLinker/LinkDocum.h"
#include "ProjectLinker/LinkOEC.h"
#include "platform/codepage.h"
#include "qzlib/parse_error.h"
#include "testsupport/support.h"

namespace {

using Names = std::vector<std::string>;

// Each half of a haul code drops its leading zeros on its own, but the order of the halves still
// counts. HaulCodeText therefore has to give one fixed order whichever station comes first.
TEST(LinkDocum, CodesAreComparedWithoutLeadingZerosAndHaulCodesPutTheSmallerFirst) {
  EXPECT_TRUE(SameLinkCode("012340", "12340"));
  EXPECT_TRUE(SameLinkCode("012340:012350", "12340:12350"));
  EXPECT_FALSE(SameLinkCode("12340:12350", "12350:12340"));
  EXPECT_FALSE(SameLinkCode("12340", "12350"));
  EXPECT_EQ(StationCodeText(350), "00350");
  EXPECT_EQ(HaulCodeText(12350, 12340), "12340:12350");
  // A zero code is written as 99999, which puts it after the known station.
  EXPECT_EQ(HaulCodeText(0, 12340), "12340:99999");
}

// All three links in the sample text are named Б, but only two carry code 12340; the one with
// 12350 shows that relinking needs both name and code to match.
TEST(LinkDocum, CollectionsFindAddRemoveAndRelink) {
  testsupport::TempFolder dir("vel-link");
  const std::string path = dir.Write("a.oec", plat::ToUtf8(
      "<LOGIC_COLLECTION ESR_code=\"12340\"><STRIPS>"
      "<element name=\"А\" type=\"1\"><link name=\"Б\" ESR_code=\"012340\" class=\"64\"/></element>"
      "<element name=\"Б\" type=\"2\"><link name=\"Б\" ESR_code=\"12350\" class=\"64\"/></element>"
      "</STRIPS><BOARDS><element name=\"Т\"><link name=\"Б\" ESR_code=\"12340\" class=\"2\"/></element></BOARDS>"
      "</LOGIC_COLLECTION>"));
  TLinkDocum doc(path);
  const std::string a = "А", b = "Б", one = "1";
  EXPECT_EQ(doc.Elements("STRIPS").size(), 2u);
  EXPECT_EQ(doc.Elements("STRIPS", &a).size(), 1u);
  EXPECT_EQ(doc.Elements("STRIPS", &a, "type", &one).size(), 1u);
  // The filters add up: Б exists, but its type is 2.
  EXPECT_TRUE(doc.Elements("STRIPS", &b, "type", &one).empty());
  EXPECT_TRUE(doc.Elements("JOINTS").empty());
  // A missing collection is made at the root's end.
  TiXmlElement joint("element");
  SetLinkAttr(joint, "name", "А~Б");
  doc.Add("JOINTS", joint);
  EXPECT_STREQ(doc.Root()->LastChild()->Value(), "JOINTS");
  // Links to Б of code 12340 in every collection, whatever its zeros.
  EXPECT_TRUE(doc.Relink("Б", "12340", "Б@1", "12340:12350"));
  // This link was written with 012340 and is still found by 12340.
  EXPECT_EQ(LinkAttr(*doc.Elements("STRIPS", &a)[0]->FirstChildElement("link"), "name"), "Б@1");
  EXPECT_EQ(LinkAttr(*doc.Elements("BOARDS")[0]->FirstChildElement("link"), "ESR_code"), "12340:12350");
  EXPECT_EQ(LinkAttr(*doc.Elements("STRIPS", &b)[0]->FirstChildElement("link"), "name"), "Б");
  // A second pass finds nothing, as the changed links now carry the new name and haul code, and
  // the result tells so.
  EXPECT_FALSE(doc.Relink("Б", "12340", "Б@1", "12340:12350"));
  // Removing what the collection does not hold is an error.
  TiXmlElement* board = doc.Elements("BOARDS")[0];
  try {
    // The board exists, but under BOARDS. The refused call must leave it in place, since it is
    // removed properly below.
    doc.Remove("STRIPS", board);
    ADD_FAILURE() << "removed";
  } catch (const ParseError& e) {
    EXPECT_EQ(e.detail, "ошибка gl->RemoveChild(el)");
  }
  doc.Remove("BOARDS", board);
  EXPECT_TRUE(doc.Elements("BOARDS").empty());
}

// Blanks are dropped, each path character becomes an underscore and dots stay, so "../.." gives
// ".._.." before the extension. The name is cut to 64 characters, not counting ".oec".
TEST(LinkOEC, TheHaulFileIsNamedAfterTheHaulWithoutBlanksOrPathCharacters) {
  const struct {
    std::string haul, file;
  } cases[] = {
      {"Березино - Озёрная", "Березино-Озёрная.oec"},
      {"a/b\\c?d<e>f*g\"h|i", "a_b_c_d_e_f_g_h_i.oec"},
      {"../..", ".._...oec"},
      {std::string(70, 'x'), std::string(64, 'x') + ".oec"},
      {"", ".oec"},
  };
  for (const auto& c : cases) EXPECT_EQ(HaulFileName(c.haul), c.file) << c.haul;
}

}  // namespace
