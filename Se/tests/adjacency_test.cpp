// Track adjacency on the sample polygon: its sections are neighbours as
// drawn, the switch sections follow their switches, steps walk along the
// track, and a section with three neighbours stops with the layered
// complaint.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "Se/AdjIter.h"
#include "Se/Adjacency.h"
#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/Painted.h"
#include "Se/SeGlobal.h"
#include "Se/o_base.h"
#include "Se/composition/StationLoading.h"
#include "qzlib/error.h"
#include "qzlib/profile.h"
#include "recstore/engine.h"
#include "sample_fixture.h"
#include "testsupport/support.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::string Named(const std::string& base, int station) { return base + static_cast<char>(station); }
// The fatal stop's text reaches the terminal in UTF-8.
std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

class AdjacencyTest : public SampleFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings()));
    LoadObjectTable(false);
  }

  static DbAddr A(const std::string& base, int station = 1) {
    return base.empty() ? 0 : o_base(Named(base, station), true).Address();
  }
  static std::string NameOf(DbAddr a) {
    if (a == 0) return "";
    const std::string full = o_base(a).FullName();
    return full.substr(0, full.size() - 1);
  }
  static std::set<std::string> Neighbours(const std::string& base, int station = 1) {
    const NeighbourPair p = AdjacencyNeighbours(A(base, station));
    return {NameOf(p.first), NameOf(p.second)};
  }
  static void Throw(const std::string& sw, uint8_t position, int station = 1) {
    const o_base e(Named(sw, station), true);
    ModelMemory::Instance().LiveView().at(e.HARD_POS) = position;
    ModelMemory::Instance().StateView().at(e.HARD_POS) = position;
  }

};

