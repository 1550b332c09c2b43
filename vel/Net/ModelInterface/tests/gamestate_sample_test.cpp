// The game-state file of the sample polygon's game, written from the model's
// owners and read back by the station loading's restore.
#include <gtest/gtest.h>

#include <cstring>

#include "Net/GameStateSave.h"
#include "Se/ModelMemory.h"
#include "interlocking/Routes.h"
#include "testsupport/support.h"
// after the headers it uses
#include "sample_sink_fixture.h"

namespace {

using namespace gamestate;

class SampleGameState : public SampleSinkFixture {};

TEST_F(SampleGameState, TheSavedFileGivesBackTheModelMemoryAndNamesItsBlocksInOrder) {
  ModelMemory& memory = ModelMemory::Instance();
  ASSERT_GT(memory.Count(), 0u);
  // A memory that is not the composition's, so the read-back proves the file.
  memory.Live()[0] ^= 0x5A;
  memory.Live()[memory.Count() - 1] ^= 0x33;
  testsupport::TempFolder folder("samplesav");
  const std::string path = (folder / "game.sav").string();
  ASSERT_TRUE(WriteGameStateFile(path));
  const std::string file = folder.Read("game.sav");

  uint32_t size = 0;
  std::memcpy(&size, file.data() + 98, 4);
  EXPECT_EQ(size, memory.Count());
  Header header;
  ModelMemoryPart part;
  ASSERT_TRUE(ReadModelMemoryRestore(file, header, part));
  EXPECT_EQ(header.version, kVersion);
  ASSERT_EQ(part.memory.size(), memory.Count());
  EXPECT_EQ(0, std::memcmp(part.memory.data(), memory.Live().data(), memory.Count()));

  // The blocks' tags stand in the file's order, the bells last.
  const char* order[] = {kEventsBlock, kMemoryBlock, "Вектор ячеек автоблокировки", "Вектор маршрутов АД",
                         "глобальная структура по вводным", "Блок текущих задаваемых маршрутов",
                         kControlModesBlock, "Блок с описанием локомотивных депо", kBellsBlock};
  size_t at = 0;
  for (const char* tag : order) {
    SCOPED_TRACE(tag);
    const size_t found = file.find(std::string(tag) + '\0', at);
    ASSERT_NE(found, std::string::npos);
    at = found + 1;
  }
  // Control modes: one value a station.
  const size_t modes = file.find(std::string(kControlModesBlock) + '\0') + std::strlen(kControlModesBlock) + 1;
  uint32_t modesBytes = 0;
  std::memcpy(&modesBytes, file.data() + modes, 4);
  EXPECT_EQ(modesBytes, 2u * 4u) << "the sample has two stations";
}

}  // namespace
