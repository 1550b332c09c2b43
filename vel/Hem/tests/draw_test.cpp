#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "Hem/HemColors.h"
#include "Hem/HemDraw.h"
#include "Hem/HemGlobal.h"
#include "Hem/HemIntake.h"
#include "Hem/HemLoading.h"
#include "Hem/HemMarkTable.h"
#include "Hem/HemWarnings.h"
#include "Hem/TrainCategories.h"
#include "hem_support.h"
#include "platform/registry.h"
#include "wl/dc.h"
#include "wl/lang.h"
#include "qzlib/Packed.h"

namespace {

constexpr time_t kOrigin = 36000;  // 10:00
constexpr uint32_t kWhiteTest = 0xFFFFFF;  // wl::Rgb(255, 255, 255)

TEST(HemDrawGeometry, TimesMapToClampedPixels) {
  const HemGraphGeometry geo{kOrigin, 60, 60};
  EXPECT_EQ(geo.TimeToX(kOrigin + 600), 10);
  EXPECT_EQ(geo.TimeToX(kOrigin + 630), 11);  // rounded to the nearest
  EXPECT_EQ(geo.TimeToX(kOrigin - 630), -11);
  EXPECT_EQ(geo.TimeToX(kOrigin + 10 * 86400), kHemMaxX);
  EXPECT_EQ(geo.TimeToX(kOrigin - 10 * 86400), -kHemMaxX);
  EXPECT_EQ(geo.TimeToX(LLONG_MAX), kHemMaxX);  // never wraps
  EXPECT_EQ(geo.TimeToX(LLONG_MIN), -kHemMaxX);
  EXPECT_EQ(geo.XToTime(10), kOrigin + 600);
  const HemGraphGeometry wide{kOrigin, 120, 30};
  EXPECT_EQ(wide.TimeToX(kOrigin + 60), 4);
  EXPECT_EQ(wide.XToTime(4), kOrigin + 60);
}

TEST(HemDrawGeometry, MinuteDigitsRoundToTheNearestMinute) {
  struct Case {
    int h, m, s, digit;
  } const cases[] = {{10, 4, 29, 4}, {10, 4, 30, 5}, {10, 59, 45, 0}, {0, 0, 0, 0}, {23, 59, 29, 9}};
  for (const Case& c : cases) EXPECT_EQ(HemMinuteDigit(c.h * 3600 + c.m * 60 + c.s), c.digit) << c.h << ":" << c.m;
}

// A section of two stations and the span between them: 1001 at y 0, the
// span from 0 to 100 (1000 m), 1002 at y 100.
class HemDrawing : public HemRegistryGameTest {
 protected:
  void SetUp() override {
    HemRegistryGameTest::SetUp();
    THemGlobal& g = HEM_global();
    g.stationRows = {Row(1001, 0, 0, 0), Row(1001, 1002, 0, 100, 1000), Row(1002, 0, 100, 0)};
    g.options2 = GID_SHOW | GID_MASTER;
  }
  static HemStationRow Row(int32_t a, int32_t b, int32_t y, int32_t h, int32_t data = 0) {
    HemStationRow r;
    r.FirstESR = a;
    r.SecondESR = b;
    r.y = y;
    r.height = h;
    r.Data = data;
    return r;
  }
  HemThread Add(std::vector<HemEvent> events, int32_t number) {
    events_ = std::move(events);
    HemThread t = Thread(events_.data(), int32_t(events_.size()), number);
    t.ThId = 7;
    return t;
  }
  std::vector<HemEvent> events_;
  const HemGraphGeometry geo_{kOrigin, 60, 60};
};

TEST_F(HemDrawing, ARunBetweenStationsCrossesTheSpanWithMinuteDigits) {
  HemEvent onSpan = Event(ha_MOVE, kOrigin + 900, 1001);
  onSpan.Park = 1002;
  onSpan.Waynum = 500;
  const HemThread t = Add({Event(ha_THROUGH, kOrigin + 600, 1001), onSpan, Event(ha_STOP, kOrigin + 1200, 1002),
                           Event(ha_START, kOrigin + 1800, 1002)},
                          2);
  const HemImage image = HemBuildThreadImage(HEM_global(), geo_, t);
  ASSERT_EQ(image.size(), 3u);
  EXPECT_EQ(image[0].p1, (wl::TPoint{10, 0}));
  EXPECT_EQ(image[0].p2, (wl::TPoint{15, 50}));
  EXPECT_EQ(image[0].firstLetter, '0');  // 10:10
  EXPECT_FALSE(image[0].flags & HIE_LAST_LETTER);
  EXPECT_EQ(image[1].p2, (wl::TPoint{20, 100}));
  EXPECT_EQ(image[1].lastLetter, '0');
  EXPECT_EQ(image[1].dy2, -11 - 2);  // going down: the digit above the line's end
  EXPECT_EQ(image[2].p1, (wl::TPoint{20, 100}));  // the stay
  EXPECT_EQ(image[2].p2, (wl::TPoint{30, 100}));
  EXPECT_EQ(image[0].word1, 0);
  EXPECT_EQ(image[0].word2, 1);
  // No category: white dashes.
  EXPECT_EQ(image[0].color, wl::Rgb(255, 255, 255));
  EXPECT_TRUE(image[0].flags & HIE_PATTERNED);

  // Without the span row's length the event is drawn at distance 1, and
  // the fault is logged.
  HEM_global().stationRows[1].Data = 0;
  const HemImage flat = HemBuildThreadImage(HEM_global(), geo_, t);
  EXPECT_EQ(flat[0].p2, (wl::TPoint{15, 1}));
  EXPECT_NE(SeriousErr().find("1001-1002"), std::string::npos);
}

// The labels of one kind in an image, in order.
std::vector<const HemImageElement*> Labels(const HemImage& image, uint32_t flag) {
  std::vector<const HemImageElement*> out;
  for (const HemImageElement& e : image)
    if (e.flags & flag) out.push_back(&e);
  return out;
}

// With the deviations shown, a fact station event's deviation stands at the
// middle of the last sloped line drawn up to it; an event without one, or
// the option off, gives none.
TEST_F(HemDrawing, TheDeviationsOfFactStationEventsStandAtTheLastSlopedLine) {
  HemEvent onSpan = Event(ha_MOVE, kOrigin + 900, 1001);
  onSpan.Park = 1002;
  onSpan.Waynum = 500;
  HemEvent through = Event(ha_THROUGH, kOrigin + 600, 1001), stop = Event(ha_STOP, kOrigin + 1200, 1002);
  through.Deviation = 3;  // the first event ends no pair
  stop.Deviation = -2;
  const HemThread t = Add({through, onSpan, stop, Event(ha_START, kOrigin + 1800, 1002)}, 2);
  EXPECT_TRUE(Labels(HemBuildThreadImage(HEM_global(), geo_, t), HIE_LATENESS).empty()) << "not shown";
  HEM_global().options2 |= DEVIA_PASS_SHOW;
  const HemImage image = HemBuildThreadImage(HEM_global(), geo_, t);
  const auto labels = Labels(image, HIE_LATENESS);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(qz::Value(labels[0]->kind), HemElementKind::ComingLate);
  EXPECT_EQ(labels[0]->Text(), "-2");
  // The line from the span to 1002, (15, 50) .. (20, 100), at its middle.
  EXPECT_EQ(labels[0]->p1.y, 75);
  EXPECT_NEAR(labels[0]->p1.x, 17, 2);
  HEM_global().options2 = (HEM_global().options2 & ~uint32_t(DEVIA_PASS_SHOW)) | DEVIA_GRUZ_SHOW;
  EXPECT_TRUE(Labels(HemBuildThreadImage(HEM_global(), geo_, t), HIE_LATENESS).empty()) << "a freight option";
}

// The lateness the forecast expects stands 10 pixels right of the end of the
// fact part when the unconfirmed forecast is drawn after it, for the trains
// its option names.
TEST_F(HemDrawing, TheExpectedLatenessStandsWhereTheFactAndConfirmedPartsEnd) {
  HemEvent onSpan = Event(ha_MOVE, kOrigin + 1200, 1001);
  onSpan.Park = 1002;
  onSpan.Waynum = 500;
  struct Case {
    const char* what;
    int32_t number;
    uint32_t options;
    int32_t fixedPredicted;  // leading predicted events of the confirmed forecast
    bool label;
  } const cases[] = {
      {"a passenger train with its option", 2, COMLATE_PASS_SHOW, 0, true},
      {"a freight train with its option", 2001, COMLATE_GRUZ_SHOW, 0, true},
      {"a passenger train with the freight option", 2, COMLATE_GRUZ_SHOW, 0, false},
      {"the confirmed forecast ends before the rest", 2, COMLATE_PASS_SHOW, 1, true},
      {"the whole forecast confirmed", 2, COMLATE_PASS_SHOW, 2, false},
  };
  for (const Case& c : cases) {
    std::vector<HemEvent> events = {Event(ha_STOP, kOrigin + 600, 1001), Event(ha_START, kOrigin + 900, 1001), onSpan,
                                    Event(ha_STOP, kOrigin + 1800, 1002)};
    for (int32_t k = 0; k < c.fixedPredicted; ++k) events[size_t(2 + k)].Ops |= kTeFixedPrediction;
    events_ = events;
    HemThread t;
    t.Init(2, 2, events_.data());
    t.ident.numberTrain = c.number;
    t.ThId = 7;
    t.ComingLate = 5;
    HEM_global().options2 = GID_SHOW | GID_MASTER | VISIBLE_PREDICT | c.options;
    const HemImage image = HemBuildThreadImage(HEM_global(), geo_, t);
    const auto labels = Labels(image, HIE_LATENESS);
    ASSERT_EQ(labels.size(), c.label ? 1u : 0u) << c.what;
    if (!c.label) continue;
    EXPECT_EQ(labels[0]->Text(), "+05") << c.what;
    // The stay ends at x 15; with the confirmed run to the span, at 20.
    EXPECT_EQ(labels[0]->p1.x, (c.fixedPredicted ? 20 : 15) + 10) << c.what;
  }
}

// A category's drawing row and its forecast row for the numbers 1..999.
void UseCategory(uint32_t display, uint8_t displayWidth, uint32_t forecast, uint32_t forecastPattern,
                 uint8_t forecastWidth) {
  TrainCategoryRow d;
  d.low = 1;
  d.high = 999;
  d.flags = kCategoryDisplayRow;
  d.colour1 = display;
  d.pattern = kHemSolidPattern;
  d.width = displayWidth;
  TrainCategoryRow f = d;
  f.flags = kCategoryForecastRow;
  f.colour1 = forecast;
  f.pattern = forecastPattern;
  f.width = forecastWidth;
  HEM_global().categories.display.rows = {d};
  HEM_global().categories.forecast.rows = {f};
}

// The fact part keeps the category's drawing; the forecast takes the
// category's normative style, one pixel wider for the part the forecast
// fixed; a number without a forecast row draws its forecast in white dashes.
TEST_F(HemDrawing, TheForecastIsDrawnInTheNormativeStyleAndItsFixedPartWider) {
  const uint32_t green = wl::Rgb(0, 200, 0), red = wl::Rgb(200, 0, 0), dashes = 0x0F0F0F0Fu;
  UseCategory(green, 1, red, dashes, 2);
  HemEvent onSpan = Event(ha_MOVE, kOrigin + 1200, 1001);
  onSpan.Park = 1002;
  onSpan.Waynum = 500;
  struct Case {
    const char* what;
    int32_t number;
    bool fixed;  // the forecast fixed its first event
    // Per element (the stay at 1001, the run to the span, the run to 1002,
    // the stay there): colour, width, pattern.
    uint32_t color[4];
    uint8_t width[4];
    uint32_t pattern[4];
  } const cases[] = {
      {"the forecast's first event fixed", 2, true, {green, red, red, red}, {1, 3, 2, 2},
       {kHemSolidPattern, dashes, dashes, dashes}},
      {"nothing fixed", 2, false, {green, red, red, red}, {1, 2, 2, 2}, {kHemSolidPattern, dashes, dashes, dashes}},
      {"no category", 1001, true, {kWhiteTest, kWhiteTest, kWhiteTest, kWhiteTest}, {1, 2, 1, 1},
       {0x55555555u, 0x55555555u, 0x55555555u, 0x55555555u}},
  };
  HEM_global().options2 = GID_SHOW | GID_MASTER | VISIBLE_PREDICT;
  for (const Case& c : cases) {
    std::vector<HemEvent> events = {Event(ha_STOP, kOrigin + 600, 1001), Event(ha_START, kOrigin + 900, 1001), onSpan,
                                    Event(ha_STOP, kOrigin + 1800, 1002), Event(ha_START, kOrigin + 2400, 1002)};
    if (c.fixed) events[2].Ops |= kTeFixedPrediction;
    events_ = events;
    HemThread t;
    t.Init(2, 3, events_.data());
    t.ident.numberTrain = c.number;
    t.ThId = 7;
    const HemImage image = HemBuildThreadImage(HEM_global(), geo_, t);
    std::vector<const HemImageElement*> lines;
    for (const HemImageElement& e : image)
      if (e.flags & HIE_SEGMENT) lines.push_back(&e);
    ASSERT_EQ(lines.size(), 4u) << c.what;
    for (size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(lines[k]->color, c.color[k]) << c.what << " " << k;
      EXPECT_EQ(lines[k]->scale, c.width[k]) << c.what << " " << k;
      EXPECT_EQ(lines[k]->pattern, c.pattern[k]) << c.what << " " << k;
      EXPECT_EQ(bool(lines[k]->flags & HIE_PATTERNED), c.pattern[k] != kHemSolidPattern) << c.what << " " << k;
    }
  }
}

// Three stations, 1001 at y 0, 1002 at y 100 and 1003 at y 200, with the
// spans between them.
class HemDrawingThreeStations : public HemDrawing {
 protected:
  void SetUp() override {
    HemDrawing::SetUp();
    HEM_global().stationRows = {Row(1001, 0, 0, 0),   Row(1001, 1002, 0, 100, 1000), Row(1002, 0, 100, 0),
                                Row(1002, 1003, 100, 100, 1000), Row(1003, 0, 200, 0)};
  }
  static HemEvent Temp(HemEvent e) {
    e.Ops |= TE_TEMP;
    return e;
  }
  // The lines of the thread's image.
  std::vector<HemImageElement> Lines(std::vector<HemEvent> events, int32_t fact) {
    events_ = std::move(events);
    HemThread t;
    t.Init(fact, int32_t(events_.size()) - fact, events_.data());
    t.ident.numberTrain = 2;
    t.ThId = 7;
    std::vector<HemImageElement> lines;
    for (const HemImageElement& e : HemBuildThreadImage(HEM_global(), geo_, t))
      if (e.flags & HIE_SEGMENT) lines.push_back(e);
    return lines;
  }
};

// A temporary passage is drawn as a stop where the fact ends (its arrival
// minute shows); elsewhere it stays a passage, whose minute stands on the
// line that leaves.
TEST_F(HemDrawingThreeStations, ATemporaryPassageEndingTheFactIsDrawnAsAStop) {
  HEM_global().options2 |= VISIBLE_PREDICT;
  const std::vector<HemEvent> events = {Event(ha_THROUGH, kOrigin + 600, 1001),
                                        Temp(Event(ha_THROUGH, kOrigin + 1200, 1002)),
                                        Event(ha_THROUGH, kOrigin + 1800, 1003)};
  struct Case {
    int32_t fact;
    bool digit;
  } const cases[] = {{2, true}, {3, false}};
  for (const Case& c : cases) {
    const std::vector<HemImageElement> lines = Lines(events, c.fact);
    ASSERT_EQ(lines.size(), 2u) << c.fact;
    EXPECT_EQ(lines[0].p2, (wl::TPoint{20, 100})) << c.fact;
    EXPECT_EQ(bool(lines[0].flags & HIE_LAST_LETTER), c.digit) << c.fact;
    if (c.digit) {
      EXPECT_EQ(lines[0].lastLetter, '0');
    }
  }
}

// A temporary passage at the station where the train stands, or just
// before its next event there, is no event of the drawing: the lines run
// from the event before it; a stop at the very place of the event before it
// takes that event's time.
TEST_F(HemDrawingThreeStations, TemporaryPassagesMergeIntoTheStayAndAStopAtTheSamePlaceTakesItsTime) {
  struct Case {
    const char* what;
    std::vector<HemEvent> events;
    int32_t fact;
    std::vector<std::pair<wl::TPoint, wl::TPoint>> lines;
  };
  HemEvent stopOnWay = Event(ha_STOP, kOrigin + 1500, 1002), startOnWay = Event(ha_START, kOrigin + 2100, 1002);
  stopOnWay.Park = startOnWay.Park = 1;
  stopOnWay.Waynum = startOnWay.Waynum = 3;
  HemEvent throughOnWay = Event(ha_THROUGH, kOrigin + 1200, 1002);
  throughOnWay.Park = 1;
  throughOnWay.Waynum = 3;
  HemEvent otherWay = stopOnWay;
  otherWay.Waynum = 4;
  const Case cases[] = {
      {"a passage during a stay",
       {Event(ha_STOP, kOrigin + 600, 1002), Temp(Event(ha_THROUGH, kOrigin + 900, 1002)),
        Event(ha_THROUGH, kOrigin + 2400, 1003)},
       3,
       {{{10, 100}, {40, 200}}}},
      {"a passage after a temporary stop is drawn",
       {Temp(Event(ha_STOP, kOrigin + 600, 1002)), Temp(Event(ha_THROUGH, kOrigin + 900, 1002)),
        Event(ha_THROUGH, kOrigin + 2400, 1003)},
       3,
       {{{10, 100}, {15, 100}}, {{15, 100}, {40, 200}}}},
      {"a passage before the stop at its station",
       {Event(ha_THROUGH, kOrigin + 600, 1001), Temp(Event(ha_THROUGH, kOrigin + 1200, 1002)),
        Event(ha_STOP, kOrigin + 1500, 1002), Event(ha_START, kOrigin + 2100, 1002)},
       4,
       {{{10, 0}, {25, 100}}, {{25, 100}, {35, 100}}}},
      {"a stop at the passage's place",
       {Event(ha_THROUGH, kOrigin + 600, 1001), throughOnWay, stopOnWay, startOnWay}, 4,
       {{{10, 0}, {20, 100}}, {{20, 100}, {20, 100}}, {{20, 100}, {35, 100}}}},
      {"a stop on another way",
       {Event(ha_THROUGH, kOrigin + 600, 1001), throughOnWay, otherWay, startOnWay}, 4,
       {{{10, 0}, {20, 100}}, {{20, 100}, {25, 100}}, {{25, 100}, {35, 100}}}},
  };
  for (const Case& c : cases) {
    const std::vector<HemImageElement> lines = Lines(c.events, c.fact);
    ASSERT_EQ(lines.size(), c.lines.size()) << c.what;
    for (size_t k = 0; k < lines.size(); ++k) {
      EXPECT_EQ(lines[k].p1, c.lines[k].first) << c.what << " " << k;
      EXPECT_EQ(lines[k].p2, c.lines[k].second) << c.what << " " << k;
    }
  }
}

// A run on the wrong track names the span's track (Roman numerals) along
// its line.
TEST_F(HemDrawing, ARunOnTheWrongTrackNamesTheSpansTrack) {
  HemEvent onSpan = Event(ha_MOVE, kOrigin + 900, 1001);
  onSpan.Park = 1002;
  onSpan.Waynum = 500;
  onSpan.Spanway = 2;
  const HemThread right = Add({Event(ha_THROUGH, kOrigin + 600, 1001), onSpan, Event(ha_STOP, kOrigin + 1200, 1002)}, 2);
  const HemImage plain = HemBuildThreadImage(HEM_global(), geo_, right);
  for (const HemImageElement& e : plain) EXPECT_NE(e.Text(), "II");
  onSpan.Ops |= TE_WRONG_WAY;
  const HemThread wrong = Add({Event(ha_THROUGH, kOrigin + 600, 1001), onSpan, Event(ha_STOP, kOrigin + 1200, 1002)}, 2);
  const HemImage image = HemBuildThreadImage(HEM_global(), geo_, wrong);
  std::vector<const HemImageElement*> tracks;
  for (const HemImageElement& e : image)
    if (e.kind == HemElementKind::Numb && e.Text() == "II") tracks.push_back(&e);
  // Both lines that run on the span, from 1001 and on to 1002.
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0]->p1, (wl::TPoint{10, 0}));
  EXPECT_EQ(tracks[0]->p2, (wl::TPoint{15, 50}));
  EXPECT_EQ(tracks[1]->p1, (wl::TPoint{15, 50}));
  EXPECT_EQ(tracks[1]->p2, (wl::TPoint{20, 100}));
}

