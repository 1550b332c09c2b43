// The switch motors' current curves: the curve of a throw, its play at the
// game clock's speed, the needle, and the blocks a pupil fetches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Simulate/AmmeterSeries.h"
#include "Simulate/ModelState.h"

namespace {

// Runs of equal values: (value, count) in order.
std::vector<std::pair<float, size_t>> Runs(const std::vector<float>& s) {
  std::vector<std::pair<float, size_t>> runs;
  for (float v : s)
    if (!runs.empty() && runs.back().first == v)
      ++runs.back().second;
    else
      runs.push_back({v, 1});
  return runs;
}

// Checks a stretch of single steps of `step` from `first`.
void ExpectSteps(const std::vector<float>& s, size_t from, size_t count, float first, float step) {
  ASSERT_LE(from + count, s.size());
  for (size_t i = 0; i < count; ++i) EXPECT_FLOAT_EQ(s[from + i], first + step * static_cast<float>(i)) << "sample " << from + i;
}

int NoFlicker() { return 50; }

TEST(AmmeterTest, CurvesOfANormalABlockedAndANamesakeThrow) {
  // 2.0 A, 4000 ms from rest: k = 16 steps of 0.125 A.
  const std::vector<float> normal = AmmeterCurve(2.0f, 0, 4000, 0, false, false);
  ASSERT_EQ(normal.size(), 15u + 52u + 15u);
  ExpectSteps(normal, 0, 15, 0.125f, 0.125f);
  for (size_t i = 15; i < 67; ++i) EXPECT_EQ(normal[i], 2.0f) << i;
  ExpectSteps(normal, 67, 15, 1.875f, -0.125f);
  EXPECT_GT(normal.back(), 0.0f);

  // An offset into the second shortens the hold: (3100 - 500) / 60 + 1.
  EXPECT_EQ(AmmeterCurve(2.0f, 0, 4000, 500, false, false).size(), 15u + 44u + 15u);

  const std::vector<float> blocked = AmmeterCurve(2.0f, 0, 4000, 0, false, true);
  const auto runs = Runs(blocked);
  ExpectSteps(blocked, 0, 15, 0.125f, 0.125f);
  ASSERT_GT(runs.size(), 16u + 5u);
  EXPECT_EQ(runs[15], std::make_pair(2.0f, size_t{47}));
  ExpectSteps(blocked, 15 + 47, 5, 2.125f, 0.125f);
  EXPECT_FLOAT_EQ(runs[21].first, 2.7f);
  EXPECT_EQ(runs[21].second, 178u);
  const size_t fall = 15 + 47 + 5 + 178;
  ASSERT_GT(blocked.size(), fall);
  EXPECT_FLOAT_EQ(blocked[fall], 2.575f);
  EXPECT_GT(blocked.back(), 0.0f);
  EXPECT_LE(blocked.back(), 0.125f);

  // A namesake throw dips to half the current and climbs back before it
  // falls: the dip's steps appear twice, mirrored.
  const std::vector<float> namesake = AmmeterCurve(2.0f, 0, 4000, 0, true, false);
  const size_t top = 15 + (4000 - 900) / 60 + 1;
  ASSERT_GT(namesake.size(), top + 14);
  for (size_t i = 15; i < top; ++i) ASSERT_EQ(namesake[i], 2.0f) << i;
  ExpectSteps(namesake, top, 7, 1.875f, -0.125f);  // down to 1.125, above half
  ExpectSteps(namesake, top + 7, 6, 1.25f, 0.125f);  // back up, the lowest not twice
  // ... then the held values recorded before the dip, then the fall from N.
  EXPECT_FLOAT_EQ(namesake.back(), 0.125f);
}

TEST(AmmeterTest, ShortAndLongThrowsGiveBoundedFiniteCurves) {
  // A throw under 240 ms has no ramp step: plain holds, never a division
  // by zero.
  struct Case {
    int32_t duration;
    bool namesake, blocked;
  } cases[] = {{200, false, false}, {200, true, false}, {200, false, true}, {0, false, false}, {-1000, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.duration) + (c.namesake ? " namesake" : "") + (c.blocked ? " blocked" : ""));
    const std::vector<float> s = AmmeterCurve(2.0f, 0, c.duration, 0, c.namesake, c.blocked);
    for (float v : s) {
      ASSERT_TRUE(std::isfinite(v));
      ASSERT_TRUE(v == 2.0f || std::fabs(v - 2.7f) < 1e-6f) << v;
    }
  }
  EXPECT_EQ(AmmeterCurve(2.0f, 0, 200, 0, false, false), std::vector<float>(4, 2.0f));
  // A throw time of hours from the settings stays within the bound.
  EXPECT_EQ(AmmeterCurve(2.0f, 0, 2000000000, 0, false, true).size(), kAmmeterMaxSamples);
  EXPECT_EQ(AmmeterCurve(2.0f, 0, 2000000000, 0, true, false).size(), kAmmeterMaxSamples);
}

