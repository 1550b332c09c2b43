// The line polygons' model images after 600 game seconds, as the simulation
// benchmark runs them: a change made for speed that changes what the model
// does (an event's order, a restriction, a step along the track) changes
// an image and fails here.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "line_game.h"

namespace {

std::string Hex(uint64_t h) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, h);
  return text;
}

TEST(LineImage, SixHundredGameSecondsGiveTheRecordedImageAtEachSize) {
  const struct {
    int stations;
    const char* image;
  } cases[] = {{10, "ff420529ec515e2f"}, {50, "94e33354d4ed110b"}, {100, "0a70db66bf281e94"}, {200, "4b8a8302b1e96144"}};
  for (const auto& c : cases) {
    SCOPED_TRACE("line of " + std::to_string(c.stations) + " stations");
    bench::LineGame game(c.stations);
    std::vector<recstore::DbAddr> trains;
    ASSERT_EQ(bench::StartLine(game, c.stations, trains), "");
    const int32_t first = LastSimulatedSecond();
    // Trains that are still running at the end make the image say
    // something about the movement, not only about where they stood.
    int runningAt300 = 0;
    for (int s = 0; s < 600; ++s) {
      bench::StepOneSecond();
      if (s == 300) runningAt300 = bench::LineGame::Running(trains);
    }
    EXPECT_EQ(LastSimulatedSecond() - first, 600);
    EXPECT_GT(runningAt300, 0);
    EXPECT_EQ(Hex(bench::LineGame::ImageHash(trains)), c.image);
  }
}

// Two games of one size, one after the other in one process, end alike:
// nothing of the first game's run reaches the second.
TEST(LineImage, ASecondGameInTheSameProcessEndsAsTheFirst) {
  std::string images[2];
  for (std::string& image : images) {
    bench::LineGame game(10);
    std::vector<recstore::DbAddr> trains;
    ASSERT_EQ(bench::StartLine(game, 10, trains), "");
    for (int s = 0; s < 600; ++s) bench::StepOneSecond();
    image = Hex(bench::LineGame::ImageHash(trains));
  }
  EXPECT_EQ(images[0], images[1]);
}

}  // namespace
