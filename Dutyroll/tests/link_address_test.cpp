// The About box's link: its address, tool tip and colour, and its opening
// through a stand-in opener that records the arguments it got.
#include "Dutyroll/LinkAddress.h"

#include "testsupport/support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace {

TEST(LinkStaticAddress, TheAddressAndToolTipOfALinkText) {
  const struct {
    const char* text;
    const char* address;
    const char* tip;
  } cases[] = {{"www.example.org", "http://www.example.org", "Go to www.example.org"},
               {"WWW.Example.org", "http://WWW.Example.org", "Go to WWW.Example.org"},
               {"mailto:a@b", "mailto:a@b", "E-mail a@b"},
               {"MAILTO:a@b", "MAILTO:a@b", "E-mail a@b"},
               {"HTTP://x.y", "HTTP://x.y", "Go to x.y"},
               {"ftp://x.y", "ftp://x.y", "ftp://x.y"},
               {"www", "www", "www"}};
  for (const auto& c : cases) {
    const std::string address = dutyroll::LinkAddressOfText(c.text);
    EXPECT_EQ(address, c.address) << c.text;
    EXPECT_EQ(dutyroll::LinkToolTip(address), c.tip) << c.text;
    // With false as second argument the tip is the bare address, with no wording and no prefix
    // removed.
    EXPECT_EQ(dutyroll::LinkToolTip(address, false), c.address) << c.text;
  }
}

TEST(LinkStaticAddress, TheTextColourOfEachState) {
  EXPECT_EQ(dutyroll::LinkTextColour(false, false), 0x00EE0000u);  // RGB(0, 0, 238)
  EXPECT_EQ(dutyroll::LinkTextColour(false, true), 0x008B1A55u);   // RGB(85, 26, 139)
  // Hovering wins over visited: both states give the same red, and the visited colour shows only
  // once the mouse has gone.
  EXPECT_EQ(dutyroll::LinkTextColour(true, false), 0x000000FFu);   // RGB(255, 0, 0)
  EXPECT_EQ(dutyroll::LinkTextColour(true, true), 0x000000FFu);
}

class LinkStaticOpenTest : public ::testing::Test {
 protected:
  // An opener that writes its argument count and arguments, one a line,
  // and ends with `exitCode`.
  std::string Opener(int exitCode) {
    // "$#" goes first, so an address split into several words shows up as a count above 1. Each
    // run replaces the record of the one before.
    const std::string path = temp_.Write(
        "opener", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + (temp_ / "args").string() + "'\nexit " +
                      std::to_string(exitCode) + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
  }
  testsupport::TempFolder temp_{"vel-link"};
};

TEST_F(LinkStaticOpenTest, TheAddressReachesTheOpenerAsOneArgumentWithoutAShell) {
  // Each address would change on its way through a shell: "mailto:a b@c d" would arrive as three
  // arguments, and the quotes would vanish. The loop variable is a std::string so that it can be
  // joined to the literals below.
  for (const std::string address : {"http://www.example.org", "mailto:a b@c d", "x; touch ran", "$(touch ran)",
                                    "`touch ran`", "'\"quoted\"'"}) {
    const dutyroll::LinkOpening opened = dutyroll::OpenLinkAddress(address, Opener(0));
    EXPECT_TRUE(opened.Opened()) << address;
    // The count 1, then the address unchanged.
    EXPECT_EQ(temp_.Read("args"), "1\n" + address + "\n");
    EXPECT_FALSE(temp_.Exists("ran")) << address;
  }
}

TEST_F(LinkStaticOpenTest, TheOpenersAnswerNamesTheFailure) {
  // The opener's exit code is not always the result: 3 becomes 31, the code for a missing
  // association, and 40 becomes -40, since in ShellExecute's convention a value above 32 would
  // mean success. The text still names the code as positive 40.
  const struct {
    int exitCode;
    int result;
    const char* text;
  } cases[] = {{2, 2, "The specified file was not found."},
               {3, 31, "There is no application associated\nwith the given filename extension."},
               {4, 4, "Unknown Error (4) occurred."},
               {5, 5, "Unknown Error (5) occurred."},
               {40, -40, "Unknown Error (40) occurred."}};
  for (const auto& c : cases) {
    const dutyroll::LinkOpening opened = dutyroll::OpenLinkAddress("mailto:a@b", Opener(c.exitCode));
    EXPECT_FALSE(opened.Opened()) << c.exitCode;
    EXPECT_EQ(opened.result, c.result) << c.exitCode;
    EXPECT_EQ(opened.failure, std::string("Unable to open hyperlink:\n\n") + c.text) << c.exitCode;
  }
  // An opener that can't be found gives the same result and text as one that ends with 2, so a
  // caller can't tell the two apart.
  const dutyroll::LinkOpening missing = dutyroll::OpenLinkAddress("mailto:a@b", (temp_ / "no-opener").string());
  EXPECT_EQ(missing.result, 2);
  EXPECT_EQ(missing.failure, "Unable to open hyperlink:\n\nThe specified file was not found.");
  // Asks for the text by result code directly, without running an opener. The blank at the end is
  // part of the expected text.
  EXPECT_EQ(dutyroll::OpenLinkFailureText(26), "Unable to open hyperlink:\n\nA sharing violation occurred. ");
}

}  // namespace
