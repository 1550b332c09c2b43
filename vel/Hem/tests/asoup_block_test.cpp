/*
 * Checks that the ASOUP message store travels with the saved graph as its last block and that each
 * game has a separate store. The tests fill the store of the game in hand, turn the game into
 * bytes with SaveGraph and read them back, mostly into a new game. AsoupStore() follows whichever
 * game is installed, so the order of filling, saving and changing games matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Asoup_lang/AsoupStore.h"
#include "Hem/HemFile.h"
#include "Hem/HemGlobal.h"
#include "hem_support.h"
#include "qzlib/GameClock.h"

namespace {

// The graph file's last block holds the game's ASOUP message store.
class HemAsoupBlock : public HemGameTest {
 protected:
  void SetUp() override {
    HemGameTest::SetUp();
    AsoupStore().entries.clear();
  }
  void TearDown() override { AsoupStore().entries.clear(); }

  static std::shared_ptr<AsoupMessage> Message(int32_t number) {
    auto m = std::make_shared<AsoupMessage>();
    m->code = "1042";
    m->valid = true;
    m->trainIndex = "1234 056 5678";
    m->trainNumber = number;
    m->places.push_back(std::make_unique<Place>(5, std::to_string(number)));
    return m;
  }
  // Reads `bytes` into a new game, as a program's start does.
  HemRestoreResult Restore(const std::string& bytes) {
    NextGame();
    return RestoreHere(bytes);
  }
  // The previous game is destroyed before the next is made, because destroying one brings back the
  // store of the game before it.
  void NextGame() {
    next_.reset();
    next_ = std::make_unique<GameSlots>();
    next_->Install();
  }
  // Reads `bytes` into the game in hand.
  static HemRestoreResult RestoreHere(const std::string& bytes) {
    HemRestoreOptions options;
    options.now = 100000;
    return HemRestoreFromBytes(HEM_global(), bytes, options);
  }
  std::unique_ptr<GameSlots> next_;
};

TEST_F(HemAsoupBlock, TheStoreIsSavedWithTheGraphAndReadBack) {
  AsoupStoreAdd(AsoupStore(), Message(2001), 1000);
  AsoupStoreAdd(AsoupStore(), Message(2002), 2000);
  const std::string bytes = HEM_global().SaveGraph();
  AsoupStore().entries.clear();
  ASSERT_EQ(Restore(bytes).status, HemRestoreStatus::Restored);
  ASSERT_EQ(AsoupStore().entries.size(), 2u);
  // The newest message comes first, though it was added last.
  EXPECT_EQ(AsoupStore().entries[0].time, 2000);
  EXPECT_EQ(AsoupStore().entries[0].message->trainNumber, 2002);
  EXPECT_EQ(AsoupStore().entries[1].message->FieldText(5), "2001");
}

TEST_F(HemAsoupBlock, ADamagedBlockKeepsWhatWasReadAndTheGraph) {
  AsoupStoreAdd(AsoupStore(), Message(2001), 1000);
  AsoupStoreAdd(AsoupStore(), Message(2002), 2000);
  std::string bytes = HEM_global().SaveGraph();
  // The cut falls in the last record of the block, so the record before it is still read whole and
  // one entry remains.
  bytes.resize(bytes.size() - 2);
  AsoupStore().entries.clear();
  EXPECT_EQ(Restore(bytes).status, HemRestoreStatus::Restored);
  EXPECT_EQ(AsoupStore().entries.size(), 1u);
  EXPECT_NE(SeriousErr().find("АСОУП"), std::string::npos) << SeriousErr();
}

TEST_F(HemAsoupBlock, AFileWithoutTheBlockLeavesTheStore) {
  // The store is empty at this point, which lets the cut below take off the whole block as a fixed
  // count of bytes.
  const std::string withBlock = HEM_global().SaveGraph();
  // A graph file written before the store existed: no block 10.
  const std::string old = withBlock.substr(0, withBlock.size() - 54);
  NextGame();
  AsoupStoreAdd(AsoupStore(), Message(2001), 1000);
  // Restore would start another game with an empty store and hide whether the entry was kept.
  ASSERT_EQ(RestoreHere(old).status, HemRestoreStatus::Restored);
  EXPECT_EQ(AsoupStore().entries.size(), 1u);
}

TEST_F(HemAsoupBlock, EachGameHasAStoreOfItsOwn) {
  AsoupStoreAdd(AsoupStore(), Message(2001), 1000);
  NextGame();
  EXPECT_TRUE(AsoupStore().entries.empty());
  AsoupStoreAdd(AsoupStore(), Message(2002), 1000);
  next_.reset();
  ASSERT_EQ(AsoupStore().entries.size(), 1u);
  EXPECT_EQ(AsoupStore().entries[0].message->trainNumber, 2001);
}

}  // namespace
