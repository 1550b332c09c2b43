// A frame as a peer sends it to the model interface's server: the head, the
// checks of interface, version and procedure, and the decoding of the
// procedure's arguments, then the routine and the reply, which must itself
// be a frame the client can read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Net/ModelInterface.h"
#include "Net/ModelServer.h"
#include "rpc/Server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const rpc::Answer answer = rpc::AnswerFrameBytes(ModelInterface(), bytes);
  // Whatever the server answers is itself a frame it could read back.
  if (!answer.frame.empty()) {
    rpc::FrameHeader h;
    if (!rpc::ReadFrameHead(reinterpret_cast<const uint8_t*>(answer.frame.data()), answer.frame.size(), h))
      __builtin_trap();
  }
  return 0;
}
