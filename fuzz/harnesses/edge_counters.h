#pragma once
// The fuzzer's edge counters of the instrumented code of this executable
// (edge_counters.cpp); empty without coverage instrumentation.
#include <cstdint>
#include <span>

namespace fuzz_support {

std::span<uint8_t> EdgeCounters();

}  // namespace fuzz_support
