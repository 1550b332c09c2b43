// The driver's line protocol: what a report line may hold, and how a byte
// stream is cut into lines with the length cap.
#include <gtest/gtest.h>

#include <string>

#include "Layout/LayoutLines.h"
#include "qzlib/text_utils.h"

namespace {

TEST(LayoutLines, ReportLinesParseOrAreRefused) {
  // Refused lines leave the later fields at their defaults, as the loop goes on before it reads
  // them.
  struct Case {
    std::string line;
    bool ok;
    bool occupied = false;
    int32_t station = 0, from = 0, to = 0;
  };
  // Lines travel in UTF-8, while the parsed name is expected back in the program's code page.
  const std::string name = AnsiToUtf8("IIП");
  const Case cases[] = {
      {"OCCUPIED 1 " + name + " 0 50", true, true, 1, 0, 50},
      {"FREE 255 " + name + " 50 100", true, false, 255, 50, 100},
      {"OCCUPIED 1 " + name + " 40 40\r", true, true, 1, 40, 40},
      {"OCCUPIED  1\t" + name + "  0 100", true, true, 1, 0, 100},
      {"OCCUPIED 0 " + name + " 0 50", false},
      {"OCCUPIED 256 " + name + " 0 50", false},
      {"OCCUPIED 1 " + name + " -1 50", false},
      {"OCCUPIED 1 " + name + " 0 101", false},
      {"OCCUPIED 1 " + name + " 60 40", false},
      {"OCCUPIED 1 " + name + " 0", false},
      {"OCCUPIED 1 " + name + " 0 50 7", false},
      {"OCCUPIED 1 " + name + " 0x 50", false},
      {"occupied 1 " + name + " 0 50", false},
      {"BUSY 1 " + name + " 0 50", false},
      {"", false},
      {"OCCUPIED 1 \xff\xfe 0 50", false},
      {"OCCUPIED 1 " + name + " 0 " + std::string(300, '5'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    LayoutReport r;
    std::string why;
    ASSERT_EQ(ParseLayoutReport(c.line, r, why), c.ok) << why;
    if (!c.ok) {
      // A refusal must also give its reason.
      EXPECT_FALSE(why.empty());
      continue;
    }
    EXPECT_EQ(r.occupied, c.occupied);
    EXPECT_EQ(r.station, c.station);
    EXPECT_EQ(r.section, "IIП") << "the name in the program's code page";
    EXPECT_EQ(r.fromPercent, c.from);
    EXPECT_EQ(r.toPercent, c.to);
    // The formatted report reads back the same.
    LayoutReport again;
    ASSERT_TRUE(ParseLayoutReport(FormatLayoutReport(r), again, why));
    EXPECT_EQ(again.section, r.section);
    EXPECT_EQ(again.fromPercent, r.fromPercent);
  }
}

TEST(LayoutLines, TheSplitterDropsOverlongLinesWhole) {
  LayoutLineSplitter s;
  // "TI" has no line end yet, so the splitter must hold it for the next call.
  std::vector<std::string> lines = s.Feed("TIME 1\nTI");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "TIME 1");
  lines = s.Feed("ME 2\n");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "TIME 2") << "a line split over two reads";
  // A line one byte over the cap is dropped up to its end, in pieces too.
  const std::string atCap(kLayoutLineMax, 'a');
  // A line of exactly the cap passes. The second is one byte longer and still open, so nothing of
  // it may come out.
  lines = s.Feed(atCap + "\n" + atCap + "b");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], atCap);
  // These bytes still belong to the dropped line, up to its line feed; "FREE" is the first line
  // after it. The count of overlong lines is 1, because one line was dropped, however many pieces
  // it came in.
  lines = s.Feed(std::string(1000, 'c') + "\nFREE\n");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "FREE");
  EXPECT_EQ(s.overlong, 1u);
  EXPECT_TRUE(s.Feed("").empty());
}

TEST(LayoutLines, WhatTheProgramSends) {
  EXPECT_EQ(FormatLayoutTime(1234), "TIME 1234");
  EXPECT_EQ(FormatLayoutSpeed(1001, 100, 1), "SPEED 1001 100 1");
  EXPECT_EQ(FormatLayoutPlacement(1001, {{1, "IIП"}, {1, "4СП"}}), AnsiToUtf8("PLACED 1001 1 IIП 1 4СП"));
  EXPECT_EQ(FormatLayoutPlacement(1001, {}), "PLACED 1001") << "off the track";
  // Sections that would take the line past the cap are left off its end.
  const std::vector<LayoutPlacedSection> many(40, LayoutPlacedSection{12, "СП"});
  // In UTF-8 each section adds 8 bytes: two spaces, two digits and four bytes of name.
  const std::string line = FormatLayoutPlacement(7, many);
  EXPECT_LE(line.size(), kLayoutLineMax);
  // With steps of 8 bytes, at most 7 can stay unused below the cap; a larger gap would mean that a
  // section which still fitted was left off.
  EXPECT_GT(line.size(), kLayoutLineMax - 10);
  LayoutLineSplitter splitter;
  EXPECT_EQ(splitter.Feed(line + "\n").size(), 1u) << "the driver takes it whole";
}

}  // namespace
