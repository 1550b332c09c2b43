#pragma once
// Starting a program with an argument vector (no shell) and collecting what it
// writes. Used for nft and ip; the texts are the programs' own bytes (UTF-8).
#include <string>
#include <vector>

namespace portwarden {

struct ProgramRun {
  int startError = 0;    // errno of a program that could not be started, else 0
  int exitCode = -1;     // exit code; -1 when killed by a signal or not started
  std::string out;
  std::string err;
  bool Succeeded() const { return startError == 0 && exitCode == 0; }
};

// Runs argv[0] (an absolute path; no PATH search) with the rest as its
// arguments, standard input from /dev/null, under the C locale so that the
// messages it prints are the untranslated ones.
ProgramRun RunProgram(const std::vector<std::string>& argv);

}  // namespace portwarden
