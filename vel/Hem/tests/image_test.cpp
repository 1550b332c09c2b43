/*
 * Checks the list of drawn elements that makes up a thread's picture, from hit testing to
 * painting. Elements are built by the E factories, and their flags decide how the helpers treat
 * them: as segments, shapes or symbols, with or without a region, patterned or highlighted.
 * Regions and nearest ends turn a mouse point into an event number, while the label, pattern and
 * highlight helpers change the list in place or append to it. Indices returned or passed therefore
 * refer to positions in the same vector, and later steps of a test depend on what earlier ones
 * appended.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Hem/HemImage.h"
#include "hem_support.h"
#include "wl/dc.h"

namespace {

using E = HemImageElement;
using HemImageTest = HemGameTest;

// The band reaches h across the segment's main direction and h / 2 beyond its ends. For (10, 50)
// to (110, 50) with h = 4 that is x from 8 to 112 and y from 46 to 54; for a steep segment the two
// offsets change places.
TEST_F(HemImageTest, SegmentBandsFollowTheToleranceAndTheSlope) {
  // h = 4 without the setting.
  struct Case {
    wl::TPoint a, b;
    // Compared corner by corner, so the order of the corners counts too.
    HemPolygon band;
  } const cases[] = {
      {{10, 50}, {110, 50}, {{8, 46}, {112, 46}, {112, 54}, {8, 54}}},
      {{110, 50}, {10, 50}, {{8, 46}, {112, 46}, {112, 54}, {8, 54}}},  // either direction
      {{10, 10}, {12, 40}, {{6, 8}, {14, 8}, {16, 42}, {8, 42}}},        // steep
      {{10, 40}, {12, 10}, {{6, 42}, {14, 42}, {16, 8}, {8, 8}}},        // steep, going up
      {{10, 10}, {40, 12}, {{8, 6}, {12, 14}, {42, 16}, {38, 8}}},       // shallow
      {{5, 5}, {5, 5}, {{1, 1}, {9, 1}, {9, 9}, {1, 9}}},                // a point: a square 2h wide
  };
  for (const Case& c : cases) {
    const HemRegion r = HemElementRegion(E::Line(c.a.x, c.a.y, c.b.x, c.b.y, 0, HIE_SEGMENT));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], c.band) << c.a.x << "," << c.a.y;
  }
  EXPECT_TRUE(HemElementRegion(E::Line(0, 0, 10, 10, 0, 0)).empty());
  // HIE_NO_REGION wins over HIE_SEGMENT, and an element with neither a segment nor a shape flag
  // has no region either.
  EXPECT_TRUE(HemElementRegion(E::Line(0, 0, 10, 10, 0, HIE_SEGMENT | HIE_NO_REGION)).empty());

  UseSettings("[настройка]\r\nТочностьПопаданияМышью=10\r\n");
  GameSlots next;
  next.Install();
  // With a tolerance of 10 the first corner is (10 - 5, 50 - 10).
  EXPECT_EQ(HemElementRegion(E::Line(10, 50, 110, 50, 0, HIE_SEGMENT))[0][0], (wl::TPoint{5, 40}));
}

// The corners are given in reverse and still work. Points 3 away from an edge hit on both sides of
// it, (50, 106) lies 6 below the lower edge and misses, and so does the middle.
TEST_F(HemImageTest, RectanglesAreHitNearTheirOutlineOnly) {
  const HemRegion r = HemElementRegion(E::Rect(100, 100, 0, 0, 0, HIE_SHAPE));
  EXPECT_TRUE(HemRegionContains(r, {0, 50}));
  EXPECT_TRUE(HemRegionContains(r, {52, 103}));
  EXPECT_TRUE(HemRegionContains(r, {97, 97}));
  EXPECT_FALSE(HemRegionContains(r, {50, 50}));
  EXPECT_FALSE(HemRegionContains(r, {50, 106}));
  EXPECT_TRUE(HemElementRegion(E::Triangle(0, 0, 0, HIE_NO_REGION)).empty());
}

TEST_F(HemImageTest, TheNearestEndGivesTheEventThere) {
  HemImage image;
  EXPECT_EQ(HemImagePickEvent(image, {0, 0}), -1);
  // word1 is the event at the segment's start and word2 the one at its end; a and b share event 4
  // where they meet.
  E a = E::Line(0, 0, 100, 50, 0, HIE_SEGMENT);
  a.word1 = 3;
  a.word2 = 4;
  E b = E::Line(100, 50, 200, 50, 0, HIE_SEGMENT);
  b.word1 = 4;
  b.word2 = 5;
  image = {E::Primitive(1000, 1000, 1, 0, HIE_SYMBOL), a, b};
  EXPECT_EQ(HemImagePickEvent(image, {10, 3}), 3);
  EXPECT_EQ(HemImagePickEvent(image, {110, 60}), 4);  // the first element with that end
  EXPECT_EQ(HemImageNearestEnd(image, {110, 60}).index, 1);
  EXPECT_FALSE(HemImageNearestEnd(image, {110, 60}).atStart);
  EXPECT_EQ(HemImagePickEvent(image, {900, 900}), 5);  // no distance limit, symbols are no ends

  EXPECT_TRUE(HemRegionContains(HemImageRegion(image), {50, 26}));
  EXPECT_FALSE(HemRegionContains(HemImageRegion(image), {50, 40}));
}

// From an hour on both forms read hh:mm; below ten minutes only the form for the end gets a
// leading zero.
TEST_F(HemImageTest, LatenessLabelsReadAsClockTimes) {
  struct Case {
    int32_t minutes;
    const char* atSegment;
    const char* atEnd;
  } const cases[] = {
      {7, "+7", "+07"},         {-3, "-3", "-03"},          {10, "+10", "+10"},
      {25, "+25", "+25"},       {65, "+01:05", "+01:05"},   {-125, "-02:05", "-02:05"},
      {24 * 60 + 5, "+00:05", "+00:05"},  // hours modulo 24
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HemLatenessText(c.minutes, true), c.atSegment) << c.minutes;
    EXPECT_EQ(HemLatenessText(c.minutes, false), c.atEnd) << c.minutes;
  }
  HemImage image = {E::Line(0, 0, 100, 50, 0, HIE_SEGMENT), E::Line(100, 50, 300, 50, 0, HIE_SEGMENT),
                    E::Line(300, 50, 400, 100, 0, HIE_SEGMENT)};
  // A lateness of zero adds no label.
  HemImageAddSegmentLateness(0, image, 2);
  HemImageAddEndLateness(0, image, 2);
  EXPECT_EQ(image.size(), 3u);
  // The search goes back from segment 1 to segment 0, whose middle is (50, 25).
  HemImageAddSegmentLateness(7, image, 1);  // the flat segment is passed over
  ASSERT_EQ(image.size(), 4u);
  EXPECT_EQ(image[3].Text(), "+7");
  EXPECT_EQ(image[3].p1, (wl::TPoint{0 + 50 - 1, 25}));  // going down: angle < 0, moved left
  HemImageAddEndLateness(-7, image, 2);
  ASSERT_EQ(image.size(), 5u);
  EXPECT_EQ(image[4].Text(), "-07");
  // Ten to the right of (300, 50), where segment 2 begins.
  EXPECT_EQ(image[4].p1, (wl::TPoint{310, 50}));
  EXPECT_EQ(image[4].color, wl::Rgb(0, 255, 0));
}

TEST_F(HemImageTest, LabelsAreCutAndPatternsAndHighlightsApply) {
  HemImage image = {E::Line(0, 0, 100, 100, 1, HIE_SEGMENT), E::Line(0, 0, 3, 3, 1, HIE_SEGMENT)};
  // Segment 1 is only 3 by 3, too short for a label, so the search falls back to segment 0.
  EXPECT_EQ(HemImageLastLabelSegment(image, 1), 0);
  HemImageAddLabel("12345678901234567890", image, 0, 2, 100);
  ASSERT_EQ(image.size(), 3u);
  EXPECT_EQ(image[2].Text(), "123456789012345");
  // The text follows the segment's 45 degree descent, given in tenths of a degree.
  EXPECT_EQ(image[2].quad, -450);
  E mark = E::Rect(0, 0, 10, 10, 0, HIE_SHAPE);
  mark.SetText("Пометка длинная", kHemMarkLabelChars);
  EXPECT_EQ(mark.Text(), "Пометка ");

  HemImageSetPattern(0x0F0F0F0Fu, 2, image, 0, image.size());
  EXPECT_TRUE(image[0].flags & HIE_PATTERNED);
  EXPECT_EQ(image[0].scale, 2);
  EXPECT_EQ(image[2].scale, 100);  // texts keep theirs
  HemImage solid = {E::Line(0, 0, 100, 100, 1, HIE_SEGMENT)};
  // The solid pattern leaves the flag unset.
  HemImageSetPattern(kHemSolidPattern, 1, solid, 0, 1);
  EXPECT_FALSE(solid[0].flags & HIE_PATTERNED);

  // The source segment is flagged and a dotted element is appended, whose index is returned. A
  // segment of no length gets none and answers -1.
  EXPECT_EQ(HemImageAddHighlight(image, 1), 3);
  EXPECT_EQ(image[3].pattern, kHemDottedPattern);
  EXPECT_TRUE(image[1].flags & HIE_HIGHLIGHTED);
  EXPECT_EQ(HemImageLastLabelSegment(image, 3), 0);  // highlighted ones carry no label
  image.push_back(E::Line(5, 5, 5, 5, 1, HIE_SEGMENT));
  EXPECT_EQ(HemImageAddHighlight(image, 4), -1);
}

TEST_F(HemImageTest, PatternedLinesDrawDotsEveryFourthStep) {
  wl::TMemoryDC dc(60, 20, wl::Rgb(255, 255, 255));
  E dotted = E::Line(2, 10, 50, 10, 0, HIE_SEGMENT | HIE_PATTERNED);
  dotted.pattern = kHemDottedPattern;
  HemPaintContext paint;
  dc.SelectObject(wl::TPen(0, 1));
  HemDrawElement(dc, dotted, paint);
  // Samples every pixel, a dot at every fourth: x = 2, 6, 10, ...
  EXPECT_EQ(dc.GetPixel(2, 10), 0u);
  EXPECT_EQ(dc.GetPixel(6, 10), 0u);
  EXPECT_EQ(dc.GetPixel(4, 10), wl::Rgb(255, 255, 255));
  EXPECT_EQ(dc.GetPixel(56, 10), wl::Rgb(255, 255, 255));
  // A point draws one pixel in the context's colour.
  paint.color = wl::Rgb(255, 0, 0);
  HemDrawElement(dc, E::Line(30, 3, 30, 3, 0, HIE_SEGMENT), paint);
  EXPECT_EQ(dc.GetPixel(30, 3), wl::Rgb(255, 0, 0));
}

// Equal elements are matched wherever they stand in the two lists, and both sides are flagged:
// now[0] pairs with before[1]. A single differing coordinate is enough to leave an element
// unmarked.
TEST_F(HemImageTest, TheComparisonMarksWhatStaysInPlace) {
  HemImage before = {E::Line(0, 0, 10, 10, 1, HIE_SEGMENT), E::Line(10, 10, 20, 10, 1, HIE_SEGMENT)};
  HemImage now = {E::Line(10, 10, 20, 10, 1, HIE_SEGMENT), E::Line(10, 10, 20, 12, 1, HIE_SEGMENT)};
  HemImageCompare(now, before);
  EXPECT_TRUE(now[0].flags & HIE_UNCHANGED);
  EXPECT_FALSE(now[1].flags & HIE_UNCHANGED);
  EXPECT_TRUE(before[1].flags & HIE_UNCHANGED);
  EXPECT_FALSE(before[0].flags & HIE_UNCHANGED);
}

}  // namespace
