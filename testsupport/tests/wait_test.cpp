// The tests' wait for a condition: it ends as soon as the condition holds,
// and one that reaches its deadline fails at the caller's line, saying what
// it waited for and what it saw last.
#include "testsupport/wait.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The failures that `body` reports, caught instead of failing this test.
std::vector<testing::TestPartResult> FailuresOf(const std::function<void()>& body) {
  testing::TestPartResultArray results;
  {
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    body();
  }
  std::vector<testing::TestPartResult> failures;
  for (int i = 0; i < results.size(); ++i) failures.push_back(results.GetTestPartResult(i));
  return failures;
}

// A condition that another thread makes true ends the wait with no failure,
// long before its deadline.
TEST(WaitUntil, EndsWhenTheConditionHoldsWithoutAFailure) {
  std::atomic<bool> flag{false};
  std::jthread setter([&] {
    std::this_thread::sleep_for(50ms);  // the other side's own work, not the test's wait
    flag = true;
  });
  const auto start = std::chrono::steady_clock::now();
  bool result = false;
  const std::vector<testing::TestPartResult> failures =
      FailuresOf([&] { result = testsupport::WaitUntil([&] { return flag.load(); }, "the flag"); });
  EXPECT_TRUE(result);
  EXPECT_TRUE(failures.empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, testsupport::kWaitDeadline / 2);
}

// At the deadline: false, one non-fatal failure at the line that called,
// with what was awaited and, when a description is given, its last answer
// (taken after the condition's last look).
TEST(WaitUntil, AtItsDeadlineFailsAtTheCallersLineSayingWhatItWaitedForAndSawLast) {
  struct Case {
    bool describe;
    const char* expected;
  };
  for (const Case& c : {Case{true, "waited 120 ms for the door to open; last seen: the door shut after "},
                        Case{false, "waited 120 ms for the door to open"}}) {
    int looks = 0;
    bool result = true;
    int line = 0;
    const auto start = std::chrono::steady_clock::now();
    const std::vector<testing::TestPartResult> failures = FailuresOf([&] {
      std::function<std::string()> describe;
      if (c.describe) describe = [&] { return "the door shut after " + std::to_string(looks) + " looks"; };
      line = __LINE__ + 1;
      result = testsupport::WaitUntil([&] { return ++looks < 0; }, 120ms, "the door to open", describe);
    });
    SCOPED_TRACE(c.expected);
    EXPECT_FALSE(result);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 120ms);
    // Asked more than once: at once, then every poll.
    EXPECT_GE(looks, 2);
    ASSERT_EQ(failures.size(), 1u);
    const testing::TestPartResult& failure = failures[0];
    EXPECT_EQ(failure.type(), testing::TestPartResult::kNonFatalFailure);
    EXPECT_STREQ(failure.file_name(), __FILE__);
    EXPECT_EQ(failure.line_number(), line);
    const std::string message = failure.message();
    EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    if (c.describe) {
      EXPECT_NE(message.find("after " + std::to_string(looks) + " looks"), std::string::npos) << message;
    } else {
      EXPECT_EQ(message.find("last seen"), std::string::npos) << message;
    }
  }
}

}  // namespace