TEST_F(AdjacencyTest, TheSectionsOfBerezinoAreNeighboursAsDrawn) {
  // The switches stand straight on (their first state); "" is no neighbour.
  struct Case {
    const char* section;
    std::set<std::string> neighbours;
  } cases[] = {
      {"1СП", {"", "IП"}},     {"IП", {"1СП", "3СП"}},  {"3СП", {"IП", "Н1П"}},  {"3П", {"1СП", "3СП"}},
      {"Н1П", {"3СП", "Н2П"}}, {"Н2П", {"Н1П", "Н3П'2"}}, {"Н3П'2", {"Н2П", ""}},    {"2СП", {"Ч4П'3", "IIП"}},
      {"IIП", {"2СП", "4СП"}}, {"4СП", {"IIП", "Ч3П"}}, {"4П", {"2СП", "4СП"}},  {"Ч3П", {"4СП", "Ч2П"}},
      {"Ч2П", {"Ч3П", "Ч1П'2"}}, {"Ч1П'2", {"Ч2П", ""}},   {"Ч4П'3", {"", "2СП"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Neighbours(c.section), c.neighbours) << c.section;
  // Asked again (the straight sections from the run cache) they agree.
  for (const Case& c : cases) EXPECT_EQ(Neighbours(c.section), c.neighbours) << c.section;
  EXPECT_EQ(Neighbours("1СП", 2), (std::set<std::string>{"", "IП"}));
}

TEST_F(AdjacencyTest, SwitchSectionsFollowTheirSwitches) {
  Throw("1", 1);
  Throw("3", 1);
  EXPECT_EQ(Neighbours("1СП"), (std::set<std::string>{"", "3П"}));
  EXPECT_EQ(Neighbours("3СП"), (std::set<std::string>{"3П", "Н1П"}));
  EXPECT_TRUE(AdjacencyIsNeighbour(A("3П"), A("1СП")));
  EXPECT_FALSE(AdjacencyIsNeighbour(A("IП"), A("1СП")));
  Throw("1", 2);
  EXPECT_EQ(Neighbours("1СП"), (std::set<std::string>{"", "IП"})) << "never cached";
  EXPECT_TRUE(AdjacencyIsNeighbour(0, A("1СП"))) << "its west end has no neighbour";
  EXPECT_FALSE(AdjacencyIsNeighbour(0, A("IП")));
  EXPECT_TRUE(AdjacencyAreMutual(A("IП"), A("1СП")));
  EXPECT_FALSE(AdjacencyAreMutual(A("3П"), A("1СП"))) << "3П lists 1СП, 1СП (straight) not 3П";
}

TEST_F(AdjacencyTest, StepsWalkAlongTheTrack) {
  // From IП eastwards to the end of the odd haul track.
  std::vector<std::string> walk;
  DbAddr from = A("IП"), at = A("3СП");
  for (int n = 0; at != 0 && n < 10; ++n) {
    walk.push_back(NameOf(at));
    const DbAddr next = AdjacencyNext(from, at);
    from = at, at = next;
  }
  EXPECT_EQ(walk, (std::vector<std::string>{"3СП", "Н1П", "Н2П", "Н3П'2"}));
  EXPECT_EQ(AdjacencyNextChecked(A("Н1П"), A("Н2П")), A("Н3П'2"));
  EXPECT_EQ(AdjacencyNextTrack(A("Н1П"), A("Н2П")), A("Н3П'2"));
  // Not a neighbour, outside the simulation: the wrong step stops.
  EXPECT_EXIT(AdjacencyNext(A("IIП"), A("Н2П")), ::testing::ExitedWithCode(1), HasSubstr(U8(u8"неправильный переход")));
  EXPECT_EXIT(AdjacencyNext(A("IП"), 0), ::testing::ExitedWithCode(1), HasSubstr("NULL_DBA"));
}

TEST_F(AdjacencyTest, TheFallbackLeadsOutOfASwitchSectionEnteredFromItsUnsetBranch) {
  SetExchangeMode(Exchange::Local);
  SeGlobal().SetModelCommandSink(true);
  Throw("1", 2);  // straight on; a train comes from 3П
  EXPECT_EQ(AdjacencyNext(A("3П"), A("1СП")), 0u) << "the common end leads off the drawing";
  Throw("3", 2);
  // Into 3СП from 3П with switch 3 straight on: out by the common end.
  EXPECT_EQ(AdjacencyNext(A("3П"), A("3СП")), A("Н1П"));
  SetExchangeMode(Exchange::Field);
  SeGlobal().SetModelCommandSink(false);
}

TEST_F(AdjacencyTest, ASectionWithThreeNeighboursStopsWithTheLayers) {
  // Н2П of Березино made a repeater of Озёрная's IП, which has one
  // neighbour (1СП) of its own: the repeater brings two more, Н1П and Н3П'2.
  // IП of Озёрная is asked nowhere else, so the process's run cache knows
  // nothing of it. Its other repeater is the lamp КП.
  ModelMemory& memory = ModelMemory::Instance();
  const o_base master(Named("IП", 2), true);
  memory.Repeaters().at(o_base(Named("Н2П", 1), true).HARD_POS) = static_cast<uint32_t>(master.HARD_POS);
  EXPECT_EQ(AdjacencyMasterOf(A("Н2П")), master.Address());
  EXPECT_EQ(AdjacencyElementOrRepeater(master.Address(), 1), A("Н2П"));
  EXPECT_EQ(AdjacencyElementOrRepeater(master.Address(), 2), A("КП", 2));
  EXPECT_EQ(AdjacencyElementOrRepeater(master.Address(), 3), 0u);
  EXPECT_EXIT(AdjacencyNeighbours(master.Address()), ::testing::ExitedWithCode(1),
              ::testing::AllOf(HasSubstr(U8(u8"Ошибка разметки: участок имеет более двух соседей")),
                               HasSubstr(U8(u8"слой 1: Участок      IП(2)     соседствует с     1СП(2)     ,     Н1П(1)     ,    Н3П'2(1)")),
                               HasSubstr(U8(u8"слой 2: Участок     Н2П(1)     соседствует с <пусто>")),
                               HasSubstr(U8(u8"слой 3: Участок      КП(2)     соседствует с <пусто>")),
                               ::testing::Not(HasSubstr(U8(u8"слой 4")))));
  EXPECT_EQ(AdjacencyDescribe({{"Участок ", master.Address()}, {"и ", 0}}),
            "слой 1: Участок      IП(2)     и <пусто>\r\n"
            "слой 2: Участок     Н2П(1)     и <пусто>\r\n"
            "слой 3: Участок      КП(2)     и <пусто>");
}

// The answers kept for the loaded polygon follow what they come from: a
// repeater set after the first question, a picture taken away from the
// store, a store read again from the composition.
TEST_F(AdjacencyTest, KeptAnswersFollowTheRepeatersAndThePictures) {
  const DbAddr master = A("IП", 2);
  EXPECT_EQ(AdjacencyElementOrRepeater(master, 1), A("КП", 2));
  EXPECT_EQ(AdjacencyElementOrRepeater(master, 2), 0u);
  ModelMemory::Instance().Repeaters().at(o_base(Named("Н2П", 1), true).HARD_POS) =
      static_cast<uint32_t>(o_base(master).HARD_POS);
  EXPECT_EQ(AdjacencyElementOrRepeater(master, 1), A("Н2П"));
  EXPECT_EQ(AdjacencyElementOrRepeater(master, 2), A("КП", 2));

  const EndNeighbours drawn = AdjacencyEndNeighbours(A("Н2П"));
  EXPECT_EQ((std::set<DbAddr>{drawn.first, drawn.second}), (std::set<DbAddr>{A("Н1П"), A("Н3П'2")}));
  ASSERT_TRUE(PictureCursor::RemoveAll(o_base(A("Н2П"))));
  const EndNeighbours none = AdjacencyEndNeighbours(A("Н2П"));
  EXPECT_EQ(none.count, 0);

  // The store read again, into a folder of its own: the picture and the
  // sample's repeaters are back.
  recstore::Close();
  ASSERT_NO_FATAL_FAILURE(ReadSample("[пути]\r\nВремФайлы=" + (dir_ / "store2").string() + "\r\n"));
  LoadObjectTable(false);
  EXPECT_EQ(AdjacencyElementOrRepeater(A("IП", 2), 1), A("КП", 2));
  EXPECT_EQ(AdjacencyElementOrRepeater(A("IП", 2), 2), 0u);
  const EndNeighbours again = AdjacencyEndNeighbours(A("Н2П"));
  EXPECT_EQ((std::set<DbAddr>{again.first, again.second}), (std::set<DbAddr>{A("Н1П"), A("Н3П'2")}));
}

TEST_F(AdjacencyTest, TheIteratorWalksSideAThenSideB) {
  AdjIter it;
  ASSERT_EQ(it.SetObject(A("Н2П")), AdjIter::kMoved);
  it.Start(0);
  std::vector<std::pair<int, std::string>> walk;
  for (int n = 0; n < 12; ++n) {
    const int answer = it.Next();
    walk.emplace_back(answer, answer == AdjIter::kMoved ? NameOf(it.Address()) : "");
    if (answer == AdjIter::kNothing) break;
  }
  const std::vector<std::pair<int, std::string>> expected = {
      {64, "Н1П"}, {64, "3СП"}, {64, "IП"}, {64, "1СП"}, {8, ""}, {64, "Н3П'2"}, {8, ""}, {0, ""}};
  EXPECT_EQ(walk, expected);
  EXPECT_FALSE(it.Flags() & AdjIter::kOneSided);

  // A track element that joins nothing: no sides, nothing to walk.
  ASSERT_EQ(it.SetObject(A("Гр", 2)), AdjIter::kMoved);
  it.Start(AdjIter::kJumpNonTrack);
  EXPECT_TRUE(it.Flags() & AdjIter::kOneSided);
  EXPECT_EQ(it.Next(), AdjIter::kNothing);

  // A signal is no track: the stop, or with tolerance nothing iterated.
  it.SetObject(A("Ч"));
  EXPECT_EXIT(it.Start(0), ::testing::ExitedWithCode(1), HasSubstr("Adjiter"));
  it.SetObject(A("Ч"));
  it.Start(AdjIter::kTolerant);
  EXPECT_TRUE(it.Flags() & AdjIter::kInvalid);
  EXPECT_EQ(it.SetObject(0), AdjIter::kInvalidElement);

  // The side towards the haul's end is of the haul's kind; the other not.
  ASSERT_EQ(it.SetObject(A("Н1П")), AdjIter::kMoved);
  it.Start(0);
  EXPECT_EQ(it.OtherTypeSideStation(1), 1) << "3СП is a strip, not an approach element";
  EXPECT_EQ(it.OtherTypeSideStation(1), 0);
  EXPECT_EQ(it.Address(), A("Н1П"));
}

TEST_F(AdjacencyTest, ApproachElementsComeInTrackOrder) {
  auto names = [](const std::vector<DbAddr>& list) {
    std::vector<std::string> all;
    for (DbAddr a : list) all.push_back(NameOf(a));
    return all;
  };
  // From the middle of the odd haul track: the walk away from Н3П'2 (an
  // approach element itself, so not the side one comes from) gives Н1П,
  // then the rest follow.
  EXPECT_EQ(names(ApproachElementsInOrder(A("Н2П"))), (std::vector<std::string>{"Н2П", "Н1П", "Н3П'2"}));
  EXPECT_EQ(names(ApproachElementsInOrder(A("Ч1П'2"))), (std::vector<std::string>{"Ч1П'2", "Ч2П", "Ч3П"}));
  EXPECT_TRUE(ApproachElementsInOrder(A("IП")).empty()) << "not an approach element";
}

}  // namespace
