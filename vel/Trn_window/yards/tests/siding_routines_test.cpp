// The model interface's siding routines on the sample's siding: the
// operator list that keeps two workstations off one siding, the notice a
// change of it queues, and the statistics text, each read and written
// within the caller's bounds.
#include <gtest/gtest.h>

#include <string>

#include "Net/ModelInterface.h"
#include "Se/ObjectTable.h"
#include "Simulate/TQueueQuery.h"
#include "TrnFreight/CargoDescription.h"
#include "TrnYards/SidingDescription.h"
#include "TrnYards/SidingOperators.h"
#include "TrnYards/SidingRegistry.h"
#include "platform/codepage.h"
#include "qzlib/GameClock.h"
#include "sample_fixture.h"
#include "siding_message_log.h"

namespace {

class SidingRoutines : public SampleFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings()));
    LoadObjectTable(false);
    const CargoDescriptionReader catalogue("");
    const SidingDescriptionReader sidings(std::string(VEL_SAMPLE_DIR) + "/lesson/pnp_priv.qzm");
    ASSERT_TRUE(sidings.Messages().empty());
    ASSERT_NE(FindShipYardByName(key, true), nullptr);
    GameClock::Instance().Set(36000, 0);
  }
  // Runs the tasks of the next seconds; the messages sent since.
  std::vector<SentSidingMessage> NextSeconds() {
    const size_t before = SentSidingMessages().size();
    GameClock::Instance().Set(GameClock::Instance().Now() + 2, 0);
    TQueueQuery::Instance().Renew();
    return {SentSidingMessages().begin() + static_cast<long>(before), SentSidingMessages().end()};
  }
  const std::string key = std::string("ПНП1") + static_cast<char>(1);
};

TEST_F(SidingRoutines, AnOpenTaskWindowTakesTheSidingUntilItCloses) {
  char name[1024] = {};
  EXPECT_EQ(model::rpcshipGetYard(key.c_str(), 1, sizeof name, name), 0);
  EXPECT_EQ(model::rpcshipCreate("Иванов", key.c_str(), 1), 1);
  ASSERT_EQ(model::rpcshipGetYard(key.c_str(), 1, sizeof name, name), 1);
  EXPECT_STREQ(name, "Иванов");
  // The name is cut to the caller's buffer.
  char small[4] = {'x', 'x', 'x', 'x'};
  ASSERT_EQ(model::rpcshipGetYard(key.c_str(), 1, sizeof small, small), 1);
  EXPECT_EQ(std::string(small), std::string("Ива"));
  EXPECT_EQ(model::rpcshipGetYard(key.c_str(), 0, sizeof name, name), 0) << "another kind";
  // The change is told to the siding's windows a second later.
  const std::vector<SentSidingMessage> sent = NextSeconds();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].siding, key);
  EXPECT_EQ(sent[0].kind, 2);
  EXPECT_EQ(sent[0].value, 0);

  // Removing a record nobody holds still tells; the real one frees it.
  EXPECT_EQ(model::rpcshipDestroy("Петров", key.c_str(), 1), 1);
  EXPECT_EQ(NextSeconds().size(), 1u);
  EXPECT_EQ(model::rpcshipGetYard(key.c_str(), 1, sizeof name, name), 1);
  EXPECT_EQ(model::rpcshipDestroy("Иванов", key.c_str(), 1), 1);
  EXPECT_EQ(model::rpcshipGetYard(key.c_str(), 1, sizeof name, name), 0);
  EXPECT_TRUE(SidingOperators().empty());

  // A caller's text without its terminator is read to the bound.
  std::string longName(2000, 'a');
  EXPECT_EQ(model::rpcshipCreate(longName.c_str(), key.c_str(), 1), 1);
  ASSERT_EQ(SidingOperators().size(), 1u);
  EXPECT_EQ(SidingOperators()[0].operatorName.size(), 1024u);
}

TEST_F(SidingRoutines, TheStatisticsTextAndTheCompletionNotice) {
  int32_t size = 10;
  char buffer[256] = {};
  EXPECT_EQ(model::rpcgetCommonInfo(key.c_str(), &size, buffer), 0);
  const std::string expected =
      "Вагонов: погружено 0, выгружено 0 - всего 0\r\nВагонов: подано    0, убрано    0 \r\n"
      "Вагоно-часы простоя: 0\r\n";
  EXPECT_EQ(size, static_cast<int32_t>(expected.size()) + 1);
  EXPECT_EQ(buffer[0], '\0') << "nothing is written into a buffer too small";
  size = sizeof buffer;
  ASSERT_EQ(model::rpcgetCommonInfo(key.c_str(), &size, buffer), 1);
  EXPECT_EQ(std::string(buffer), expected);
  EXPECT_EQ(model::rpcgetCommonInfo("нет", &size, buffer), 0);

  EXPECT_EQ(model::rpcshipSetState(key.c_str(), 255), 1) << "a pure query";
  EXPECT_TRUE(NextSeconds().empty());
  EXPECT_EQ(model::rpcshipSetState(key.c_str(), 0), 0);
  EXPECT_EQ(NextSeconds().size(), 1u);
  EXPECT_EQ(model::rpcshipSetState(key.c_str(), 255), 0);
  EXPECT_EQ(model::rpcshipSetState(key.c_str(), 1), 1);
}

// The journal as the journal window fetches it: the sizes first, then the
// entry into buffers that must hold each text with its terminator.
TEST_F(SidingRoutines, TheJournalIsFetchedEntryByEntryWithinTheCallersBuffers) {
  TDescrShipYard* yard = FindShipYardByName(key, true);
  GameClock::Instance().Set(50700, 0);
  yard->AddEntry("Заезд", "3/0 кр, всего 3/0", 1);
  yard->AddEntry("Начало маневровой работы", "", 3);
  int32_t wagons = -1;
  EXPECT_EQ(model::rpcshipGetFrontTextSize(key.c_str(), 0, &wagons), 6);
  EXPECT_EQ(wagons, 17);
  EXPECT_EQ(model::rpcshipGetFrontTextSize(key.c_str(), 2, &wagons), 0) << "past the last entry";
  EXPECT_EQ(wagons, 0);
  EXPECT_EQ(model::rpcshipGetFrontTextSize("нет", 0, &wagons), 0);

  struct Case {
    int32_t index, textRoom, wagonsRoom;
    int32_t answer, number;
  } const cases[] = {
      {0, 6, 18, 1, 1}, {0, 5, 18, 0, 0}, {0, 6, 17, 0, 0}, {1, 64, 1, 1, 2}, {2, 64, 64, 0, 0}, {-1, 64, 64, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index * 1000 + c.textRoom * 10 + c.wagonsRoom);
    std::string text(64, 'x'), wagonText(64, 'x');
    int32_t time = -1, number = -1;
    EXPECT_EQ(model::rpcshipGetFrontTexts(key.c_str(), c.index, &time, &number, c.textRoom, text.data(), c.wagonsRoom,
                                          wagonText.data()),
              c.answer);
    EXPECT_EQ(number, c.number);
    if (c.answer == 0) {
      EXPECT_EQ(text, std::string(64, 'x')) << "nothing written";
      continue;
    }
    EXPECT_EQ(time, 50700);
    EXPECT_EQ(std::string(text.c_str()), yard->entries[static_cast<size_t>(c.index)].text);
    EXPECT_EQ(std::string(wagonText.c_str()), yard->entries[static_cast<size_t>(c.index)].wagons);
  }
}

}  // namespace
