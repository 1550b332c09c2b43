/*
 * Runs real programs through the process functions and checks how their start, output and end are
 * reported. StartProcess yields a pid that WaitProcess then collects; a pid can be collected once.
 * An end by signal counts as Exited with 128 plus the signal number, the convention of shells.
 * RunCaptured and CapturedProcess join start, reading and collecting, and kill a child that passes
 * its limit or is still running when its object goes.
 */
#include "platform/process.h"

#include "platform/files.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <cstdlib>

using namespace plat_test;
using State = plat::ProcessEnd::State;

TEST(Process, ArgumentsReachTheChildUnchanged) {
  ScratchFolder dir;
  const auto out = dir / "folder with blanks" / "args";
  std::filesystem::create_directories(out.parent_path());
  const std::vector<std::string> args = {
      "two words", "\"quoted\"", "it's", "$HOME", "*", "a\\b", "", "; rm -rf x", "Сбой",
  };
  // After -c and the script the shell takes the next argument as $0, so the output path goes there
  // and "$@" holds just the tested arguments. Each is written with a closing NUL, a byte no
  // argument can contain, so blanks, quotes and empty strings stay distinct.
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
  // The file name is relative, so it lands in the scratch folder only if the child really started
  // there. pwd -P prints the path without symbolic links, hence the comparison with canonical().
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
  // A timeout neither kills nor collects the child, so the pid is still valid for the signal and
  // the second wait.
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
  // The program exists, so ENOENT can only come from the folder.
  EXPECT_EQ(plat::StartProcess({"/bin/true"}, dir / "no-such-folder").error, ENOENT);
  EXPECT_EQ(plat::StartProcess({}).error, EINVAL);
}

TEST(Process, ChildStartsWithDefaultSignals) {
  // An ignored SIGPIPE in this process must not reach the child.
  ScratchFolder dir;
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  // An ignored signal stays ignored across exec. Without a reset the shell would survive its own
  // kill and exit with 0 instead of 128 + 13 = 141.
  plat::StartedProcess p = plat::StartProcess({"/bin/sh", "-c", "kill -PIPE $$; exit 0"});
  ::sigaction(SIGPIPE, &old, nullptr);
  ASSERT_TRUE(p);
  EXPECT_EQ(plat::WaitProcess(p.pid).exitCode, 128 + SIGPIPE);
}

TEST(CapturedRun, KeepsOutputAndErrorApartAndReadsNothing) {
  ScratchFolder dir;
  // cat ends at once only if the child's input is empty. The format x%.0s prints one x per number
  // from seq, so 20000 of them.
  plat::CapturedRun run = plat::RunCaptured(
      {"/bin/sh", "-c", "pwd -P; echo wrong >&2; cat; printf 'x%.0s' $(seq 20000); exit 3"}, plat::CaptureOptions{dir.path(), std::nullopt}, 60000);
  ASSERT_EQ(run.startError, 0);
  ASSERT_EQ(run.end.state, State::Exited);
  EXPECT_EQ(run.end.exitCode, 3);
  EXPECT_FALSE(run.Succeeded());
  // More than a pipe holds: the child never blocks on its output.
  EXPECT_EQ(run.out, std::filesystem::canonical(dir.path()).string() + "\n" + std::string(20000, 'x'));
  EXPECT_EQ(run.err, "wrong\n");

  EXPECT_TRUE(plat::RunCaptured({"/bin/true"}).Succeeded());
  plat::CapturedRun missing = plat::RunCaptured({(dir / "no-such-program").string()});
  EXPECT_EQ(missing.startError, ENOENT);
  EXPECT_EQ(missing.end.state, State::Failed);
}

TEST(CapturedRun, AChildPastItsTimeOrLeftRunningIsKilledAndCollected) {
  // exec puts sleep in the shell's place, so the kill hits the process that holds the output.
  plat::CapturedRun late = plat::RunCaptured({"/bin/sh", "-c", "echo started; exec sleep 60"}, {}, 200);
  EXPECT_EQ(late.end.state, State::TimedOut);
  EXPECT_EQ(late.end.exitCode, 128 + SIGKILL);
  EXPECT_EQ(late.out, "started\n");

  int pid = -1;
  {
    plat::CapturedProcess child;
    ASSERT_TRUE(child.Start({"/bin/sleep", "60"}));
    pid = child.Pid();
    EXPECT_TRUE(child.Running());
  }
  // Signal 0 only probes the pid. A killed but uncollected child would still be found, so ESRCH
  // shows both steps were done.
  EXPECT_EQ(::kill(pid, 0), -1) << "the destructor collected the child";
  EXPECT_EQ(errno, ESRCH);

  plat::CapturedProcess asked;
  ASSERT_TRUE(asked.Start({"/bin/sleep", "60"}));
  asked.Signal(SIGTERM);
  plat::CapturedRun ended = asked.Finish(60000);
  EXPECT_EQ(ended.end.state, State::Exited);
  EXPECT_EQ(ended.end.exitCode, 128 + SIGTERM);
  EXPECT_FALSE(asked.Running());
}

TEST(CapturedRun, AGrandchildHoldingTheOutputDoesNotHoldTheRun) {
  plat::CapturedRun run = plat::RunCaptured({"/bin/sh", "-c", "sleep 60 & echo $!"}, {}, 60000);
  ASSERT_EQ(run.end.state, State::Exited);
  const int grandchild = std::atoi(run.out.c_str());
  // This check must precede the kill: atoi gives 0 for unreadable text, and pid 0 would address
  // the test's own process group.
  ASSERT_GT(grandchild, 0) << run.out;
  ::kill(grandchild, SIGKILL);
}