TEST_F(HemDrawing, AStationToStationLineLeavesAndEntersTheRowEdges) {
  const HemThread t = Add({Event(ha_STOP, kOrigin + 1200, 1002), Event(ha_THROUGH, kOrigin + 2400, 1001)}, 1);
  const HemImage image = HemBuildThreadImage(HEM_global(), geo_, t);
  ASSERT_EQ(image.size(), 2u);
  EXPECT_EQ(image[1].Text(), "1");  // the train number along the line
  EXPECT_EQ(qz::Value(image[1].kind), HemElementKind::Numb);
  EXPECT_EQ(image[0].p1, (wl::TPoint{20, 100}));
  EXPECT_EQ(image[0].p2, (wl::TPoint{40, 0}));
  // Going up: the first digit left of and above the start.
  EXPECT_EQ(image[0].dx1, -6 - 1);
  EXPECT_EQ(image[0].dy1, -11 - 2);
}

TEST_F(HemDrawing, ExecutedThreadsAreDimWithoutTheMasterOption) {
  THemGlobal& g = HEM_global();
  HemThread shell;
  shell.ident.numberTrain = 2;
  const int32_t i = g.vReal.AddRaw(shell, true);
  HemEvent events[] = {Event(ha_STOP, kOrigin + 600, 1001), Event(ha_START, kOrigin + 3000, 1001)};
  g.vReal.LoadEvents(i, std::span<const HemEvent>(events, 2), 2);
  HemColorFontTable colors{HemColorFontTable::DefaultsOnly{}};
  const uint32_t dim = wl::Rgb(0, 0, 0);
  for (const bool master : {true, false}) {
    g.options2 = GID_SHOW | (master ? uint32_t(GID_MASTER) : 0u);
    const HemDrawModel model = HemBuildDrawModel(g, colors, geo_, 200, 150);
    ASSERT_EQ(model.real.size(), 1u);
    wl::TMemoryDC dc(200, 150);
    HemPaintDrawModel(dc, model, {0, 0, 200, 150});
    // The stay's line at y 0 from x 10 to 50 (white dashes of no category).
    int white = 0, dark = 0;
    for (int x = 12; x < 48; ++x) {
      const uint32_t c = dc.GetPixel(x, 0);
      white += c == wl::Rgb(255, 255, 255);
      dark += c == dim;
    }
    EXPECT_EQ(white > 0, master) << master;
    if (!master) {
      EXPECT_GT(dark, 0);
    }
  }
  // The copy no longer follows the graph.
  g.options2 = 0;
  const HemDrawModel model = HemBuildDrawModel(g, colors, geo_, 200, 150);
  g.vReal.Clear(true);
  EXPECT_EQ(model.real.size(), 1u);
}

