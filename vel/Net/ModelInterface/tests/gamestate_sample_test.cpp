// The game-state file of the sample polygon's game, written from the model's
// owners and read back by the station loading's restore.
#include <gtest/gtest.h>

#include <cstring>

#include "Net/GameStateSave.h"
#include "Se/ModelMemory.h"
#include "Simulate/MovementEventQueue.h"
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

// What the game's owners hold of blocks 1 to 16, as their own blocks.
std::string FrontImage() {
  std::string image = MovementEventQueue::Instance().SaveBlock();
  ModelMemory& memory = ModelMemory::Instance();
  image.append(reinterpret_cast<const char*>(memory.Live().data()), memory.Count());
  image += SaveRequestBlock(RouteRequestList()) + SaveRequestBlock(AutoActionList()) + SaveDoubleClaimBlock() +
           SaveDepartureBlock() + SaveAddressBlock(AutoActionSwitchList());
  return image;
}

TEST_F(SampleGameState, ARestoreBringsBackTheMemoryQueueAndRoutesByteForByteAndRefusesDamage) {
  ModelMemory& memory = ModelMemory::Instance();
  for (uint32_t i = 0; i < memory.Count(); i += 17) memory.Live()[i] ^= 0x21;
  DoubleClaimList().push_back({5, 6, 7});
  DepartureRouteList().push_back({8, 9});
  AutoActionSwitchList() = {11, 12};
  const std::string saved = FrontImage();
  const std::string file = ComposeCurrentGameState();

  // The game moves on: the memory and the lists change.
  for (uint32_t i = 0; i < memory.Count(); i += 5) memory.Live()[i] ^= 0x0F;
  DoubleClaimList().clear();
  DepartureRouteList().clear();
  AutoActionSwitchList().clear();
  ASSERT_NE(FrontImage(), saved);
  ASSERT_TRUE(RestoreGameStateFront(file));
  EXPECT_EQ(FrontImage(), saved);

  // Cut at every length, the file is refused with the error line and leaves
  // what was restored before.
  for (size_t n = 0; n + 1 < file.size(); n += 1) {
    if (RestoreGameStateFront(std::string_view(file).substr(0, n))) {
      // Blocks 17 to 22 are not read here: a file cut after block 16 restores.
      ASSERT_GE(n, file.find("Испорченные объекты")) << n;
    }
  }
}

}  // namespace
