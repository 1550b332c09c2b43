#pragma once
// What the harnesses share: a private scratch folder for the files a reader
// must be given by path (the error log is pointed there before the first
// input, so nothing is written beside the program), and a check whose
// failure is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace fuzz_support {

// The folder, made on first use (at the latest by LLVMFuzzerInitialize,
// which fuzz_support.cpp defines for every harness) and removed at exit.
const std::filesystem::path& ScratchFolder();

// An empty sub-folder of the scratch folder, emptied again on every call.
inline std::filesystem::path FreshFolder(const char* name) {
  const std::filesystem::path dir = ScratchFolder() / name;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir);
  // The error log only grows; a long run must not fill the disk with it.
  std::filesystem::remove(ScratchFolder() / "serious.err", ec);
  return dir;
}

// Writes the input as `file` through a new file renamed into place (a new
// inode, as the program's own writes give), without the sync that would
// slow every run; aborts when it cannot (no finding of ours).
inline void WriteInput(const std::filesystem::path& file, const uint8_t* data, size_t size) {
  std::filesystem::path next = file;
  next += ".new";
  {
    std::ofstream out(next, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) {
      std::perror("fuzz: write");
      std::abort();
    }
  }
  std::filesystem::rename(next, file);
}

inline void WriteInput(const std::filesystem::path& file, const std::string& bytes) {
  WriteInput(file, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

inline std::string Text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

}  // namespace fuzz_support

// A property every input must keep; its failure aborts, which the fuzzer and
// the replay test report.
#define FUZZ_CHECK(cond)                                                              \
  do {                                                                                \
    if (!(cond)) {                                                                    \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                                   \
    }                                                                                 \
  } while (0)
