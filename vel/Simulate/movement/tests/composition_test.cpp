// The views of a unit's members, the operations on its consist (a free
// number, joining two units, the check and the layout report of a cut) and
// the yard queries of a station, on the sample polygon.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Se/o_base.h"
#include "movement/CPe.h"
#include "movement/CarViews.h"
#include "movement/Composition.h"
#include "movement/Coupling.h"
#include "movement/MovementCycle.h"
#include "movement/StationYards.h"
#include "movement/Yards.h"
#include "recstore/engine.h"
#include "unit_fixture.h"
#include "qzlib/Packed.h"

namespace {

using recstore::DbAddr;

constexpr int32_t kBerezino = 12340;
constexpr int32_t kOzernaya = 12350;

// Adds to the sample-units fixture a way to read a consist back from the model. In UnitOfMembers
// the letters give the members in order, L a locomotive and W a wagon, so "LW" has the locomotive
// at index 0 and the wagon at index 1.
class Composition : public SampleUnitsFixture {
 protected:
  void TearDown() override {
    // The yard list lives outside the fixture object. Without this step a depot loaded by one test
    // would still answer the queries of the next.
    ClearLocomotiveYards();
    SampleUnitsFixture::TearDown();
  }
  // Builds a new view at each call, so calls before and after an operation compare the consist as
  // it stood at those two moments.
  static std::vector<DbAddr> MemberAddresses(DbAddr unit) {
    std::vector<DbAddr> out;
    for (const CPe::Member& m : CPe(unit).Members()) out.push_back(m.address);
    return out;
  }
};

TEST_F(Composition, AMemberViewFollowsTheRecordType) {
  const DbAddr unit = UnitOfMembers(2101, "LW", A("3П"));
  const std::vector<DbAddr> members = MemberAddresses(unit);
  ASSERT_EQ(members.size(), 2u);
  std::unique_ptr<CBaseCar> lok = MakeCarView(members[0]);
  std::unique_ptr<CBaseCar> car = MakeCarView(members[1]);
  ASSERT_NE(dynamic_cast<CLok*>(lok.get()), nullptr);
  ASSERT_NE(dynamic_cast<CCar*>(car.get()), nullptr);
  EXPECT_EQ(lok->address, members[0]);
  EXPECT_EQ(car->address, members[1]);
  // A unit record, no address and an address of no record give no view.
  for (DbAddr at : {unit, DbAddr{0}, DbAddr{0x7FFFFF}}) EXPECT_EQ(MakeCarView(at), nullptr) << at;
  // The current-record form: the wagon made current.
  ASSERT_EQ(recstore::SetCurrentRecord(members[1]), recstore::kOk);
  // With no argument the view is made from the engine's current record, so nothing that moves the
  // current record may come between the selection above and this call.
  std::unique_ptr<CBaseCar> current = MakeCarView();
  ASSERT_NE(dynamic_cast<CCar*>(current.get()), nullptr);
  EXPECT_EQ(current->address, members[1]);
}

TEST_F(Composition, ALocomotiveKnowsItsUnit) {
  // The locomotive is put second here, so its unit has to be found from a member that does not
  // open the consist.
  const DbAddr unit = UnitOfMembers(2102, "WL", A("3П"));
  const DbAddr lok = MemberAddresses(unit).at(1);
  EXPECT_EQ(CLok(lok).OwnerTrain(), unit);
  EXPECT_EQ(CLok().OwnerTrain(), 0) << "an unbound view";
  // A locomotive outside every unit.
  recstore::LokRec lone{};
  lone.NOMER_LOK = 77;
  ASSERT_EQ(recstore::CreateRecord(lone), recstore::kOk);
  DbAddr at = 0;
  // CreateRecord leaves the new record current, and this call turns that into an address. Another
  // record operation in between would give the address of some other record.
  recstore::GetCurrentRecord(&at);
  EXPECT_EQ(CLok(at).OwnerTrain(), 0);
  char first = 0, second = 0;
  // Both arguments are filled by reference; they start at 0, so the 1 and 2 expected below can
  // only come from the call. Views built without a record carry the same codes in their coupler
  // arrays, the first end at index 0 and the second at index 1.
  CarEndCodes(first, second);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(CLok().HOOKF_LOK[0], 1);
  EXPECT_EQ(CCar().HOOKF_WAG[1], 2);
}

TEST_F(Composition, AFreeNumberIsNeverTakenAndStaysInItsRange) {
  // Every number but a few taken: each draw must find one of the few.
  const std::set<int32_t> free{1000, 2500, 3999};
  recstore::PeRec pe{};
  pe.VBAD_PE = -1;
  // Both ends of the range are included. The three numbers left out stay free, so a single random
  // draw will rarely hit one and the search has to go on past taken numbers.
  for (int32_t n = kLowestFreeTrainNumber; n <= kHighestFreeTrainNumber; ++n) {
    if (free.count(n) != 0) continue;
    pe.NOMER_PE = n;
    ASSERT_EQ(recstore::CreateRecord(pe), recstore::kOk);
  }
  // The drawn number is not stored as a unit, so the same three numbers stay free for all 20
  // rounds and may repeat.
  for (int i = 0; i < 20; ++i) {
    const int32_t n = RandomFreeTrainNumber();
    EXPECT_EQ(free.count(n), 1u) << n;
  }
  // Takes the last three numbers, so the next call must stop with 0 instead of searching on.
  for (int32_t n : free) {
    pe.NOMER_PE = n;
    ASSERT_EQ(recstore::CreateRecord(pe), recstore::kOk);
  }
  EXPECT_EQ(RandomFreeTrainNumber(), 0) << "a full range ends the search";
}

TEST_F(Composition, MergingMovesTheMembersAndAddsTheTotals) {
  const DbAddr first = UnitOfMembers(2103, "LW", A("3П"));
  const DbAddr second = UnitOfMembers(2104, "WWL", A("3П"));
  // The member lists are read before the merge, because afterwards the second unit has none left
  // to compare with.
  const std::vector<DbAddr> a = MemberAddresses(first), b = MemberAddresses(second);
  // These views keep the totals read when they were built. The sums below rest on that, and the
  // state after the merge needs a new view.
  CPe before1(first), before2(second);
  ASSERT_TRUE(MergeTrains(first, second));
  // The expected consist is the first list followed by the second: two members of "LW" and three
  // of "WWL" give L, W, W, W, L.
  std::vector<DbAddr> expected = a;
  expected.insert(expected.end(), b.begin(), b.end());
  EXPECT_EQ(MemberAddresses(first), expected) << "the second's members follow in their order";
  EXPECT_TRUE(MemberAddresses(second).empty());
  const CPe after(first);
  EXPECT_EQ(after.LEN_PE, before1.LEN_PE + before2.LEN_PE);
  EXPECT_EQ(after.MASSA_PE, before1.MASSA_PE + before2.MASSA_PE);
  EXPECT_EQ(after.DRAGS_COUNT_PE, before1.DRAGS_COUNT_PE + before2.DRAGS_COUNT_PE);
  // Addresses that are not positive change nothing.
  for (auto [x, y] : std::vector<std::pair<int32_t, int32_t>>{{0, static_cast<int32_t>(first)},
                                                              {static_cast<int32_t>(first), 0},
                                                              {-5, static_cast<int32_t>(first)}}) {
    EXPECT_FALSE(MergeTrains(static_cast<DbAddr>(x), static_cast<DbAddr>(y)));
    EXPECT_EQ(MemberAddresses(first), expected);
  }
}

TEST_F(Composition, TheCutCheckNeedsTwoMembersOnTheTrack) {
  const DbAddr lone = UnitOfMembers(2105, "L", A("3П"));
  EXPECT_EQ(CPe(lone).CheckUnitAt(0), 1) << "one member";
  const DbAddr unit = UnitOfMembers(2106, "LWW", A("3П"));
  CPe view(unit);
  // The valid positions in "LWW" are 0 to 2, so -1 and 3 are the nearest ones outside on either
  // side.
  EXPECT_EQ(view.CheckUnitAt(-1), 1);
  EXPECT_EQ(view.CheckUnitAt(3), 1) << "no member there";
  // For a valid position the check hands on the securing code for the member there, so the
  // expected value is computed from the same view instead of being written as a number.
  EXPECT_EQ(view.CheckUnitAt(1), UncouplingSecuringCode(view, MemberAddresses(unit)[1]));
  // The field is changed in this view alone; the reports below build new views from the unit's
  // address.
  view.G_PE = 0;
  EXPECT_EQ(view.CheckUnitAt(1), 1) << "off the track at the head";
  // Reporting a cut at the first member or at a member of another unit sends
  // nothing and changes nothing.
  const std::vector<DbAddr> members = MemberAddresses(unit);
  CPe(unit).ReportUncoupling(members[0]);
  CPe(unit).ReportUncoupling(MemberAddresses(lone)[0]);
  // Here the member does belong to a consist, but the view is bound to no unit.
  CPe().ReportUncoupling(members[1]);
  EXPECT_EQ(MemberAddresses(unit), members);
}

class StationYards : public Composition {
 protected:
  // An object's key is its base name followed by one station byte, so the same base can name
  // different objects at different stations.
  static DbAddr Object(const std::string& base, char station) { return o_base(base + station, true).Address(); }
  // The length is bounded by the field, so a name that fills it without a terminator is still read
  // correctly.
  static std::string NameOf(const StationYardRecord& r) { return std::string(r.name, strnlen(r.name, sizeof r.name)); }
};

// Seven depots of Березино: the answer counts all of them, the buffer gets
// only the items that fit whole and nothing past them.
TEST_F(StationYards, AShortBufferGetsWholeItemsAndTheFullCount) {
  ASSERT_NE(A("7П"), 0);
  for (int i = 1; i <= 7; ++i)
    ASSERT_TRUE(LoadDepotLine("d:1,ТЧ-" + std::to_string(i) + ",1,1,30,7П")) << i;
  // An item takes 104 bytes and the count written is the size divided by that, rounded down: 520
  // holds 5, 728 holds 7 and 103 none. Zero and negative sizes write nothing.
  struct Case {
    int32_t size;
    int written;
  } cases[] = {{520, 5}, {728, 7}, {103, 0}, {0, 0}, {-1, 0}};
  for (const Case& c : cases) {
    // The buffer is longer than the largest size given, 728, so 72 filler bytes remain even then
    // to show a write past the end.
    std::vector<char> buffer(800, '\x5A');
    EXPECT_EQ(rpcgetModuleStations(kBerezino, kYardLocomotiveDepot, c.size, buffer.data()), 7) << c.size;
    for (int i = 0; i < c.written; ++i) {
      StationYardRecord r{};
      std::memcpy(&r, buffer.data() + i * 104, sizeof r);
      EXPECT_EQ(NameOf(r), "ТЧ-" + std::to_string(i + 1));
      EXPECT_EQ(qz::Value(r.member), static_cast<int32_t>(A("7П")));
    }
    // Starts right after the last whole item, so with size 103 even the start of a first item
    // would be noticed.
    for (size_t at = static_cast<size_t>(c.written) * 104; at < buffer.size(); ++at)
      ASSERT_EQ(buffer[at], '\x5A') << "byte " << at << " written with size " << c.size;
  }
  // Without a buffer the call still counts, so a caller can ask for the number first.
  EXPECT_EQ(rpcgetModuleStations(kBerezino, kYardLocomotiveDepot, 520, nullptr), 7);
  EXPECT_EQ(rpcgetModuleStations(kBerezino, kYardHump, 520, nullptr), 0) << "another kind";
}

TEST_F(StationYards, ADepotAnswersOncePerStationItHasATrackAt) {
  const DbAddr far = Object("IП", '\x02');
  ASSERT_NE(far, 0) << "a track of Озёрная";
  ASSERT_TRUE(LoadDepotLine("d:1,ТЧ-Обе,1,1,30,7П,3П"));
  ASSERT_FALSE(YardList().empty());
  // back() is the depot just loaded. It now has two tracks at Березино and, added last, one at
  // Озёрная.
  YardList().back()->AddSection(static_cast<int32_t>(far));
  // There is room for two items, so an answer of 1 comes from counting the depot once and not from
  // a short buffer.
  std::vector<StationYardRecord> items(2);
  EXPECT_EQ(rpcgetModuleStations(kBerezino, kYardLocomotiveDepot, 208, reinterpret_cast<char*>(items.data())), 1);
  EXPECT_EQ(qz::Value(items[0].member), static_cast<int32_t>(A("7П"))) << "the first track at the station";
  EXPECT_EQ(rpcgetModuleStations(kOzernaya, kYardLocomotiveDepot, 208, reinterpret_cast<char*>(items.data())), 1);
  EXPECT_EQ(qz::Value(items[0].member), static_cast<int32_t>(far));
  // An object takes the kind of the yard that has it among its sections: 3П is in the depot, while
  // 1П is in no yard and gives 0.
  EXPECT_EQ(YardKindOfObject(static_cast<int32_t>(A("3П"))), kYardLocomotiveDepot);
  EXPECT_EQ(YardKindOfObject(static_cast<int32_t>(A("1П"))), 0);
  EXPECT_EQ(YardKindOfObject(0), 0);
}

TEST_F(StationYards, AnObjectBelongsOnlyToItsOwnStations) {
  const auto track = static_cast<int32_t>(A("7П"));
  EXPECT_TRUE(ObjectBelongsToStation(track, kBerezino));
  EXPECT_FALSE(ObjectBelongsToStation(track, kOzernaya));
  EXPECT_FALSE(ObjectBelongsToStation(track, 0));
  EXPECT_FALSE(ObjectBelongsToStation(0, kBerezino));
  // An object record of no loaded station.
  recstore::ObjRec rec{};
  const std::string key = std::string("Х1") + '\xC8';
  // The key is copied without a terminator; the record was zeroed above, so the rest of the name
  // field stays 0.
  std::memcpy(rec.OBJNAME, key.data(), key.size());
  rec.OBJTYPE = 3;
  ASSERT_EQ(recstore::CreateRecord(rec), recstore::kOk);
  DbAddr at = 0;
  recstore::GetCurrentRecord(&at);
  EXPECT_FALSE(ObjectBelongsToStation(static_cast<int32_t>(at), kBerezino));
  EXPECT_FALSE(ObjectBelongsToStation(static_cast<int32_t>(at), kOzernaya));
}

TEST(StationSidingItem, PartsGivenAsNoneAreCleared) {
  const StationSidingRecord r = MakeStationSidingRecord(nullptr, 5, "ПНП1\x01", 9);
  EXPECT_EQ(r.name[0], 0);
  EXPECT_EQ(qz::Value(r.member), 5);
  EXPECT_STREQ(r.buttonName, "ПНП1\x01");
  EXPECT_EQ(qz::Value(r.button), 9);
  // Both texts are too long for their fields: 150 characters are cut to 99 and 20 to 12. The
  // temporary strings live until the call has returned, so the record must hold copies.
  const StationSidingRecord cut = MakeStationSidingRecord(std::string(150, 'n').c_str(), 0, std::string(20, 'b').c_str(), 0);
  EXPECT_EQ(strnlen(cut.name, sizeof cut.name), 99u) << "room kept for the terminator";
  EXPECT_EQ(strnlen(cut.buttonName, sizeof cut.buttonName), 12u);
}

}  // namespace
