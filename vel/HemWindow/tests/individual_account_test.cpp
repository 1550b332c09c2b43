// The list of the paths of individual accounting on the executed paths of
// the game's graph: which paths are rows, the print button, Close's end.
#include <cstring>
#include <functional>
#include <string>

#include "HemWindow/IndividualAccountList.h"
#include "hem_support.h"
#include "platform/codepage.h"
#include "wl/lang.h"
#include "wl/listview.h"
#include "wl/testing.h"

namespace {

namespace wt = wl::testing;

// Fills the graph with threads carrying chosen flag bits, opens the list on it and compares the
// rows with the indices Append returned. Path adds the threads, and Run reads the open list from a
// modal hook into a Seen before clicking Close. The checks therefore work on copies and do not
// touch the dialog after it has gone.
class IndividualAccount : public HemGameTest {
 protected:
  void SetUp() override {
    HemGameTest::SetUp();
    LoadLanguage(25);
  }
  void TearDown() override {
    wt::SetModalHook(nullptr);
    HemGameTest::TearDown();
  }
  static int32_t Path(int32_t number, uint32_t flags) {
    HemEvent e = Event(ha_STOP, 1000, 100);
    HemThread t = Thread(&e, 1, number);
    // The bits are added to whatever flags Thread has set, so the helper's own flags stay in
    // place.
    t.flags_data |= flags;
    std::snprintf(t.ident.index, sizeof t.ident.index, "%s", "1234 056 7890");
    return HEM_global().vReal.Append(t);
  }
  struct Seen {
    std::vector<std::string> numbers;
    std::vector<intptr_t> data;
    bool printEnabled = false;
    int columns = 0;
    std::string index;
  };
  // Runs the dialog on the game's graph, reads it once open and closes it.
  static Seen Run(int& result) {
    Seen seen;
    wt::SetModalHook([&](wl::TWindow& w) {
      auto* d = dynamic_cast<TIndividualAccountList*>(&w);
      // Windows other than the list itself, or without a live handle, are passed over.
      if (!d || !d->IsWindow()) return;
      wl::TListWindowEx& list = d->List();
      seen.columns = list.GetColumnCount();
      for (int i = 0; i < list.GetItemCount(); ++i) {
        seen.numbers.push_back(list.GetItemText(i, 0));
        seen.data.push_back(list.GetItemData(i));
      }
      // Row 0 exists only in a filled list; for an empty one the index stays an empty string.
      if (list.GetItemCount() > 0) seen.index = list.GetItemText(0, 3);
      if (wl::TWindow* print = wt::FindControl(w, TIndividualAccountList::kPrint))
        seen.printEnabled = print->IsWindowEnabled();
      wt::Click(w, TIndividualAccountList::kClose);
    });
    TIndividualAccountList dialog(nullptr, HEM_global());
    result = dialog.Execute();
    // The hook refers to the local seen, so it is removed before this function returns.
    wt::SetModalHook(nullptr);
    return seen;
  }
};

TEST_F(IndividualAccount, AGraphWithoutMarkedPathsGivesAnEmptyListAndNoPrinting) {
  Path(2, 0);
  // 0x40 is the bit next to 0x80 and must not make a row.
  Path(4, 0x40);
  int result = 0;
  const Seen seen = Run(result);
  EXPECT_EQ(seen.columns, 4);
  EXPECT_TRUE(seen.numbers.empty());
  EXPECT_FALSE(seen.printEnabled);
  EXPECT_EQ(result, TIndividualAccountList::kClosed);
}

TEST_F(IndividualAccount, PathsMarkedWithEitherBitAreRowsOnceEachInPathOrder) {
  const int32_t a = Path(2, 0x8000);
  Path(4, 0);
  const int32_t b = Path(6, 0x80);
  // Both bits on one path must still give a single row, so the expected numbers are 2, 6 and 8,
  // with 8 listed once.
  const int32_t c = Path(8, 0x8000 | 0x80);
  Path(10, 0x100);
  int result = 0;
  const Seen seen = Run(result);
  EXPECT_EQ(seen.numbers, (std::vector<std::string>{"2", "6", "8"}));
  // The item data of a row is the path's index in the graph, not its train number.
  EXPECT_EQ(seen.data, (std::vector<intptr_t>{a, b, c}));
  EXPECT_EQ(seen.index, "1234 056 7890");
  EXPECT_TRUE(seen.printEnabled);
  EXPECT_EQ(IndividualAccountPaths(HEM_global().vReal), (std::vector<int32_t>{a, b, c}));
}

}  // namespace