// A page: the paper stays white, a thread drawn white (no category) shows
// black on it, the hour lines are black and one device pixel wide at their
// time, the station's axis keeps its colour, and a forecast is left out of
// a printout (a preview still shows it).
TEST_F(HemDrawing, APageIsDrawnForThePaper) {
  THemGlobal& g = HEM_global();
  for (const uint32_t flags : {0u, uint32_t(TF_PREDICT)}) {
    HemThread shell;
    shell.ident.numberTrain = flags ? 3 : 2;
    const int32_t i = g.vReal.AddRaw(shell, false);
    HemEvent events[] = {Event(ha_STOP, kOrigin + 600, 1001), Event(ha_START, kOrigin + 3000, 1001)};
    g.vReal.LoadEvents(i, std::span<const HemEvent>(events, 2), 2);
    g.vReal.At(i)->flags_data |= flags;
  }
  const HemColorFontTable colors{HemColorFontTable::DefaultsOnly{}};
  const HemGraphGeometry geo{kOrigin - 1800, 60, 60};  // 10:00 at x 30
  constexpr int kHourX = 30, kSpanY = 50;
  struct Case {
    const char* what;
    HemPrintState print;
    size_t threads;
    bool whiteStay;
    uint32_t beforeHour, atHour;
  } cases[] = {
      {"screen", {}, 2, true, wl::Rgb(192, 192, 192), wl::Rgb(192, 192, 192)},
      {"preview", {true, false, 1}, 2, false, wl::Rgb(255, 255, 255), wl::Rgb(0, 0, 0)},
      {"paper", {true, true, 1}, 1, false, wl::Rgb(255, 255, 255), wl::Rgb(0, 0, 0)},
  };
  for (const Case& c : cases) {
    const HemDrawModel model = HemBuildDrawModel(g, c.print.toPaper ? colors.ForPrinting(true) : colors, geo, 200, 150,
                                                 c.print);
    EXPECT_EQ(model.real.size(), c.threads) << c.what;
    wl::TMemoryDC dc(200, 150);
    HemPaintDrawModel(dc, model, {0, 0, 200, 150});
    EXPECT_EQ(dc.GetPixel(kHourX, kSpanY), c.atHour) << c.what;
    EXPECT_EQ(dc.GetPixel(kHourX - 2, kSpanY), c.beforeHour) << c.what;
    // The stay on the station's axis at y 0 from x 40 to 80: white dashes
    // over the black axis on the screen, all black on paper.
    int white = 0;
    for (int x = 42; x < 79; ++x) white += dc.GetPixel(x, 0) == wl::Rgb(255, 255, 255);
    EXPECT_EQ(white > 0, c.whiteStay) << c.what;
    EXPECT_EQ(dc.GetPixel(kHourX + 5, kSpanY), c.print.layout ? wl::Rgb(255, 255, 255) : wl::Rgb(128, 128, 128))
        << c.what;
  }
}

