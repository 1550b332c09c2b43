#include "fuzz_support.h"

#include <unistd.h>

#include "qzlib/error.h"

namespace fuzz_support {
namespace {

class Scratch {
 public:
  Scratch() {
    std::string tmpl = (plat::TempFolder() / "vel-fuzz-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) {
      std::perror("fuzz: mkdtemp");
      std::abort();
    }
    path_ = tmpl;
    SetErrorFolder(path_.string());
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::filesystem::path path_;
};

}  // namespace

const std::filesystem::path& ScratchFolder() {
  static Scratch scratch;
  return scratch.path_;
}

}  // namespace fuzz_support

// Called once before the first input, by the fuzzer and by the replay
// driver alike.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::ScratchFolder();
  return 0;
}
