#pragma once
// Waiting in a test for something that happens in its own time (a child's
// line, a peer's connection, a file another process writes): the condition
// is asked again and again until it holds or a generous deadline passes,
// never once after a fixed sleep.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <source_location>
#include <string>
#include <thread>

namespace testsupport {

// Long enough that a loaded machine still gets there; a wait that passes
// ends as soon as its condition holds, so the length costs nothing then.
inline constexpr std::chrono::milliseconds kWaitDeadline{30000};
// How often the condition is asked.
inline constexpr std::chrono::milliseconds kWaitPoll{20};

// Asks `condition` at once and then every kWaitPoll until it holds (true)
// or `deadline` has passed. At the deadline the test fails (non-fatally, at
// the caller's line) with "waited <ms> ms for <what>", and, when `describe`
// is given, "; last seen: <what describe() gave at the last look>"; the
// result is then false, so that `ASSERT_TRUE(WaitUntil(...))` stops there.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline,
                      const std::string& what, const std::function<std::string()>& describe = {},
                      std::source_location where = std::source_location::current()) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    if (condition()) return true;
    // The condition is asked once more after the deadline has passed, so
    // that a wait whose thread was held up past it still sees what happened
    // meanwhile.
    if (std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(kWaitPoll);
  }
  std::string message = "waited " + std::to_string(deadline.count()) + " ms for " + what;
  if (describe) message += "; last seen: " + describe();
  ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << message;
  return false;
}

// The same with the deadline kWaitDeadline.
inline bool WaitUntil(const std::function<bool()>& condition, const std::string& what,
                      const std::function<std::string()>& describe = {},
                      std::source_location where = std::source_location::current()) {
  return WaitUntil(condition, kWaitDeadline, what, describe, where);
}

}  // namespace testsupport
