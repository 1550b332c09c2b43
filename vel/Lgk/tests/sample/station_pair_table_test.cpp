// The places of the sample polygon: its two stations and the haul between
// them, which many block sections of both directions lie on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Lgk/StationPairTable.h"
#include "Net/ClientRights.h"
#include "Se/ObjectTable.h"
#include "Se/SimulationServices.h"
#include "Se/StationIdentity.h"
#include "interlocking/ElementAccess.h"
#include "platform/codepage.h"
#include "qzlib/Exchange.h"
#include "recstore/engine.h"
#include "wl/dialog.h"
#include "wl/testing.h"
// after the headers it uses
#include "sample_fixture.h"

namespace {

// Checks the table of places, where a place is either one station, held as (code, 0), or the span
// between two stations, held once whatever the order of its ends. Each test loads the sample
// polygon, builds the shared table from its objects and compares the contents, the combo lists
// filled from it or the selection made in them. The table's order matters: list items carry a
// table index as their data, so the expected 0, 1 and 2 stand for Березино, the span and Озёрная
// throughout. The server test also depends on the client rights, which must be set before the
// build.
constexpr int32_t kBerezino = 12340, kOzernaya = 12350;

// Turns a cp1251 literal into UTF-8, for trace output and for matching the polygon's text.
std::string U(const std::string& cp1251) { return plat::ToUtf8(cp1251); }

class StationPairTest : public SampleFixture {
 protected:
  // Called by each test rather than from SetUp, because one test must change the polygon's text
  // before it is read. Its fatal assertions only leave this method, hence the
  // ASSERT_NO_FATAL_FAILURE around the calls.
  void Load(const Replacements& replacements = {}) {
    ASSERT_NO_FATAL_FAILURE(ReadSample(StoreSettings(), replacements));
    LoadObjectTable(false);
    SetExchangeMode(Exchange::Local);
  }
  // Undoes what the tests leave in shared state: the client records of the server test, the
  // exchange mode and the open record store, all before the base fixture is taken down.
  void TearDown() override {
    ClientTable::Instance().Clear();
    SetExchangeMode(Exchange::Field);
    recstore::Close();
    SampleFixture::TearDown();
  }
  static StationPairTable& Table() { return StationPairTable::Instance(); }
  // Copies the table in index order, so comparing the result checks the order of the places as
  // well as their presence.
  static std::vector<std::pair<int32_t, int32_t>> Places() {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (size_t i = 0; i < Table().Size(); ++i) {
      StationNamePairRecord r;
      EXPECT_TRUE(Table().At(static_cast<int>(i), r));
      out.emplace_back(r.stationA, r.stationB);
    }
    return out;
  }
  // Berezino's object of that base name.
  static recstore::DbAddr Object(const std::string& base) { return FindObjectByName(base + '\x01'); }