TEST(AmmeterTest, NominalCurrentIsLimited) {
  const std::pair<float, float> cases[] = {{4.0f, 3.7f}, {0.3f, 0.5f}, {2.0f, 2.0f}, {3.7f, 3.7f}, {0.5f, 0.5f}};
  for (auto [argument, nominal] : cases) EXPECT_FLOAT_EQ(AmmeterNominalFor(argument), nominal) << argument;
}

TEST(AmmeterTest, NeedleEnds) {
  EXPECT_EQ(AmmeterNeedleEnd(0).x, 13);
  EXPECT_EQ(AmmeterNeedleEnd(0).y, 37);
  EXPECT_EQ(AmmeterNeedleEnd(5).x, 75);
  EXPECT_EQ(AmmeterNeedleEnd(5).y, 38);
  EXPECT_GT(AmmeterNeedleEnd(2).x, AmmeterNeedleEnd(0).x);
}

TEST(AmmeterTest, PlayFollowsTheSpeedFactorAndTheDisplayedStation) {
  ModelState game;
  AmmeterSeries& series = TheAmmeterSeries();
  series.AddThrow(100, 2.0f, 4000, 0, false, false);
  series.AddThrow(200, 2.0f, 4000, 0, false, false);
  ASSERT_EQ(series.Entries().size(), 2u);

  // Speed 0: the needle shows 0 and nothing advances.
  EXPECT_EQ(series.PlayStep(100, 0, 2.0f, NoFlicker), 0.0f);
  EXPECT_EQ(series.Entries()[0].samples.size(), 82u);
  // Speed 3: the first of three samples shows, every series drops three.
  EXPECT_FLOAT_EQ(series.PlayStep(100, 3, 2.0f, NoFlicker), 0.125f);
  EXPECT_FLOAT_EQ(series.PlayStep(100, 3, 2.0f, NoFlicker), 0.5f);
  EXPECT_EQ(series.Entries()[0].samples.size(), 76u);
  EXPECT_EQ(series.Entries()[1].samples.size(), 76u);
  // Another station's curve is not shown.
  EXPECT_EQ(series.PlayStep(300, 1, 2.0f, NoFlicker), 0.0f);

  // A new throw of a playing station goes on from the value about to show
  // and replaces the rest of the old curve, in the same entry.
  const float showing = series.Entries()[0].samples.front();
  series.AddThrow(100, 2.0f, 4000, 0, false, false);
  ASSERT_EQ(series.Entries().size(), 2u);
  EXPECT_FLOAT_EQ(series.Entries()[0].samples.front(), showing + 0.125f);

  // Played out, the entries go at the next tick.
  while (!series.Entries()[0].samples.empty()) series.PlayStep(100, 10, 2.0f, NoFlicker);
  series.DropEmpty();
  EXPECT_EQ(series.Entries().size(), 0u);
}

TEST(AmmeterTest, TheStalledMotorFlickersByAtMostATenthOfAnAmpere) {
  ModelState game;
  AmmeterSeries& series = TheAmmeterSeries();
  series.AddThrow(100, 2.0f, 4000, 0, false, true);
  for (int i = 0; i < 15 + 47 + 5; ++i) series.PlayStep(100, 1, 2.0f, NoFlicker);
  for (int r : {0, 49, 50, 99}) {
    const float v = series.PlayStep(100, 1, 2.0f, [r] { return r; });
    EXPECT_NEAR(v, 2.7f + (r - 50) * 0.002f, 1e-5f) << r;
    EXPECT_LE(std::fabs(v - 2.7f), 0.1f + 1e-6f);
  }
}

// The timer's ticks by a test clock: on time, one step a tick; late, at
// most one step more.
TEST(AmmeterTest, ALateTimerIsCaughtUpByOneStepATick) {
  ModelState game;
  AmmeterSeries& series = TheAmmeterSeries();
  series.AddThrow(100, 2.0f, 4000, 0, false, false);
  AmmeterPlayer player;
  uint32_t now = 1000;
  EXPECT_FLOAT_EQ(player.Tick(series, 100, 1, 2.0f, now, NoFlicker), 0.125f);
  now += 60;
  EXPECT_FLOAT_EQ(player.Tick(series, 100, 1, 2.0f, now, NoFlicker), 0.25f);
  // 300 ms pass: this tick and the next play two steps each.
  now += 300;
  EXPECT_FLOAT_EQ(player.Tick(series, 100, 1, 2.0f, now, NoFlicker), 0.5f);
  EXPECT_FLOAT_EQ(player.Tick(series, 100, 1, 2.0f, now, NoFlicker), 0.75f);
  EXPECT_FLOAT_EQ(player.Tick(series, 100, 1, 2.0f, now, NoFlicker), 0.875f);
  EXPECT_FLOAT_EQ(player.Tick(series, 100, 1, 2.0f, now, NoFlicker), 1.0f);
}