// One stay at 1001 in the normative or ASOUP graph: whether it is painted,
// and in its own colour (white dashes of no category) or the dim one.
TEST_F(HemDrawing, TheNormativeAndAsoupGraphsArePaintedAsTheOptionsShowThem) {
  THemGlobal& g = HEM_global();
  enum Drawn { None, Dim, Own };
  struct Case {
    const char* what;
    Vect_thread* vector;
    uint32_t threadFlags;
    uint32_t shown;
    Drawn drawn;
  } cases[] = {
      {"normative, shown, no forecast", &g.vNorm, 0, NORM_SHOW, None},
      {"normative forecast", &g.vNorm, TF_PREDICT, NORM_SHOW, Dim},
      {"normative forecast, not shown", &g.vNorm, TF_PREDICT, GID_SHOW, None},
      {"normative leading: any thread, dim", &g.vNorm, 0, NORM_SHOW | NORM_MASTER, Dim},
      {"normative leading: a forecast in its colours", &g.vNorm, TF_PREDICT, NORM_SHOW | NORM_MASTER, Own},
      {"normative, not drawn", &g.vNorm, TF_PREDICT | TF_NOT_IMAGE, NORM_SHOW | NORM_MASTER, None},
      {"ASOUP", &g.vASOUP, 0, kShowAsoup, Own},
      {"ASOUP, not shown", &g.vASOUP, 0, GID_SHOW | NORM_SHOW, None},
      {"ASOUP bound to a train", &g.vASOUP, TF_ASOUP_BINDED, kShowAsoup, None},
      {"ASOUP bound, bound ones shown", &g.vASOUP, TF_ASOUP_BINDED, kShowAsoup | kShowAsoupBound, Dim},
  };
  HemColorFontTable colors{HemColorFontTable::DefaultsOnly{}};
  // A dim colour of its own, so it stands out from the station's line.
  colors.ParseValue(HemColorFontTable::FindItem("Вспомогательные нитки поездов"), "\"\",0,0 0 255",
                    HemColorFontTable::Screen);
  const uint32_t dim = wl::Rgb(0, 0, 255);
  ASSERT_EQ(colors.ColorOf("Вспомогательные нитки поездов"), dim);
  HemEvent events[] = {Event(ha_STOP, kOrigin + 600, 1001), Event(ha_START, kOrigin + 3000, 1001)};
  // The stay's row without any thread: only pixels that differ from it
  // count.
  auto row = [&](uint32_t shown) {
    g.options2 = shown;
    const HemDrawModel model = HemBuildDrawModel(g, colors, geo_, 200, 150);
    wl::TMemoryDC dc(200, 150);
    HemPaintDrawModel(dc, model, {0, 0, 200, 150});
    std::vector<uint32_t> pixels;
    for (int x = 12; x < 48; ++x) pixels.push_back(dc.GetPixel(x, 0));
    return pixels;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HemThread shell;
    shell.flags_data = c.threadFlags;
    const int32_t i = c.vector->AddRaw(shell, true);
    ASSERT_TRUE(c.vector->LoadEvents(i, std::span<const HemEvent>(events, 2), 2));
    const std::vector<uint32_t> drawn = row(c.shown);
    c.vector->Clear(true);
    const std::vector<uint32_t> plain = row(c.shown);
    int white = 0, dark = 0;
    for (size_t x = 0; x < drawn.size(); ++x) {
      if (drawn[x] == plain[x]) continue;
      white += drawn[x] == wl::Rgb(255, 255, 255);
      dark += drawn[x] == dim;
    }
    EXPECT_EQ(white > 0, c.drawn == Own);
    EXPECT_EQ(dark > 0, c.drawn == Dim);
  }
}

