// Switch sections of the sample polygon: the descriptors of their switch
// members, the decision tree, the neighbours for given switch positions and
// the switches that a passage needs thrown; a picture that makes no switch
// section is logged, never a stop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Se/Adjacency.h"
#include "Se/ModelMemory.h"
#include "Se/ObjectTable.h"
#include "Se/Painted.h"
#include "Se/composition/StationLoading.h"
// after the headers it uses
#include "sample_fixture.h"

namespace {

std::string Named(const std::string& base) { return base + '\x01'; }

class SwitchSectionsTest : public SampleFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings()));
    LoadObjectTable(false);
  }
  static o_spaint Element(const std::string& base) { return o_spaint(o_base(Named(base), true)); }
  static recstore::DbAddr Address(const std::string& base) { return o_base(Named(base), true).Address(); }
  static void SetLive(const std::string& sw, uint8_t state) {
    ModelMemory::Instance().LiveView().at(static_cast<size_t>(o_base(Named(sw), true).HARD_POS)) = state;
  }
};

// 4СП: switch 4 joins the haul end (east) to IIП in plus, to 4П in minus.
TEST_F(SwitchSectionsTest, DescriptorsTreeAndNeighbours) {
  o_spaint section = Element("4СП");
  SetLive("4", 1);
  std::vector<SwitchDescriptor> d;
  ASSERT_EQ(section.SwitchDescriptors(4, d), 1u);
  EXPECT_EQ(d[0].sw, Address("4"));
  EXPECT_EQ(d[0].current, 1);
  EXPECT_NE(d[0].common, 0u) << "the haul end is reached in both positions";
  EXPECT_EQ(d[0].state1 & d[0].state2, 0u);
  EXPECT_NE(d[0].state1, 0u);
  EXPECT_NE(d[0].state2, 0u);
  EXPECT_EQ(section.SwitchDescriptors(0, d), 0u) << "no room: logged";
  EXPECT_NE(dir_.Read("serious.err").find("Недостаточно места"), std::string::npos);

  struct Case {
    int position;  // 0: no positions asked
    std::vector<std::string> neighbours;
  } cases[] = {{2, {"IIП", "Ч3П"}}, {1, {"4П", "Ч3П"}}};
  for (const Case& c : cases) {
    const SwitchPosition positions[] = {{Address("4"), c.position}};
    const auto [first, second] = section.SectionNeighbours(positions);
    std::vector<recstore::DbAddr> got = {first, second}, want;
    for (const std::string& n : c.neighbours) want.push_back(Address(n));
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << c.position;
  }
  const NeighbourPair plain = AdjacencyNeighbours(section.Address());
  EXPECT_EQ(section.SectionNeighbours({}), std::make_pair(plain.first, plain.second));
  o_spaint track = Element("IIП");
  const SwitchTree single = track.BuildSwitchTree();
  ASSERT_EQ(single.nodes.size(), 1u) << "no switch member: the root alone";
  const auto live = track.LiveEnds();
  ASSERT_TRUE(live);
  EXPECT_EQ(single.nodes[0].ends, (std::array<int, 2>{live->first, live->second}));
}

// A passage towards IIП needs switch 4 in plus, unless it stands there.
TEST_F(SwitchSectionsTest, SwitchesToSetForAPassage) {
  o_spaint section = Element("4СП");
  section.EndCount();
  const auto ends = [&] {
    SetLive("4", 2);
    return *section.LiveEnds();
  }();
  std::vector<SwitchToSet> out;
  EXPECT_EQ(section.SwitchesToSet(ends.first, ends.second, out, 4), 0u) << "already in plus";
  SetLive("4", 1);
  ASSERT_EQ(section.SwitchesToSet(ends.second, ends.first, out, 4), 1u);
  EXPECT_EQ(out[0].sw, Address("4"));
  EXPECT_EQ(out[0].position, 2);
  EXPECT_EQ(out[0].distance, section.EXTENT_WAY / 2);
}

// The minus piece of 1СП moved to ends of its own: switch 1 then reaches no
// end in both positions.
TEST_F(SwitchSectionsTest, NoCommonEndIsATopologyError) {
  o_spaint section = Element("1СП");
  section.EndCount();
  PictureCursor cursor(section);
  ASSERT_TRUE(cursor.AtPiece());
  cursor.Next();
  ASSERT_TRUE(cursor.AtPiece());
  PieceHeader h = cursor.Header();
  ASSERT_EQ(h.required[0], 1);
  h.ends[0].number = 7;
  h.ends[0].x = 40;
  h.ends[1].number = 8;
  h.ends[1].x = 41;
  ASSERT_TRUE(cursor.RewriteHeader(h));
  std::vector<SwitchDescriptor> d;
  EXPECT_EQ(Element("1СП").SwitchDescriptors(4, d), 0u);
  EXPECT_NE(dir_.Read("serious.err").find("ошибка в построении топологии стрелочного участка"), std::string::npos);
  EXPECT_EQ(Element("1СП").BuildSwitchTree().nodes.size(), 1u);
}

}  // namespace
