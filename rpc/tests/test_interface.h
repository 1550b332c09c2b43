#pragma once
// The interface that the runtime's tests serve from a separate process: a
// few procedures with the parameter kinds of the engine, and two that hold
// a call for a while and count how many run at once.
#include <cstdint>

#include "rpc/Client.h"
#include "rpc/Marshal.h"

namespace rpctest {

inline rpc::InterfaceId TestInterfaceId() {
  rpc::InterfaceId id;
  rpc::ParseUuid("6b1f1a1e-0c4d-4f6a-9d41-2f3c5a7b9e01", id.uuid);
  id.major = 1;
  id.minor = 0;
  return id;
}

struct Pair {
  int32_t a;
  int16_t b;
};
static_assert(sizeof(Pair) == 8);

// Number, name, result, parameters.
#define RPCTEST_PROCEDURES(X)                                                                     \
  X(0, Add, int32_t, rpc::Long, rpc::Long)                                                        \
  X(1, Hold, int32_t, rpc::Long)                                                                  \
  X(2, MostAtOnce, int32_t)                                                                       \
  X(3, Reverse, int32_t, rpc::Long, rpc::InArray<char, rpc::SizeIs<1>>,                           \
    rpc::OutArray<char, rpc::SizeIs<1>>)                                                          \
  X(4, Length, int32_t, rpc::String, rpc::Char)                                                   \
  X(5, Halve, void, rpc::LongInOut, rpc::InOutArray<char, rpc::SizeIsRef<1>>, rpc::LongOut)       \
  X(6, Pairs, int32_t, rpc::LongInOut, rpc::OutArray<Pair, rpc::SizeIsRef<1>>,                    \
    rpc::RecordOut<Pair>, rpc::InArray<int32_t, rpc::SizeIs<5>>, rpc::Long)                        \
  X(7, Twin, void, rpc::Long, rpc::OutArray<char, rpc::SizeIs<1>>, rpc::OutArray<char, rpc::SizeIs<1>>) \
  X(8, Caller, int32_t, rpc::LongOut)

constexpr uint16_t kProcedureCount = 9;

#define RPCTEST_DECLARE(num, name, ret, ...) rpc::Procedure<ret __VA_OPT__(, ) __VA_ARGS__>::Fn name;
RPCTEST_PROCEDURES(RPCTEST_DECLARE)
#undef RPCTEST_DECLARE

rpc::Binding& TestBinding();

namespace client {
#define RPCTEST_STUB(num, name, ret, ...) \
  inline constexpr auto& name = rpc::Stub<&TestBinding, num, ret __VA_OPT__(, ) __VA_ARGS__>::Call;
RPCTEST_PROCEDURES(RPCTEST_STUB)
#undef RPCTEST_STUB
}  // namespace client

}  // namespace rpctest
