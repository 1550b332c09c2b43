// The board-text table as a peer sends it in its state parcels: any block
// is either taken whole or refused with the local table left as it was; a
// table taken is written again and must read back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Se/Boards.h"
#include "Se/ModelMemory.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::FreshFolder("board_texts");
  ModelMemory& memory = ModelMemory::Instance();
  if (memory.Count() != 256) {
    memory.SetCount(256);
    memory.Repeaters()[200] = 5;  // a repeater's index is no board's
  }
  BoardTextTable& table = BoardTextTable::Instance();
  table.Clear();
  BoardTextEntry local;
  local.display.board = 0x77;
  local.display.stateIndex = 9;
  local.display.number = 1;
  local.display.text = "1";
  table.Store(local);

  if (!BoardTextRead(data, size)) {
    FUZZ_CHECK(table.Entries().size() == 1 && table.Entries()[0].display.board == 0x77);
    return 0;
  }
  std::vector<uint8_t> out(BoardTextSize());
  BoardTextWrite(out.data(), out.size());
  FUZZ_CHECK(BoardTextRead(out.data(), out.size()));
  std::vector<uint8_t> again(BoardTextSize());
  BoardTextWrite(again.data(), again.size());
  FUZZ_CHECK(again == out);
  return 0;
}
