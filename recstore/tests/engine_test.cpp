// The engine's operations as the station model and the movement code use them.
#include "store_fixture.h"

#include <functional>
#include <vector>

using namespace recstore;
using namespace recstore_test;

namespace {

// Walks a key from its first value and gives the addresses in key order.
std::vector<DbAddr> KeyOrder(int key) {
  std::vector<DbAddr> out;
  while (NextKey(key) == kOk) {
  }  // the end puts the position before the first key again
  while (NextKey(key) == kOk) out.push_back(CurrentAddress());
  return out;
}

std::vector<DbAddr> Members(int set, DbAddr owner) {
  std::vector<DbAddr> out;
  EXPECT_EQ(SetCurrentOwner(set, owner), kOk);
  for (int s = FirstMember(set); s == kOk; s = NextMember(set)) out.push_back(CurrentAddress());
  return out;
}

}  // namespace

using EngineTest = StoreTest;

TEST_F(EngineTest, AddressesCarryTheFileAndRiseInCreationOrder) {
  DbAddr o1 = Make(Obj("a"));
  DbAddr pe = Make(Pe(7));
  DbAddr o2 = Make(Obj("b"));
  DbAddr button = Make(ButtonRec{});
  DbAddr sense = Make(SenseRec{});
  EXPECT_EQ(o1 >> 24, 0u);
  EXPECT_EQ(sense >> 24, 1u);
  EXPECT_EQ(button >> 24, 2u);
  EXPECT_EQ(pe >> 24, 4u);
  EXPECT_GT(o2, o1);
  EXPECT_NE(o1, 0u);

  // A deleted record's address is not given out again.
  ASSERT_EQ(SetCurrentRecord(o2), kOk);
  ASSERT_EQ(DeleteRecord(), kOk);
  DbAddr o3 = Make(Obj("c"));
  EXPECT_GT(o3, o2);

  int type = 0;
  ASSERT_EQ(SetCurrentRecord(button), kOk);
  ASSERT_EQ(CurrentRecordType(&type), kOk);
  EXPECT_EQ(type, BUTTON_REC);
}

