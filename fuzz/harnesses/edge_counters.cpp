// The bounds of the fuzzer's inline edge counters of this executable, which
// the linker gives as the start and end of their section. This file is
// compiled without coverage instrumentation: in an instrumented file the
// compiler's own declarations of these names would clash with these, and
// that file's counters would be lost to the fuzzer.
#include "edge_counters.h"

extern "C" {
extern uint8_t __start___sancov_cntrs[] __attribute__((weak, visibility("hidden")));
extern uint8_t __stop___sancov_cntrs[] __attribute__((weak, visibility("hidden")));
}

namespace fuzz_support {

std::span<uint8_t> EdgeCounters() {
  // Without coverage (the replay build) there is no such section.
  if (__start___sancov_cntrs == nullptr || __stop___sancov_cntrs == nullptr) return {};
  return {__start___sancov_cntrs, static_cast<size_t>(__stop___sancov_cntrs - __start___sancov_cntrs)};
}

}  // namespace fuzz_support
