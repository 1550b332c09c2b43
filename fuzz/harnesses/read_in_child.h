#pragma once
// A reader whose damaged input ends in the program's fatal stop (a text and
// exit 1) runs in a child process: a stop is the expected answer, a signal or
// a sanitizer report in the child is a finding, which aborts the harness.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

template <typename Fn>
void ReadInChild(Fn read) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return;
  const pid_t pid = ::fork();
  if (pid < 0) return;
  if (pid == 0) {
    ::dup2(pipeFds[1], 2);
    ::close(pipeFds[0]);
    read();
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  const bool stopped = WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
  if (!stopped || text.find("Sanitizer") != std::string::npos || text.find("runtime error") != std::string::npos) {
    ::write(2, text.data(), text.size());
    std::abort();
  }
}

// Writes the bytes into a fresh file of a private scratch folder.
inline std::string ScratchFile(const char* name, const uint8_t* data, size_t size) {
  static std::string folder;
  if (folder.empty()) {
    char tmpl[] = "/tmp/vel-fuzz-XXXXXX";
    if (::mkdtemp(tmpl)) folder = tmpl;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
    });
  }
  const std::string path = folder + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  return path;
}
