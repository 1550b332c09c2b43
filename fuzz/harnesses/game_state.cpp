// The game-state file's first part (header, blocks 1 to 6) as the station
// loading's model-memory restore reads it from a saved game.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Net/GameState.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  gamestate::Header header;
  gamestate::ModelMemoryPart part;
  if (!gamestate::ReadModelMemoryRestore(file, header, part)) return 0;
  FUZZ_CHECK(header.memorySize <= gamestate::kMaxMemorySize);
  FUZZ_CHECK(part.memory.size() == header.memorySize);
  FUZZ_CHECK(part.index.size() <= gamestate::kMaxMemorySize);
  // What was taken writes again to a part that reads back equal.
  qz::ByteWriter out;
  gamestate::WriteModelMemoryPart(out, part);
  const std::string again = out.Take();
  qz::ByteReader in(again);
  gamestate::ModelMemoryPart reread;
  FUZZ_CHECK(gamestate::ReadModelMemoryPart(in, header, reread));
  FUZZ_CHECK(reread.memory == part.memory && reread.index == part.index && reread.boards == part.boards);
  return 0;
}