// Five rows: 1001 at y 0, its span to 1002, 1002 at y 100, the span to
// 1003, 1003 at y 200 (spans of 1000 m).
TEST_F(HemDrawing, ARunFromOneSpanToTheNextCrossesTheStationBetweenThem) {
  THemGlobal& g = HEM_global();
  g.stationRows = {Row(1001, 0, 0, 0), Row(1001, 1002, 0, 100, 1000), Row(1002, 0, 100, 0),
                   Row(1002, 1003, 100, 100, 1000), Row(1003, 0, 200, 0)};
  auto onSpan = [&](time_t t, int32_t from, int32_t to, int32_t metres) {
    HemEvent e = Event(ha_MOVE, kOrigin + t, from);
    e.Park = to;
    e.Waynum = metres;
    return e;
  };
  struct Case {
    const char* what;
    HemEvent second;
    uint16_t breakFlags;  // of 1002's row
    bool drawn;
    int32_t y2;
  } cases[] = {
      {"down over 1002", onSpan(1200, 1002, 1003, 500), 0, true, 150},
      {"measured from the span's other end", onSpan(1200, 1003, 1002, 200), 0, true, 180},
      {"a break above 1002", onSpan(1200, 1002, 1003, 500), 0x1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g.stationRows[2].flags = c.breakFlags;
    const HemThread t = Add({onSpan(600, 1001, 1002, 400), c.second}, 0);
    const HemImage image = HemBuildThreadImage(g, geo_, t);
    ASSERT_EQ(image.size(), c.drawn ? 1u : 0u);
    if (!c.drawn) continue;
    EXPECT_EQ(image[0].p1, (wl::TPoint{10, 40}));
    EXPECT_EQ(image[0].p2, (wl::TPoint{20, c.y2}));
    EXPECT_EQ(image[0].word1, 0);
    EXPECT_EQ(image[0].word2, 1);
  }
  // Spans with no station in common give nothing.
  const HemThread apart = Add({onSpan(600, 1001, 1002, 400), onSpan(1200, 1003, 1004, 100)}, 0);
  EXPECT_TRUE(HemBuildThreadImage(g, geo_, apart).empty());
}

// A mark thread (no unit): a closed station is a box over its row from the
// closing to the next event, at least 2 pixels wide, 2 high on a line of
// no height; its other pairs are not drawn as a train's.
TEST_F(HemDrawing, AClosedStationIsABoxOverItsRow) {
  struct Case {
    int32_t station;
    time_t off, on;
    std::optional<wl::TRect> box;
  } cases[] = {
      {1001, 600, 1800, wl::TRect{10, -1, 30, 1}},
      {1001, 600, 610, wl::TRect{9, -1, 11, 1}},
      {1002, 600, 1800, std::nullopt},  // the axis's last row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.station);
    HemThread t = Add({Event(ha_STAT_OFF, kOrigin + c.off, c.station), Event(ha_STAT_ON, kOrigin + c.on, c.station)}, 0);
    t.PeDBA = -5;
    const HemImage image = HemBuildThreadImage(HEM_global(), geo_, t);
    ASSERT_EQ(image.size(), c.box ? 1u : 0u);
    if (!c.box) continue;
    EXPECT_EQ(qz::Value(image[0].kind), HemElementKind::Rect);
    EXPECT_EQ(image[0].color, HemColors().ColorOf("Потеря связи со станцией"));
    EXPECT_EQ(image[0].p1, (wl::TPoint{c.box->left, c.box->top}));
    EXPECT_EQ(image[0].p2, (wl::TPoint{c.box->right, c.box->bottom}));
  }
  HemThread mark = Add({Event(ha_STOP, kOrigin + 600, 1001), Event(ha_START, kOrigin + 1200, 1001)}, 0);
  mark.PeDBA = -5;
  EXPECT_TRUE(HemBuildThreadImage(HEM_global(), geo_, mark).empty());
}

TEST_F(HemDrawing, SymbolsTicksAndBreakArrowsMarkTheEvents) {
  THemGlobal& g = HEM_global();
  // 1003 lies in another part of the axis, below a break.
  HemStationRow other = Row(1003, 0, 130, 0);
  other.flags = 0x01;
  g.stationRows.push_back(other);
  g.stationRows[2].Data = 1;  // 1002 shows its ways
  g.trackRows = {{1002, 1, 1, 0}, {1002, 1, 2, 0}};

  HemEvent stop = Event(ha_STOP, kOrigin + 600, 1002, 1);
  stop.Waynum = 2;
  stop.Ops = TE_ASOUP;
  HemEvent disband = Event(ha_DISFORM, kOrigin + 1200, 1002, 1);
  disband.Waynum = 2;
  const HemThread stay = Add({stop, disband}, 2001);
  const HemImage image = HemBuildThreadImage(g, geo_, stay);
  ASSERT_EQ(image.size(), 3u);
  EXPECT_EQ(qz::Value(image[0].kind), HemElementKind::Primitive);  // the ASOUP stop's symbol on its way
  EXPECT_EQ(image[0].quad, 2);
  EXPECT_EQ(image[0].p1, (wl::TPoint{10, 100 + 18}));
  EXPECT_EQ(image[1].p1, (wl::TPoint{10, 118}));  // the stay on way 2
  EXPECT_EQ(image[1].p2, (wl::TPoint{20, 118}));
  EXPECT_EQ(image[2].p1, (wl::TPoint{20, 118 - 12 + 2}));  // the disbanding tick
  EXPECT_EQ(image[2].p2, (wl::TPoint{20, 118 + 12 - 2}));

  const HemThread leaving = Add({Event(ha_THROUGH, kOrigin + 600, 1001), Event(ha_THROUGH, kOrigin + 1200, 1003)}, 3);
  // From the upper part's first station: only the head where it enters.
  const HemImage entering = HemBuildThreadImage(g, geo_, leaving);
  ASSERT_EQ(entering.size(), 2u);
  EXPECT_EQ(entering[1].p1, (wl::TPoint{23, 127}));
  const HemThread through = Add({Event(ha_START, kOrigin + 600, 1002, 1), Event(ha_STOP, kOrigin + 1200, 1003)}, 3);
  const HemImage arrows = HemBuildThreadImage(g, geo_, through);
  ASSERT_EQ(arrows.size(), 5u);
  EXPECT_EQ(arrows[0].p1, (wl::TPoint{10, 100}));  // the arrow down from 1002
  EXPECT_EQ(arrows[0].p2, (wl::TPoint{10, 106}));
  EXPECT_EQ(arrows[3].p1, (wl::TPoint{17, 127}));  // the head over 1003
  EXPECT_EQ(arrows[3].p2, (wl::TPoint{20, 129}));
}

TEST_F(HemDrawing, AStayShowsTheStopSymbolOfItsSpecialInformation) {
  THemGlobal& g = HEM_global();
  auto item = [](int32_t kind, int32_t station, int32_t park, int32_t way, int32_t time) {
    THemGlobal::SpecInfoItem i;
    std::memcpy(i.bytes, &kind, 4);
    std::memcpy(i.bytes + 5, &station, 4);
    std::memcpy(i.bytes + 9, &park, 4);
    std::memcpy(i.bytes + 13, &way, 4);
    std::memcpy(i.bytes + 17, &time, 4);
    return i;
  };
  const int32_t at = int32_t(kOrigin) + 1500;
  struct Case {
    int32_t kind, station;
    time_t end;
    HemElementKind shape;
    wl::TPoint p1, p2;
  } const cases[] = {
      {2, 1002, kOrigin + 3000, HemElementKind::Ellipse, {21, 96}, {29, 104}},   // 8 pixels at its time
      {2, 1002, kOrigin + 1500, HemElementKind::Ellipse, {20, 98}, {24, 102}},    // a short stay: centred, smaller
      {3, 1002, kOrigin + 3000, HemElementKind::Triangle, {25, 95}, {30, 105}},
      {1, 1002, kOrigin + 3000, HemElementKind::Segment, {}, {}},                 // another kind: none
      {2, 1001, kOrigin + 3000, HemElementKind::Segment, {}, {}},                 // another place: none
  };
  for (const Case& c : cases) {
    g.specInfo[7] = {item(c.kind, c.station, 1, 2, at)};
    HemEvent stop = Event(ha_STOP, kOrigin + 1200, 1002, 1), start = Event(ha_START, c.end, 1002, 1);
    stop.Waynum = start.Waynum = 2;
    const HemImage image = HemBuildThreadImage(g, geo_, Add({stop, start}, 0));
    if (c.shape == HemElementKind::Segment) {
      EXPECT_EQ(image.size(), 1u) << c.kind;
      continue;
    }
    ASSERT_EQ(image.size(), 2u) << c.kind;
    EXPECT_EQ(qz::Value(image[1].kind), c.shape);
    EXPECT_EQ(image[1].p1, c.p1) << c.kind << " " << c.end;
    EXPECT_EQ(image[1].p2, c.p2) << c.kind << " " << c.end;
    EXPECT_TRUE(image[1].flags & HIE_FILLED);
  }
}


// Warnings on the section of the fixture: a mark thread of warning 7 and
// its record among the graph's warning records.
class HemWarningDrawing : public HemDrawing {
 protected:
  void SetUp() override {
    HemDrawing::SetUp();
    LoadLanguage(25);
    HEM_global().options2 |= kShowWarnings | kShowPossessions;
  }
  static HemWarningRecord Station(int32_t start, int32_t end) {
    HemWarningRecord w;
    w.number = 7;
    w.kind = 1;
    w.firstPlace = 1001;
    w.speedPassenger = w.speedFreight = w.speedMultiple = 40;
    w.start = start;
    w.end = end;
    return w;
  }
  static HemWarningRecord Span(int32_t way, int32_t speed) {
    HemWarningRecord w = Station(kOrigin + 600, kOrigin + 2400);
    w.secondPlace = 1002;
    w.speedPassenger = w.speedFreight = w.speedMultiple = speed;
    w.distanceFrom = 1200;
    w.distanceTo = 1800;
    w.way = way;
    w.organisation = 7107;
    return w;
  }
  // The mark of the warning, its record kept by the graph unless told.
  HemThread Mark(const HemWarningRecord& w, bool withRecord = true) {
    if (withRecord)
      KeepWarningRecord(w);
    else
      HEM_global().restoredWarnings.clear();
    HemThread t = Add(WarningMarkEvents(w), 0);
    t.PeDBA = kHemWarningPseudoBase + w.number;
    return t;
  }
  static std::vector<std::pair<wl::TPoint, wl::TPoint>> EndsOf(const HemImage& image) {
    std::vector<std::pair<wl::TPoint, wl::TPoint>> ends;
    for (const HemImageElement& e : image) ends.push_back({e.p1, e.p2});
    return ends;
  }
};

TEST_F(HemWarningDrawing, AStationWarningFramesItsRowForItsTime) {
  using Ends = std::vector<std::pair<wl::TPoint, wl::TPoint>>;
  // 10:10 .. 10:40 at 1001, whose line lies at y 0: solid lines 2 pixels
  // off the line, dotted ones inside them.
  const Ends frame{{{10, -2}, {40, -2}}, {{40, 2}, {10, 2}}, {{10, -1}, {40, -1}}, {{40, 1}, {10, 1}}};
  struct Case {
    const char* what;
    int32_t start, end, factualEnd;
    Ends ends;
  } const cases[] = {
      {"in force", int32_t(kOrigin + 600), int32_t(kOrigin + 2400), 0, frame},
      {"ended early: the rest boxed", int32_t(kOrigin + 600), int32_t(kOrigin + 2400), int32_t(kOrigin + 3000),
       [&] {
         Ends e = frame;
         e.push_back({{40, -2}, {50, 1}});
         return e;
       }()},
      {"until cancelled: to the graph's edge", int32_t(kOrigin + 600), kHemWarningOpenEnd, 0,
       {{{10, -2}, {201, -2}}, {{201, 2}, {10, 2}}, {{10, -1}, {201, -1}}, {{201, 1}, {10, 1}}}},
      {"ended before the origin", int32_t(kOrigin - 3600), int32_t(kOrigin - 600), 0, {}},
      {"ending at the origin", int32_t(kOrigin - 3600), int32_t(kOrigin), 0, {}},
      {"starting beyond the graph's edge", int32_t(kOrigin + 4 * 3600), kHemWarningOpenEnd, 0, {}},
  };
  HemGraphGeometry geo = geo_;
  geo.width = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HemWarningRecord w = Station(c.start, c.end);
    w.factualEnd = c.factualEnd;
    const HemImage image = HemBuildThreadImage(HEM_global(), geo, Mark(w));
    EXPECT_EQ(EndsOf(image), c.ends);
    for (const HemImageElement& e : image) EXPECT_EQ(e.color, HemColors().ColorOf("Предупреждение"));
    if (image.size() >= 4) {
      EXPECT_EQ(image[2].flags & HIE_PATTERNED, uint32_t(HIE_PATTERNED));
      EXPECT_EQ(image[2].pattern, kHemDottedPattern);
      EXPECT_EQ(image[0].flags & HIE_PATTERNED, 0u);
    }
  }
  // A mark whose warning the graph does not hold draws nothing, nor one
  // whose kind is not shown.
  const HemWarningRecord w = Station(kOrigin + 600, kOrigin + 2400);
  EXPECT_TRUE(HemBuildThreadImage(HEM_global(), geo, Mark(w, false)).empty());
  HEM_global().options2 &= ~uint32_t(kShowWarnings);
  EXPECT_TRUE(HemBuildThreadImage(HEM_global(), geo, Mark(w)).empty());
  HemWarningRecord window = Span(0, 0);
  EXPECT_FALSE(HemBuildThreadImage(HEM_global(), geo, Mark(window)).empty());
  HEM_global().options2 &= ~uint32_t(kShowPossessions);
  EXPECT_TRUE(HemBuildThreadImage(HEM_global(), geo, Mark(window)).empty());
}

