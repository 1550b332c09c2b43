// The game-state file as the station loading's model-memory restore (header,
// blocks 1 to 6) and the game's restore (blocks 1 to 16) read it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Net/GameState.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  gamestate::Header header;
  gamestate::GameStateBlocks blocks;
  if (gamestate::ReadGameStateFront(file, header, blocks)) {
    FUZZ_CHECK(blocks.memory.memory.size() == header.memorySize);
    FUZZ_CHECK(blocks.autoActionRoutes.size() >= 4 && blocks.routeRequests.size() >= 4);
  }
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
