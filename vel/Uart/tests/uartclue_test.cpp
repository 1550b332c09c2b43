#include "Uart/UartClue.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {
class Worker : public UartClue {
 public:
  explicit Worker(int mode) : UartClue("канал 1"), mode_(mode) {}
  ~Worker() override { Join(); }
  int runs = 0;

 protected:
  int Run() override {
    ++runs;
    if (mode_ == 1) throw std::runtime_error("channel broke");
    if (mode_ == 2) throw 7;
    return 0;
  }

 private:
  int mode_;
};
}  // namespace

TEST(UartClue, RunEndsWithItsFinalState) {
  struct { int mode; UartClue::State end; } cases[] = {
      {0, UartClue::State::Finished}, {1, UartClue::State::Failed}, {2, UartClue::State::Failed}};
  for (auto c : cases) {
    Worker w(c.mode);
    EXPECT_EQ(w.GetState(), UartClue::State::NotStarted);
    ASSERT_TRUE(w.Start());
    EXPECT_FALSE(w.Start()) << "one thread per object";
    EXPECT_TRUE(w.Join());
    EXPECT_EQ(w.GetState(), c.end) << c.mode;
    EXPECT_EQ(w.runs, 1);
  }
}