// On the span row (y 0 .. 100) a possession window is a hatched box with
// its kilometres and way on a patch of the background; a speed warning a
// thin bar at its place on the span (500 of 1000 m).
TEST_F(HemWarningDrawing, ASpanWarningIsABoxOrABarOnTheSpanRow) {
  struct Case {
    const char* what;
    int32_t way, speed;
    uint8_t hatch;
    const char* texts;
  } const cases[] = {
      {"possession, even way", 2, 0, 3, "1.2-1.8 |II путь"},
      {"possession, odd way", 1, 0, 2, "1.2-1.8 |I путь"},
      {"possession, no way", 0, 0, 5, "1.2-1.8 "},
      {"possession, a way beyond ten", 12, 0, 3, "1.2-1.8 |? путь"},
      {"speed warning", 2, 25, 0, ""},
  };
  const uint32_t background = HemColors().ColorOf("Фон окна графика");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HemWarningRecord w = Span(c.way, c.speed);
    w.end = w.start + 70 * 60;  // 70 pixels
    const HemImage image = HemBuildThreadImage(HEM_global(), geo_, Mark(w));
    ASSERT_FALSE(image.empty());
    const HemImageElement& box = image[0];
    EXPECT_EQ(qz::Value(box.kind), HemElementKind::Rect);
    if (c.speed != 0) {
      ASSERT_EQ(image.size(), 1u);
      EXPECT_EQ(box.p1, (wl::TPoint{10, 51}));
      EXPECT_EQ(box.p2, (wl::TPoint{80, 53}));
      EXPECT_EQ(box.flags & HIE_PATTERNED, 0u);
      EXPECT_EQ(box.color, HemColors().ColorOf("Предупреждение"));
      continue;
    }
    EXPECT_EQ(box.p1, (wl::TPoint{10, 1}));
    EXPECT_EQ(box.p2, (wl::TPoint{80, 99}));
    EXPECT_EQ(box.flags & HIE_PATTERNED, uint32_t(HIE_PATTERNED));
    EXPECT_EQ(box.hatchKind, c.hatch);
    EXPECT_EQ(box.hatchSpacing, 8);
    EXPECT_EQ(box.color, HemColors().ColorOf("Окно службы Пути"));
    // One above the other: together they do not fit across 66 pixels.
    std::string texts;
    int32_t lastY = 0;
    for (size_t i = 1; i < image.size(); ++i) {
      if (image[i].kind == HemElementKind::Rect) {
        EXPECT_EQ(image[i].fillColor, background);
        EXPECT_EQ(image[i].flags & HIE_FILLED, uint32_t(HIE_FILLED));
        continue;
      }
      ASSERT_EQ(qz::Value(image[i].kind), HemElementKind::Numb);
      EXPECT_GT(image[i].p1.y, lastY);
      lastY = image[i].p1.y;
      texts += (texts.empty() ? "" : "|") + std::string(image[i].Text());
    }
    EXPECT_EQ(texts, c.texts);
  }
  // A window of one minute leaves no room for its texts.
  HemWarningRecord brief = Span(2, 0);
  brief.end = brief.start + 60;
  EXPECT_EQ(HemBuildThreadImage(HEM_global(), geo_, Mark(brief)).size(), 1u);
  // Wide enough, the texts stand side by side; the service's colour follows
  // the organisation.
  HemWarningRecord wide = Span(2, 0);
  wide.end = wide.start + 3 * 3600;
  wide.organisation = 7108;
  const HemImage image = HemBuildThreadImage(HEM_global(), geo_, Mark(wide));
  ASSERT_EQ(image.size(), 4u);
  EXPECT_EQ(image[0].color, HemColors().ColorOf("Окно службы Сигнализации и связи"));
  EXPECT_EQ(image[2].p1.y, image[3].p1.y);
  EXPECT_LT(image[2].p1.x, image[3].p1.x);
}