std::vector<float> Floats(std::string_view bytes, size_t at, size_t count) {
  std::vector<float> out(count);
  for (size_t i = 0; i < count; ++i) std::memcpy(&out[i], bytes.data() + at + 4 * i, 4);
  return out;
}

TEST(AmmeterTest, AFetchSendsTheBlocksThatFitAndAPupilReadsWholeBlocksOnly) {
  ModelState game;
  AmmeterSeries& series = TheAmmeterSeries();
  series.AddThrow(100, 2.0f, 4000, 0, false, false);  // 82 samples
  series.AddThrow(300, 2.0f, 4000, 0, false, false);  // not asked for
  series.AddThrow(200, 2.0f, 200, 0, false, false);   // 4 samples
  const int32_t codes[] = {100, 200};

  // Room for the second block but not the first: only the second.
  std::string buffer(100, '\x55');
  const size_t used = series.Pack(codes, 2, buffer.data(), buffer.size());
  ASSERT_EQ(used, 9u + 4u * 4u);
  int32_t station, count;
  std::memcpy(&station, buffer.data(), 4);
  std::memcpy(&count, buffer.data() + 5, 4);
  EXPECT_EQ(station, 200);
  EXPECT_EQ(buffer[4], 0);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(Floats(buffer, 9, 4), std::vector<float>(4, 2.0f));
  EXPECT_EQ(buffer[used], '\x55') << "nothing written past the block";

  // Room for both: list order, the series unchanged.
  buffer.assign(2 * 489, '\0');
  const size_t both = series.Pack(codes, 2, buffer.data(), buffer.size());
  ASSERT_EQ(both, 9u + 4u * 82u + 9u + 4u * 4u);
  EXPECT_EQ(series.Entries().size(), 3u);

  // The pupil's list becomes the blocks; a cut block or a wrong count ends
  // the reading with the whole blocks before it.
  AmmeterSeries pupil;
  pupil.AddThrow(999, 2.0f, 4000, 0, false, false);
  pupil.Receive(std::string_view(buffer.data(), both));
  ASSERT_EQ(pupil.Entries().size(), 2u);
  EXPECT_EQ(pupil.Entries()[0].station, 100);
  EXPECT_EQ(pupil.Entries()[0].samples.size(), 82u);
  EXPECT_EQ(pupil.Entries()[1].station, 200);
  EXPECT_FLOAT_EQ(pupil.Entries()[0].samples[14], 1.875f);

  pupil.Receive(std::string_view(buffer.data(), both - 1));
  ASSERT_EQ(pupil.Entries().size(), 1u);
  EXPECT_EQ(pupil.Entries()[0].station, 100);

  std::string bad = buffer.substr(0, both);
  const int32_t huge = 0x7FFFFFFF, negative = -1;
  std::memcpy(bad.data() + 5, &huge, 4);
  pupil.Receive(bad);
  EXPECT_TRUE(pupil.Entries().empty());
  std::memcpy(bad.data() + 5, &negative, 4);
  pupil.Receive(bad);
  EXPECT_TRUE(pupil.Entries().empty());
}

// The pupil's reception replaces the game's list with the reply's blocks;
// a reply cut inside its first block leaves the list empty.
TEST(AmmeterTest, AmpermetrReceiveReplacesTheGamesSeriesWithTheWholeBlocks) {
  AmmeterSeries server;
  server.AddThrow(100, 2.0f, 200, 0, true, false);
  std::string reply(489, '\0');
  const int32_t codes[] = {100};
  const size_t used = server.Pack(codes, 1, reply.data(), reply.size());
  ASSERT_GT(used, kAmmeterBlockHead);

  ModelState game;
  TheAmmeterSeries().AddThrow(700, 2.0f, 4000, 0, false, false);
  AmpermetrReceive(static_cast<int32_t>(used), reply.data());
  ASSERT_EQ(TheAmmeterSeries().Entries().size(), 1u);
  EXPECT_EQ(TheAmmeterSeries().Entries()[0].station, 100);
  EXPECT_EQ(TheAmmeterSeries().Entries()[0].flag, 1);
  EXPECT_EQ(TheAmmeterSeries().Entries()[0].samples, server.Entries()[0].samples);

  AmpermetrReceive(static_cast<int32_t>(kAmmeterBlockHead + 3), reply.data());
  EXPECT_TRUE(TheAmmeterSeries().Entries().empty());
  AmpermetrReceive(-5, reply.data());
  EXPECT_TRUE(TheAmmeterSeries().Entries().empty());
}

}  // namespace
