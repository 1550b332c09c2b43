// The record procedures on rolling units: type and size checks against
// foreign addresses, the lists that return their full count, and the
// client-side fetch that grows its buffer.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "movement/UnitRecords.h"
#include "Net/ModelInterface.h"
#include "buttons_fixture.h"
#include "qzlib/Packed.h"

namespace {

// The helpers build units straight in the record store, so the tests can hand the resulting
// addresses to the rpc calls. They work through the store's current record: creating a record
// makes it current, Current() picks up its address, and Member() then moves the current position
// to connect it to its unit.
class UnitRecordsTest : public StationModelFixture {
 protected:
  recstore::DbAddr Unit(int32_t number) {
    recstore::PeRec pe{};
    pe.NOMER_PE = number;
    pe.LITER_PE[0] = 'Q';
    EXPECT_EQ(recstore::CreateRecord(pe), recstore::kOk);
    return Current();
  }
  recstore::DbAddr Wagon(recstore::DbAddr unit, int32_t number) {
    recstore::WagRec w{};
    w.NOMER_WAG = number;
    EXPECT_EQ(recstore::CreateRecord(w), recstore::kOk);
    // Taken before Member(), which moves the current record to the owner and the end of its set
    // and needs this address to come back to the new wagon.
    const recstore::DbAddr at = Current();
    Member(unit, at);
    return at;
  }
  recstore::DbAddr Loco(recstore::DbAddr unit) {
    recstore::LokRec l{};
    l.NOMER_LOK = 1234;
    EXPECT_EQ(recstore::CreateRecord(l), recstore::kOk);
    const recstore::DbAddr at = Current();
    Member(unit, at);
    return at;
  }
  // ASSERT_EQ may stand here because the function returns void; the helpers that return an address
  // have to use EXPECT_EQ. A failure leaves only this function, and the calling test goes on with
  // an unconnected member.
  void Member(recstore::DbAddr unit, recstore::DbAddr member) {
    ASSERT_EQ(recstore::SetCurrentOwner(recstore::WL_SET, unit), recstore::kOk);
    recstore::LastMember(recstore::WL_SET);  // connect after it, in creation order
    ASSERT_EQ(recstore::SetCurrentRecord(member), recstore::kOk);
    ASSERT_EQ(recstore::Connect(recstore::WL_SET), recstore::kOk);
  }
  static recstore::DbAddr Current() {
    recstore::DbAddr at = 0;
    recstore::GetCurrentRecord(&at);
    return at;
  }
};

// Each record is read only with its own type's size; any other record, a
// random address or 0 answers 0 and leaves the buffer alone.
TEST_F(UnitRecordsTest, ReadsAndWritesCheckTypeAndSize) {
  const recstore::DbAddr unit = Unit(2001);
  const recstore::DbAddr wagon = Wagon(unit, 55);
  const recstore::DbAddr loco = Loco(unit);
  const recstore::DbAddr object = Element("k1", 1, 9, 8, 3);
  std::vector<char> buffer(400, '\x7F');
  // A row expects 1 only where type and size agree: 74 for a wagon, 191 for a unit, 43 for a
  // locomotive. The object is refused at either size, and so are address 0 and a size of zero or
  // less.
  struct Case {
    recstore::DbAddr address;
    int32_t size;
    int32_t expected;
  } cases[] = {
      {wagon, 191, 0}, {wagon, 74, 1}, {unit, 191, 1}, {unit, 74, 0}, {loco, 43, 1},
      {loco, 74, 0},   {object, 48, 0}, {object, 191, 0}, {0, 74, 0},   {wagon, 0, 0}, {wagon, -74, 0},
  };
  // The buffer is shared by all rows. Where a row is accepted, the read fills it first, so the
  // write puts the record's own bytes back and later rows still meet intact records.
  for (const Case& c : cases) {
    EXPECT_EQ(rpcdbReadRecord(static_cast<int32_t>(c.address), c.size, buffer.data()), c.expected)
        << c.address << " size " << c.size;
    EXPECT_EQ(rpcdbWriteRecord(static_cast<int32_t>(c.address), c.size, buffer.data()), c.expected && c.size != 191 ? 1 : c.expected)
        << c.address << " size " << c.size;
  }
  // The fixed seed gives the same addresses on every run, so a failing one can be reproduced.
  std::mt19937 random(20261226);
  std::vector<char> untouched(400, '\x11');
  for (int i = 0; i < 200; ++i) {
    const int32_t address = static_cast<int32_t>(random());
    // The test's own unit, wagon and locomotive are left out, since some of the calls below
    // rightly accept them.
    if (address == static_cast<int32_t>(unit) || address == static_cast<int32_t>(wagon) ||
        address == static_cast<int32_t>(loco))
      continue;
    // A fresh copy for each address, so a stray write shows up at the address that caused it.
    std::vector<char> b = untouched;
    EXPECT_EQ(rpcdbReadRecord(address, 74, b.data()), 0) << address;
    EXPECT_EQ(rpcgetDbPeRecord(address, 191, b.data()), 0) << address;
    int32_t size = 74;
    EXPECT_EQ(rpcgetDbShortRecord(address, &size, b.data()), 0) << address;
    EXPECT_EQ(rpcgetDbField(address, 7), 0) << address;
    // Starts at -1 so that the 0 expected below proves the refused call did set the owner.
    int32_t owner = -1;
    EXPECT_EQ(rpcdbConnectToSet(address, &owner), 0) << address;
    EXPECT_EQ(owner, 0);
    EXPECT_EQ(b, untouched) << address;
  }
}

// Wagon fields, new records, set members and owners.
TEST_F(UnitRecordsTest, SetsAndFields) {
  const recstore::DbAddr unit = Unit(2002);
  const recstore::DbAddr w1 = Wagon(unit, 1);
  // Created between the two wagons, so the lists filtered by kind have a member to skip in the
  // middle.
  const recstore::DbAddr loco = Loco(unit);
  const recstore::DbAddr w2 = Wagon(unit, 2);
  // Despite its name this call writes: the value goes into the wagon's WAY_DEST_WAG, as the read
  // below shows.
  EXPECT_EQ(rpcgetDbField(static_cast<int32_t>(w1), 0x1234), 1);
  recstore::WagRec wagon{};
  int32_t size = 74;
  ASSERT_EQ(rpcgetDbShortRecord(static_cast<int32_t>(w1), &size, reinterpret_cast<char*>(&wagon)), 1);
  EXPECT_EQ(qz::Value(wagon.WAY_DEST_WAG), 0x1234u);
  EXPECT_EQ(rpcgetDbField(static_cast<int32_t>(unit), 1), 0) << "a unit is no wagon";

  int32_t owner = 0;
  EXPECT_EQ(rpcdbConnectToSet(static_cast<int32_t>(w2), &owner), 1);
  EXPECT_EQ(owner, static_cast<int32_t>(unit));

  int32_t records[8] = {};
  int32_t outSize = 0;
  // The second argument picks the members: 2 wagons, 1 locomotives, 0 both. Two wagons at 4 bytes
  // an address give the 8 bytes expected.
  EXPECT_EQ(rpcgetDbSetRecords(static_cast<int32_t>(unit), 2, sizeof records, &outSize, reinterpret_cast<char*>(records)), 1);
  EXPECT_EQ(outSize, 8);
  EXPECT_EQ(records[0], static_cast<int32_t>(w1));
  EXPECT_EQ(records[1], static_cast<int32_t>(w2));
  EXPECT_EQ(rpcgetDbSetRecords(static_cast<int32_t>(unit), 1, 4, &outSize, reinterpret_cast<char*>(records)), 1);
  EXPECT_EQ(records[0], static_cast<int32_t>(loco));
  // Clears the locomotive's address left by the previous call, so an unwanted copy would be seen.
  // Three members need 12 bytes and only 8 are offered; the call still answers 1, so a caller must
  // compare outSize with its room.
  records[0] = 0;
  EXPECT_EQ(rpcgetDbSetRecords(static_cast<int32_t>(unit), 0, 8, &outSize, reinterpret_cast<char*>(records)), 1);
  EXPECT_EQ(outSize, 12) << "the full size though it does not fit";
  EXPECT_EQ(records[0], 0) << "nothing copied";

  int32_t letter = 0;
  SidingWagonRecord sidings[2] = {};
  // The 164 bytes are 82 for each of the two wagons; w2 in second place shows that the locomotive
  // is passed over.
  EXPECT_EQ(rpcgetDbSetShortRecords(static_cast<int32_t>(unit), &letter, sizeof sidings, &outSize,
                                    reinterpret_cast<char*>(sidings)),
            1);
  EXPECT_EQ(letter, 'Q');
  EXPECT_EQ(outSize, 164);
  EXPECT_EQ(sidings[1].address, static_cast<int32_t>(w2));
  EXPECT_EQ(sidings[1].unit, static_cast<int32_t>(unit));

  recstore::LokRec l{};
  int32_t created = 0;
  EXPECT_EQ(rpcdbNewRecord(&created, recstore::LOK_REC, 74, reinterpret_cast<char*>(&l)), 0);
  EXPECT_EQ(created, 0);
  EXPECT_EQ(rpcdbNewRecord(&created, recstore::OBJ_REC, 48, reinterpret_cast<char*>(&l)), 0) << "only unit types";
  EXPECT_EQ(rpcdbNewRecord(&created, recstore::LOK_REC, 43, reinterpret_cast<char*>(&l)), 1);
  EXPECT_NE(created, 0);

  // A unit without wagons or locomotives is read only in exchange mode 0.
  const recstore::DbAddr empty = Unit(2003);
  recstore::PeRec pe{};
  EXPECT_EQ(rpcgetDbPeRecord(static_cast<int32_t>(empty), 191, reinterpret_cast<char*>(&pe)), 1);
  // The same read of the empty unit succeeded just before, so the mode alone makes the difference.
  // The unit with members is still read, and its number 2002 replaces the 2003 left in pe.
  SetExchangeMode(Exchange::Local);
  SeGlobal().SetModelCommandSink(true);
  EXPECT_EQ(rpcgetDbPeRecord(static_cast<int32_t>(empty), 191, reinterpret_cast<char*>(&pe)), 0);
  EXPECT_EQ(rpcgetDbPeRecord(static_cast<int32_t>(unit), 191, reinterpret_cast<char*>(&pe)), 1);
  EXPECT_EQ(pe.NOMER_PE, 2002);

  int32_t wagonCount = -1, wagonBytes = 499;
  EXPECT_EQ(rpcgetDbSetMembers(static_cast<int32_t>(unit), &wagonBytes, nullptr, &wagonCount), 0)
      << "a size without a buffer";
  std::vector<WagonListItem> wagons;
  EXPECT_EQ(FetchWagonList(unit, wagons), 2);
  EXPECT_EQ(qz::Value(wagons[0].address), static_cast<int32_t>(w1));
  EXPECT_EQ(qz::Value(wagons[1].address), static_cast<int32_t>(w2));
}

// The list holds as many units as fit and counts them all; the fetch starts
// with room for 100 and retries with count + 10; bit 20 of the number hides
// a unit unless all are asked for.
TEST_F(UnitRecordsTest, UnitListGrowsToTheCount) {
  for (int i = 0; i < 100; ++i) Unit(3000 + i);
  std::vector<UnitListItem> items;
  EXPECT_EQ(FetchUnitList(items, false), 100);
  EXPECT_EQ(items.size(), 100u) << "exactly as many as the first buffer holds";
  EXPECT_EQ(items[99].view.address != 0, true);
  Unit(5000);
  // The 101st unit exceeds the first room of 100, so the retry asks for 111. The vector keeps that
  // size with only 101 entries filled: go by the returned count, not by size().
  EXPECT_EQ(FetchUnitList(items, false), 101);
  EXPECT_EQ(items.size(), 111u) << "retried with count + 10";
  EXPECT_EQ(reinterpret_cast<const recstore::PeRec*>(items[100].view.data)->NOMER_PE, 5000);
  EXPECT_EQ(qz::Value(items[100].minusOne), -1);
  // 0x100000 is bit 20, so this unit is missing from the plain count of 101 and makes it 102 when
  // all are asked for.
  Unit(0x100000 | 7);
  EXPECT_EQ(FetchUnitList(items, false), 101);
  EXPECT_EQ(FetchUnitList(items, true), 102);

  // Room for two items and 100 bytes more, too little for a third, since an item contains a whole
  // unit record. The last byte must therefore keep its fill.
  std::vector<char> small(2 * sizeof(UnitListItem) + 100, '\x22');
  int32_t size = static_cast<int32_t>(small.size());
  int32_t count = 0;
  EXPECT_EQ(rpcgetPeList(&size, small.data(), &count, 1), 1);
  EXPECT_EQ(count, 102);
  EXPECT_EQ(small.back(), '\x22') << "nothing past the whole items that fit";
  EXPECT_EQ(rpcgetPeList(&size, nullptr, &count, 1), 0);
}

// Where a unit stands, by its station codes.
TEST_F(UnitRecordsTest, PlaceText) {
  // The same item gains one code at a time: none gives dashes, the first alone a station, both the
  // haul between the two.
  UnitListItem item{};
  EXPECT_EQ(ObjectPlaceText(item), "--");
  item.stationA = 12340;
  EXPECT_EQ(ObjectPlaceText(item), "ст.Первая");
  item.stationB = 12350;
  EXPECT_EQ(ObjectPlaceText(item), "перегон Первая-Вторая");
}

}  // namespace