  // A list in a window of its own, as a dialog's control.
  struct List {
    List() {
      list = new wl::TComboBox(&window, 101, 0, 0, 200, 100);
      EXPECT_TRUE(window.Create());
    }
    // Converted back from UTF-8 so that the texts compare directly with the literals in the tests.
    std::vector<std::string> Texts() const {
      std::vector<std::string> out;
      for (int i = 0; i < list->GetCount(); ++i) out.push_back(plat::FromUtf8(list->GetStringUtf8(i)));
      return out;
    }
    // An empty string stands for "nothing selected", the index being -1 then.
    std::string Selected() const { return list->GetSelIndex() < 0 ? "" : plat::FromUtf8(list->GetStringUtf8(list->GetSelIndex())); }
    wl::TWindow window{nullptr, "places"};
    wl::TComboBox* list;  // the window deletes it
  };
};

// Objects of both tracks name the same two stations, and the table must still hold the span a
// single time. Lookups and additions with the ends swapped have to meet that same entry.
TEST_F(StationPairTest, TheHaulIsOnePlaceWhicheverOrderItsObjectsGive) {
  ASSERT_NO_FATAL_FAILURE(Load());
  // The fixture: the haul's block sections of both tracks lie between the
  // two stations, in both orders of the two.
  int haulObjects = 0;
  std::vector<std::pair<int32_t, int32_t>> orders;
  for (const char* base : {"Н1П", "Н2П", "Н3П'2", "Ч3П", "Ч2П", "Ч1П'2"}) {
    int32_t a = 0, b = 0;
    ASSERT_TRUE(SpanStationsOfObject(Object(base), a, b)) << U(base);
    ++haulObjects;
    if (std::find(orders.begin(), orders.end(), std::pair(a, b)) == orders.end()) orders.emplace_back(a, b);
  }
  EXPECT_GE(haulObjects, 3);

  Table().Build();
  Table().Build();  // a second build adds nothing
  // Березино comes first, then the span filed under it, then Озёрная; the later tests count on
  // these positions.
  EXPECT_EQ(Places(), (std::vector<std::pair<int32_t, int32_t>>{{kBerezino, 0}, {kBerezino, kOzernaya}, {kOzernaya, 0}}));
  StationNamePairRecord span;
  ASSERT_TRUE(Table().At(1, span));
  EXPECT_STREQ(span.name, "Березино - Озёрная");
  EXPECT_TRUE(Table().Contains(kOzernaya, kBerezino));
  // Refused in either order of the ends, so the size below stays at 3.
  EXPECT_FALSE(Table().AddIfAbsent(StationNamePairRecord(kOzernaya, kBerezino)));
  EXPECT_FALSE(Table().AddIfAbsent(StationNamePairRecord(kBerezino, kOzernaya)));
  EXPECT_EQ(Table().Size(), 3u);
}

// Each argument may be a station number or a code, and the two may be mixed: (12350, 1) becomes
// (12350, 12340). Two given stations keep their order here; treating both orders as one is left to
// the table.
TEST_F(StationPairTest, RecordsTakeNumbersOrCodesAndAlwaysSetTheirFirstStation) {
  ASSERT_NO_FATAL_FAILURE(Load());
  struct Case {
    int32_t a, b;
    int32_t wantA, wantB;
    const char* name;
  } cases[] = {
      {0, kOzernaya, kOzernaya, 0, "Озёрная"},  // (0, b) becomes (b, 0)
      {kBerezino, 0, kBerezino, 0, "Березино"},
      {1, 2, kBerezino, kOzernaya, "Березино - Озёрная"},  // station numbers
      {kOzernaya, 1, kOzernaya, kBerezino, "Озёрная - Березино"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a << ", " << c.b);
    const StationNamePairRecord r(c.a, c.b);
    EXPECT_EQ(r.stationA, c.wantA);
    EXPECT_EQ(r.stationB, c.wantB);
    // The length is bounded by the array, so the comparison cannot run past a name that fills it;
    // the next check then asks for the closing zero.
    EXPECT_EQ(std::string(r.name, strnlen(r.name, sizeof r.name)), c.name);
    EXPECT_EQ(r.name[sizeof r.name - 1], '\0');
  }
}

// With three places the valid indexes are 0 to 2, so 3 and -1 are the nearest misses on each side.
// StationPairEntry answers them with an empty pair, At with false and an untouched record.
TEST_F(StationPairTest, EntriesOutsideTheTableAreTheEmptyPair) {
  ASSERT_NO_FATAL_FAILURE(Load());
  Table().Build();
  const int size = static_cast<int>(Table().Size());
  EXPECT_EQ(StationPairEntry(1), (StationPair{kBerezino, kOzernaya}));
  EXPECT_EQ(StationPairEntry(size - 1), (StationPair{kOzernaya, 0}));
  EXPECT_EQ(StationPairEntry(size), StationPair{});
  EXPECT_EQ(StationPairEntry(-1), StationPair{});
  StationNamePairRecord r(kBerezino, 0);
  EXPECT_FALSE(Table().At(size, r));
  EXPECT_EQ(r.stationA, kBerezino);  // left as it was
}

// The flags choose which kinds of place enter the list. Item data must stay the table index and
// not the list position: with stations alone, the second item carries 2 because the span at 1 was
// left out.
TEST_F(StationPairTest, ListsAdmitStationsSpansOrBothWithTheirTableIndex) {
  ASSERT_NO_FATAL_FAILURE(Load());
  struct Case {
    unsigned flags;
    std::vector<std::string> texts;
    std::vector<intptr_t> indexes;
  } cases[] = {
      {StationPairTable::kStations, {"Березино", "Озёрная"}, {0, 2}},
      {StationPairTable::kSpans, {"Березино-Озёрная"}, {1}},
      {StationPairTable::kAll, {"Березино", "Березино-Озёрная", "Озёрная"}, {0, 1, 2}},
      {0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    List l;
    Table().FillListAll(*l.list, nullptr, c.flags);
    EXPECT_EQ(l.Texts(), c.texts);
    for (size_t i = 0; i < c.indexes.size(); ++i) EXPECT_EQ(l.list->GetItemData(static_cast<int>(i)), c.indexes[i]);
    // No place to select was given, so filling must not select one by itself.
    EXPECT_EQ(l.list->GetSelIndex(), -1);
  }
  // A filter, and a place to select named in the other order.
  List l;
  const StationPair select{kOzernaya, kBerezino};
  // The filter lets through the span and Озёрная but not Березино alone. The wanted pair is given
  // as (12350, 12340) and must still select the span stored as (12340, 12350).
  Table().FillList(*l.list, &select, [](const StationNamePairRecord& r) { return r.stationB != 0 || r.stationA == kOzernaya; },
                   StationPairTable::kAll);
  EXPECT_EQ(l.Texts(), (std::vector<std::string>{"Березино-Озёрная", "Озёрная"}));
  EXPECT_EQ(l.Selected(), "Березино-Озёрная");
}

TEST_F(StationPairTest, APlaceIsSelectedByItsPairOrByAnObjectOnIt) {
  ASSERT_NO_FATAL_FAILURE(Load());
  List all;
  Table().FillListAll(*all.list, nullptr, StationPairTable::kAll);
  // A span's list text is not its record's name: it is still found.
  EXPECT_TRUE(Table().SelectPair(kOzernaya, kBerezino, *all.list));
  EXPECT_EQ(all.Selected(), "Березино-Озёрная");
  EXPECT_TRUE(Table().SelectPair(kOzernaya, 0, *all.list));
  EXPECT_EQ(all.Selected(), "Озёрная");
  // No place has this pair, so the call fails and the earlier selection, Озёрная, has to survive.
  EXPECT_FALSE(Table().SelectPair(kBerezino, 99999, *all.list));
  EXPECT_EQ(all.Selected(), "Озёрная");

  // The object's stations are looked up first: one on the haul leads to the span, one inside a
  // station to that station alone.
  EXPECT_TRUE(Table().SelectObject(Object("Ч2П"), *all.list));  // on the haul
  EXPECT_EQ(all.Selected(), "Березино-Озёрная");
  EXPECT_TRUE(Table().SelectObject(Object("4СП"), *all.list));
  EXPECT_EQ(all.Selected(), "Березино");
  // Not an object record: nothing changes.
  EXPECT_FALSE(Table().SelectObject(0, *all.list));
  EXPECT_FALSE(Table().SelectObject(0x7FFFFFF0u, *all.list));
  EXPECT_EQ(all.Selected(), "Березино");

  // A list of stations alone: an object of the haul selects its station.
  List stations;
  Table().FillList(*stations.list, nullptr, nullptr, StationPairTable::kStations);
  // The span is not in this list, so the selection falls back from the span to a single station.
  EXPECT_TRUE(Table().SelectObject(Object("Ч2П"), *stations.list));
  EXPECT_EQ(stations.Selected(), "Березино");
}

// A station needs the view right to be a place, while a span needs it at only one end. Without
// Озёрная, (12350, 0) drops out but (12340, 12350) stays; without both, nothing is left.
TEST_F(StationPairTest, OnTheServerOnlyPlacesTouchingItsAreaAreTaken) {
  ASSERT_NO_FATAL_FAILURE(Load());
  struct Case {
    const char* what;
    std::vector<int32_t> withoutRights;
    std::vector<std::pair<int32_t, int32_t>> places;
  } cases[] = {
      {"every station", {}, {{kBerezino, 0}, {kBerezino, kOzernaya}, {kOzernaya, 0}}},
      {"no Озёрная", {kOzernaya}, {{kBerezino, 0}, {kBerezino, kOzernaya}}},
      {"no Березино", {kBerezino}, {{kBerezino, kOzernaya}, {kOzernaya, 0}}},
      {"neither", {kBerezino, kOzernaya}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StationPairTable fresh;
    // The local table takes over the previous case's places and discards them at the end of the
    // pass.
    std::swap(Table(), fresh);  // the game's table starts empty again
    SetExchangeMode(Exchange::Server);
    ClientTable::Instance().Clear();
    AddServerOwnRecord();
    // Both stations are first given the view right on the server's own record, then the case's
    // exceptions are set back to 0, so a case lists only what it lacks.
    for (const int32_t code : {kBerezino, kOzernaya}) SetRightsByte(0, 0, StationIndexByCode(code), kRightView);
    for (const int32_t code : c.withoutRights) SetRightsByte(0, 0, StationIndexByCode(code), 0);
    Table().Build();
    EXPECT_EQ(Places(), c.places);
  }
}

// A station becomes a place through its own track objects, a span through the sections on it. With
// Озёрная's objects changed from nature 1 to 8 its single entry disappears, but the span remains.
TEST_F(StationPairTest, AStationWithoutATrackObjectIsNoPlace) {
  // Озёрная's track objects become of another kind; the haul's sections
  // belong to Березино.
  Replacements replacements = {
      {"object IП type=3 nature=1 bits=2 states=0:7,1:12,2:15 length=850 stage=1 at=14,4",
       "object IП type=3 nature=8 bits=2 states=0:7,1:12,2:15 length=850 stage=1 at=14,4"},
      {"object 1СП type=3 nature=1 bits=2 states=0:7,1:12,2:15 length=80 at=2,4",
       "object 1СП type=3 nature=8 bits=2 states=0:7,1:12,2:15 length=80 at=2,4"},
      {"object Гр type=4 nature=1", "object Гр type=4 nature=8"},
      {"object Ту type=5 nature=1", "object Ту type=5 nature=8"},
      {"object Фк type=28 nature=1", "object Фк type=28 nature=8"},
      {"object ПБП type=1 nature=1", "object ПБП type=1 nature=8"},
  };
  // Both halves are converted in place, through references, and before Load, which hands them to
  // the reading of the polygon.
  for (auto& [from, to] : replacements) {  // the polygon's text is UTF-8
    from = U(from);
    to = U(to);
  }
  ASSERT_NO_FATAL_FAILURE(Load(replacements));
  Table().Build();
  EXPECT_EQ(Places(), (std::vector<std::pair<int32_t, int32_t>>{{kBerezino, 0}, {kBerezino, kOzernaya}}));
}

}  // namespace
