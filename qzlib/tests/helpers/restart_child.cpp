// A stand-in for the program in the automatic-restart tests: writes what it
// was started with (folder, time zone, one argument per line) to the file
// that VEL_RESTART_CHILD_OUT names and its process id to that name plus
// ".pid", then ends.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const char* out = std::getenv("VEL_RESTART_CHILD_OUT");
  if (out == nullptr) return 2;
  char folder[4096] = "?";
  if (::getcwd(folder, sizeof folder) == nullptr) folder[0] = '\0';
  const char* tz = std::getenv("TZ");
  // Its process id beside, for the test to see it gone: this program is not
  // the test's own child, so the test cannot wait for it.
  if (FILE* p = std::fopen((std::string(out) + ".pid").c_str(), "w")) {
    std::fprintf(p, "%d\n", static_cast<int>(::getpid()));
    std::fclose(p);
  }
  // Written under another name and renamed, so that a reader never sees half.
  const std::string partial = std::string(out) + ".part";
  FILE* f = std::fopen(partial.c_str(), "w");
  if (f == nullptr) return 3;
  std::fprintf(f, "cwd=%s\nTZ=%s\n", folder, tz ? tz : "(unset)");
  for (int i = 1; i < argc; ++i) std::fprintf(f, "arg=%s\n", argv[i]);
  std::fclose(f);
  return std::rename(partial.c_str(), out) == 0 ? 0 : 4;
}
