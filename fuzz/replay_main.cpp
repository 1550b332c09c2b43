// Replays seed inputs through a fuzz harness in the normal build: every
// regular file under the folders (or files) named on the command line is fed
// to LLVMFuzzerTestOneInput once. A missing or empty corpus is an error, so a
// harness cannot pass by replaying nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fs = std::filesystem;

static bool Replay(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A copy of exactly the input's size, so a read past its end is visible
  // to the sanitizers as it would be under the fuzzer.
  std::vector<uint8_t> exact(bytes);
  LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
  return true;
}

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  size_t count = 0;
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    fs::path root(argv[i]);
    std::error_code ec;
    if (fs::is_regular_file(root, ec)) {
      ok = Replay(root) && ok;
      ++count;
      continue;
    }
    if (!fs::is_directory(root, ec)) {
      std::fprintf(stderr, "replay: no corpus at %s\n", root.c_str());
      return 2;
    }
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      ok = Replay(entry.path()) && ok;
      ++count;
    }
  }
  if (count == 0) {
    std::fprintf(stderr, "replay: the corpus is empty\n");
    return 2;
  }
  std::printf("replay: %zu inputs\n", count);
  return ok ? 0 : 1;
}