// Painted, a possession window's box is hatched inside; without the
// hatch bit only its frame is drawn.
TEST_F(HemWarningDrawing, APossessionWindowIsHatchedWhenPainted) {
  HemColorFontTable colors{HemColorFontTable::DefaultsOnly{}};
  const uint32_t window = colors.ColorOf("Окно службы Пути");
  auto inside = [&](bool hatched) {
    HemImage image = HemBuildThreadImage(HEM_global(), geo_, Mark(Span(0, 0)), colors);
    image.resize(1);  // the box alone
    if (!hatched) image[0].flags &= ~uint32_t(HIE_PATTERNED);
    HemDrawModel model;
    model.options2 = GID_SHOW | GID_MASTER;
    model.colors.CopyFrom(colors);
    model.real.push_back({7, 0, image});
    wl::TMemoryDC dc(100, 120);
    HemDrawThreads(dc, model, {0, 0, 100, 120});
    int count = 0;
    for (int y = 4; y < 96; ++y)
      for (int x = 13; x < 37; ++x) count += dc.GetPixel(x, y) == window;
    return count;
  };
  EXPECT_EQ(inside(false), 0);
  EXPECT_GT(inside(true), 100);
}


// A changed warning moves its mark; one whose end comes before its start
// takes its mark away.
TEST_F(HemWarningDrawing, AChangedWarningMovesItsMarkOrRemovesIt) {
  THemGlobal& g = HEM_global();
  g.graphOn = true;
  struct Case {
    const char* what;
    bool station;
    time_t start, end;
    bool kept;
  } const cases[] = {
      {"a span warning moved later", false, kOrigin + 900, kOrigin + 3000, true},
      {"a span warning whose end moved before its start", false, kOrigin + 900, kOrigin + 600, false},
      {"a station warning moved", true, kOrigin + 700, kOrigin + 2000, true},
      {"a station warning ended at its start", true, kOrigin + 600, kOrigin + 600, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g.vReal.Clear(true);
    HemWarningRecord w = c.station ? Station(kOrigin + 600, kOrigin + 2400) : Span(2, 25);
    KeepWarningRecord(w);
    if (c.station) HemNoteStationWarning(w, 0);
    else HemNoteSpanWarning(w, 0, w.distanceFrom, w.distanceTo);
    const int32_t pe = kHemWarningPseudoBase + w.number;
    ASSERT_GE(g.vReal.IndexOfPe(pe), 0);
    for (int32_t k = 0; k < g.vReal.At(g.vReal.IndexOfPe(pe))->fact; ++k) g.vReal.At(g.vReal.IndexOfPe(pe))->ArrayBody[k].Ops = 0;
    w.start = int32_t(c.start);
    w.end = int32_t(c.end);
    if (c.station) HemNoteStationWarning(w, 3);
    else HemNoteSpanWarning(w, 3, w.distanceFrom, w.distanceTo);
    const int32_t i = g.vReal.IndexOfPe(pe);
    ASSERT_EQ(i >= 0, c.kept);
    if (!c.kept) continue;
    const HemThread& mark = *g.vReal.At(i);
    EXPECT_EQ(mark.ArrayBody[0].Moment, c.start);
    EXPECT_EQ(mark.ArrayBody[1].Moment, c.end);
    EXPECT_NE(mark.ArrayBody[0].Ops & 0x40, 0) << "the new start is reported";
  }
}

// A new warning goes onto the graph through the intake as its mark, placed
// by its record; the mark is then drawn like one made by hand.
TEST_F(HemWarningDrawing, ANewWarningBecomesItsMarkThroughTheIntake) {
  THemGlobal& g = HEM_global();
  g.graphOn = true;
  struct Case {
    const char* what;
    HemWarningRecord w;
    std::vector<uint32_t> cats;
    int32_t onWaynum;  // the start's place on the row
  };
  HemWarningRecord reversed = Span(2, 25);
  std::swap(reversed.firstPlace, reversed.secondPlace);
  reversed.distanceFrom = 200;
  reversed.distanceTo = 300;
  HemWarningRecord window = Span(2, 0);
  window.factualEnd = int32_t(kOrigin + 1800);
  const Case cases[] = {
      {"at a station", Station(kOrigin + 600, kOrigin + 2400), {ha_WARN_ON, ha_WARN_OFF, ha_WARN_INFO}, 0},
      {"a possession window on the span", window, {ha_WARN_ON, ha_WARN_OFF, ha_WARN_INFO, ha_WIND_INFO}, 1200},
      {"on the span, named from its far end", reversed, {ha_WARN_ON, ha_WARN_OFF, ha_WARN_INFO}, 1000 - 200 - 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g.vReal.Clear(true);
    KeepWarningRecord(c.w);
    if (c.w.OnSpan())
      HemNoteSpanWarning(c.w, 0, c.w.distanceFrom, c.w.distanceTo);
    else
      HemNoteStationWarning(c.w, 0);
    const int32_t i = g.vReal.IndexOfPe(kHemWarningPseudoBase + c.w.number);
    ASSERT_GE(i, 0);
    const HemThread& mark = *g.vReal.At(i);
    std::vector<uint32_t> cats;
    for (int32_t k = 0; k < mark.fact; ++k) cats.push_back(mark.ArrayBody[k].Cat);
    EXPECT_EQ(cats, c.cats);
    const HemEvent& on = mark.ArrayBody[0];
    EXPECT_EQ(on.Moment, c.w.start);
    EXPECT_EQ(on.ESR, c.w.firstPlace);
    EXPECT_EQ(qz::Value(on.Park), c.w.secondPlace);
    EXPECT_EQ(on.Waynum, c.onWaynum);
    EXPECT_EQ(mark.ArrayBody[1].Moment, c.w.end);
    EXPECT_EQ(uint32_t(mark.ArrayBody[2].Moment) >> 16, uint32_t(c.w.speedPassenger));
    if (c.w.IsPossessionWindow()) {
      EXPECT_TRUE(mark.IsPossessionMark());
      EXPECT_EQ(mark.ArrayBody[3].Waynum, c.w.organisation);
      EXPECT_EQ(mark.ArrayBody[3].Moment, c.w.factualEnd);
    } else {
      EXPECT_TRUE(mark.IsWarningMark());
    }
    EXPECT_FALSE(HemBuildThreadImage(g, geo_, mark).empty());
  }

  // An event of a warning the graph does not hold adds nothing, not even
  // an empty thread; nor does a warning while the graph is off.
  g.vReal.Clear(true);
  g.restoredWarnings.clear();
  EXPECT_EQ(HemEventIntake(ha_WARN_ON, kHemWarningPseudoBase + 9, 0, int32_t(kOrigin), 0), 0);
  EXPECT_EQ(g.vReal.Count(), 0);
  const HemWarningRecord w = Station(kOrigin + 600, kOrigin + 2400);
  KeepWarningRecord(w);
  g.graphOn = false;
  HemNoteStationWarning(w, 0);
  EXPECT_EQ(g.vReal.Count(), 0);
  g.graphOn = true;

  // A row mark marks its station's row while new and unmarks it on a
  // change.
  HemWarningRecord rowMark = w;
  rowMark.kind = 2;
  HemNoteStationWarning(rowMark, 0);
  EXPECT_EQ(g.stationRows[0].flags & 0x10, 0x10);
  EXPECT_EQ(g.vReal.Count(), 0);
  HemNoteStationWarning(rowMark, 1);
  EXPECT_EQ(g.stationRows[0].flags & 0x10, 0);
}

// The restore hands its warning records on: the speed warnings and
// possession windows among them are on the graph again, each once.
TEST_F(HemWarningDrawing, RestoredWarningsAreMarkedOnTheGraphAgain) {
  THemGlobal& g = HEM_global();
  g.graphOn = true;
  HemWarningRecord station = Station(kOrigin + 600, kOrigin + 2400);
  HemWarningRecord span = Span(1, 0);
  span.number = 8;
  HemWarningRecord placeless = Station(kOrigin + 600, kOrigin + 2400);
  placeless.number = 9;
  placeless.firstPlace = 0;
  g.restoredWarnings.clear();
  for (const HemWarningRecord* w : {&station, &span, &placeless}) {
    THemGlobal::RestoredWarning stored;
    HemWriteWarningRecord(*w, stored.bytes);
    g.restoredWarnings.push_back(stored);
  }
  HemApplyRestoredWarnings(0);
  HemApplyRestoredWarnings(0);
  EXPECT_EQ(g.vReal.Count(), 2);
  EXPECT_GE(g.vReal.IndexOfPe(kHemWarningPseudoBase + 7), 0);
  EXPECT_GE(g.vReal.IndexOfPe(kHemWarningPseudoBase + 8), 0);
  EXPECT_EQ(g.restoredWarnings.size(), 3u) << "the records stay for the next file";
}


// A dispatcher's mark is a button in its type's colours with its type's
// label, at its moment on its station's row or at its place on the span.
TEST_F(HemWarningDrawing, ADispatchersMarkIsAButtonOfItsType) {
  THemGlobal& g = HEM_global();
  g.graphOn = true;
  // Type 7102 keeps red on yellow and the label "AB" in the registry.
  plat::RegKey key;
  ASSERT_EQ(plat::RegKey::Create(plat::RegHive::LocalMachine, kHemMarkColorsKey, key), plat::RegOk);
  HemMarkEntry stored{wl::Rgb(255, 0, 0), wl::Rgb(255, 255, 0), "AB"};
  key.SetBinary("7102", std::string_view(reinterpret_cast<const char*>(&stored), sizeof stored));
  // A value of another size stands for the default.
  key.SetBinary("7103", std::string_view("short", 5));
  struct Case {
    const char* what;
    int32_t type, second, distance, flags;
    bool flaggedShown;
    std::optional<wl::TPoint> at;
  } const cases[] = {
      {"at a station, stored colours", 7102, 0, 0, 0, false, wl::TPoint{10, 0}},
      {"at a station, default colours", 7103, 0, 0, 0, false, wl::TPoint{10, 0}},
      {"on the span at its place", 7102, 1002, 500, 0, false, wl::TPoint{10, 50}},
      {"a type below the table", 7100, 0, 0, 0, false, std::nullopt},
      {"a type beyond the table", 7121, 0, 0, 0, false, std::nullopt},
      {"shown on request, not asked for", 7102, 0, 0, 0x8000, false, std::nullopt},
      {"shown on request, asked for", 7102, 0, 0, 0x8000, true, wl::TPoint{10, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g.vReal.Clear(true);
    g.options = c.flaggedShown ? kHemShowFlaggedMarks : 0u;
    HemWarningRecord w = Station(kOrigin + 600, kOrigin + 2400);
    w.kind = 4;
    w.organisation = c.type;
    w.secondPlace = c.second;
    w.distanceFrom = c.distance;
    w.flags = c.flags;
    KeepWarningRecord(w);
    if (w.OnSpan())
      HemNoteSpanWarning(w, 0, w.distanceFrom, w.distanceTo);
    else
      HemNoteStationWarning(w, 0);
    const int32_t i = g.vReal.IndexOfPe(kHemWarningPseudoBase + w.number);
    ASSERT_GE(i, 0);
    ASSERT_TRUE(g.vReal.At(i)->IsContextInfoMark());
    const HemImage image = HemBuildThreadImage(g, geo_, *g.vReal.At(i));
    ASSERT_EQ(image.size(), c.at ? 1u : 0u);
    if (!c.at) continue;
    const HemImageElement& b = image[0];
    EXPECT_EQ(qz::Value(b.kind), HemElementKind::Button);
    EXPECT_EQ(b.flags & HIE_BUTTON, uint32_t(HIE_BUTTON));
    // Centred on its anchor around its label (6 x 11 pixels a character).
    const int32_t half = (6 * int32_t(b.Text().size()) + 4) / 2;
    EXPECT_EQ(b.p1, (wl::TPoint{c.at->x - half, c.at->y - 7}));
    EXPECT_EQ(b.p2, (wl::TPoint{c.at->x + half, c.at->y + 7}));
    if (c.type == 7102) {
      EXPECT_EQ(b.Text(), "AB");
      EXPECT_EQ(b.color, wl::Rgb(255, 0, 0));
      EXPECT_EQ(b.fillColor, wl::Rgb(255, 255, 0));
    } else {
      EXPECT_EQ(b.Text(), HemMarkDefault(2).label);
      EXPECT_FALSE(b.Text().empty());
      EXPECT_EQ(b.color, wl::GetSysColor(15));
      EXPECT_EQ(b.fillColor, wl::GetSysColor(18));
    }
  }
}

// Painted, a button is filled with its face inside a border; in the
// highlight colour its face is the highlight; in the background it is
// erased.
TEST_F(HemWarningDrawing, AMarkButtonPaintsItsFace) {
  HemImageElement b = HemImageElement::Button(50, 50, wl::Rgb(255, 0, 0), HIE_BUTTON);
  b.fillColor = wl::Rgb(255, 255, 0);
  HemButtonSetLabel(b, "", 12, 11);
  struct Case {
    const char* what;
    uint32_t context, face;
  } const cases[] = {
      {"own colours", wl::Rgb(255, 0, 0), wl::Rgb(255, 0, 0)},
      {"highlighted", wl::Rgb(0, 255, 0), wl::Rgb(0, 255, 0)},
      {"dim: still its own face", wl::Rgb(0, 0, 255), wl::Rgb(255, 0, 0)},
      {"erased", wl::Rgb(10, 10, 10), wl::Rgb(10, 10, 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wl::TMemoryDC dc(100, 100);
    dc.FillRect({0, 0, 100, 100}, wl::TBrush(wl::Rgb(200, 200, 200)));
    HemPaintContext paint;
    paint.color = c.context;
    paint.background = wl::Rgb(10, 10, 10);
    paint.highlight = wl::Rgb(0, 255, 0);
    HemDrawElement(dc, b, paint);
    EXPECT_EQ(dc.GetPixel(b.p1.x + 2, b.p1.y + 2), c.face);
    EXPECT_EQ(dc.GetPixel(b.p2.x + 2, b.p2.y + 2), wl::Rgb(200, 200, 200)) << "nothing outside";
  }
}

}  // namespace
