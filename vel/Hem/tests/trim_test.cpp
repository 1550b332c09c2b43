// The trim of a thread vector's history: two days are always wiped, and a
// vector still above 1 MiB loses an hour more at a time, down to 25 hours.
#include <gtest/gtest.h>

#include <vector>

#include "Hem/HemTrim.h"
#include "hem_support.h"

namespace {

using HemTrim = HemGameTest;

constexpr time_t kNow = 1725264000 + 10 * 3600;
constexpr time_t kHour = 3600;

// Appends `count` threads, each one stop `age` seconds before kNow, numbered
// from `number`.
void AddThreads(Vect_thread& v, int count, time_t age, int32_t number) {
  for (int i = 0; i < count; ++i) {
    HemEvent e;
    e.Cat = ha_STOP;
    e.Moment = static_cast<int32_t>(kNow - age);
    e.ESR = 12340;
    HemThread t;
    t.Init(1, 0, &e);
    t.ident.numberTrain = number + i;
    ASSERT_GE(v.Append(t), 0);
  }
}

std::vector<int32_t> Numbers(Vect_thread& v, int32_t below) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < v.Count(); ++i)
    if (v.At(i)->ident.numberTrain < below) out.push_back(v.At(i)->ident.numberTrain);
  return out;
}

TEST_F(HemTrim, TwoDaysGoFirstAndABigVectorLosesAnHourAtATimeDownTo25Hours) {
  // Threads 1, 2 and 3 stopped 49, 47.5 and 26 hours ago; bulk (from
  // 10000) 40.5 hours ago and recent filler (from 20000) an hour ago
  // decide the size.
  struct Case {
    const char* what;
    int bulk, filler;
    std::vector<int32_t> kept;
  };
  const Case cases[] = {
      {"a small vector keeps what is younger than 48 hours", 0, 0, {2, 3}},
      {"the size falls below the limit once the bulk goes", 3500, 1000, {3}},
      {"a vector too big even at 25 hours keeps 25 hours", 0, 4500, {}},
  };
  for (const Case& c : cases) {
    Vect_thread& v = HEM_global().vReal;
    while (v.Count() > 0) v.RemoveAt(0);
    AddThreads(v, 1, 49 * kHour, 1);
    AddThreads(v, 1, 47 * kHour + kHour / 2, 2);
    AddThreads(v, 1, 26 * kHour, 3);
    AddThreads(v, c.bulk, 40 * kHour + kHour / 2, 10000);
    AddThreads(v, c.filler, kHour, 20000);
    HemTrimVector(v, kNow);
    EXPECT_EQ(Numbers(v, 10000), c.kept) << c.what;
    EXPECT_EQ(v.Count() - int32_t(c.kept.size()), c.filler) << c.what << ": the filler stays, the bulk goes";
  }
}

}  // namespace
