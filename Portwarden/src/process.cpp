/*
 * Runs one program to its end and gathers both output streams and the exit code into a ProgramRun.
 * RunProgram builds the argument and environment lists, spawns the child with a pipe on each
 * output, reads both pipes until they close and only then waits for the exit code. A failure
 * before the child runs returns early with startError set and exitCode still -1.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace portwarden {
namespace {

// The caller's environment without its locale settings, plus LC_ALL=C.
std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view v(*e);
    if (v.starts_with("LC_") || v.starts_with("LANG=") || v.starts_with("LANGUAGE=")) continue;
    env.emplace_back(v);
  }
  env.emplace_back("LC_ALL=C");
  return env;
}

// The pointers lead into the strings of texts, so that vector must stay alive and unchanged until
// the spawn has returned. The closing null ends the list.
std::vector<char*> PointerVector(std::vector<std::string>& texts) {
  std::vector<char*> p;
  for (auto& t : texts) p.push_back(t.data());
  p.push_back(nullptr);
  return p;
}

void ClosePipe(int fds[2]) {
  for (int i = 0; i < 2; ++i)
    if (fds[i] >= 0) close(fds[i]);
}

}  // namespace

ProgramRun RunProgram(const std::vector<std::string>& argvIn) {
  ProgramRun run;
  if (argvIn.empty()) {
    run.startError = EINVAL;
    return run;
  }
  std::vector<std::string> args = argvIn;
  std::vector<std::string> env = ChildEnvironment();
  std::vector<char*> argv = PointerVector(args);
  std::vector<char*> envp = PointerVector(env);

  // -1 marks an end not opened, so ClosePipe can take both pairs even when the first pipe2 failed.
  int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    run.startError = errno;
    ClosePipe(outPipe);
    ClosePipe(errPipe);
    return run;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

  pid_t pid = -1;
  // glibc's posix_spawn reports a failed exec (missing file, no execute
  // right) as its result, so a missing program is told apart from one that
  // ran and failed.
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to drop its write ends, or the reads below would never see end of file.
  close(outPipe[1]);
  close(errPipe[1]);
  if (rc != 0) {
    run.startError = rc;
    close(outPipe[0]);
    close(errPipe[0]);
    return run;
  }

  // Both pipes are polled together, since a child blocked on a full stderr pipe would never finish
  // its stdout.
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open = 2;
  char buf[4096];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        // poll skips a negative descriptor, so the other pipe can be read on alone.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace portwarden
