// The graph window's commands apart from the window: a span stop found
// from any of its events and removed whole, and the address of the ASOUP
// train reference.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Hem/HemGlobal.h"
#include "HemWindow/HemGraphCommands.h"
#include "hem_support.h"

namespace {

class HemSpanStopTest : public HemGameTest {};

constexpr int32_t A = 12340, B = 12350;

// A train from A over the span with a stop on it to B; the cats left after
// the span stop is taken out at the event named.
TEST_F(HemSpanStopTest, AnyEventOfASpanStopNamesItsStartAndItGoesWhole) {
  const std::vector<uint32_t> whole = {ha_START, ha_SPANSTOP, ha_SPANSTOP_END, ha_SPANSTOP_INFO, ha_THROUGH};
  struct Case {
    const char* what;
    std::vector<uint32_t> cats;
    int32_t at;
    int32_t start;
    std::vector<uint32_t> left;
  } cases[] = {
      {"the start event", whole, 1, 1, {ha_START, ha_THROUGH}},
      {"the end event", whole, 2, 1, {ha_START, ha_THROUGH}},
      {"the info event", whole, 3, 1, {ha_START, ha_THROUGH}},
      {"a station event", whole, 4, -1, whole},
      {"a semaphore stop without its end",
       {ha_START, ha_SPANSEMASTOP, ha_THROUGH},
       1,
       1,
       {ha_START, ha_THROUGH}},
      {"an end with no start before it", {ha_START, ha_SPANSTOP_END, ha_THROUGH}, 1, -1,
       {ha_START, ha_SPANSTOP_END, ha_THROUGH}},
      {"an info after a plain event", {ha_START, ha_MOVE, ha_START, ha_SPANSTOP_INFO}, 3, -1,
       {ha_START, ha_MOVE, ha_START, ha_SPANSTOP_INFO}},
      {"an index outside", whole, 9, -1, whole},
  };
  for (const Case& c : cases) {
    std::vector<HemEvent> events;
    for (size_t i = 0; i < c.cats.size(); ++i) events.push_back(Event(c.cats[i], time_t(100 + 60 * i), A, B));
    const int32_t index = HEM_global().vReal.Append(Thread(events.data(), int32_t(events.size()), 2));
    ASSERT_GE(index, 0);
    HemThread& t = *HEM_global().vReal.At(index);
    EXPECT_EQ(HemSpanStopStart(t, c.at), c.start) << c.what;
    EXPECT_EQ(HemRemoveSpanStop(t, c.start), int32_t(c.cats.size() - c.left.size())) << c.what;
    std::vector<uint32_t> left;
    for (int32_t i = 0; i < t.fact; ++i) left.push_back(HEM_global().vReal.At(index)->ArrayBody[i].Cat);
    EXPECT_EQ(left, c.left) << c.what;
  }
}

TEST(HemAsoupReference, OnlyAFormatOfThreeStringsMakesAnAddress) {
  struct Case {
    const char* format;
    const char* index;
    const char* address;  // null: none
  } cases[] = {
      {"http://r/?s=%s&k=%s&n=%s", "1234-567-8901", "http://r/?s=1234&k=567&n=8901"},
      {"%s%s%s", "ab c+de f/gh", nullptr},  // 12 characters
      {"%s%s%s", "a?b#-c d-e%f&", "a%3Fb%23c%20de%25f%26"},
      {"%%s%s%s%s", "1234-567-8901", "%s12345678901"},
      {"%s%s", "1234-567-8901", nullptr},
      {"%s%s%s%s", "1234-567-8901", nullptr},
      {"%s%s%s%x", "1234-567-8901", nullptr},
      {"%s%s%s%", "1234-567-8901", nullptr},
      {"%5s%s%s", "1234-567-8901", nullptr},
      {"", "1234-567-8901", nullptr},
  };
  for (const Case& c : cases) {
    const auto argv = HemAsoupReferenceCommand(c.format, c.index);
    if (!c.address) {
      EXPECT_FALSE(argv) << c.format << " " << c.index;
      continue;
    }
    ASSERT_TRUE(argv) << c.format;
    EXPECT_EQ(*argv, (std::vector<std::string>{"xdg-open", c.address})) << c.format;
  }
}

}  // namespace
