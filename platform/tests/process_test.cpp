#include "platform/process.h"

#include "platform/files.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>

using namespace plat_test;
using State = plat::ProcessEnd::State;

TEST(Process, ArgumentsReachTheChildUnchanged) {
  ScratchFolder dir;
  const auto out = dir / "folder with blanks" / "args";
  std::filesystem::create_directories(out.parent_path());
  const std::vector<std::string> args = {
      "two words", "\"quoted\"", "it's", "$HOME", "*", "a\\b", "", "; rm -rf x", "Сбой",
  };
  std::vector<std::string> argv = {"/bin/sh", "-c", "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0\"",
                                   out.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  plat::StartedProcess p = plat::StartProcess(argv);
  ASSERT_TRUE(p) << p.error;
  plat::ProcessEnd end = plat::WaitProcess(p.pid);
  ASSERT_EQ(end.state, State::Exited);
  EXPECT_EQ(end.exitCode, 0);

  std::string bytes;
  ASSERT_TRUE(plat::ReadWholeFile(out, bytes));
  std::vector<std::string> got;
  for (size_t start = 0, nul; (nul = bytes.find('\0', start)) != std::string::npos; start = nul + 1)
    got.push_back(bytes.substr(start, nul - start));
  EXPECT_EQ(got, args);
}

TEST(Process, WorkingFolderExitCodeAndTimeout) {
  ScratchFolder dir;
  plat::StartedProcess p = plat::StartProcess({"sh", "-c", "pwd -P > where; exit 7"}, dir.path());
  ASSERT_TRUE(p) << p.error;
  plat::ProcessEnd end = plat::WaitProcess(p.pid, 60000);
  ASSERT_EQ(end.state, State::Exited);
  EXPECT_EQ(end.exitCode, 7);
  std::string where;
  ASSERT_TRUE(plat::ReadWholeFile(dir / "where", where));
  EXPECT_EQ(where, std::filesystem::canonical(dir.path()).string() + "\n");

  plat::StartedProcess sleeper = plat::StartProcess({"/bin/sleep", "60"});
  ASSERT_TRUE(sleeper);
  EXPECT_EQ(plat::WaitProcess(sleeper.pid, 30).state, State::TimedOut);
  ::kill(sleeper.pid, SIGTERM);
  end = plat::WaitProcess(sleeper.pid);
  EXPECT_EQ(end.state, State::Exited);
  EXPECT_EQ(end.exitCode, 128 + SIGTERM);
  EXPECT_EQ(plat::WaitProcess(sleeper.pid, 0).state, State::Failed);
}

TEST(Process, FailuresToStartAreReported) {
  ScratchFolder dir;
  EXPECT_EQ(plat::StartProcess({(dir / "no-such-program").string()}).error, ENOENT);
  EXPECT_EQ(plat::StartProcess({"no-such-program-in-path-xyz"}).error, ENOENT);
  EXPECT_EQ(plat::StartProcess({"/bin/true"}, dir / "no-such-folder").error, ENOENT);
  EXPECT_EQ(plat::StartProcess({}).error, EINVAL);
}

TEST(Process, ChildStartsWithDefaultSignals) {
  // An ignored SIGPIPE in this process must not reach the child.
  ScratchFolder dir;
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  plat::StartedProcess p = plat::StartProcess({"/bin/sh", "-c", "kill -PIPE $$; exit 0"});
  ::sigaction(SIGPIPE, &old, nullptr);
  ASSERT_TRUE(p);
  EXPECT_EQ(plat::WaitProcess(p.pid).exitCode, 128 + SIGPIPE);
}