TEST_F(EngineTest, ReadAndWriteWholeRecordsAndSingleFields) {
  DbAddr a = Make(Obj("sw1", 3, 4));
  ObjRec r{};
  ASSERT_EQ(ReadRecord(r), kOk);
  EXPECT_STREQ(r.OBJNAME, "sw1");
  EXPECT_EQ(+r.OBJ_Y, 4);

  int16_t pos = 1234;
  ASSERT_EQ(WriteField(HARD_POS, &pos, sizeof pos), kOk);
  char state[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(WriteField(STATE, state, sizeof state), kOk);
  ASSERT_EQ(SetCurrentRecord(a), kOk);
  ASSERT_EQ(ReadRecord(r), kOk);
  EXPECT_EQ(+r.HARD_POS, 1234);
  EXPECT_EQ(r.STATE[2].ICCLR, 6);
  EXPECT_EQ(+r.OBJ_X, 3);  // untouched by the field writes

  int16_t x = 0;
  ASSERT_EQ(ReadField(OBJ_X, &x, sizeof x), kOk);
  EXPECT_EQ(x, 3);
  // A buffer shorter than the field or the image is refused, not overrun.
  char small[2];
  EXPECT_EQ(ReadField(OBJNAME, small, sizeof small), kBufferTooSmall);
  EXPECT_EQ(ReadRecord(small, sizeof small), kBufferTooSmall);
  EXPECT_EQ(WriteRecord(small, sizeof small), kBufferTooSmall);
}

TEST_F(EngineTest, KeysOrderTextsAsUnsignedBytesAndNumbersAsSigned) {
  // Texts: 0xC0 (a Cyrillic letter in 1251) sorts after Latin letters, and a
  // text ends at its NUL.
  DbAddr cyr = Make(Obj("\xC0"));
  DbAddr z = Make(Obj("z"));
  DbAddr ab = Make(Obj("ab"));
  DbAddr a = Make(Obj("a"));
  EXPECT_EQ(KeyOrder(OBJNAME), (std::vector<DbAddr>{a, ab, z, cyr}));

  DbAddr p1 = Make(Pe(1, 3));
  DbAddr pm = Make(Pe(-1, -5));
  DbAddr p0 = Make(Pe(0, 0));
  EXPECT_EQ(KeyOrder(NOMER_PE), (std::vector<DbAddr>{pm, p0, p1}));
  EXPECT_EQ(KeyOrder(USLNR_PE), (std::vector<DbAddr>{pm, p0, p1}));

  // Compound key: x first, then y, both signed.
  DbAddr c1 = Make(Obj("c", 1, 5));
  DbAddr c2 = Make(Obj("c", -1, 9));
  DbAddr c3 = Make(Obj("c", 1, -2));
  EXPECT_EQ(KeyOrder(OBJ_COORD), (std::vector<DbAddr>{c2, cyr, z, ab, a, c3, c1}));
  int16_t probe[2] = {1, -2};
  ASSERT_EQ(FindKey(OBJ_COORD, probe, sizeof probe), kOk);
  EXPECT_EQ(CurrentAddress(), c3);
  ASSERT_EQ(NextKey(OBJ_COORD), kOk);
  EXPECT_EQ(CurrentAddress(), c1);
}

TEST_F(EngineTest, FindPositionsBeforeTheNextGreaterKeyAndWalksToTheEnd) {
  DbAddr b = Make(Obj("b"));
  DbAddr d1 = Make(Obj("d"));
  DbAddr d2 = Make(Obj("d"));
  DbAddr f = Make(Obj("f"));

  ASSERT_EQ(FindKey(OBJNAME, "d"), kOk);
  EXPECT_EQ(CurrentAddress(), d1);  // the first of equal keys
  ASSERT_EQ(NextKey(OBJNAME), kOk);
  EXPECT_EQ(CurrentAddress(), d2);  // duplicates in insertion order

  ASSERT_EQ(SetCurrentRecord(b), kOk);
  EXPECT_EQ(FindKey(OBJNAME, "c"), kNotFound);
  EXPECT_EQ(CurrentAddress(), b);  // a failed find leaves the current record
  ASSERT_EQ(NextKey(OBJNAME), kOk);
  EXPECT_EQ(CurrentAddress(), d1);

  EXPECT_EQ(FindKey(OBJNAME, "zz"), kNotFound);
  EXPECT_EQ(NextKey(OBJNAME), kEnd);
  ASSERT_EQ(NextKey(OBJNAME), kOk);  // after the end the walk starts again
  EXPECT_EQ(CurrentAddress(), b);

  ASSERT_EQ(LastKey(OBJNAME), kOk);
  EXPECT_EQ(CurrentAddress(), f);
  EXPECT_EQ(NextKey(OBJNAME), kEnd);
  EXPECT_EQ(LastKey(NOMER_PE), kEnd);  // empty key

  // 16-bit keys asked with a number outside their range.
  Make(Pe(1, 100));
  EXPECT_EQ(FindKey(USLNR_PE, 40000), kNotFound);
  EXPECT_EQ(NextKey(USLNR_PE), kEnd);
  EXPECT_EQ(FindKey(USLNR_PE, -40000), kNotFound);
  EXPECT_EQ(NextKey(USLNR_PE), kOk);
}

TEST_F(EngineTest, WritesKeepKeysUpToDate) {
  // The head and tail sections of a moving unit change at every step.
  DbAddr u1 = Make(Pe(10));
  DbAddr u2 = Make(Pe(20));
  DbAddr u3 = Make(Pe(30));
  DbAddr section = 0x00000055;
  ASSERT_EQ(SetCurrentRecord(u1), kOk);
  ASSERT_EQ(WriteField(G_PE, &section, 4), kOk);
  ASSERT_EQ(SetCurrentRecord(u3), kOk);
  ASSERT_EQ(WriteField(G_PE, &section, 4), kOk);
  EXPECT_EQ(FindKey(G_PE, static_cast<int32_t>(section)), kOk);
  EXPECT_EQ(CurrentAddress(), u1);
  ASSERT_EQ(NextKey(G_PE), kOk);
  EXPECT_EQ(CurrentAddress(), u3);

  // u1 leaves the section and comes back: it now follows u3.
  DbAddr other = 0x00000056;
  ASSERT_EQ(SetCurrentRecord(u1), kOk);
  ASSERT_EQ(WriteField(G_PE, &other, 4), kOk);
  ASSERT_EQ(WriteField(G_PE, &section, 4), kOk);
  EXPECT_EQ(FindKey(G_PE, static_cast<int32_t>(section)), kOk);
  EXPECT_EQ(CurrentAddress(), u3);
  ASSERT_EQ(NextKey(G_PE), kOk);
  EXPECT_EQ(CurrentAddress(), u1);

  // A whole-record write that leaves a key's value alone keeps its place.
  PeRec r{};
  ASSERT_EQ(SetCurrentRecord(u3), kOk);
  ASSERT_EQ(ReadRecord(r), kOk);
  r.NOMER_PE = 25;
  ASSERT_EQ(WriteRecord(r), kOk);
  EXPECT_EQ(FindKey(NOMER_PE, 30), kNotFound);
  EXPECT_EQ(FindKey(NOMER_PE, 25), kOk);
  EXPECT_EQ(CurrentAddress(), u3);
  EXPECT_EQ(FindKey(G_PE, static_cast<int32_t>(section)), kOk);
  EXPECT_EQ(CurrentAddress(), u3);
  (void)u2;
}

// The units on a section: the walk among equal keys ends where the value
// changes, without reading a record, and leaves the walk there for NextKey.
TEST_F(EngineTest, TheWalkAmongEqualKeysEndsWhereTheValueChanges) {
  auto unitOn = [](DbAddr section) {
    PeRec r = Pe(1);
    r.G_PE = section;
    return Make(r);
  };
  const DbAddr a1 = unitOn(0x51), b1 = unitOn(0x52), a2 = unitOn(0x51), c1 = unitOn(0x54), a3 = unitOn(0x51);
  auto walk = [](int32_t section) {
    std::vector<DbAddr> out;
    for (int s = FindKey(G_PE, section); s == kOk; s = NextEqualKey(G_PE)) out.push_back(CurrentAddress());
    return out;
  };
  struct Case {
    int32_t section;
    std::vector<DbAddr> units;
  } cases[] = {
      {0x51, {a1, a2, a3}}, {0x52, {b1}}, {0x53, {}}, {0x54, {c1}}, {0x50, {}}, {0x60, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(walk(c.section), c.units) << c.section;

  // The end of the equal keys keeps the walk and the current record: NextKey
  // goes on with the next greater value.
  ASSERT_EQ(FindKey(G_PE, 0x52), kOk);
  EXPECT_EQ(NextEqualKey(G_PE), kEnd);
  EXPECT_EQ(CurrentAddress(), b1);
  ASSERT_EQ(NextKey(G_PE), kOk);
  EXPECT_EQ(CurrentAddress(), c1);
  // A find that found nothing, or the walk past the last key: no entry.
  EXPECT_EQ(FindKey(G_PE, 0x53), kNotFound);
  EXPECT_EQ(NextEqualKey(G_PE), kEnd);
  ASSERT_EQ(LastKey(G_PE), kOk);
  EXPECT_EQ(NextKey(G_PE), kEnd);
  EXPECT_EQ(NextEqualKey(G_PE), kEnd);

  // A unit that moves while the walk stands on its section: the walk goes
  // on from where it stood, among the units still there.
  ASSERT_EQ(FindKey(G_PE, 0x51), kOk);
  ASSERT_EQ(CurrentAddress(), a1);
  const DbAddr away = 0x52;
  ASSERT_EQ(SetCurrentRecord(a2), kOk);
  ASSERT_EQ(WriteField(G_PE, &away, sizeof away), kOk);
  ASSERT_EQ(NextEqualKey(G_PE), kOk);
  EXPECT_EQ(CurrentAddress(), a3);
  EXPECT_EQ(NextEqualKey(G_PE), kEnd);
  EXPECT_EQ(walk(0x52), (std::vector<DbAddr>{b1, a2}));
}

TEST_F(EngineTest, RecordsOfATypeInStorageOrder) {
  DbAddr o1 = Make(Obj("1"));
  Make(SlideRec{});  // same file, other type
  DbAddr o2 = Make(Obj("2"));
  DbAddr o3 = Make(Obj("3"));

  std::vector<DbAddr> seen;
  for (int s = FirstRecord(OBJ_REC); s == kOk; s = NextRecord(OBJ_REC)) seen.push_back(CurrentAddress());
  EXPECT_EQ(seen, (std::vector<DbAddr>{o1, o2, o3}));
  seen.clear();
  for (int s = LastRecord(OBJ_REC); s == kOk; s = PrevRecord(OBJ_REC)) seen.push_back(CurrentAddress());
  EXPECT_EQ(seen, (std::vector<DbAddr>{o3, o2, o1}));

  // Deleting the record at the scan position does not lose the scan.
  ASSERT_EQ(FirstRecord(OBJ_REC), kOk);
  ASSERT_EQ(NextRecord(OBJ_REC), kOk);
  ASSERT_EQ(DeleteRecord(), kOk);
  ASSERT_EQ(NextRecord(OBJ_REC), kOk);
  EXPECT_EQ(CurrentAddress(), o3);
  EXPECT_EQ(NextRecord(OBJ_REC), kEnd);
  EXPECT_EQ(FirstRecord(LBR_REC), kEnd);
}

TEST_F(EngineTest, SetsInBothInsertionOrders) {
  // Order "last": SLIDE_SET appends.
  DbAddr obj = Make(Obj("o"));
  ASSERT_EQ(CurrentRecordBecomesOwner(SLIDE_SET), kOk);
  std::vector<DbAddr> slides;
  for (int i = 0; i < 3; ++i) {
    slides.push_back(Make(SlideRec{}));
    ASSERT_EQ(Connect(SLIDE_SET), kOk);
  }
  ASSERT_EQ(SetCurrentOwner(SLIDE_SET, obj), kOk);
  ASSERT_EQ(FirstMember(SLIDE_SET), kOk);  // "last" does not look at the current member
  DbAddr extra = Make(SlideRec{});
  ASSERT_EQ(Connect(SLIDE_SET), kOk);
  slides.push_back(extra);
  EXPECT_EQ(Members(SLIDE_SET, obj), slides);

  // Order "next": WL_SET puts a member after the current one, first when none.
  DbAddr unit = Make(Pe(1));
  DbAddr w1 = Make(WagRec{});
  DbAddr w2 = Make(WagRec{});
  DbAddr lok = Make(LokRec{});
  DbAddr w3 = Make(WagRec{});
  ASSERT_EQ(SetCurrentOwner(WL_SET, unit), kOk);
  ASSERT_EQ(SetCurrentRecord(w1), kOk);
  ASSERT_EQ(Connect(WL_SET), kOk);  // w1
  ASSERT_EQ(SetCurrentRecord(w2), kOk);
  ASSERT_EQ(Connect(WL_SET), kOk);  // w1 w2
  ASSERT_EQ(SetCurrentMember(WL_SET, w1), kOk);
  ASSERT_EQ(SetCurrentRecord(lok), kOk);
  ASSERT_EQ(Connect(WL_SET), kOk);  // w1 lok w2
  ASSERT_EQ(SetCurrentOwner(WL_SET, unit), kOk);
  ASSERT_EQ(SetCurrentRecord(w3), kOk);
  ASSERT_EQ(Connect(WL_SET), kOk);  // w3 w1 lok w2
  EXPECT_EQ(Members(WL_SET, unit), (std::vector<DbAddr>{w3, w1, lok, w2}));

  std::vector<DbAddr> back;
  ASSERT_EQ(SetCurrentOwner(WL_SET, unit), kOk);
  for (int s = LastMember(WL_SET); s == kOk; s = PrevMember(WL_SET)) back.push_back(CurrentAddress());
  EXPECT_EQ(back, (std::vector<DbAddr>{w2, lok, w1, w3}));
  EXPECT_EQ(PrevMember(WL_SET), kOk);  // after the end the walk starts again from the last
  EXPECT_EQ(CurrentAddress(), w2);

  long count = 0;
  ASSERT_EQ(MemberCount(WL_SET, &count), kOk);
  EXPECT_EQ(count, 4);
  ASSERT_EQ(SetCurrentRecord(lok), kOk);
  EXPECT_EQ(IsMember(WL_SET), kOk);
  EXPECT_EQ(OwnsMembers(LBR_SET), kEnd);
  ASSERT_EQ(FindOwner(WL_SET), kOk);
  EXPECT_EQ(CurrentAddress(), unit);
  EXPECT_EQ(OwnsMembers(WL_SET), kOk);
  DbAddr member = 0;
  ASSERT_EQ(GetCurrentMember(WL_SET, &member), kOk);
  EXPECT_EQ(member, lok);

  // Connecting a record twice or of the wrong type is refused.
  ASSERT_EQ(SetCurrentRecord(w1), kOk);
  EXPECT_EQ(Connect(WL_SET), kAlreadyConnected);
  ASSERT_EQ(SetCurrentRecord(slides[0]), kOk);
  EXPECT_EQ(Connect(WL_SET), kNotMemberType);
  // An empty set: status 1 at once; an unconnected record has no owner.
  DbAddr lonely = Make(LokRec{});
  EXPECT_EQ(FindOwner(WL_SET), kEnd);
  EXPECT_EQ(IsMember(WL_SET), kEnd);
  ASSERT_EQ(CurrentRecordBecomesOwner(LBR_SET), kOk);
  EXPECT_EQ(FirstMember(LBR_SET), kEnd);
  EXPECT_EQ(CurrentAddress(), lonely);
}

TEST_F(EngineTest, DisconnectAndDelete) {
  DbAddr unit = Make(Pe(1));
  ASSERT_EQ(CurrentRecordBecomesOwner(WL_SET), kOk);
  std::vector<DbAddr> cars;
  for (int i = 0; i < 4; ++i) {
    cars.push_back(Make(WagRec{}));
    ASSERT_EQ(Connect(WL_SET), kOk);
  }
  EXPECT_EQ(Members(WL_SET, unit), cars);

  // Taking every second car out while walking: the walk goes on after it.
  std::vector<DbAddr> kept;
  ASSERT_EQ(SetCurrentOwner(WL_SET, unit), kOk);
  bool take = true;
  for (int s = FirstMember(WL_SET); s == kOk; s = NextMember(WL_SET), take = !take) {
    if (take) ASSERT_EQ(Disconnect(WL_SET), kOk);
    else kept.push_back(CurrentAddress());
  }
  EXPECT_EQ(kept, (std::vector<DbAddr>{cars[1], cars[3]}));
  EXPECT_EQ(Members(WL_SET, unit), kept);
  ASSERT_EQ(SetCurrentRecord(cars[0]), kOk);
  EXPECT_EQ(IsMember(WL_SET), kEnd);

  // An owner with members is kept; a member leaves its set when deleted.
  ASSERT_EQ(SetCurrentRecord(unit), kOk);
  EXPECT_EQ(DeleteRecord(), kHasMembers);
  ASSERT_EQ(SetCurrentRecord(unit), kOk);
  ASSERT_EQ(SetCurrentRecord(cars[1]), kOk);
  ASSERT_EQ(DeleteRecord(), kOk);
  EXPECT_EQ(Members(WL_SET, unit), (std::vector<DbAddr>{cars[3]}));
  long count = 0;
  ASSERT_EQ(MemberCount(WL_SET, &count), kOk);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(SetCurrentRecord(cars[3]), kOk);
  ASSERT_EQ(DeleteRecord(), kOk);
  ASSERT_EQ(SetCurrentRecord(unit), kOk);
  ASSERT_EQ(DeleteRecord(), kOk);
  EXPECT_EQ(FindKey(NOMER_PE, 1), kNotFound);
  EXPECT_EQ(FirstRecord(PE_REC), kEnd);
  EXPECT_EQ(FirstRecord(WAG_REC), kOk);  // disconnected cars stay
}

TEST_F(EngineTest, BadAddressesAndNumbersStopUnlessExpected) {
  int slot = 0;
  DbSlotAdd(&slot, kBadAddress);
  EXPECT_EQ(SetCurrentRecord(0x00000777), kBadAddress);
  EXPECT_EQ(SetCurrentRecord(0x03000001), kBadAddress);  // no data file 3
  ExpectedStoreErrors[slot] = 0;
  EXPECT_EXIT(SetCurrentRecord(0x00000777), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(Read("system.err").find("Ошибка базы данных; код -6"), std::string::npos);

  Make(Obj("x"));
  EXPECT_EXIT(ReadField(CODE, nullptr, 0), ::testing::ExitedWithCode(1), "");  // a group part
  EXPECT_EXIT(FirstRecord(10012), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(Read("system.err").find("Ошибка базы данных; код -5"), std::string::npos);
}

// The description's number moves with every change of an element or a
// picture record that may change what is worked out from them, and stays
// with the element's working state, the other records and unchanged
// writes.
TEST_F(EngineTest, TheLayoutGenerationFollowsElementAndPictureChanges) {
  const DbAddr element = Make(Obj("a", 1, 2));
  ASSERT_EQ(CurrentRecordBecomesOwner(SLIDE_SET), kOk);
  const DbAddr slide = Make(SlideRec{});
  ASSERT_EQ(Connect(SLIDE_SET), kOk);
  const DbAddr unit = Make(Pe(5));
  const DbAddr spare = Make(SlideRec{});
  const char one = 1;
  const int16_t x = 9;
  const DbAddr claim = 77;
  const int32_t number = 6;
  struct Case {
    const char* what;
    std::function<int()> change;
    bool moves;
  } cases[] = {
      {"element field", [&] { SetCurrentRecord(element); return WriteField(OBJ_X, &x, sizeof x); }, true},
      {"the same value again", [&] { SetCurrentRecord(element); return WriteField(OBJ_X, &x, sizeof x); }, false},
      {"route claim", [&] { SetCurrentRecord(element); return WriteField(OBJ_IN_ROUTE, &claim, sizeof claim); }, false},
      {"fault marks", [&] { SetCurrentRecord(element); return WriteField(OBJ_BROKED, &one, 1); }, false},
      {"whole element, claim only", [&] {
         SetCurrentRecord(element);
         ObjRec r{};
         ReadRecord(r);
         r.OBJ_IN_ROUTE = 78;
         return WriteRecord(r);
       }, false},
      {"whole element, type", [&] {
         SetCurrentRecord(element);
         ObjRec r{};
         ReadRecord(r);
         r.OBJTYPE = 5;
         return WriteRecord(r);
       }, true},
      {"picture record", [&] {
         SetCurrentRecord(slide);
         SlideRec s{};
         s.SLIDE_DATA[3] = 1;
         return WriteRecord(s);
       }, true},
      {"unit record", [&] { SetCurrentRecord(unit); return WriteField(NOMER_PE, &number, sizeof number); }, false},
      {"new unit", [&] { return CreateRecord(Pe(8)); }, false},
      {"new element", [&] { return CreateRecord(Obj("b")); }, true},
      {"picture linked", [&] {
         SetCurrentOwner(SLIDE_SET, element);
         SetCurrentRecord(spare);
         return Connect(SLIDE_SET);
       }, true},
      {"picture unlinked", [&] {
         SetCurrentOwner(SLIDE_SET, element);
         SetCurrentMember(SLIDE_SET, spare);
         return Disconnect(SLIDE_SET);
       }, true},
      {"picture deleted", [&] { SetCurrentRecord(spare); return DeleteRecord(); }, true},
  };
  for (const Case& c : cases) {
    const uint64_t before = LayoutGeneration();
    ASSERT_EQ(c.change(), kOk) << c.what;
    EXPECT_EQ(LayoutGeneration() != before, c.moves) << c.what;
  }
}
